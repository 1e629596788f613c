// libpng's simplified reading interface does the whole decode, whatever the PNG's colour type.
#include "testing/browser/png_pixels.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace felt::test {

Pixels decode_png(const std::string& png) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
  // Set after the header is read, because that step fills in the file's own format; this asks
  // libpng to convert to three bytes a pixel.
  image.format = PNG_FORMAT_RGB;
  Pixels out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgb.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  // libpng writes plain bytes into the vector, with stride 0 for rows without gaps, so padding in
  // Rgb would shift every colour.
  static_assert(sizeof(Rgb) == 3);
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return {};
  }
  return out;
}

std::string hex(const Rgb& c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
  return buf;
}

}  // namespace felt::test
