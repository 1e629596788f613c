// A screenshot's pixels: PNG bytes decoded with libpng into 8-bit RGB, for checking colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace felt::test {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Pixels {
  int width = 0, height = 0;
  std::vector<Rgb> rgb;  // row by row
  Rgb at(int x, int y) const { return rgb[static_cast<std::size_t>(y * width + x)]; }
};

// The picture, or an empty one (width 0) when the bytes are not a PNG libpng can read.
Pixels decode_png(const std::string& png);

// "#rrggbb", for failure messages.
std::string hex(const Rgb& c);

}  // namespace felt::test
