// The real craps and keno programs when the world around them fails: a statistics file that is
// missing, short or corrupt at start-up, a disk that fills or a directory that cannot be written
// when the game ends, and a menu program that is not there to be started. Each run is a child
// process with keys on a pipe (scripted mode), bounded by a deadline; the terminal cases run in a
// real pseudo-terminal under tmux and compare the terminal's settings before and after.
#include <gtest/gtest.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <regex>
#include <set>

#include "tests/console/tmux_session.h"

namespace felt::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kNobody = 65534;  // a user without rights, for the unwritable directory as root
constexpr auto kDeadline = 20s;

// Scripted-mode key bytes, as a terminal sends them.
const std::string kF10 = "\x1b[21~";

struct Game {
  const char* program;
  const char* file;
  const char* saved_table;   // a golden statistics file with a table in play
  std::string end_keys;      // one turn, then the end question answered Y
  std::string saved_header;  // how the file starts after that turn from an empty table
};

const Game kCraps{"craps", "CRAPS.DAT", "craps_saved_game.dat", " " + kF10 + "y", "-1  0  0  1 "};
const Game kKeno{"keno", "KENO.DAT", "keno_saved.dat", " " + kF10 + "y", " 13  0  0  1  1  0 "};
const std::string kEmptyCraps = " 0  0  0  0 ";
const std::string kEmptyKeno = " 0  0  0  0  0  0 ";

std::string read_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_bytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::set<std::string> entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

fs::path bin(const Game& g) { return fs::path(FELT_BIN_DIR) / g.program; }

// The table's lock file, made beside the statistics file wherever the directory lets it.
std::string lock_file(const Game& g) { return "." + std::string(g.file) + ".lock"; }

// The report line of a run-time error: on standard error a line of its own; on the screen it is
// written over what the row showed, so only its start is known.
bool has_report(const std::string& text, const std::string& message, bool whole_line = true) {
  const std::regex line("(^|\n)" + message + " at address [0-9A-F]{4}:[0-9A-F]{4}" +
                        (whole_line ? "(\n|$)" : ""));
  return std::regex_search(text, line);
}

bool screen_has_report(const std::string& screen, const std::string& message) {
  return has_report(screen, message, false);
}

struct Launch {
  fs::path program;
  fs::path dir;  // the current directory
  std::string keys;
  std::optional<rlim_t> file_size_limit;
  bool without_rights = false;  // as root: run as nobody, so that permissions apply
  std::string path = "/usr/bin:/bin";
  std::string tmpdir;  // TMPDIR, when set
};

Launch launch(const fs::path& program, const fs::path& dir, const std::string& keys) {
  Launch l;
  l.program = program;
  l.dir = dir;
  l.keys = keys;
  return l;
}

struct Outcome {
  int status = -1;  // the exit status, or -1 when the program did not exit by itself
  int signal = 0;   // the signal that ended it
  bool timed_out = false;
  std::string screen;  // standard output: the screen dump
  std::string errors;  // standard error
};

std::string describe(const Outcome& o) {
  return "status " + std::to_string(o.status) + ", signal " + std::to_string(o.signal) +
         (o.timed_out ? ", timed out" : "") + "\n--- standard error:\n" + o.errors +
         "--- screen:\n" + o.screen;
}

