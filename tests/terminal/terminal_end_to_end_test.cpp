// The real programs on a real pseudo-terminal (read back through a terminal emulator) and in
// scripted mode (bytes piped in, the final screen read back from standard output). Every wait is
// bounded by a deadline; each terminal test has its own terminal, ended on teardown.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testing/needed_tool.h"
#include "testing/pty_screen.h"

namespace {

using namespace felt::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

const fs::path kDemo = fs::path(FELT_BIN_DIR) / "terminal_demo";

// The cell where `text` starts in a row of cells, or none.
std::optional<StyledCell> cell_at(const std::vector<StyledCell>& row, const std::string& text) {
  for (std::size_t start = 0; start < row.size(); ++start) {
    std::string spelled;
    for (std::size_t c = start; c < row.size() && spelled.size() < text.size(); ++c) {
      spelled += row[c].glyph;
    }
    if (spelled == text) return row[start];
  }
  return std::nullopt;
}

// What a cell looks like, for comparisons and failure messages.
std::string look(const std::optional<StyledCell>& cell) {
  if (!cell) return "not on the row";
  return "'" + cell->glyph + "' " + std::to_string(cell->foreground) + "/" +
         std::to_string(cell->background) + (cell->bold ? " bold" : "") +
         (cell->blink ? " blink" : "") + (cell->reverse ? " reverse" : "");
}

class TerminalEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    FELT_NEEDS_TOOL(!pyte_python().empty(), "terminal", "python3-pyte");
    dir_ = make_temp_dir();
    ASSERT_FALSE(dir_.empty());
    session_.emplace(dir_);
    ASSERT_TRUE(session_->start(quoted(kDemo.string())));
    ASSERT_TRUE(session_->wait_for_row(1, "felt terminal demo")) << session_->screen();
  }
  void TearDown() override {
    session_.reset();
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  fs::path dir_;
  std::optional<PtyScreen> session_;
};

TEST_F(TerminalEndToEnd, DrawsGlyphsBoxLinesAndColours) {
  const PtyScreen& t = *session_;
  // The rows drawn last: the earlier ones are on the screen by then.
  ASSERT_TRUE(t.wait_for_row(24, "F10 ends")) << t.screen();
  EXPECT_EQ(t.row(3), "\u263A\u263B\u2666\u263C\u25BA\u25C4\u2191\u2193");
  EXPECT_EQ(t.row(4), "\u250C\u2500\u2500\u2510");
  EXPECT_EQ(t.row(5), "\u2502  \u2502");
  EXPECT_EQ(t.row(6), "\u2514\u2500\u2500\u2518");
  EXPECT_EQ(t.row(8).substr(0, 12), "C0 C1 C2 C3 ");
  EXPECT_EQ(t.row(24), "F10 ends");
  EXPECT_EQ(t.row(25), "");

  const auto cells = t.styled();
  ASSERT_GE(cells.size(), 9u);
  // Each text in the colours of its PC attribute: yellow on blue for the title, blinking light
  // red for BLINK, and the PC order of colours, which is not the terminal's (1 is blue, 4 red, 6
  // brown, 9 light blue).
  struct Shown {
    int row;
    const char* text;
    unsigned attr;
  };
  const Shown shown[] = {
      {1, "felt", 0x1E}, {9, "BLINK", 0x8C}, {8, "C0 ", 0x70}, {8, "C1 ", 0x01},
      {8, "C4 ", 0x04},  {8, "C6 ", 0x06},   {8, "C9 ", 0x09},
  };
  for (const Shown& s : shown) {
    const std::optional<StyledCell> got = cell_at(cells[s.row - 1], s.text);
    StyledCell want = expected_style(s.attr);
    want.glyph = std::string(1, s.text[0]);
    EXPECT_EQ(look(got), look(want)) << s.text;
  }
}

TEST_F(TerminalEndToEnd, KeysArriveAsPcCodes) {
  const PtyScreen& t = *session_;
  struct Step {
    std::string key;  // the key's name (PtyScreen::press)
    std::string row;  // what the demo shows on row 11
  };
  const Step steps[] = {
      {"a", "key 1: 97"},       {"F1", "key 2: 0 59"},   {"Home", "key 3: 0 71"},
      {"End", "key 4: 0 79"},   {"Up", "key 5: 0 72"},   {"Left", "key 6: 0 75"},
      {"BTab", "key 7: 0 15"},  {"C-c", "key 8: 3"},     {"BSpace", "key 9: 8"},
      {"Enter", "key 10: 13"},  {"Escape", "key 11: 27"}, {"F9", "key 12: 0 67"},
      {"C-z", "key 13: 26"},    {"C-j", "key 14: 10"},   {"C-m", "key 15: 13"},
  };
  for (const Step& s : steps) {
    ASSERT_TRUE(t.press(s.key)) << s.key;
    EXPECT_TRUE(t.wait_for_row(11, s.row)) << s.key << " shows: " << t.row(11);
  }
  t.press("F10");
  ASSERT_TRUE(t.wait_for([&] { return t.dead(); }));
  EXPECT_EQ(t.exit_status(), 0);
}

