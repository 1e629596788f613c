// The screen as text: glyph lines as a person reads them, and the cell-by-cell hex form.
#include "console/screen_dump.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "console/screen.h"

namespace felt {
namespace {

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(ScreenDump, CellsAreCodeThenAttributeInUpperHex) {
  Screen s;
  s.set_colors(30, 1);  // blinking yellow on blue: attribute 9E
  s.write_text("\xDA" "A");
  const std::string dump = dump_cells(s);
  ASSERT_EQ(dump.back(), '\n');
  const auto rows = lines(dump);
  ASSERT_EQ(rows.size(), 25u);
  for (const std::string& row : rows) ASSERT_EQ(row.size(), 80u * 5 - 1) << row;
  EXPECT_EQ(rows[0].substr(0, 15), "DA9E 419E 2007 ");
  EXPECT_EQ(rows[24].substr(0, 10), "0007 0007 ") << "hidden key line is code 0";
}

TEST(ScreenDump, GlyphsAreCodePage437InUtf8) {
  Screen s;
  s.write_text("\x01\x10\xC4\xB3" "a");
  const auto rows = lines(dump_glyphs(s));
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], "\u263A\u25BA\u2500\u2502a" + std::string(75, ' '));
  EXPECT_EQ(rows[24], std::string(80, ' ')) << "code 0 shows as a blank";
}

}  // namespace
}  // namespace felt
