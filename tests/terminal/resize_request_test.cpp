// A program started in too small a window asks the terminal to grow, once, and shows what to do.
// A pseudo-terminal of our own shows every byte the program sends, the request among them, which a
// terminal emulator in between would act on instead of passing it along.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kDemo = fs::path(FELT_BIN_DIR) / "terminal_demo";

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The demo on a pseudo-terminal of the given size; everything it writes is kept in `output`.
class PtyRun {
 public:
  PtyRun(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      setenv("FELT_SOUND", "off", 1);
      execl(kDemo.c_str(), "terminal_demo", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~PtyRun() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  bool started() const { return pid_ > 0; }

  // Reads until `text` has arrived after `from` bytes of output; false after the deadline.
  bool wait_for(const std::string& text, std::size_t from = 0) {
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (output.find(text, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd pfd{master_, POLLIN, 0};
      if (poll(&pfd, 1, 50) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return false;  // the program has gone
      output.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }
  // The kernel tells the program with SIGWINCH.
  void resize(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &size);
  }
  void type(const std::string& bytes) { (void)!write(master_, bytes.data(), bytes.size()); }
  int end_status() {
    wait_for("\x01never");  // reads everything until the terminal closes
    int raw = 0;
    waitpid(pid_, &raw, 0);
    ended_ = true;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

  std::string output;

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
};

constexpr const char* kTitle = "felt terminal demo";
constexpr const char* kF10 = "\x1b[21~";

TEST(SmallWindowStart, RequestSentOnlyWhenTheWindowIsTooSmallAtStart) {
  struct Case {
    int columns, rows;
    const char* request;  // what the start sends, "" for nothing
    const char* notice;   // the size the notice names, "" when the demo is drawn at once
  };
  const Case cases[] = {
      {80, 24, "\x1b[8;25;80t", "this one is 80 x 24."},
      {100, 20, "\x1b[8;25;100t", "this one is 100 x 20."},
      {80, 25, "", ""},
      {120, 30, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
    PtyRun run(c.columns, c.rows);
    ASSERT_TRUE(run.started());
    if (*c.notice != '\0') {
      ASSERT_TRUE(run.wait_for(c.notice)) << run.output;
      EXPECT_TRUE(run.wait_for("at least 80 x 25")) << run.output;
      EXPECT_EQ(count_of(run.output, c.request), 1u) << run.output;
      run.resize(80, 25);  // as a terminal honouring the request would
    }
    ASSERT_TRUE(run.wait_for(kTitle)) << run.output;
    if (*c.notice == '\0') {
      // (Not just "\x1b[8;": a centred screen moves the cursor to row 8.)
      EXPECT_EQ(run.output.find("\x1b[8;25;"), std::string::npos);
    }
    run.type(kF10);
    EXPECT_EQ(run.end_status(), 0);
  }
}

TEST(SmallWindowStart, RequestAskedOncePerStart) {
  PtyRun run(80, 24);
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.wait_for("this one is 80 x 24.")) << run.output;
  run.resize(80, 25);
  ASSERT_TRUE(run.wait_for(kTitle)) << run.output;
  // Made small again while running: the notice, but no second request.
  std::size_t mark = run.output.size();
  run.resize(80, 24);
  ASSERT_TRUE(run.wait_for("this one is 80 x 24.", mark)) << run.output;
  run.resize(80, 25);
  ASSERT_TRUE(run.wait_for(kTitle, mark)) << run.output;
  // A fresh start in a window that fits asks nothing either.
  mark = run.output.size();
  run.type("r");
  ASSERT_TRUE(run.wait_for(kTitle, mark)) << run.output;
  run.type(kF10);
  EXPECT_EQ(run.end_status(), 0);
  EXPECT_EQ(count_of(run.output, "\x1b[8;"), 1u) << run.output;
}

}  // namespace