TEST_F(TerminalEndToEnd, RunTimeErrorLeavesTheReportInTheShell) {
  const PtyScreen& t = *session_;
  t.type("e");
  ASSERT_TRUE(t.wait_for([&] { return t.dead(); }));
  EXPECT_EQ(t.exit_status(), 5);
  // The game's screen is gone with the terminal restored; the report stays readable.
  EXPECT_TRUE(t.wait_for_history("Illegal function call at address ")) << t.history();
  EXPECT_EQ(t.history().find("felt terminal demo"), std::string::npos) << t.history();
}

TEST_F(TerminalEndToEnd, InterruptFromOutsideIsTheBreakStop) {
  const PtyScreen& t = *session_;
  ASSERT_GT(t.pid(), 0);
  ASSERT_TRUE(t.signal(SIGINT));
  // The break request is answered by the next read_key: code 3.
  ASSERT_TRUE(t.wait_for_row(11, "key 1: 3")) << t.row(11);
  // Unanswered, it turns the next beep into the break stop: the demo pauses, then beeps.
  t.type("b");
  ASSERT_TRUE(t.wait_for_row(12, "pausing"));
  ASSERT_TRUE(t.signal(SIGINT));
  ASSERT_TRUE(t.wait_for([&] { return t.dead(); }));
  EXPECT_EQ(t.exit_status(), 3);
  EXPECT_TRUE(t.wait_for_history("*Break*")) << t.history();
}

TEST_F(TerminalEndToEnd, TerminateSignalRestoresTheTerminal) {
  const PtyScreen& t = *session_;
  ASSERT_TRUE(t.signal(SIGTERM));
  ASSERT_TRUE(t.wait_for([&] { return t.dead(); }));
  EXPECT_EQ(t.exit_status(), 128 + 15);
  EXPECT_EQ(t.history().find("felt terminal demo"), std::string::npos) << t.history();
  const TerminalState s = t.state();
  EXPECT_FALSE(s.alternate);
  EXPECT_TRUE(s.cursor_visible);
  EXPECT_TRUE(s.colours_default);
}

TEST_F(TerminalEndToEnd, SmallWindowShowsANoticeAndRedrawsWhenLargeAgain) {
  const PtyScreen& t = *session_;
  t.resize(60, 20);
  EXPECT_TRUE(t.wait_for_text("felt needs a terminal of at least 80 x 25")) << t.screen();
  // Keys wait while the game cannot be seen.
  t.type("a");
  t.resize(80, 25);  // (a larger window centres the screen: tests/craps/terminal_test.cpp)
  EXPECT_TRUE(t.wait_for_row(1, "felt terminal demo")) << t.screen();
  EXPECT_TRUE(t.wait_for_row(11, "key 1: 97")) << t.screen();
  EXPECT_EQ(t.screen().find("felt needs"), std::string::npos) << t.screen();
  EXPECT_EQ(t.row(4), "\u250C\u2500\u2500\u2510");
}

// The window many terminals open with, one row short: the notice names both sizes and the ways
// out (the terminal here does not resize itself on request, so the notice stays).
TEST(SmallTerminalWindow, StartShowsWhatToDo) {
  FELT_NEEDS_TOOL(!pyte_python().empty(), "terminal", "python3-pyte");
  const fs::path dir = make_temp_dir();
  ASSERT_FALSE(dir.empty());
  {
    PtyScreen t(dir);
    PtyScreen::Options options;
    options.rows = 24;
    ASSERT_TRUE(t.start(quoted(kDemo.string()), options));
    EXPECT_TRUE(t.wait_for_row(1, "felt needs a terminal of at least 80 x 25 characters; this one "
                                  "is 80 x 24."))
        << t.screen();
    EXPECT_TRUE(t.wait_for_text("Make the window larger or its font smaller, or run \"resize -s "
                                "25 80\" in it"))
        << t.screen();
    t.resize(80, 25);
    EXPECT_TRUE(t.wait_for_row(1, "felt terminal demo")) << t.screen();
    t.press("F10");
    EXPECT_TRUE(t.wait_for([&] { return t.dead(); }));
    EXPECT_EQ(t.exit_status(), 0);
  }
  fs::remove_all(dir);
}

TEST_F(TerminalEndToEnd, StartedProgramTakesOverTheTerminal) {
  const PtyScreen& t = *session_;
  t.type("x");
  ASSERT_TRUE(t.wait_for_row(11, "key 1: 120"));
  t.type("r");
  // The fresh copy counts its keys from 1 again.
  ASSERT_TRUE(t.wait_for([&] { return t.row(11).empty() && t.row(1) == "felt terminal demo"; }))
      << t.screen();
  t.type("a");
  EXPECT_TRUE(t.wait_for_row(11, "key 1: 97")) << t.screen();
  EXPECT_EQ(t.row(1), "felt terminal demo");
}

