// The real-terminal tests' own terminal (testing/pty_screen.h) with plain shell commands: what a
// program finds there (its size from the first moment, its exit status), the bytes a named key
// sends in either cursor-key mode, and nothing of a program left running once a test is done.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "testing/needed_tool.h"
#include "testing/pty_screen.h"

namespace felt::test {
namespace {

// Alive, not merely waiting to be collected by whoever inherited it.
bool running(int pid) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t state = stat.rfind(')');
  return state != std::string::npos && stat.substr(state + 2, 1) != "Z";
}

class PtyScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FELT_NEEDS_TOOL(!pyte_python().empty(), "terminal", "python3-pyte");
    dir_ = make_temp_dir("pty");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  fs::path dir_;
};

TEST_F(PtyScreenTest, TheProgramFindsItsSizeAtOnceAndItsEndIsSeen) {
  struct Case {
    const char* command;
    int columns, rows;
    const char* first_row;
    int status;
  };
  const Case cases[] = {
      {"stty size; exit 3", 81, 24, "24 81", 3},
      {"stty size; kill -TERM $$", 80, 25, "25 80", 128 + SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    PtyScreen t(dir_);
    PtyScreen::Options options;
    options.columns = c.columns;
    options.rows = c.rows;
    ASSERT_TRUE(t.start("sh -c " + quoted(c.command), options));
    ASSERT_TRUE(t.wait_for([&] { return t.dead(); })) << t.screen();
    EXPECT_EQ(t.exit_status(), c.status);
    EXPECT_EQ(t.row(1), c.first_row);
    EXPECT_FALSE(t.type("x")) << "no terminal to type at";
  }
}

TEST_F(PtyScreenTest, NamedKeysSendWhatAnXtermSends) {
  struct Case {
    bool application_cursor;  // the program asked for it (DECCKM)
    const char* key;
    const char* bytes;  // as od shows them
  };
  const Case cases[] = {
      {false, "Up", "1b 5b 41"},   {true, "Up", "1b 4f 41"},   {false, "Home", "1b 5b 48"},
      {true, "End", "1b 4f 46"},   {false, "F1", "1b 4f 50"},  {true, "F10", "1b 5b 32 31 7e"},
      {false, "BTab", "1b 5b 5a"}, {false, "BSpace", "7f"},    {false, "C-c", "03"},
      {false, "Enter", "0d"},      {false, "Escape", "1b"},    {false, "a", "61"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + (c.application_cursor ? " (application mode)" : ""));
    PtyScreen t(dir_);
    const std::string mode = c.application_cursor ? "printf '\\033[?1h'; " : "";
    const std::string count = std::to_string((std::string(c.bytes).size() + 1) / 3);
    // Raw, so that every byte reaches od as it was sent; "ready" once the mode is set.
    ASSERT_TRUE(t.start("sh -c " + quoted("stty raw -echo; " + mode + "echo ready; head -c " +
                                          count + " | od -An -tx1")));
    ASSERT_TRUE(t.wait_for_text("ready")) << t.screen();
    ASSERT_TRUE(t.press(c.key));
    ASSERT_TRUE(t.wait_for([&] { return t.dead(); })) << t.screen();
    EXPECT_NE(t.screen().find(std::string(" ") + c.bytes), std::string::npos) << t.screen();
  }
  PtyScreen t(dir_);
  ASSERT_TRUE(t.start("sleep 600"));
  EXPECT_FALSE(t.press("NoSuchKey"));
}

// A test that ends early must not leave its program, or what that started, behind.
TEST_F(PtyScreenTest, TheProgramAndWhatItStartedEndWithTheObject) {
  int started = -1, program = -1;
  {
    PtyScreen t(dir_);
    // What it starts outlives the terminal's hang-up.
    ASSERT_TRUE(t.start("sh -c " + quoted("(trap '' HUP; exec sleep 600) & echo $! > started; "
                                          "exec sleep 600")));
    ASSERT_TRUE(t.wait_for([&] { return number_in(dir_ / "started") > 0; }));
    started = number_in(dir_ / "started");
    program = t.pid();
  }
  for (const int pid : {started, program}) {
    const auto deadline = std::chrono::steady_clock::now() + PtyScreen::kWait;
    while (running(pid) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(10ms);
    }
    EXPECT_FALSE(running(pid)) << pid;
  }
}

}  // namespace
}  // namespace felt::test
