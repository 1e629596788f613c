// The real programs on a real pseudo-terminal (tmux) and in scripted mode (bytes piped in, the
// final screen read back from standard output). Every wait is bounded by a deadline; each tmux
// test has its own server socket, killed on teardown.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/tmux_session.h"

namespace {

using namespace felt::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

const fs::path kDemo = fs::path(FELT_BIN_DIR) / "terminal_demo";

class TerminalEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (run_shell("command -v tmux >/dev/null && echo yes").out != "yes\n") {
      GTEST_SKIP() << "tmux is not installed";
    }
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
  std::optional<TmuxSession> session_;
};

TEST_F(TerminalEndToEnd, DrawsGlyphsBoxLinesAndColours) {
  const TmuxSession& t = *session_;
  EXPECT_EQ(t.row(3), "\u263A\u263B\u2666\u263C\u25BA\u25C4\u2191\u2193");
  EXPECT_EQ(t.row(4), "\u250C\u2500\u2500\u2510");
  EXPECT_EQ(t.row(5), "\u2502  \u2502");
  EXPECT_EQ(t.row(6), "\u2514\u2500\u2500\u2518");
  EXPECT_EQ(t.row(8).substr(0, 12), "C0 C1 C2 C3 ");
  EXPECT_EQ(t.row(24), "F10 ends");
  EXPECT_EQ(t.row(25), "");

  const std::vector<std::string> rows = lines_of(t.screen(true));
  ASSERT_GE(rows.size(), 9u);
  // Yellow (bright: 93) on blue (44) for the title; blinking (5) light red (91) for BLINK.
  EXPECT_EQ(styles_before(rows[0], "felt"), (std::set<std::string>{"93", "44"})) << rows[0];
  EXPECT_EQ(styles_before(rows[8], "BLINK"), (std::set<std::string>{"5", "91"})) << rows[8];
  // The PC order of colours is not the terminal's: 1 is blue, 4 red, 6 brown, 9 light blue.
  const std::string& colours = rows[7];
  EXPECT_EQ(styles_before(colours, "C0 "), (std::set<std::string>{"30", "47"})) << colours;
  EXPECT_EQ(styles_before(colours, "C1 "), (std::set<std::string>{"34", "40"})) << colours;
  EXPECT_EQ(styles_before(colours, "C4 "), (std::set<std::string>{"31"})) << colours;
  EXPECT_EQ(styles_before(colours, "C6 "), (std::set<std::string>{"33"})) << colours;
  EXPECT_EQ(styles_before(colours, "C9 "), (std::set<std::string>{"94"})) << colours;
}

TEST_F(TerminalEndToEnd, KeysArriveAsPcCodes) {
  const TmuxSession& t = *session_;
  struct Step {
    std::string keys;  // tmux send-keys arguments
    std::string row;   // what the demo shows on row 11
  };
  const Step steps[] = {
      {"a", "key 1: 97"},       {"F1", "key 2: 0 59"},   {"Home", "key 3: 0 71"},
      {"End", "key 4: 0 79"},   {"Up", "key 5: 0 72"},   {"Left", "key 6: 0 75"},
      {"BTab", "key 7: 0 15"},  {"C-c", "key 8: 3"},     {"BSpace", "key 9: 8"},
      {"Enter", "key 10: 13"},  {"Escape", "key 11: 27"}, {"F9", "key 12: 0 67"},
      {"C-z", "key 13: 26"},    {"C-j", "key 14: 10"},   {"C-m", "key 15: 13"},
  };
  for (const Step& s : steps) {
    t.send(s.keys);
    EXPECT_TRUE(t.wait_for_row(11, s.row)) << s.keys << " shows: " << t.row(11);
  }
  t.send("F10");
  ASSERT_TRUE(t.wait_for([&] { return t.dead(); }));
  EXPECT_EQ(t.exit_status(), 0);
}

TEST_F(TerminalEndToEnd, RunTimeErrorLeavesTheReportInTheShell) {
  const TmuxSession& t = *session_;
  t.send("e");
  ASSERT_TRUE(t.wait_for([&] { return t.dead(); }));
  EXPECT_EQ(t.exit_status(), 5);
  // The game's screen is gone with the terminal restored; the report stays readable.
  EXPECT_TRUE(t.wait_for_history("Illegal function call at address ")) << t.history();
  EXPECT_EQ(t.history().find("felt terminal demo"), std::string::npos) << t.history();
}

TEST_F(TerminalEndToEnd, InterruptFromOutsideIsTheBreakStop) {
  const TmuxSession& t = *session_;
  const std::string pid = t.pid();
  ASSERT_NE(pid, "-1");
  ASSERT_EQ(run_shell("kill -INT " + pid).status, 0);
  // The break request is answered by the next read_key: code 3.
  ASSERT_TRUE(t.wait_for_row(11, "key 1: 3")) << t.row(11);
  // Unanswered, it turns the next beep into the break stop: the demo pauses, then beeps.
  t.send("b");
  ASSERT_TRUE(t.wait_for_row(12, "pausing"));
  ASSERT_EQ(run_shell("kill -INT " + pid).status, 0);
  ASSERT_TRUE(t.wait_for([&] { return t.dead(); }));
  EXPECT_EQ(t.exit_status(), 3);
  EXPECT_TRUE(t.wait_for_history("*Break*")) << t.history();
}

