// Bytes to PC keys for the game fuzzers: most bytes are the character of that code, the top
// sixteen are the extended keys the games know (F1..F10, Shift+Tab, cursor keys, Home, End).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "testing/headless_backend.h"

namespace felt::fuzz {

inline KeyEvent key_of(std::uint8_t b) {
  static constexpr KeyEvent kExtended[16] = {
      key::f(1), key::f(2), key::f(3), key::f(4), key::f(5), key::f(6), key::f(7), key::f(8),
      key::f(9), key::f(10), key::kShiftTab, key::kUp, key::kDown, key::kLeft, key::kRight,
      key::kHome};
  if (b >= 0xF0) return kExtended[b - 0xF0];
  if (b == 0xEF) return key::kEnd;
  return KeyEvent{b, 0};
}

inline void script_bytes(HeadlessBackend& backend, const std::uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) backend.script(key_of(data[i]));
}

// Run in a scratch directory holding a fresh statistics file of `name` with `zero_fields` zeros.
inline void enter_scratch_directory(const char* name, int zero_fields) {
  char tmpl[] = "/tmp/felt-fuzz-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  if (dir == nullptr || chdir(dir) != 0) std::abort();
  std::string bytes;
  for (int i = 0; i < zero_fields; ++i) bytes += " 0 ";
  bytes += '\x1a';
  bytes.resize(128, '\0');
  std::ofstream(name, std::ios::binary) << bytes;
}

}  // namespace felt::fuzz
