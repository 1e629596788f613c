// The demo program as a real process in surroundings that go wrong: ended by a signal while a
// system call blocks it (a FIFO's open, a terminal that stopped reading), started with standard
// files closed, writing its screen to a full device, started on a terminal that cannot move the
// cursor. Every wait has a deadline: a process that does not end is killed and the test fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/needed_tool.h"
#include "testing/pty_screen.h"

namespace felt::test {
namespace {

const fs::path kDemo = fs::path(FELT_BIN_DIR) / "terminal_demo";
constexpr auto kDeadline = 20s;

bool has_pyte() { return !pyte_python().empty(); }

struct Exit {
  int status = -1;  // -1 when it did not exit by itself
  int signal = 0;
  bool timed_out = false;
};

std::string describe(const Exit& e) {
  return "status " + std::to_string(e.status) + ", signal " + std::to_string(e.signal) +
         (e.timed_out ? ", did not end in time" : "");
}

// Waits for the child; past the deadline it is killed.
Exit wait_for_exit(pid_t child) {
  Exit e;
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  int raw = 0;
  while (waitpid(child, &raw, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      e.timed_out = true;
      kill(child, SIGKILL);
      waitpid(child, &raw, 0);
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
  if (WIFEXITED(raw)) e.status = WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) e.signal = WTERMSIG(raw);
  return e;
}

// The demo as a child in `dir`, with `in`, `out` and `err` as its standard files (each dup'ed
// into place) and `env` as its whole environment. `setup` runs in the child first.
template <class Setup>
pid_t start_demo(const fs::path& dir, int in, int out, int err, std::vector<std::string> env,
                 Setup setup) {
  const pid_t child = fork();
  if (child != 0) return child;
  setup();
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  for (int fd = 3; fd < 256; ++fd) close(fd);
  if (chdir(dir.c_str()) != 0) _exit(120);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string name = "terminal_demo";
  char* argv[] = {name.data(), nullptr};
  execve(kDemo.c_str(), argv, envp.data());
  _exit(127);
}

// True once the process has its own handler for `sig` (the console has taken over the signals).
bool handles(pid_t pid, int sig) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigCgt:", 0) == 0) {
      return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1) & 1) != 0;
    }
  }
  return false;
}

// True while the process is blocked in ppoll: the only place the scripted back end waits for a
// key, where a handled signal ends the run by unwinding (elsewhere the handler must _exit).
bool waiting_for_a_key(pid_t pid) {
  std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  return (syscall >> number) && number == SYS_ppoll;
}

template <class Ready>
bool wait_until(Ready ready) {
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// A directory of its own holding a FIFO named "sound" that nobody reads: writing a recording
// there blocks in open() for as long as nobody opens it to read. Once done with, a reader comes
// and goes, so that a writer still blocked there goes on (a failed test leaves none stuck).
struct FifoDirectory {
  FifoDirectory() : path(make_temp_dir()) {
    if (!path.empty() && mkfifo((path / "sound").c_str(), 0600) != 0) path.clear();
  }
  ~FifoDirectory() {
    if (path.empty()) return;
    const int reader = open((path / "sound").c_str(), O_RDONLY | O_NONBLOCK);
    if (reader >= 0) close(reader);
    fs::remove_all(path);
  }
  FifoDirectory(const FifoDirectory&) = delete;
  FifoDirectory& operator=(const FifoDirectory&) = delete;

  fs::path path;
};

class Surroundings : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.empty()); }

  FifoDirectory fifo_;
  const fs::path& dir_ = fifo_.path;
};