// Runs the program as a child with the keys on a pipe and both outputs read back, killed when it
// outlives the deadline.
Outcome run(const Launch& l) {
  int in[2], out[2], err[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    if (::chdir(l.dir.c_str()) != 0) ::_exit(120);
    if (l.file_size_limit) {
      const rlimit limit{*l.file_size_limit, *l.file_size_limit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(121);
    }
    if (l.without_rights && ::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
        ::_exit(122);
    }
    const std::string path = "PATH=" + l.path;
    const std::string tmpdir = "TMPDIR=" + l.tmpdir;
    // The journal has its own fault tests; here it would add a file to every directory checked.
    const char* env[] = {"FELT_PACE=0",  "FELT_SOUND=off", "FELT_JOURNAL=off",
                         "LC_ALL=C.UTF-8", path.c_str(),
                         l.tmpdir.empty() ? nullptr : tmpdir.c_str(), nullptr};
    std::string name = l.program.filename().string();
    char* argv[] = {name.data(), nullptr};
    ::execve(l.program.c_str(), argv, const_cast<char**>(env));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // A few hundred bytes of keys fit the pipe: written at once, then the end of input.
  (void)!::write(in[1], l.keys.data(), l.keys.size());
  ::close(in[1]);

  Outcome o;
  const auto deadline = Clock::now() + kDeadline;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&o.screen, &o.errors};
  int open_pipes = 2;
  while (open_pipes > 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      o.timed_out = true;
      ::kill(child, SIGKILL);
      break;
    }
    if (::poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  for (const pollfd& p : fds)
    if (p.fd >= 0) ::close(p.fd);
  int raw = 0;
  ::waitpid(child, &raw, 0);
  if (WIFEXITED(raw)) o.status = WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) o.signal = WTERMSIG(raw);
  return o;
}

class Faults : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = make_temp_dir();
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(dir, fs::perms::owner_all, ignored);
    fs::remove_all(dir, ignored);
    if (!bin_dir.empty()) fs::remove_all(bin_dir, ignored);
  }
  // A copy of the program alone in a directory of its own that everyone may enter: no menu
  // program beside it, and reachable by a user without rights.
  fs::path lone_copy(const std::string& program) {
    bin_dir = make_temp_dir();
    fs::permissions(bin_dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    fs::copy_file(fs::path(FELT_BIN_DIR) / program, bin_dir / program);
    return bin_dir / program;
  }
  fs::path lone_copy(const Game& g) { return lone_copy(g.program); }

  fs::path dir;
  fs::path bin_dir;
};

struct FileFault {
  const Game* game;
  const char* what;
  std::optional<std::string> file;  // none: no statistics file at all
  int number;
  const char* message;
};

const FileFault kFileFaults[] = {
    {&kCraps, "missing", std::nullopt, 53, "File not found"},
    {&kCraps, "short: the day's play is promised but absent", " -1  0  0  0 ", 62,
     "Input past end"},
    {&kCraps, "cut off in today's figures", " -1  0  0  0  5  1  0 -1  0  0  0  0  0  0  0 ", 62,
     "Input past end"},
    {&kCraps, "a total beyond any real", " 0  1E999  0  0 ", 6, "Overflow"},
    {&kCraps, "a flag beyond 16 bits", " 99999  0  0  0 ", 6, "Overflow"},
    {&kKeno, "missing", std::nullopt, 53, "File not found"},
    {&kKeno, "short: the cards are promised but absent", " 13  0  0  0  0  0 ", 62,
     "Input past end"},
    {&kKeno, "a total beyond any real", " 0  0  1D999  0  0  0 ", 6, "Overflow"},
    {&kKeno, "a bet beyond 16 bits", " 13  0  0  0  0  0  40000 ", 6, "Overflow"},
};

TEST_F(Faults, BadStatisticsFileEndsWithItsReportAndStatus) {
  for (const FileFault& f : kFileFaults) {
    SCOPED_TRACE(std::string(f.game->program) + ", " + f.what);
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (f.file) write_bytes(dir / f.game->file, *f.file);
    const Outcome o = run(launch(bin(*f.game), dir, " "));
    EXPECT_EQ(o.status, f.number) << describe(o);
    EXPECT_TRUE(screen_has_report(o.screen, f.message)) << "on the screen\n" << describe(o);
    EXPECT_TRUE(has_report(o.errors, f.message)) << "on standard error\n" << describe(o);
    if (f.file) {
      EXPECT_EQ(read_bytes(dir / f.game->file), *f.file) << "the file is left alone";
    }
    std::set<std::string> expected{lock_file(*f.game)};
    if (f.file) expected.insert(f.game->file);
    EXPECT_EQ(entries(dir), expected) << "nothing else is written";
  }
}

// A hand-edited shooter_rolls (field 10) below 0 once sent the roll's history write outside the
// history: a crash, an abort in the allocator, or silent damage. The real program now rolls, saves
// and goes back to the menu.
TEST_F(Faults, NegativeShooterRollsInTheFileStillRollsAndSaves) {
  for (const char* rolls : {"-1", "-114", "-212", "-1200"}) {
    SCOPED_TRACE(std::string("shooter_rolls ") + rolls);
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string file = "-1  0  0  0  0  0  0  0  0 " + std::string(rolls) + " ";
    for (int field = 11; field <= 172; ++field) file += " 0 ";
    for (int name = 1; name <= 8; ++name) file += "\"Player\"";
    write_bytes(dir / kCraps.file, file);
    const Outcome o = run(launch(bin(kCraps), dir, kCraps.end_keys));
    EXPECT_EQ(o.signal, 0) << describe(o);
    EXPECT_EQ(o.status, 0) << describe(o);
    EXPECT_EQ(read_bytes(dir / kCraps.file).substr(0, 3), "-1 ") << "the day was saved";
  }
}

