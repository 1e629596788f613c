// The craps program on a real pseudo-terminal: the betting wait of a fresh table, read back from
// the terminal's own screen (glyphs and colours of every cell) against the golden screen.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testing/golden.h"
#include "testing/needed_tool.h"
#include "testing/pty_screen.h"

namespace {

using namespace felt::test;
namespace fs = std::filesystem;

// Takes its own copy, so the caller's row is untouched. Strips only spaces, and an all-blank row
// becomes empty. Both sides of a comparison go through it, so a row padded to 80 columns equals
// the same row cut after its last glyph.
std::string without_trailing_blanks(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Each test gets its own directory and its own running program. The test body starts only once the
// prompt has appeared, so a test may signal the program or read its screen straight away.
class CrapsOnTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    FELT_NEEDS_TOOL(!pyte_python().empty(), "terminal", "python3-pyte");
    dir_ = make_temp_dir();
    ASSERT_FALSE(dir_.empty());
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before the program starts.
    std::ofstream(dir_ / "CRAPS.DAT") << " 0  0  0  0 ";
    session_.emplace(dir_);
    ASSERT_TRUE(session_->start(quoted(fs::path(FELT_BIN_DIR) / "craps")));
    ASSERT_TRUE(session_->wait_for_text("Press <Space Bar> to start game")) << session_->screen();
  }
  void TearDown() override {
    // The session goes before the directory it was given. GoogleTest calls TearDown even after a
    // failed assertion in SetUp, so the session may never have been made and the path may still be
    // empty.
    session_.reset();
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  fs::path dir_;
  std::optional<PtyScreen> session_;
};

TEST_F(CrapsOnTerminal, BettingWaitOfAFreshTableShowsAsTheGoldenScreen) {
  const Golden golden = read_golden("craps_start_fresh");
  // The loops below index rows 0 to 24 unchecked, so a golden of another size must stop the test
  // here.
  ASSERT_EQ(golden.glyphs.size(), 25u);
  ASSERT_EQ(golden.attrs.size(), 25u);

  // The prompt may be drawn before the rest of the screen has arrived: wait for all of it.
  const auto glyphs_match = [&](const std::vector<std::string>& rows) {
    for (int r = 0; r < 25; ++r) {
      const std::string shown = r < static_cast<int>(rows.size()) ? rows[r] : "";
      if (without_trailing_blanks(shown) != without_trailing_blanks(golden.glyphs[r])) return false;
    }
    return true;
  };
  // The result is not checked: after a timeout the row comparisons below fail and name the rows
  // that differ.
  session_->wait_for([&] { return glyphs_match(lines_of(session_->screen())); });
  const std::vector<std::string> rows = lines_of(session_->screen());
  for (int r = 0; r < 25; ++r) {
    const std::string shown = r < static_cast<int>(rows.size()) ? rows[r] : "";
    EXPECT_EQ(without_trailing_blanks(shown), without_trailing_blanks(golden.glyphs[r]))
        << "row " << r + 1;
  }

  const auto cells = session_->styled();
  ASSERT_GE(cells.size(), 25u);
  int mismatches = 0;
  for (int r = 0; r < 25; ++r) {
    ASSERT_EQ(cells[r].size(), 80u) << "row " << r + 1;
    for (int c = 0; c < 80; ++c) {
      // Two hex digits per cell: column 0 reads offsets 0 and 1, column 79 reads 158 and 159. The
      // text "1E" gives 30.
      const unsigned attr = std::stoul(golden.attrs[r].substr(c * 2, 2), nullptr, 16);
      const StyledCell want = expected_style(attr);
      const StyledCell& got = cells[r][c];
      // A blank shows no foreground, so only its background and blinking matter.
      const bool same = got.background == want.background && got.blink == want.blink &&
                        !got.reverse && (got.glyph == " " || got.foreground == want.foreground);
      // The count grows only for a differing cell, and only the first five are described. With 12
      // wrong cells there are five messages, and the final check reports 12.
      if (!same && ++mismatches <= 5) {
        ADD_FAILURE() << "row " << r + 1 << " column " << c + 1 << " '" << got.glyph
                      << "': attribute " << std::hex << attr << std::dec << " wants "
                      << want.foreground << "/" << want.background << (want.blink ? " blink" : "")
                      << ", shows " << got.foreground << "/" << got.background
                      << (got.blink ? " blink" : "") << (got.reverse ? " reverse" : "");
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(CrapsOnTerminal, TerminateSignalEndsWithoutSaving) {
  const PtyScreen& t = *session_;
  ASSERT_TRUE(t.signal(SIGTERM));
  ASSERT_TRUE(t.wait_for([&] { return t.dead(); }));
  // 128 plus the signal's number, 15 for SIGTERM, gives 143.
  EXPECT_EQ(t.exit_status(), 128 + 15);
  EXPECT_EQ(read_file(dir_ / "CRAPS.DAT"), " 0  0  0  0 ");
}

// A window larger than 80 x 25: the screen in its middle, every cell around it in the
// background of the screen's top left cell, and centred again after each resize.
TEST(CrapsInALargerWindow, IsCentredWithTheTablesBackgroundAroundIt) {
  FELT_NEEDS_TOOL(!pyte_python().empty(), "terminal", "python3-pyte");
  const fs::path dir = make_temp_dir();
  ASSERT_FALSE(dir.empty());
  std::ofstream(dir / "CRAPS.DAT") << " 0  0  0  0 ";
  const Golden golden = read_golden("craps_start_fresh");
  ASSERT_EQ(golden.glyphs.size(), 25u);
  const int around = expected_style(std::stoul(golden.attrs[0].substr(0, 2), nullptr, 16)).background;
  {
    // The inner block ends the session before its directory is removed.
    PtyScreen t(dir);
    PtyScreen::Options options;
    options.columns = 120;
    options.rows = 40;
    ASSERT_TRUE(t.start(quoted(fs::path(FELT_BIN_DIR) / "craps"), options));
    // Where the screen's rows are, glyph for glyph, and what surrounds them.
    const auto placed = [&](int top, int left, int columns, int rows) {
      // Returns an empty string when everything matches, otherwise the first difference found, so
      // the caller can both test it and print it.
      const auto cells = t.styled();
      if (static_cast<int>(cells.size()) != rows) return std::string("the window has ") +
                                                         std::to_string(cells.size()) + " rows";
      for (int r = 0; r < rows; ++r) {
        if (static_cast<int>(cells[r].size()) != columns) return std::string("a short row");
        std::string text;
        // Above and below the screen the row test fails at once and the text stays empty.
        for (int c = left; r >= top && r < top + 25 && c < left + 80; ++c) text += cells[r][c].glyph;
        if (r >= top && r < top + 25 &&
            without_trailing_blanks(text) != without_trailing_blanks(golden.glyphs[r - top]))
          return "row " + std::to_string(r + 1) + " is '" + text + "'";
        for (int c = 0; c < columns; ++c) {
          const bool inside = r >= top && r < top + 25 && c >= left && c < left + 80;
          if (!inside && (cells[r][c].glyph != " " || cells[r][c].background != around))
            return "row " + std::to_string(r + 1) + " column " + std::to_string(c + 1) +
                   " around the screen: '" + cells[r][c].glyph + "' on " +
                   std::to_string(cells[r][c].background);
        }
      }
      return std::string();
    };
    struct Size {
      int columns, rows, top, left;
    };
    // Offsets are half the spare space, rounded down: 101 x 30 leaves 21 columns and 5 rows, so
    // left is 10 and top 2. At 80 x 25 nothing surrounds the screen.
    for (const Size& size : {Size{120, 40, 7, 20}, Size{101, 30, 2, 10}, Size{80, 25, 0, 0}}) {
      SCOPED_TRACE(std::to_string(size.columns) + " x " + std::to_string(size.rows));
      // The window opened at 120 columns, so the first size needs no resize.
      if (size.columns != 120) {
        ASSERT_TRUE(t.resize(size.columns, size.rows));
      }
      // Declared outside the wait so that the last attempt's reason is still there to print after
      // a timeout.
      std::string why;
      const bool centred = t.wait_for([&] {
        why = placed(size.top, size.left, size.columns, size.rows);
        return why.empty();
      });
      EXPECT_TRUE(centred) << why << "\n" << t.screen();
    }
  }
  fs::remove_all(dir);
}

}  // namespace
