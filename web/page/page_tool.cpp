// Build step for the browser page: gives the page and its font the code page 437 repertoire from
// console/cp437, the same table the terminal draws with, so the three never disagree.
//   felt_page_tool unicodes OUT      the code points, one per line, for the font subsetter
//   felt_page_tool script IN OUT     IN with @FELT_CP437_GLYPHS@ replaced by the 256 glyphs
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "console/cp437.h"

namespace {

constexpr std::string_view kToken = "@FELT_CP437_GLYPHS@";

std::string hex4(char32_t c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(c));
  return buf;
}

bool write_unicodes(const char* out_path) {
  std::ofstream out(out_path);
  for (const char32_t c : felt::kCp437) out << "U+" << hex4(c) << '\n';
  return static_cast<bool>(out);
}

bool write_script(const char* in_path, const char* out_path) {
  std::ifstream in(in_path);
  std::stringstream text;
  text << in.rdbuf();
  std::string script = text.str();
  const std::size_t at = script.find(kToken);
  if (!in || at == std::string::npos) {
    std::cerr << in_path << ": no " << kToken << '\n';
    return false;
  }
  std::string glyphs;  // a JavaScript string: every glyph in the Basic Multilingual Plane
  for (const char32_t c : felt::kCp437) glyphs += "\\u" + hex4(c);
  script.replace(at, kToken.size(), glyphs);
  std::ofstream out(out_path);
  out << script;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "unicodes" && argc == 3) return write_unicodes(argv[2]) ? 0 : 1;
  if (mode == "script" && argc == 4) return write_script(argv[2], argv[3]) ? 0 : 1;
  std::cerr << "usage: felt_page_tool unicodes OUT | script IN OUT\n";
  return 2;
}