// Without UTF-8, the faces come as o and O and the sun as *; the diamond, arrows and box lines
// through the terminal's line-drawing set, shifted in by SO and out by SI. A terminal type whose
// line-drawing set has the arrows (xterm's has none) shows the PC's glyphs for them.
TEST(TerminalWithoutUtf8, DrawsLinesAndAsciiStandIns) {
  FELT_NEEDS_TOOL(!pyte_python().empty(), "terminal", "python3-pyte");
  const fs::path dir = make_temp_dir();
  ASSERT_FALSE(dir.empty());
  {
    PtyScreen t(dir);
    PtyScreen::Options options;
    options.locale = "C";
    options.term = "screen-256color";
    ASSERT_TRUE(t.start(quoted(kDemo.string()), options));
    ASSERT_TRUE(t.wait_for_row(24, "F10 ends")) << t.screen();
    EXPECT_EQ(t.row(3), "oO\u25C6*\u2192\u2190\u2191\u2193");
    EXPECT_EQ(t.row(4), "\u250C\u2500\u2500\u2510");
    EXPECT_EQ(t.row(5), "\u2502  \u2502");
    // Nothing went as UTF-8: the glyphs above came through the line-drawing set.
    const std::string raw = t.raw();
    EXPECT_TRUE(std::none_of(raw.begin(), raw.end(), [](char c) { return (c & 0x80) != 0; }));
  }
  fs::remove_all(dir);
}

// --- scripted mode ---

class ScriptedEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir();
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the demo with `input` as standard input; stdout and stderr kept apart.
  ShellRun run(const std::string& input, const std::string& env = "") {
    std::ofstream(dir_ / "keys", std::ios::binary) << input;
    ShellRun r = run_shell("cd " + quoted(dir_.string()) + " && " + env + " FELT_PACE=0 " +
                      quoted(kDemo.string()) + " < keys 2> err");
    std::ifstream err(dir_ / "err");
    std::stringstream text;
    text << err.rdbuf();
    err_ = text.str();
    return r;
  }

  fs::path dir_;
  std::string err_;
};

TEST_F(ScriptedEndToEnd, EndOfInputDumpsTheFinalScreen) {
  const ShellRun r = run("a\x1b[11~\x1b");
  EXPECT_EQ(r.status, 0);
  const std::vector<std::string> rows = lines_of(r.out);
  ASSERT_EQ(rows.size(), 25u) << r.out;
  EXPECT_EQ(rows[0].substr(0, 18), "felt terminal demo");
  EXPECT_EQ(rows[2].substr(0, 24), "\u263A\u263B\u2666\u263C\u25BA\u25C4\u2191\u2193");
  // F1 as a sequence, then an ESC last in the input is the Esc key.
  EXPECT_EQ(rows[10].substr(0, 10), "key 3: 27 ");
  EXPECT_TRUE(err_.empty()) << err_;
}

TEST_F(ScriptedEndToEnd, KeysAreTypedOnlyAtWaitsAndDumpAsCells) {
  const ShellRun r = run("\x1b[21~ignored", "FELT_DUMP=cells");
  EXPECT_EQ(r.status, 0);  // F10 ends the demo; the rest is never read
  const std::vector<std::string> rows = lines_of(r.out);
  ASSERT_EQ(rows.size(), 25u);
  // 'f' in yellow on blue, then 80 fields in all.
  EXPECT_EQ(rows[0].substr(0, 9), "661E 651E");
  EXPECT_EQ(rows[0].size(), 80u * 5 - 1);
}

TEST_F(ScriptedEndToEnd, StartedProgramReadsTheRestOfTheInput) {
  // "r" starts a fresh copy: the first dumps nothing, the second reads "y" and then ends.
  const ShellRun r = run("xry");
  EXPECT_EQ(r.status, 0);
  const std::vector<std::string> rows = lines_of(r.out);
  ASSERT_EQ(rows.size(), 25u) << r.out;
  EXPECT_EQ(rows[10].substr(0, 11), "key 1: 121 ");
}

TEST_F(ScriptedEndToEnd, RunTimeErrorDumpsTheReportAndReturnsTheNumber) {
  const ShellRun r = run("xe");
  EXPECT_EQ(r.status, 5);
  EXPECT_NE(r.out.find("Illegal function call at address "), std::string::npos) << r.out;
  EXPECT_EQ(err_.rfind("Illegal function call at address ", 0), 0u) << err_;
}

TEST(ProgramCommandLine, HelpVersionAndStrayArguments) {
  const std::string demo = quoted(kDemo.string());
  ShellRun help = run_shell(demo + " --help </dev/null");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: terminal_demo", 0), 0u) << help.out;
  ShellRun version = run_shell(demo + " --version </dev/null");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("terminal_demo (felt) ", 0), 0u) << version.out;
  ShellRun stray = run_shell(demo + " --bogus </dev/null 2>&1");
  EXPECT_EQ(stray.status, 2);
  EXPECT_NE(stray.out.find("--bogus"), std::string::npos) << stray.out;
}

}  // namespace
