// One table of a game per directory, with the real programs: a second craps or keno beside a
// running one is refused before it reads or writes anything, the lobby says so instead of
// starting it, a table killed outright leaves no lock behind, and the lock follows the exec
// hand-over between a table and the lobby. A running table is a child process in scripted mode
// whose key pipe stays open, so it waits at its betting wait until the test ends it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "console/table_lock.h"
#include "testing/files.h"
#include "testing/needed_tool.h"
#include "testing/process.h"
#include "testing/pty_screen.h"

namespace felt::test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kDeadline = 20s;
const std::string kF10 = "\x1b[21~";

struct Game {
  const char* program;
  const char* file;
  const char* fresh;         // the statistics file of a new table
  const char* saved_header;  // how it starts after one turn and the end question answered Y
};
const Game kGames[] = {
    {"craps", "CRAPS.DAT", " 0  0  0  0 ", "-1  0  0  1 "},
    {"keno", "KENO.DAT", " 0  0  0  0  0  0 ", " 13  0  0  1  1  0 "},
};

// A program started in `dir` in scripted mode: its keys on a pipe the test may keep open, its
// outputs in files outside `dir`.
class Child {
 public:
  Child(const fs::path& program, const fs::path& dir, const fs::path& outputs) {
    int in[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    name_outputs(outputs, pid_ == 0 ? ::getpid() : pid_);
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(120);
      if (::chdir(dir.c_str()) != 0) ::_exit(121);
      const char* env[] = {"FELT_PACE=0", "FELT_SOUND=off", "LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin",
                           nullptr};
      std::string name = program.filename().string();
      char* argv[] = {name.data(), nullptr};
      ::execve(program.c_str(), argv, const_cast<char**>(env));
      ::_exit(127);
    }
    ::close(in[0]);
    keys_ = in[1];
  }
  ~Child() {
    if (keys_ >= 0) ::close(keys_);
    if (pid_ > 0 && status_ == kRunning) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  void type(const std::string& keys) { (void)!::write(keys_, keys.data(), keys.size()); }
  // No more keys: the program goes on until it waits for one, then ends.
  void end_keys() {
    ::close(keys_);
    keys_ = -1;
  }
  // The exit status, or -1 after a signal; killed (and -2) when it outlives the deadline.
  int wait() {
    const auto give_up = Clock::now() + kDeadline;
    for (int raw = 0;;) {
      const pid_t done = ::waitpid(pid_, &raw, WNOHANG);
      if (done == pid_) {
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return status_;
      }
      if (Clock::now() > give_up) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        return status_ = -2;
      }
      std::this_thread::sleep_for(10ms);
    }
  }
  // As a crash: no handler, no clean-up, no restore.
  void kill_outright() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    status_ = -1;
  }
  std::string screen() const { return read_file(out_); }
  std::string errors() const { return read_file(err_); }

 private:
  void name_outputs(const fs::path& outputs, pid_t pid) {
    out_ = outputs / (std::to_string(pid) + ".out");
    err_ = outputs / (std::to_string(pid) + ".err");
  }

  static constexpr int kRunning = -3;
  pid_t pid_ = -1;
  int keys_ = -1;
  int status_ = kRunning;
  fs::path out_, err_;
};

// Waits (up to the deadline) until a table holds `statistics_file`.
bool becomes_running(const fs::path& statistics_file) {
  const auto give_up = Clock::now() + kDeadline;
  while (!table_running(statistics_file)) {
    if (Clock::now() > give_up) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

class OneTablePerDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = make_temp_dir();
    outputs = make_temp_dir();
    ASSERT_FALSE(dir.empty());
    ASSERT_FALSE(outputs.empty());
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    fs::remove_all(outputs, ignored);
  }
  fs::path bin(const char* program) const { return fs::path(FELT_BIN_DIR) / program; }

  fs::path dir, outputs;
};

