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

std::string without_trailing_blanks(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class CrapsOnTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    FELT_NEEDS_TOOL(!pyte_python().empty(), "terminal", "python3-pyte");
    dir_ = make_temp_dir();
    ASSERT_FALSE(dir_.empty());
    std::ofstream(dir_ / "CRAPS.DAT") << " 0  0  0  0 ";
    session_.emplace(dir_);
    ASSERT_TRUE(session_->start(quoted(fs::path(FELT_BIN_DIR) / "craps")));
    ASSERT_TRUE(session_->wait_for_text("Press <Space Bar> to start game")) << session_->screen();
  }
  void TearDown() override {
    session_.reset();
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  fs::path dir_;
  std::optional<PtyScreen> session_;
};

TEST_F(CrapsOnTerminal, BettingWaitOfAFreshTableShowsAsTheGoldenScreen) {
  const Golden golden = read_golden("craps_start_fresh");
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
      const unsigned attr = std::stoul(golden.attrs[r].substr(c * 2, 2), nullptr, 16);
      const StyledCell want = expected_style(attr);
      const StyledCell& got = cells[r][c];
      // A blank shows no foreground, so only its background and blinking matter.
      const bool same = got.background == want.background && got.blink == want.blink &&
                        !got.reverse && (got.glyph == " " || got.foreground == want.foreground);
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
  EXPECT_EQ(t.exit_status(), 128 + 15);
  EXPECT_EQ(read_file(dir_ / "CRAPS.DAT"), " 0  0  0  0 ");
}

}  // namespace