TEST_F(Surroundings, TerminationEndsAScriptedRunBlockedInAFifosOpen) {
  for (const auto& [sig, status] : {std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}}) {
    SCOPED_TRACE(strsignal(sig));
    // The keys stay open and empty: once past the open, the program would wait for a key.
    int keys[2];
    ASSERT_EQ(pipe(keys), 0);
    const int out = open((dir_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const pid_t child =
        start_demo(dir_, keys[0], out, out, {"FELT_PACE=0", "FELT_SOUND=wav:sound"}, [] {});
    close(out);
    EXPECT_TRUE(wait_until([&] { return handles(child, sig); }));  // the child is ended anyway
    kill(child, sig);
    const Exit e = wait_for_exit(child);
    close(keys[0]);
    close(keys[1]);
    EXPECT_EQ(e.status, status) << describe(e);
  }
}

// Ended by a signal at a key wait, the run unwinds to main: an output file left unfinished is
// dropped with its temporary file, as any other ending drops it.
TEST_F(Surroundings, TerminationAtAWaitCleansUpAnUnfinishedOutputFile) {
  for (const auto& [sig, status] : {std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}}) {
    SCOPED_TRACE(strsignal(sig));
    int keys[2];
    ASSERT_EQ(pipe(keys), 0);
    const int out = open((dir_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const pid_t child = start_demo(dir_, keys[0], out, out, {"FELT_PACE=0", "FELT_SOUND=off"}, [] {});
    close(out);
    close(keys[0]);
    ASSERT_EQ(write(keys[1], "w", 1), 1);
    const auto unfinished = [&] {
      for (const auto& e : fs::directory_iterator(dir_)) {
        if (e.path().filename().string().rfind(".DEMO.DAT.", 0) == 0) return true;
      }
      return false;
    };
    EXPECT_TRUE(wait_until(
        [&] { return handles(child, sig) && unfinished() && waiting_for_a_key(child); }));
    kill(child, sig);
    const Exit e = wait_for_exit(child);
    close(keys[1]);
    EXPECT_EQ(e.status, status) << describe(e);
    EXPECT_FALSE(unfinished()) << "the temporary file was left behind";
    EXPECT_FALSE(fs::exists(dir_ / "DEMO.DAT"));
  }
}

// A program that is found but cannot be started ends the run with status 126 and the report,
// through main like any other ending: the files it had finished are kept.
TEST_F(Surroundings, ProgramThatCannotStartEndsWith126) {
  fs::create_directory(dir_ / "bin");
  fs::copy_file(kDemo, dir_ / "bin" / "demo");
  // What "r" starts: found beside the running program first, but no executable.
  std::ofstream(dir_ / "bin" / "terminal_demo") << "not a program\n";
  fs::permissions(dir_ / "bin" / "terminal_demo", fs::perms::owner_all);
  const ShellRun r = run_shell("cd " + quoted(dir_.string()) +
                               " && printf wr | FELT_PACE=0 FELT_SOUND=off bin/demo >out 2>err;"
                               " echo $?");
  EXPECT_EQ(r.out, "126\n");
  EXPECT_EQ(read_file(dir_ / "err"), "\nError in EXE file\n");
  EXPECT_EQ(read_file(dir_ / "DEMO.DAT").substr(0, 2), " 1");
}

// A pseudo-terminal whose reader has stopped reading: once its buffer is full, the program's
// next write blocks for good, with the terminal in raw mode.
TEST_F(Surroundings, TerminationEndsARunStuckWritingToTheTerminalAndRestoresIt) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave_name = ptsname(master);
  const int slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  const winsize size{25, 80, 0, 0};
  ioctl(slave, TIOCSWINSZ, &size);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  // Fill what the terminal holds for its reader, until not another byte fits.
  const int filler = open(slave_name.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(filler, 0);
  const std::string block(4096, 'x');
  for (int full_twice = 0; full_twice < 2;) {
    if (write(filler, block.data(), block.size()) < 0) {
      ASSERT_EQ(errno, EAGAIN);
      ++full_twice;
      std::this_thread::sleep_for(50ms);  // let the terminal move what it holds along
    }
  }
  close(filler);

  const pid_t child = start_demo(dir_, slave, slave, slave,
                                 {"FELT_PACE=0", "FELT_SOUND=off", "TERM=xterm-256color",
                                  "LC_ALL=C.UTF-8"},
                                 [&] {
                                   setsid();
                                   ioctl(slave, TIOCSCTTY, 0);
                                 });
  // Raw mode set: the program has taken over the terminal and is drawing, or stuck trying to.
  EXPECT_TRUE(wait_until([&] {
    termios now{};
    return tcgetattr(slave, &now) == 0 && (now.c_lflag & ICANON) == 0;
  }));
  EXPECT_TRUE(handles(child, SIGTERM));
  kill(child, SIGTERM);
  const Exit e = wait_for_exit(child);
  EXPECT_EQ(e.status, 143) << describe(e);

  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc), 0);
  close(slave);
  close(master);
}

// A shell line that notes the terminal's settings before and after `command` and its status; the
// settings after are moved into place whole, so once "stty.after" exists every note is complete.
std::string with_terminal_notes(const std::string& command) {
  return "stty -g > stty.before; " + command +
         "; echo $? > game.status; stty -g > stty.tmp; mv stty.tmp stty.after";
}