TEST_F(TerminalEndToEnd, TerminateSignalRestoresTheTerminal) {
  const TmuxSession& t = *session_;
  ASSERT_EQ(run_shell("kill -TERM " + t.pid()).status, 0);
  ASSERT_TRUE(t.wait_for([&] { return t.dead(); }));
  EXPECT_EQ(t.exit_status(), 128 + 15);
  EXPECT_EQ(t.history().find("felt terminal demo"), std::string::npos) << t.history();
}

TEST_F(TerminalEndToEnd, SmallWindowShowsANoticeAndRedrawsWhenLargeAgain) {
  const TmuxSession& t = *session_;
  t.tmux("resize-window -t felt -x 60 -y 20");
  EXPECT_TRUE(t.wait_for_text("felt needs a terminal of at least 80 x 25")) << t.screen();
  // Keys wait while the game cannot be seen.
  t.send("a");
  t.tmux("resize-window -t felt -x 100 -y 30");
  EXPECT_TRUE(t.wait_for_row(1, "felt terminal demo")) << t.screen();
  EXPECT_TRUE(t.wait_for_row(11, "key 1: 97")) << t.screen();
  EXPECT_EQ(t.screen().find("felt needs"), std::string::npos) << t.screen();
  EXPECT_EQ(t.row(4), "\u250C\u2500\u2500\u2510");
}

// The window many terminals open with, one row short: the notice names both sizes and the ways
// out (tmux itself does not resize a pane on request, so the notice stays).
TEST(SmallTerminalWindow, StartShowsWhatToDo) {
  if (run_shell("command -v tmux >/dev/null && echo yes").out != "yes\n") {
    GTEST_SKIP() << "tmux is not installed";
  }
  const fs::path dir = make_temp_dir();
  ASSERT_FALSE(dir.empty());
  {
    TmuxSession t(dir);
    ASSERT_TRUE(t.start(quoted(kDemo.string()), "C.UTF-8", 80, 24));
    EXPECT_TRUE(t.wait_for_row(1, "felt needs a terminal of at least 80 x 25 characters; this one "
                                  "is 80 x 24."))
        << t.screen();
    EXPECT_TRUE(t.wait_for_text("Make the window larger or its font smaller, or run \"resize -s "
                                "25 80\" in it"))
        << t.screen();
    t.tmux("resize-window -t felt -x 80 -y 25");
    EXPECT_TRUE(t.wait_for_row(1, "felt terminal demo")) << t.screen();
    t.send("F10");
    EXPECT_TRUE(t.wait_for([&] { return t.dead(); }));
    EXPECT_EQ(t.exit_status(), 0);
  }
  fs::remove_all(dir);
}

TEST_F(TerminalEndToEnd, StartedProgramTakesOverTheTerminal) {
  const TmuxSession& t = *session_;
  t.send("x");
  ASSERT_TRUE(t.wait_for_row(11, "key 1: 120"));
  t.send("r");
  // The fresh copy counts its keys from 1 again.
  ASSERT_TRUE(t.wait_for([&] { return t.row(11).empty() && t.row(1) == "felt terminal demo"; }))
      << t.screen();
  t.send("a");
  EXPECT_TRUE(t.wait_for_row(11, "key 1: 97")) << t.screen();
  EXPECT_EQ(t.row(1), "felt terminal demo");
}

TEST(TerminalWithoutUtf8, DrawsLinesAndAsciiStandIns) {
  if (run_shell("command -v tmux >/dev/null && echo yes").out != "yes\n") {
    GTEST_SKIP() << "tmux is not installed";
  }
  const fs::path dir = make_temp_dir();
  ASSERT_FALSE(dir.empty());
  {
    TmuxSession t(dir);
    ASSERT_TRUE(t.start(quoted(kDemo.string()), "C"));
    ASSERT_TRUE(t.wait_for_row(1, "felt terminal demo")) << t.screen();
    // Faces as o and O, the sun as *; the diamond, arrows and box lines through the terminal's
    // line-drawing set (shifted in by SO, out by SI: tmux keeps the shift in the capture).
    const std::vector<std::string> rows = lines_of(t.screen(true));
    ASSERT_GE(rows.size(), 6u);
    EXPECT_EQ(rows[2], "oO\x0e`\x0f*\x0e+,-.\x0f");
    EXPECT_EQ(rows[3], "\x0elqqk\x0f");
    EXPECT_EQ(rows[4], "\x0ex\x0f  \x0ex\x0f");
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
