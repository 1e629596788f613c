// The real craps table on a pseudo-terminal that answers the synchronized-output question, and on
// one that stays silent: in the first every frame of a roll at the normal pace arrives inside one
// synchronized update, with nothing drawn between them; the second never sees the mode switched.
// And the hidden cursor waits on the cell the program parked it on, centring included.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/needed_tool.h"
#include "testing/pty_screen.h"

namespace {

using namespace felt::test;
namespace fs = std::filesystem;

constexpr char kBegin[] = "\x1b[?2026h";
constexpr char kEnd[] = "\x1b[?2026l";

// The bytes cut into synchronized updates; "" when all of `bytes` is whole updates one after
// another (the last may still be coming), else what lies outside or inside out.
std::string outside_updates(const std::string& bytes, int& updates) {
  updates = 0;
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.compare(at, sizeof kBegin - 1, kBegin) != 0) {
      return "bytes outside an update at " + std::to_string(at) + ": " +
             hex_of(bytes.substr(at, 24));
    }
    const std::size_t end = bytes.find(kEnd, at);
    const std::size_t next_begin = bytes.find(kBegin, at + 1);
    if (end == std::string::npos) {
      return next_begin == std::string::npos ? "" : "an update never ended";
    }
    if (next_begin < end) return "an update began inside another at " + std::to_string(at);
    ++updates;
    at = end + sizeof kEnd - 1;
  }
  return "";
}

TEST(SynchronizedOutput, EveryFrameOfARollIsOneUpdateWhereTheTerminalHasThem) {
  FELT_NEEDS_TOOL(!pyte_python().empty(), "terminal", "python3-pyte");
  for (const bool answers : {true, false}) {
    SCOPED_TRACE(answers ? "the terminal answers" : "the terminal stays silent");
    const fs::path dir = make_temp_dir();
    ASSERT_FALSE(dir.empty());
    std::ofstream(dir / "CRAPS.DAT") << " 0  0  0  0 ";
    {
      PtyScreen t(dir);
      PtyScreen::Options options;
      options.answers_sync = answers;
      ASSERT_TRUE(t.start("env FELT_PACE=1 FELT_SOUND=off FELT_JOURNAL=off " +
                              quoted(fs::path(FELT_BIN_DIR) / "craps"),
                          options));
      ASSERT_TRUE(t.wait_for_text("Press <Space Bar> to start game")) << t.screen();
      const std::size_t mark = t.raw().size();
      ASSERT_TRUE(t.type(" "));
      // The roll is over when the next game's number is up.
      ASSERT_TRUE(t.wait_for_text("GAME # 2")) << t.screen();
      const std::string roll = t.raw().substr(mark);
      if (answers) {
        int updates = 0;
        EXPECT_EQ(outside_updates(roll, updates), "");
        // The dice tumble in frames of their own: many updates, not one.
        EXPECT_GE(updates, 10);
      } else {
        EXPECT_EQ(t.raw().find("\x1b[?2026h"), std::string::npos);
        EXPECT_EQ(t.raw().find("\x1b[?2026l"), std::string::npos);
      }
    }
    fs::remove_all(dir);
  }
}

// The terminal's answers come in among the keys: none of them may be read as one.
TEST(SynchronizedOutput, TheAnswersNeverArriveAsKeys) {
  FELT_NEEDS_TOOL(!pyte_python().empty(), "terminal", "python3-pyte");
  const fs::path dir = make_temp_dir();
  ASSERT_FALSE(dir.empty());
  {
    PtyScreen t(dir);
    PtyScreen::Options options;
    options.answers_sync = true;
    ASSERT_TRUE(t.start(quoted(fs::path(FELT_BIN_DIR) / "terminal_demo"), options));
    ASSERT_TRUE(t.wait_for_text("F10 ends")) << t.screen();
    ASSERT_TRUE(t.type("a"));
    ASSERT_TRUE(t.wait_for_text("key ")) << t.screen();
    EXPECT_EQ(t.row(11), "key 1: 97");
    // Frames after the answer are whole updates.
    EXPECT_NE(t.raw().find(kBegin), std::string::npos);
    t.press("F10");
    ASSERT_TRUE(t.wait_for([&] { return t.dead(); }));
  }
  fs::remove_all(dir);
}

TEST(HiddenCursor, WaitsOnTheParkedCell) {
  FELT_NEEDS_TOOL(!pyte_python().empty(), "terminal", "python3-pyte");
  struct Window {
    int columns, rows, top, left;
  };
  for (const Window w : {Window{80, 25, 0, 0}, Window{100, 31, 3, 10}}) {
    SCOPED_TRACE(std::to_string(w.columns) + " x " + std::to_string(w.rows));
    const fs::path dir = make_temp_dir();
    ASSERT_FALSE(dir.empty());
    {
      PtyScreen t(dir);
      PtyScreen::Options options;
      options.columns = w.columns;
      options.rows = w.rows;
      ASSERT_TRUE(t.start(quoted(fs::path(FELT_BIN_DIR) / "terminal_demo"), options));
      ASSERT_TRUE(t.wait_for_text("F10 ends")) << t.screen();
      ASSERT_TRUE(t.type("p"));
      ASSERT_TRUE(t.wait_for_text("key 1: 112")) << t.screen();
      TerminalState s = t.state();
      EXPECT_FALSE(s.cursor_visible);
      EXPECT_EQ(s.cursor_row, w.top + 5);
      EXPECT_EQ(s.cursor_column, w.left + 2);
      // Another frame, still parked: back on the cell after drawing elsewhere.
      ASSERT_TRUE(t.type("x"));
      ASSERT_TRUE(t.wait_for_text("key 2: 120")) << t.screen();
      s = t.state();
      EXPECT_EQ(s.cursor_row, w.top + 5);
      EXPECT_EQ(s.cursor_column, w.left + 2);
      ASSERT_TRUE(t.press("F10"));
      ASSERT_TRUE(t.wait_for([&] { return t.dead(); }));
    }
    fs::remove_all(dir);
  }
}

}  // namespace
