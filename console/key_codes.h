// The PC keys by name, once for every program: the key decoder and the back ends deliver them,
// the games and the lobby compare what read_key returns against them, and the tests script them.
// A key is what the PC keyboard BIOS reports: a character code, and a scan code that matters only
// when the character code is 0 (an extended key: F1..F10, the cursor keys, Home, End ...).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace felt {

struct KeyEvent {
  std::uint8_t code = 0;
  std::uint8_t scan = 0;
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

namespace key {

// Keys with a character code, with the scan code the PC gives them.
inline constexpr KeyEvent kBackspace{8, 14};
inline constexpr KeyEvent kTab{9, 15};
inline constexpr KeyEvent kReturn{13, 28};
inline constexpr KeyEvent kEsc{27, 1};
inline constexpr KeyEvent kSpace{32, 57};
// Ctrl+Break as read_key reports it: the code of Ctrl+C.
inline constexpr KeyEvent kBreak{3, 0};

// Extended keys: character code 0 and the scan code.
inline constexpr KeyEvent kShiftTab{0, 15};
inline constexpr KeyEvent kHome{0, 71};
inline constexpr KeyEvent kUp{0, 72};
inline constexpr KeyEvent kPageUp{0, 73};
inline constexpr KeyEvent kLeft{0, 75};
inline constexpr KeyEvent kRight{0, 77};
inline constexpr KeyEvent kEnd{0, 79};
inline constexpr KeyEvent kDown{0, 80};
inline constexpr KeyEvent kPageDown{0, 81};
inline constexpr KeyEvent kInsert{0, 82};
inline constexpr KeyEvent kDelete{0, 83};
inline constexpr KeyEvent kF11{0, 133};
inline constexpr KeyEvent kF12{0, 134};
// F1..F10 have the scan codes 59..68.
constexpr KeyEvent f(int n) { return {0, static_cast<std::uint8_t>(58 + n)}; }
constexpr int function_key_number(KeyEvent k) {
  return k.code == 0 && k.scan >= 59 && k.scan <= 68 ? k.scan - 58 : 0;
}

// A key that is its character (a letter, a digit, a punctuation mark).
constexpr KeyEvent ch(char c) { return {static_cast<std::uint8_t>(c), 0}; }
// Ctrl+A .. Ctrl+Z are the codes 1 .. 26.
constexpr KeyEvent ctrl(char letter) {
  return {static_cast<std::uint8_t>((letter | 0x20) - 'a' + 1), 0};
}

namespace detail {
struct KeyTexts {
  std::array<char, 256> single{};
  std::array<std::array<char, 2>, 256> extended{};
};
consteval KeyTexts make_key_texts() {
  KeyTexts t;
  for (int i = 0; i < 256; ++i) {
    t.single[static_cast<std::size_t>(i)] = static_cast<char>(i);
    t.extended[static_cast<std::size_t>(i)] = {'\0', static_cast<char>(i)};
  }
  return t;
}
inline constexpr KeyTexts kKeyTexts = make_key_texts();
}  // namespace detail

// The text read_key returns for a key: its character, or code 0 followed by the scan code.
constexpr std::string_view text(KeyEvent k) {
  if (k.code != 0) return {&detail::kKeyTexts.single[k.code], 1};
  return {detail::kKeyTexts.extended[k.scan].data(), 2};
}

}  // namespace key
}  // namespace felt
