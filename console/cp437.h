// The glyph of every code page 437 code, 0 to 255, including the faces, arrows, triangles and sun
// below 32 that system conversion tables treat as controls. Code 0 shows as a blank.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace felt {

extern const std::array<char32_t, 256> kCp437;

// The glyph as UTF-8.
std::string cp437_to_utf8(std::uint8_t code);
// A plain-ASCII stand-in for terminals without UTF-8 (box lines as - | +, faces as o ...).
char cp437_to_ascii(std::uint8_t code);

}  // namespace felt
