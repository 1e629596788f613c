// Terminal input bytes to PC keys. Every common variant of the function, cursor, Home and End
// sequences is recognised whatever TERM says (xterm, VT220, rxvt, the Linux console), so this
// decoder does not consult terminfo. Sequences it does not know (modified keys such as
// ESC [ 1 ; 2 P, Insert with Shift, mouse reports) are consumed whole so they never leak into the
// games as stray characters.
#include "console/key_decoder.h"

#include <cstdint>

#include "console/cp437.h"

namespace felt {
namespace {

// A CSI or SS3 sequence with more bytes than this is garbage, not a key.
constexpr std::size_t kMaxSequence = 32;

constexpr std::uint8_t kEscByte = 27;

DecodeResult complete(KeyEvent key, std::size_t length) {
  return {DecodeStatus::complete, key, length};
}
DecodeResult function_key(int n, std::size_t length) { return complete(key::f(n), length); }
DecodeResult unknown(std::size_t length) { return {DecodeStatus::unknown, {}, length}; }
DecodeResult need_more() { return {DecodeStatus::need_more, {}, 0}; }
DecodeResult esc_key() { return complete(key::kEsc, 1); }

std::uint8_t byte_at(std::string_view bytes, std::size_t i) {
  return static_cast<std::uint8_t>(bytes[i]);
}

// Keys that are one byte: controls with their PC names, and characters as themselves.
KeyEvent single_byte_key(std::uint8_t b) {
  switch (b) {
    case 13:
      return key::kReturn;
    // LF (10) is Ctrl+J, not Return: keno names card J's player with it. The terminal is put in
    // raw mode without CR-to-NL mapping, so Return itself always arrives as CR.
    case 8:
    case 127:  // most terminals send DEL for Backspace
      return key::kBackspace;
    case 9:
      return key::kTab;
    case 27:
      return key::kEsc;
    case 32:
      return key::kSpace;
    case 0:    // Ctrl+Space / Ctrl+@: on the PC, Ctrl+2, an extended key
      return {0, 3};
    default:
      return {b, 0};
  }
}

// The final letter of ESC [ x or ESC O x, without parameters (or with the parameter 1, which
// some terminals put before an unmodified key).
DecodeResult letter_key(std::uint8_t final_byte, std::size_t length) {
  switch (final_byte) {
    case 'A': return complete(key::kUp, length);
    case 'B': return complete(key::kDown, length);
    case 'C': return complete(key::kRight, length);
    case 'D': return complete(key::kLeft, length);
    case 'H': return complete(key::kHome, length);
    case 'F': return complete(key::kEnd, length);
    case 'P': return function_key(1, length);
    case 'Q': return function_key(2, length);
    case 'R': return function_key(3, length);
    case 'S': return function_key(4, length);
    case 'Z': return complete(key::kShiftTab, length);
    default: return unknown(length);
  }
}

// ESC [ n ~ (VT220 and rxvt numbering).
DecodeResult tilde_key(int n, std::size_t length) {
  switch (n) {
    case 1:
    case 7: return complete(key::kHome, length);
    case 4:
    case 8: return complete(key::kEnd, length);
    case 2: return complete(key::kInsert, length);
    case 3: return complete(key::kDelete, length);
    case 5: return complete(key::kPageUp, length);
    case 6: return complete(key::kPageDown, length);
    case 11: case 12: case 13: case 14: case 15:
      return function_key(1 + n - 11, length);
    case 17: case 18: case 19: case 20: case 21:
      return function_key(6 + n - 17, length);
    case 23: return complete(key::kF11, length);
    case 24: return complete(key::kF12, length);
    default: return unknown(length);
  }
}

// After ESC [ (at offset 2): parameter bytes, intermediate bytes, one final byte.
DecodeResult decode_csi(std::string_view bytes, bool input_ended) {
  std::size_t i = 2;
  if (bytes.size() <= i) return input_ended ? esc_key() : need_more();

  // The Linux console's F1..F5: ESC [ [ A..E.
  if (byte_at(bytes, i) == '[') {
    if (bytes.size() <= 3) return input_ended ? esc_key() : need_more();
    const std::uint8_t f = byte_at(bytes, 3);
    if (f >= 'A' && f <= 'E') return function_key(1 + f - 'A', 4);
    return unknown(f >= 0x20 && f < 0x7F ? 4 : 3);
  }

  std::string_view params;
  const std::size_t params_start = i;
  while (i < bytes.size() && byte_at(bytes, i) >= 0x30 && byte_at(bytes, i) <= 0x3F) ++i;
  params = bytes.substr(params_start, i - params_start);
  bool intermediates = false;
  while (i < bytes.size() && byte_at(bytes, i) >= 0x20 && byte_at(bytes, i) <= 0x2F) {
    intermediates = true;
    ++i;
  }
  if (i >= bytes.size()) {
    if (i >= kMaxSequence) return unknown(i);
    return input_ended ? esc_key() : need_more();
  }
  const std::uint8_t final_byte = byte_at(bytes, i);
  const std::size_t length = i + 1;
  if (final_byte < 0x40 || final_byte > 0x7E) {
    // Not a sequence after all: drop what was read, leave the odd byte to be read on its own.
    return unknown(i);
  }
  if (intermediates) return unknown(length);

  if (final_byte == '~') {
    int n = 0;
    for (char c : params) {
      if (c < '0' || c > '9' || n > 999) return unknown(length);  // modifiers: ignored
      n = n * 10 + (c - '0');
    }
    return tilde_key(n, length);
  }
  if (!params.empty() && params != "1") return unknown(length);  // modified keys: ignored
  return letter_key(final_byte, length);
}

// After ESC O (at offset 2): the SS3 keys, possibly with a modifier digit before the letter.
DecodeResult decode_ss3(std::string_view bytes, bool input_ended) {
  std::size_t i = 2;
  while (i < bytes.size() && byte_at(bytes, i) >= 0x30 && byte_at(bytes, i) <= 0x3F) ++i;
  if (i >= bytes.size()) {
    // As for CSI: a run that long is garbage; waiting on would scan it again with every byte.
    if (i >= kMaxSequence) return unknown(i);
    return input_ended ? esc_key() : need_more();
  }
  const std::uint8_t final_byte = byte_at(bytes, i);
  if (final_byte < 0x40 || final_byte > 0x7E) return unknown(i);
  if (i != 2) return unknown(i + 1);
  // The numeric keypad in application mode (left on by some other program): Enter, digits
  // and operators, as with Num Lock on.
  if (final_byte == 'M') return complete(key::kReturn, 3);
  if (final_byte >= 'p' && final_byte <= 'y') {
    return complete({static_cast<std::uint8_t>('0' + final_byte - 'p'), 0}, 3);
  }
  switch (final_byte) {
    case 'j': return complete({'*', 0}, 3);
    case 'k': return complete({'+', 0}, 3);
    case 'm': return complete({'-', 0}, 3);
    case 'n': return complete({'.', 0}, 3);
    case 'o': return complete({'/', 0}, 3);
    case 'Z': return unknown(3);
    default: return letter_key(final_byte, 3);
  }
}

// A UTF-8 character typed on the keyboard becomes its code page 437 code, when the set has it.
DecodeResult decode_utf8(std::string_view bytes, bool input_ended) {
  const std::uint8_t lead = byte_at(bytes, 0);
  std::size_t length;
  char32_t c;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
  } else {
    return unknown(1);  // a stray continuation byte or an invalid lead byte
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return input_ended ? unknown(i) : need_more();
    const std::uint8_t b = byte_at(bytes, i);
    if ((b & 0xC0) != 0x80) return unknown(i);
    c = (c << 6) | (b & 0x3F);
  }
  for (int code = 128; code < 256; ++code) {
    if (kCp437[code] == c) return complete({static_cast<std::uint8_t>(code), 0}, length);
  }
  for (int code = 1; code < 32; ++code) {
    if (kCp437[code] == c) return complete({static_cast<std::uint8_t>(code), 0}, length);
  }
  if (kCp437[127] == c) return complete({127, 0}, length);
  return unknown(length);
}

}  // namespace

DecodeResult decode_key(std::string_view bytes, bool input_ended) {
  if (bytes.empty()) return need_more();
  const std::uint8_t first = byte_at(bytes, 0);
  if (first >= 0x80) return decode_utf8(bytes, input_ended);
  if (first != kEscByte) return complete(single_byte_key(first), 1);

  if (bytes.size() == 1) return input_ended ? esc_key() : need_more();
  switch (byte_at(bytes, 1)) {
    case '[': return decode_csi(bytes, input_ended);
    case 'O': return decode_ss3(bytes, input_ended);
    case '\t': return complete(key::kShiftTab, 2);  // the Linux console's Shift+Tab
    default:
      // ESC before anything that starts no sequence (another ESC, a letter typed right after)
      // is the Esc key; the next byte is a key of its own.
      return esc_key();
  }
}

}  // namespace felt