// A shell command that notes the terminal settings before and after `command` (stty.before,
// stty.after) and its exit status (game.status). The settings after are moved into place
// complete, so once stty.after exists every note is whole.
std::string with_terminal_notes(const std::string& command) {
  return "stty -a > stty.before; " + command +
         "; echo $? > game.status; stty -a > stty.tmp; mv stty.tmp stty.after";
}

// In a real terminal: the report is left readable and the terminal settings are as they were.
TEST_F(Faults, BadStatisticsFileLeavesTheTerminalAsItWas) {
  for (const FileFault& fault : kFileFaults) {
    const FileFault* f = &fault;
    SCOPED_TRACE(std::string(f->game->program) + ", " + f->what);
    const fs::path run_dir = make_temp_dir();
    ASSERT_FALSE(run_dir.empty());
    if (f->file) write_bytes(run_dir / f->game->file, *f->file);
    {
      TmuxSession tmux(run_dir);
      const std::string inner =
          with_terminal_notes("FELT_PACE=0 FELT_SOUND=off " + quoted(bin(*f->game).string()));
      ASSERT_TRUE(tmux.start("sh -c " + quoted(inner)));
      ASSERT_TRUE(tmux.wait_for([&] { return fs::exists(run_dir / "stty.after"); }))
          << "the program did not end\n"
          << tmux.screen();
      EXPECT_EQ(number_in(run_dir / "game.status"), f->number);
      const std::string after = read_bytes(run_dir / "stty.after");
      EXPECT_EQ(after, read_bytes(run_dir / "stty.before")) << "terminal settings changed";
      const std::regex on(R"((^|\s)echo(\s|$))"), canonical(R"((^|\s)icanon(\s|$))");
      EXPECT_TRUE(std::regex_search(after, on)) << after;
      EXPECT_TRUE(std::regex_search(after, canonical)) << after;
      EXPECT_TRUE(tmux.wait_for_history(std::string(f->message) + " at address")) << tmux.history();
    }
    std::error_code ignored;
    fs::remove_all(run_dir, ignored);
  }
}

// A disk that fills while the statistics are written at the end: the previous file stays whole.
TEST_F(Faults, FullDiskAtTheEndKeepsThePreviousFile) {
  struct Case {
    const Game* game;
    rlim_t limit;  // bytes a file may grow to
  };
  const Case cases[] = {{&kCraps, 0}, {&kCraps, 128}, {&kKeno, 0}, {&kKeno, 256}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.game->program) + " with files limited to " +
                 std::to_string(c.limit));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string previous = read_bytes(fs::path(FELT_TEST_DATA) / c.game->saved_table);
    write_bytes(dir / c.game->file, previous);
    Launch l = launch(bin(*c.game), dir, c.game->end_keys);
    l.file_size_limit = c.limit;
    const Outcome o = run(l);
    EXPECT_EQ(o.status, 61) << describe(o);
    EXPECT_TRUE(screen_has_report(o.screen, "Disk full")) << describe(o);
    EXPECT_TRUE(has_report(o.errors, "Disk full")) << describe(o);
    EXPECT_EQ(read_bytes(dir / c.game->file), previous);
    EXPECT_EQ(entries(dir), (std::set<std::string>{c.game->file, lock_file(*c.game)}))
        << "no half-written file is left";
  }
}

// The same in a real terminal, ended by its keys: the terminal comes back as it was, too.
TEST_F(Faults, FullDiskAtTheEndLeavesTheTerminalAsItWas) {
  struct Case {
    const Game* game;
    const char* betting_wait;  // on the screen when the game waits for a key
  };
  for (const Case& c :
       {Case{&kCraps, "Place ALL bets now"}, Case{&kKeno, "YOU MAY NOW PLACE BETS"}}) {
    SCOPED_TRACE(c.game->program);
    const fs::path run_dir = make_temp_dir();
    ASSERT_FALSE(run_dir.empty());
    const std::string previous = read_bytes(fs::path(FELT_TEST_DATA) / c.game->saved_table);
    write_bytes(run_dir / c.game->file, previous);
    {
      TmuxSession tmux(run_dir);
      // Only the game runs under the limit: the shell still writes its notes afterwards.
      const std::string inner =
          with_terminal_notes("export FELT_PACE=0 FELT_SOUND=off; (ulimit -f 0; exec " +
                              quoted(bin(*c.game).string()) + ")");
      ASSERT_TRUE(tmux.start("sh -c " + quoted(inner)));
      ASSERT_TRUE(tmux.wait_for_text(c.betting_wait)) << tmux.screen();
      tmux.send("F10");
      ASSERT_TRUE(tmux.wait_for_text("END GAME: Do you want to save")) << tmux.screen();
      tmux.send("y");
      ASSERT_TRUE(tmux.wait_for([&] { return fs::exists(run_dir / "stty.after"); }))
          << "the program did not end\n"
          << tmux.screen();
      EXPECT_EQ(number_in(run_dir / "game.status"), 61);
      EXPECT_EQ(read_bytes(run_dir / "stty.after"), read_bytes(run_dir / "stty.before"))
          << "terminal settings changed";
      EXPECT_TRUE(tmux.wait_for_history("Disk full at address")) << tmux.history();
      EXPECT_EQ(read_bytes(run_dir / c.game->file), previous);
    }
    std::error_code ignored;
    fs::remove_all(run_dir, ignored);
  }
}

