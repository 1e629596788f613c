// Runs stay within a row (the page redraws by rows), and a run's length fits one byte (1-80).
#include "wire/messages.h"

namespace felt::wire {
namespace {

void put_cell(std::string& out, Cell c) {
  out += static_cast<char>(c.code);
  out += static_cast<char>(c.attr);
}

// The order cursor_at reads back, at bytes 1 to 3 behind the kind.
void put_cursor(std::string& out, Cursor c) {
  out += static_cast<char>(c.row);
  out += static_cast<char>(c.column);
  out += static_cast<char>(c.visible ? 1 : 0);
}

// Low byte first: 440 (0x01B8) goes out as B8 01.
void put_u16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

void put_u32(std::string& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// The cast matters where char is signed: 0xC2 would otherwise come out negative and fail the range
// tests made on it.
std::uint8_t byte_at(std::string_view s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

constexpr std::uint8_t kInterrupt = 1, kFull = 2, kStanding = 4;
// Lies outside the seat numbers 0-14, so it cannot be mistaken for a seat.
constexpr std::uint8_t kEveryone = 255;

// The length of the UTF-8 sequence that starts with `lead`, 0 for a byte that cannot start one.
std::size_t sequence_length(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  // C0 and C1 could only start overlong forms of ASCII. Leaving them out here is why plain_utf8
  // has no overlong test for two-byte sequences.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whole, shortest-form UTF-8 without control characters (C0, DEL).
bool plain_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const std::uint8_t lead = byte_at(s, i);
    const std::size_t n = sequence_length(lead);
    if (n == 0 || s.size() - i < n) return false;
    if (n == 1 && (lead < 0x20 || lead == 0x7F)) return false;
    // The mask drops the lead byte's length bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. For E2 82 AC, 0xE2 leaves 2, the next byte makes it 0x82 and the last 0x20AC.
    std::uint32_t code = n == 1 ? lead : lead & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
      const std::uint8_t b = byte_at(s, i + k);
      if ((b & 0xC0) != 0x80) return false;
      code = (code << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and past U+10FFFF.
    if ((n == 3 && code < 0x800) || (n == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += n;
  }
  return true;
}

// Reads bytes 1 to 3 without a length check, so a caller must first know that the message has at
// least four.
std::optional<Cursor> cursor_at(std::string_view message) {
  const Cursor c{byte_at(message, 1), byte_at(message, 2), byte_at(message, 3) != 0};
  if (c.row >= kRows || c.column >= kColumns || byte_at(message, 3) > 1) return std::nullopt;
  return c;
}

}  // namespace

std::string encode_screen(const Frame& cells, Cursor cursor) {
  std::string out;
  out.reserve(kScreenSize);
  out += 'S';
  put_cursor(out, cursor);
  for (const Cell c : cells) put_cell(out, c);
  return out;
}

std::optional<std::string> encode_changes(const Frame& shown, const Frame& wanted,
                                          Cursor shown_cursor, Cursor wanted_cursor) {
  std::string out;
  out += 'C';
  put_cursor(out, wanted_cursor);
  bool any = false;
  for (int row = 0; row < kRows; ++row) {
    const int base = row * kColumns;
    int column = 0;
    while (column < kColumns) {
      if (shown[base + column] == wanted[base + column]) {
        ++column;
        continue;
      }
      // Extend over changed cells, and over a single unchanged one followed by a changed one.
      int end = column + 1;
      while (end < kColumns) {
        if (shown[base + end] != wanted[base + end]) {
          ++end;
        } else if (end + 1 < kColumns && shown[base + end + 1] != wanted[base + end + 1]) {
          // Takes in the unchanged cell and the changed one behind it. With columns 3 and 5
          // changed and 4 not, one run costs 3 + 6 = 9 bytes against 10 for two. A gap of two
          // cells would make that 11 against 10, so the run stops there.
          end += 2;
        } else {
          break;
        }
      }
      out += static_cast<char>(row);
      out += static_cast<char>(column);
      out += static_cast<char>(end - column);
      for (int c = column; c < end; ++c) put_cell(out, wanted[base + c]);
      any = true;
      column = end;
    }
  }
  // A cursor that moved alone still gives a message: the four leading bytes with no runs, which
  // ShadowScreen::apply accepts.
  if (!any && shown_cursor == wanted_cursor) return std::nullopt;
  return out;
}

std::string encode_tone(std::uint16_t hertz, std::uint32_t delay_ms, std::uint32_t length_ms) {
  std::string out = "T";
  put_u16(out, hertz);
  put_u32(out, delay_ms);
  put_u32(out, length_ms);
  return out;
}

std::string encode_text(char kind, std::string_view text) {
  std::string out(1, kind);
  out += text;
  return out;
}

std::string encode_keys(const std::vector<KeyEvent>& keys) {
  std::string out = "K";
  for (const KeyEvent k : keys) {
    out += static_cast<char>(k.code);
    out += static_cast<char>(k.scan);
  }
  return out;
}

std::string encode_narration(const NarrationLine& line) {
  std::string out = "N";
  out += static_cast<char>((line.urgency == NarrationLine::Urgency::interrupt ? kInterrupt : 0) |
                           (line.detail == NarrationLine::Detail::full ? kFull : 0) |
                           (line.standing ? kStanding : 0));
  out += static_cast<char>(line.seat >= 0 && line.seat < kNarrationSeats ? line.seat : kEveryone);
  std::string_view text = line.text;
  if (text.size() > kMaxNarrationText) {
    // `end` is the first byte to be dropped. If it is a continuation byte the cut would split a
    // character, so it backs up to that character's lead byte: a three-byte character starting at
    // 2047 is left out whole and 2047 bytes remain.
    std::size_t end = kMaxNarrationText;
    while (end > 0 && (byte_at(text, end) & 0xC0) == 0x80) --end;
    text = text.substr(0, end);
  }
  // Each control byte is replaced by one blank, so the length stays within the limit just applied.
  for (const char c : text) {
    const auto b = static_cast<std::uint8_t>(c);
    out += b < 0x20 || b == 0x7F ? ' ' : c;
  }
  return out;
}

std::optional<NarrationLine> decode_narration(std::string_view message) {
  // Three bytes are enough: a line with empty text decodes.
  if (message.size() < 3 || message[0] != 'N') return std::nullopt;
  const std::uint8_t flags = byte_at(message, 1), seat = byte_at(message, 2);
  const std::string_view text = message.substr(3);
  if ((flags & ~(kInterrupt | kFull | kStanding)) != 0 ||
      (seat >= kNarrationSeats && seat != kEveryone) || text.size() > kMaxNarrationText ||
      !plain_utf8(text)) {
    return std::nullopt;
  }
  NarrationLine line;
  line.text = std::string(text);
  line.urgency = (flags & kInterrupt) != 0 ? NarrationLine::Urgency::interrupt
                                           : NarrationLine::Urgency::queue;
  line.detail = (flags & kFull) != 0 ? NarrationLine::Detail::full : NarrationLine::Detail::brief;
  line.standing = (flags & kStanding) != 0;
  // The reverse of encode_narration, which sends -1 as kEveryone.
  line.seat = seat == kEveryone ? -1 : seat;
  return line;
}

std::optional<std::vector<KeyEvent>> decode_keys(std::string_view message) {
  // The kind byte and two bytes per key make every valid length odd, from 3 for one key to 33 for
  // sixteen. The loop below relies on this to read i + 1 without a check.
  if (message.size() < 3 || message.size() > kMaxKeysSize || message[0] != 'K' ||
      message.size() % 2 != 1) {
    return std::nullopt;
  }
  std::vector<KeyEvent> keys;
  for (std::size_t i = 1; i < message.size(); i += 2) {
    keys.push_back({byte_at(message, i), byte_at(message, i + 1)});
  }
  return keys;
}

bool ShadowScreen::apply(std::string_view message) {
  if (message.empty()) return false;
  if (message[0] == 'S') {
    if (message.size() != kScreenSize) return false;
    const std::optional<Cursor> c = cursor_at(message);
    if (!c) return false;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      // Cell i sits behind the four leading bytes at 4 + 2i (code) and 5 + 2i (attribute). The
      // exact size test above keeps the last cell's bytes inside the message.
      cells[i] = {byte_at(message, 4 + 2 * i), byte_at(message, 5 + 2 * i)};
    }
    cursor = *c;
    valid = true;
    return true;
  }
  if (message[0] != 'C') return true;
  // Changes only make sense on top of a whole screen, and the length test is what cursor_at needs.
  if (!valid || message.size() < 4) return false;
  const std::optional<Cursor> c = cursor_at(message);
  if (!c) return false;
  // Checked whole before anything is applied, so a bad message leaves the copy as it was.
  for (int pass = 0; pass < 2; ++pass) {
    std::size_t i = 4;
    while (i < message.size()) {
      if (message.size() - i < 3) return false;
      const int row = byte_at(message, i), column = byte_at(message, i + 1),
                n = byte_at(message, i + 2);
      // The test above guarantees the three header bytes, so the subtraction here cannot wrap
      // below zero. Requiring column + n to fit also bounds the column itself: at column 79 one
      // cell passes and two are refused, so a run cannot spill into the next row.
      if (row >= kRows || n < 1 || column + n > kColumns || message.size() - i - 3 < 2u * n) {
        return false;
      }
      // The first pass only checks; the second takes the same walk over the same bytes, so its
      // tests cannot fail halfway through the writing.
      if (pass == 1) {
        for (int k = 0; k < n; ++k) {
          cells[row * kColumns + column + k] = {byte_at(message, i + 3 + 2 * k),
                                                byte_at(message, i + 4 + 2 * k)};
        }
      }
      i += 3 + 2 * static_cast<std::size_t>(n);
    }
  }
  // Set last, since a refused run must leave the cursor alone as well as the cells.
  cursor = *c;
  return true;
}

}  // namespace felt::wire