TEST(TerminalSurroundings, TerminationEndsARunBlockedInAFifosOpenWithTheTerminalRestored) {
  FELT_NEEDS_TOOL(has_pyte(), "terminal", "python3-pyte");
  for (const auto& [sig, status] : {std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}}) {
    SCOPED_TRACE(strsignal(sig));
    // A directory, and so a terminal, of its own for each run.
    const FifoDirectory fifo;
    const fs::path& dir = fifo.path;
    ASSERT_FALSE(dir.empty());
    {
      PtyScreen terminal(dir);
      // The inner shell notes the demo's own process id before becoming it.
      const std::string demo =
          "sh -c " + quoted("echo $$ > demo.pid; exec " + quoted(kDemo.string()));
      ASSERT_TRUE(terminal.start(
          "sh -c " + quoted(with_terminal_notes("FELT_PACE=0 FELT_SOUND=wav:sound " + demo))));
      ASSERT_TRUE(terminal.wait_for([&] {
        const int pid = number_in(dir / "demo.pid");
        return pid > 0 && handles(pid, SIGTERM) && terminal.state().alternate;
      })) << terminal.screen();
      ASSERT_EQ(kill(number_in(dir / "demo.pid"), sig), 0);
      ASSERT_TRUE(terminal.wait_for([&] { return fs::exists(dir / "stty.after"); }, kDeadline))
          << "the program did not end\n"
          << terminal.screen();
      EXPECT_EQ(number_in(dir / "game.status"), status);
      EXPECT_EQ(read_file(dir / "stty.after"), read_file(dir / "stty.before"));
      const TerminalState after = terminal.state();
      EXPECT_FALSE(after.alternate);
      EXPECT_TRUE(after.cursor_visible);
      EXPECT_TRUE(after.colours_default);
    }
  }
}

TEST_F(Surroundings, TerminalThatCannotMoveTheCursorIsRefusedUntouched) {
  FELT_NEEDS_TOOL(has_pyte(), "terminal", "python3-pyte");
  PtyScreen terminal(dir_);
  ASSERT_TRUE(terminal.start("sh -c " + quoted(with_terminal_notes(
                                            "TERM=dumb FELT_SOUND=off " +
                                            quoted(kDemo.string()) + " 2> err"))));
  ASSERT_TRUE(terminal.wait_for([&] { return fs::exists(dir_ / "stty.after"); }, kDeadline))
      << "the program did not end\n"
      << terminal.screen();
  EXPECT_EQ(number_in(dir_ / "game.status"), 1);
  EXPECT_EQ(read_file(dir_ / "stty.after"), read_file(dir_ / "stty.before"));
  EXPECT_EQ(read_file(dir_ / "err"),
            "terminal_demo: cannot use the terminal type 'dumb': it cannot move the cursor\n");
  // Nothing was sent to the terminal.
  EXPECT_EQ(terminal.raw(), "");
  EXPECT_EQ(terminal.screen().find_first_not_of('\n'), std::string::npos) << terminal.screen();
}

// Standard files missing at start or failing at the end, in scripted mode. A closed file's number
// must not go to the next file opened (here the sound recording): the screen dump or a report
// would land in it.
TEST_F(Surroundings, ClosedOrFailingStandardFiles) {
  struct Case {
    const char* what;
    const char* redirections;
    const char* keys;  // standard input, unless it is closed
    int status;
    std::vector<std::string> errors;  // what standard error says, in part
    bool screen;                      // the screen dump arrives on standard output
    bool recording;                   // the tones go to a file opened at start
  };
  const Case cases[] = {
      // Without a recording, so that no file takes the number of standard input either.
      {"input closed: the keys have run out", "<&- 2>err", "", 0, {}, true, false},
      {"output closed", "<keys >&- 2>err", "a", 74,
       {"terminal_demo: cannot write to standard output: it was closed at start"}, false, true},
      {"output full", "<keys >/dev/full 2>err", "a", 74,
       {"terminal_demo: cannot write to standard output: No space left on device"}, false, true},
      {"output full after a run-time error", "<keys >/dev/full 2>err", "xe", 5,
       {"cannot write to standard output: No space left on device",
        "Illegal function call at address "},
       false, true},
      {"error output closed", "<keys 2>&-", "xe", 5, {}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* file : {"err", "keys", "recording.wav"}) fs::remove(dir_ / file);
    std::ofstream(dir_ / "keys") << c.keys;
    const std::string sound = c.recording ? "wav:recording.wav" : "off";
    const ShellRun r = run_shell("cd " + quoted(dir_.string()) + " && FELT_PACE=0 FELT_SOUND=" +
                                 sound + " timeout -s KILL " +
                                 std::to_string(kDeadline.count()) + " sh -c " +
                                 quoted("exec " + quoted(kDemo.string()) + " " + c.redirections));
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_EQ(lines_of(r.out).size(), c.screen ? 25u : 0u) << r.out;
    const std::string errors = read_file(dir_ / "err");
    for (const std::string& e : c.errors) EXPECT_NE(errors.find(e), std::string::npos) << errors;
    if (c.errors.empty()) {
      EXPECT_EQ(errors, "");
    }
    if (!c.recording) continue;
    const std::string recording = read_file(dir_ / "recording.wav");
    EXPECT_EQ(recording.rfind("RIFF", 0), 0u);
    EXPECT_EQ(recording.find("felt terminal demo"), std::string::npos);
    EXPECT_EQ(recording.find("Illegal function call"), std::string::npos);
  }
}

}  // namespace
}  // namespace felt::test