// A directory the program may not write in (as root, the program runs as a user without rights,
// since root writes anywhere).
TEST_F(Faults, UnwritableDirectoryAtTheEndKeepsThePreviousFile) {
  for (const Game* g : {&kCraps, &kKeno}) {
    SCOPED_TRACE(g->program);
    const fs::path program = lone_copy(*g);
    const std::string previous = read_bytes(fs::path(FELT_TEST_DATA) / g->saved_table);
    write_bytes(dir / g->file, previous);
    fs::permissions(dir / g->file, fs::perms::owner_read | fs::perms::owner_write |
                                       fs::perms::group_read | fs::perms::others_read);
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
    Launch l = launch(program, dir, g->end_keys);
    l.without_rights = true;
    const Outcome o = run(l);
    EXPECT_EQ(o.status, 70) << describe(o);
    EXPECT_TRUE(screen_has_report(o.screen, "Disk Write Protect")) << describe(o);
    EXPECT_TRUE(has_report(o.errors, "Disk Write Protect")) << describe(o);
    EXPECT_EQ(read_bytes(dir / g->file), previous);
    EXPECT_EQ(entries(dir), std::set<std::string>{g->file}) << "not even a lock file";
    fs::permissions(dir, fs::perms::owner_all);
    fs::remove(dir / g->file);
    fs::remove_all(bin_dir);
    bin_dir.clear();
  }
}

// No menu program to go back to: the statistics are saved first, then "File not found".
TEST_F(Faults, MissingLobbyIsReportedAfterTheFileWasSaved) {
  for (const Game* g : {&kCraps, &kKeno}) {
    SCOPED_TRACE(g->program);
    const fs::path program = lone_copy(*g);
    write_bytes(dir / g->file, g == &kCraps ? kEmptyCraps : kEmptyKeno);
    Launch l = launch(program, dir, g->end_keys);
    l.path = (dir / "no-such-directory").string();
    const Outcome o = run(l);
    EXPECT_EQ(o.status, 53) << describe(o);
    EXPECT_TRUE(screen_has_report(o.screen, "File not found")) << describe(o);
    EXPECT_TRUE(has_report(o.errors, "File not found")) << describe(o);
    const std::string saved = read_bytes(dir / g->file);
    EXPECT_EQ(saved.substr(0, g->saved_header.size()), g->saved_header) << "the turn was saved";
    EXPECT_EQ(saved.size() % 128, 0u);
    EXPECT_NE(saved.find('\x1a'), std::string::npos) << "closed with its end-of-file mark";
    fs::remove(dir / g->file);
    fs::remove_all(bin_dir);
    bin_dir.clear();
  }
}


// The statistics file is there but cannot be read: the table stops with the nearest report and
// says on standard error which file and why; nothing is written. As root the program runs as a
// user without rights, since root reads anything.
struct UnusableFile {
  const char* what;
  bool fifo;         // else a file of root's that only root may read (mode 0600)
  int number;
  const char* message;
  const char* reason;
};

const UnusableFile kUnusableFiles[] = {
    {"a file its user may not read", false, 70, "Disk Write Protect", "Permission denied"},
    {"a FIFO", true, 54, "Bad file mode", "not a regular file"},
};

// Makes the file in `dir` (which anyone may enter and write, so that nothing but the file itself
// stops a user without rights) and returns what it holds.
std::string make_unusable(const UnusableFile& u, const fs::path& dir, const Game& g) {
  fs::permissions(dir, fs::perms::all);
  if (u.fifo) {
    ::mkfifo((dir / g.file).c_str(), 0644);
    return "";
  }
  const std::string bytes = read_bytes(fs::path(FELT_TEST_DATA) / g.saved_table);
  write_bytes(dir / g.file, bytes);
  fs::permissions(dir / g.file, fs::perms::owner_read | fs::perms::owner_write);
  return bytes;
}

