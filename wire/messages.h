// The messages between a table process, felt-web and the page: the whole screen ('S'), changed
// runs of cells ('C'), tones ('T', 'Q'), narration lines ('N'), text lines ('M', 'X', 'V', 'P')
// and keys ('K'). Pure encoding
// and decoding, shared by the web back end (which writes screens and reads keys) and the server
// (which keeps a copy of each session's screen for spectators and checks what browsers send).
// web/protocol.md describes the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/cell_changes.h"
#include "console/key_codes.h"
#include "console/narration.h"

namespace felt::wire {

// 'S', three cursor bytes, two bytes per cell.
inline constexpr std::size_t kScreenSize = 4 + 2 * kRows * kColumns;
// 'K' and at most 16 keys of two bytes: a browser sends one key, or a few typed together.
inline constexpr std::size_t kMaxKeysSize = 1 + 2 * 16;

struct Cursor {
  std::uint8_t row = 0;     // 0-24
  std::uint8_t column = 0;  // 0-79
  bool visible = false;
  friend bool operator==(const Cursor&, const Cursor&) = default;
};

std::string encode_screen(const Frame& cells, Cursor cursor);
// The runs of cells that differ between `shown` and `wanted`, exactly (a blank's new colour is
// sent too: the page's copy stays equal to the screen). A run may take in one unchanged cell
// between two changed ones, which costs less than a new run's three header bytes. Nothing when
// neither a cell nor the cursor changed.
std::optional<std::string> encode_changes(const Frame& shown, const Frame& wanted,
                                          Cursor shown_cursor, Cursor wanted_cursor);
// 'T': hertz (u16), delay and length in milliseconds (u32), little-endian.
std::string encode_tone(std::uint16_t hertz, std::uint32_t delay_ms, std::uint32_t length_ms);
// 'M', 'X' or 'V' followed by the text.
std::string encode_text(char kind, std::string_view text);
std::string encode_keys(const std::vector<KeyEvent>& keys);

// Seats a narration line may name: craps players A-H and keno cards A-O share the numbers 0-14.
inline constexpr int kNarrationSeats = 15;
// A narration line's text is cut to this many bytes (at a character's start): far more than the
// longest sentence, and the whole message stays well inside one datagram the server reads.
inline constexpr std::size_t kMaxNarrationText = 2048;

// 'N', flags (bit 0 interrupt, bit 1 full detail, bit 2 standing), the seat (0-14, 255 for
// everyone), then the text. A seat out of range goes as everyone's; control bytes in the text go
// as blanks, so that what is sent always decodes.
std::string encode_narration(const NarrationLine& line);
// The line an 'N' message carries, or nothing when it is not one or is malformed: unknown flags,
// a seat out of range, text that is not UTF-8, holds control bytes or is too long.
std::optional<NarrationLine> decode_narration(std::string_view message);

// The keys of a 'K' message, or nothing when it is not one: another kind, no keys, half a key,
// more than 16 keys.
std::optional<std::vector<KeyEvent>> decode_keys(std::string_view message);

// A session's screen as the server keeps it, built from the table's 'S' and 'C' messages.
struct ShadowScreen {
  Frame cells{};
  Cursor cursor{};
  bool valid = false;  // an 'S' has arrived

  // Applies an 'S' or 'C'; false (and nothing changed) for a malformed one or a 'C' before any
  // 'S'. Other kinds are not screen messages and leave it as it is (true).
  bool apply(std::string_view message);
  std::string screen_message() const { return encode_screen(cells, cursor); }
};

}  // namespace felt::wire