// The fault: both tables read the file, and the one that saved last erased the other's totals.
// Now the second is refused before it reads or writes anything; once the first is killed
// outright, its lock is gone with it and a table runs there again.
TEST_F(OneTablePerDirectory, ASecondTableIsRefusedUntilTheFirstIsGone) {
  for (const Game& g : kGames) {
    SCOPED_TRACE(g.program);
    write_file(dir / g.file, g.fresh);
    Child first(bin(g.program), dir, outputs);
    ASSERT_TRUE(becomes_running(dir / g.file)) << first.errors();

    Child second(bin(g.program), dir, outputs);
    second.type(" " + kF10 + "y");  // one turn, then leave saving it
    second.end_keys();
    EXPECT_EQ(second.wait(), 75);
    const std::string report = second.errors();
    EXPECT_EQ(report.rfind(std::string(g.program) + ": a " + g.program +
                               " table is already running in " + dir.string() + " ",
                           0),
              0u)
        << report;
    EXPECT_EQ(report.find('\n'), report.size() - 1) << "one line";
    EXPECT_EQ(second.screen(), "") << "nothing drawn, nothing dumped";
    EXPECT_EQ(read_file(dir / g.file), g.fresh) << "the statistics file is left alone";

    first.kill_outright();
    EXPECT_FALSE(table_running(dir / g.file)) << "a killed table leaves no lock";
    Child third(bin(g.program), dir, outputs);
    third.type(" " + kF10 + "y");
    third.end_keys();
    EXPECT_EQ(third.wait(), 0) << third.errors();  // the lobby it starts ends with the keys
    EXPECT_EQ(read_file(dir / g.file).rfind(g.saved_header, 0), 0u) << "the turn was saved";
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
}

// The lobby asks before it starts a table: a running one is named on its message row, and the
// lobby stays (here until its keys run out and it dumps its screen).
TEST_F(OneTablePerDirectory, TheLobbySaysSoInsteadOfStartingIt) {
  write_file(dir / "CRAPS.DAT", kGames[0].fresh);
  Child table(bin("craps"), dir, outputs);
  ASSERT_TRUE(becomes_running(dir / "CRAPS.DAT")) << table.errors();

  Child lobby(bin("lobby"), dir, outputs);
  lobby.type("c");
  lobby.end_keys();
  EXPECT_EQ(lobby.wait(), 0) << lobby.errors();
  const std::vector<std::string> rows = lines_of(lobby.screen());
  ASSERT_EQ(rows.size(), 25u) << lobby.screen();
  EXPECT_NE(rows[22].find("The CRAPS table is already running in this directory"),
            std::string::npos)
      << lobby.screen();
  EXPECT_NE(rows[9].find("Craps"), std::string::npos) << "still the lobby\n" << lobby.screen();
  EXPECT_EQ(read_file(dir / "CRAPS.DAT"), kGames[0].fresh);
}

// A table ends by starting the lobby in its own place, and the lobby starts the next table in
// its own: neither may carry the lock across, or the table would be refused by its own past.
TEST_F(OneTablePerDirectory, TheLockFollowsTheHandOverToTheLobbyAndBack) {
  write_file(dir / "CRAPS.DAT", kGames[0].fresh);
  Child table(bin("craps"), dir, outputs);
  table.type(kF10 + "n" + "c");  // end the table, then choose craps again in the lobby
  table.end_keys();
  EXPECT_EQ(table.wait(), 0) << table.errors();
  EXPECT_EQ(table.errors(), "");
  EXPECT_NE(table.screen().find("Place ALL bets now"), std::string::npos)
      << "the second table runs\n" << table.screen();
}

// Refused in a real terminal: the report stands on the shell's screen and the terminal settings
// are exactly as they were. The test itself holds the table here.
TEST_F(OneTablePerDirectory, ARefusedTableLeavesTheTerminalAlone) {
  write_file(dir / "KENO.DAT", kGames[1].fresh);
  const TableLock held(dir / "KENO.DAT");
  ASSERT_EQ(held.state(), TableLock::State::held);
  FELT_NEEDS_TOOL(!pyte_python().empty(), "terminal", "python3-pyte");
  {
    PtyScreen terminal(dir);
    const std::string inner = "stty -a > stty.before; FELT_PACE=0 FELT_SOUND=off " +
                              quoted(bin("keno").string()) +
                              "; echo $? > game.status; stty -a > stty.tmp; mv stty.tmp stty.after";
    ASSERT_TRUE(terminal.start("sh -c " + quoted(inner)));
    ASSERT_TRUE(terminal.wait_for([&] { return fs::exists(dir / "stty.after"); }))
        << terminal.screen();
    EXPECT_EQ(number_in(dir / "game.status"), 75);
    EXPECT_EQ(read_file(dir / "stty.after"), read_file(dir / "stty.before"));
    EXPECT_TRUE(terminal.wait_for_history("keno: a keno table is already running in " +
                                          dir.string()))
        << terminal.history();
    // Refused before it touched the terminal: the report's line is all it sent there.
    EXPECT_EQ(terminal.raw().find('\x1b'), std::string::npos) << terminal.raw();
  }
  EXPECT_EQ(read_file(dir / "KENO.DAT"), kGames[1].fresh);
}

}  // namespace
}  // namespace felt::test