bool left_as_it_was(const UnusableFile& u, const fs::path& file, const std::string& bytes) {
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0) return false;
  if (u.fifo) return S_ISFIFO(info.st_mode);
  return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && read_bytes(file) == bytes;
}

TEST_F(Faults, UnusableStatisticsFileStopsTheTableWithItsReason) {
  for (const Game* g : {&kCraps, &kKeno}) {
    for (const UnusableFile& u : kUnusableFiles) {
      SCOPED_TRACE(std::string(g->program) + ", " + u.what);
      fs::remove_all(dir);
      fs::create_directories(dir);
      const std::string bytes = make_unusable(u, dir, *g);
      Launch l = launch(lone_copy(*g), dir, " ");
      l.without_rights = true;
      const Outcome o = run(l);
      EXPECT_EQ(o.status, u.number) << describe(o);
      EXPECT_TRUE(screen_has_report(o.screen, u.message)) << describe(o);
      EXPECT_TRUE(has_report(o.errors, u.message)) << describe(o);
      const std::string reason = std::string(g->program) + ": " + g->file + ": " + u.reason;
      EXPECT_NE(o.errors.find(reason + "\n"), std::string::npos) << describe(o);
      EXPECT_TRUE(left_as_it_was(u, dir / g->file, bytes));
      // Nothing beside the file but the table's own lock.
      EXPECT_EQ(entries(dir), (std::set<std::string>{g->file, lock_file(*g)}));
      fs::remove_all(bin_dir);
      bin_dir.clear();
    }
  }
}

// The lobby asked for a table whose file it cannot read: it says why on its message row, starts
// nothing and puts no fresh file in its place.
TEST_F(Faults, LobbyLeavesAStatisticsFileItCannotUseAsItIs) {
  for (const UnusableFile& u : kUnusableFiles) {
    SCOPED_TRACE(u.what);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string bytes = make_unusable(u, dir, kCraps);
    Launch l = launch(lone_copy("lobby"), dir, "c");
    l.without_rights = true;
    const Outcome o = run(l);
    EXPECT_EQ(o.status, 0) << "the keys ran out at the menu\n" << describe(o);
    EXPECT_NE(o.screen.find(std::string("CRAPS not started: CRAPS.DAT: ") + u.reason),
              std::string::npos)
        << describe(o);
    EXPECT_TRUE(left_as_it_was(u, dir / kCraps.file, bytes));
    EXPECT_EQ(entries(dir), std::set<std::string>{kCraps.file});
    fs::remove_all(bin_dir);
    bin_dir.clear();
  }
}

// A file the program may write in a directory it may not: the turn is saved in the file itself,
// and the copy of the old bytes kept meanwhile is gone afterwards. (No menu program to go back
// to, so the run ends with "File not found" after the save.)
TEST_F(Faults, WritableFileInAnUnwritableDirectoryIsSavedInPlace) {
  const fs::path copies = make_temp_dir();
  ASSERT_FALSE(copies.empty());
  fs::permissions(copies, fs::perms::all);
  for (const Game* g : {&kCraps, &kKeno}) {
    SCOPED_TRACE(g->program);
    fs::permissions(dir, fs::perms::owner_all);
    write_bytes(dir / g->file, g == &kCraps ? kEmptyCraps : kEmptyKeno);
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown((dir / g->file).c_str(), kNobody, kNobody), 0);
    }
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
    Launch l = launch(lone_copy(*g), dir, g->end_keys);
    l.without_rights = true;
    l.path = (dir / "no-such-directory").string();
    l.tmpdir = copies.string();
    const Outcome o = run(l);
    EXPECT_EQ(o.status, 53) << describe(o);
    const std::string saved = read_bytes(dir / g->file);
    EXPECT_EQ(saved.substr(0, g->saved_header.size()), g->saved_header) << "the turn was saved";
    EXPECT_EQ(saved.size() % 128, 0u);
    EXPECT_EQ(entries(dir), std::set<std::string>{g->file});
    EXPECT_TRUE(fs::is_empty(copies));
    fs::permissions(dir, fs::perms::owner_all);
    fs::remove(dir / g->file);
    fs::remove_all(bin_dir);
    bin_dir.clear();
  }
  fs::remove_all(copies);
}

}  // namespace
}  // namespace felt::test
