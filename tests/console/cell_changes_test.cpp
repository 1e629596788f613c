// Which cells the renderer sends: every change a person can see, no blank that stays a blank of
// the same background, except where it sits between two changes on its row.
#include "console/cell_changes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace felt {
namespace {

struct Edit {
  int column;  // on row 1, from 1
  Cell cell;
};

struct Case {
  const char* what;
  std::vector<Edit> shown, wanted;  // on top of a screen of grey-on-black blanks
  bool monochrome;
  std::string drawn;  // columns 1 to 8 of row 1: 'x' drawn, '.' left alone
};

constexpr Cell kGreyBlank{32, 0x07};

Frame frame(const std::vector<Edit>& edits) {
  Frame f;
  f.fill(kGreyBlank);
  for (const Edit& e : edits) f[static_cast<std::size_t>(e.column - 1)] = e.cell;
  return f;
}

TEST(CellsToDraw, SendsWhatLooksDifferentAndNoUnseenBlanks) {
  const Cell a{'A', 0x07}, bright_a{'A', 0x0F};
  const Cell bright_blank{32, 0x0F}, blinking_blank{32, 0x87}, code0_blank{0, 0x07};
  const Cell blue_blank{32, 0x17}, cyan_blank{32, 0x37}, green_blank{32, 0x20};
  const Case kCases[] = {
      {"nothing changes", {{1, a}}, {{1, a}}, false, "........"},
      // Seen: glyph, colour of a glyph, background of a blank.
      {"a glyph appears", {}, {{2, a}}, false, ".x......"},
      {"a glyph changes colour", {{2, a}}, {{2, bright_a}}, false, ".x......"},
      {"a blank changes background", {}, {{3, green_blank}}, false, "..x....."},
      // Unseen: a blank's foreground, blink and code 0 against 32.
      {"a blank changes foreground", {}, {{3, bright_blank}}, false, "........"},
      {"a blank starts blinking", {}, {{3, blinking_blank}}, false, "........"},
      {"code 0 becomes a blank", {{4, code0_blank}}, {}, false, "........"},
      {"unseen run beside one change", {}, {{1, a}, {2, bright_blank}, {3, bright_blank}}, false,
       "x......."},
      // Between two changes on the row the unseen ones go too: written straight through.
      {"unseen run between changes", {}, {{1, a}, {2, bright_blank}, {3, bright_blank}, {4, a}},
       false, "xxxx...."},
      {"unchanged cell breaks the run", {}, {{1, a}, {2, bright_blank}, {4, a}}, false,
       "x..x...."},
      // Monochrome shows a background only as reversed or not.
      {"monochrome: blue to cyan", {{5, blue_blank}}, {{5, cyan_blank}}, true, "........"},
      {"colour: blue to cyan", {{5, blue_blank}}, {{5, cyan_blank}}, false, "....x..."},
      {"monochrome: black to blue", {}, {{5, blue_blank}}, true, "....x..."},
  };
  for (const Case& c : kCases) {
    const CellMask mask = cells_to_draw(frame(c.shown), frame(c.wanted), c.monochrome);
    std::string drawn;
    for (int i = 0; i < 8; ++i) drawn += mask[static_cast<std::size_t>(i)] ? 'x' : '.';
    EXPECT_EQ(drawn, c.drawn) << c.what;
    int elsewhere = 0;
    for (std::size_t i = 8; i < mask.size(); ++i) elsewhere += mask[i];
    EXPECT_EQ(elsewhere, 0) << c.what;
  }
}

}  // namespace
}  // namespace felt
