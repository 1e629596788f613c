// The real craps and keno programs when the world around them fails: a statistics file that is
// missing, short or corrupt at start-up, a disk that fills or a directory that cannot be written
// when the game ends, and a menu program that is not there to be started. Each run is a child
// process with keys on a pipe (scripted mode), bounded by a deadline; the terminal cases run in a
// real pseudo-terminal and compare the terminal's settings before and after.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <set>

#include "testing/files.h"
#include "testing/needed_tool.h"
#include "testing/process.h"
#include "testing/pty_screen.h"

namespace felt::test {
namespace {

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
    if (f.file) write_file(dir / f.game->file, *f.file);
    const Outcome o = run_child(launch(bin(*f.game), dir, " "));
    EXPECT_EQ(o.status, f.number) << describe(o);
    EXPECT_TRUE(screen_has_report(o.screen, f.message)) << "on the screen\n" << describe(o);
    EXPECT_TRUE(has_report(o.errors, f.message)) << "on standard error\n" << describe(o);
    if (f.file) {
      EXPECT_EQ(read_file(dir / f.game->file), *f.file) << "the file is left alone";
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
    write_file(dir / kCraps.file, file);
    const Outcome o = run_child(launch(bin(kCraps), dir, kCraps.end_keys));
    EXPECT_EQ(o.signal, 0) << describe(o);
    EXPECT_EQ(o.status, 0) << describe(o);
    EXPECT_EQ(read_file(dir / kCraps.file).substr(0, 3), "-1 ") << "the day was saved";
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
  FELT_NEEDS_TOOL(!pyte_python().empty(), "terminal", "python3-pyte");
  for (const FileFault& fault : kFileFaults) {
    const FileFault* f = &fault;
    SCOPED_TRACE(std::string(f->game->program) + ", " + f->what);
    const fs::path run_dir = make_temp_dir();
    ASSERT_FALSE(run_dir.empty());
    if (f->file) write_file(run_dir / f->game->file, *f->file);
    {
      PtyScreen terminal(run_dir);
      const std::string inner =
          with_terminal_notes("FELT_PACE=0 FELT_SOUND=off " + quoted(bin(*f->game).string()));
      ASSERT_TRUE(terminal.start("sh -c " + quoted(inner)));
      ASSERT_TRUE(terminal.wait_for([&] { return fs::exists(run_dir / "stty.after"); }))
          << "the program did not end\n"
          << terminal.screen();
      EXPECT_EQ(number_in(run_dir / "game.status"), f->number);
      const std::string after = read_file(run_dir / "stty.after");
      EXPECT_EQ(after, read_file(run_dir / "stty.before")) << "terminal settings changed";
      const std::regex on(R"((^|\s)echo(\s|$))"), canonical(R"((^|\s)icanon(\s|$))");
      EXPECT_TRUE(std::regex_search(after, on)) << after;
      EXPECT_TRUE(std::regex_search(after, canonical)) << after;
      EXPECT_TRUE(terminal.wait_for_history(std::string(f->message) + " at address"))
          << terminal.history();
      const TerminalState state = terminal.state();
      EXPECT_FALSE(state.alternate);
      EXPECT_TRUE(state.cursor_visible);
      EXPECT_TRUE(state.colours_default);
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
    const std::string previous = read_file(fs::path(FELT_TEST_DATA) / c.game->saved_table);
    write_file(dir / c.game->file, previous);
    Launch l = launch(bin(*c.game), dir, c.game->end_keys);
    l.file_size_limit = c.limit;
    const Outcome o = run_child(l);
    EXPECT_EQ(o.status, 61) << describe(o);
    EXPECT_TRUE(screen_has_report(o.screen, "Disk full")) << describe(o);
    EXPECT_TRUE(has_report(o.errors, "Disk full")) << describe(o);
    EXPECT_EQ(read_file(dir / c.game->file), previous);
    EXPECT_EQ(entries(dir), (std::set<std::string>{c.game->file, lock_file(*c.game)}))
        << "no half-written file is left";
  }
}

// The same in a real terminal, ended by its keys: the terminal comes back as it was, too.
TEST_F(Faults, FullDiskAtTheEndLeavesTheTerminalAsItWas) {
  FELT_NEEDS_TOOL(!pyte_python().empty(), "terminal", "python3-pyte");
  struct Case {
    const Game* game;
    const char* betting_wait;  // on the screen when the game waits for a key
  };
  for (const Case& c :
       {Case{&kCraps, "Place ALL bets now"}, Case{&kKeno, "YOU MAY NOW PLACE BETS"}}) {
    SCOPED_TRACE(c.game->program);
    const fs::path run_dir = make_temp_dir();
    ASSERT_FALSE(run_dir.empty());
    const std::string previous = read_file(fs::path(FELT_TEST_DATA) / c.game->saved_table);
    write_file(run_dir / c.game->file, previous);
    {
      PtyScreen terminal(run_dir);
      // Only the game runs under the limit: the shell still writes its notes afterwards.
      const std::string inner =
          with_terminal_notes("export FELT_PACE=0 FELT_SOUND=off; (ulimit -f 0; exec " +
                              quoted(bin(*c.game).string()) + ")");
      ASSERT_TRUE(terminal.start("sh -c " + quoted(inner)));
      ASSERT_TRUE(terminal.wait_for_text(c.betting_wait)) << terminal.screen();
      terminal.press("F10");
      ASSERT_TRUE(terminal.wait_for_text("END GAME: Do you want to save")) << terminal.screen();
      terminal.type("y");
      ASSERT_TRUE(terminal.wait_for([&] { return fs::exists(run_dir / "stty.after"); }))
          << "the program did not end\n"
          << terminal.screen();
      EXPECT_EQ(number_in(run_dir / "game.status"), 61);
      EXPECT_EQ(read_file(run_dir / "stty.after"), read_file(run_dir / "stty.before"))
          << "terminal settings changed";
      EXPECT_TRUE(terminal.wait_for_history("Disk full at address")) << terminal.history();
      EXPECT_EQ(read_file(run_dir / c.game->file), previous);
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
    const std::string previous = read_file(fs::path(FELT_TEST_DATA) / g->saved_table);
    write_file(dir / g->file, previous);
    fs::permissions(dir / g->file, fs::perms::owner_read | fs::perms::owner_write |
                                       fs::perms::group_read | fs::perms::others_read);
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
    Launch l = launch(program, dir, g->end_keys);
    l.without_rights = true;
    const Outcome o = run_child(l);
    EXPECT_EQ(o.status, 70) << describe(o);
    EXPECT_TRUE(screen_has_report(o.screen, "Disk Write Protect")) << describe(o);
    EXPECT_TRUE(has_report(o.errors, "Disk Write Protect")) << describe(o);
    EXPECT_EQ(read_file(dir / g->file), previous);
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
    write_file(dir / g->file, g == &kCraps ? kEmptyCraps : kEmptyKeno);
    Launch l = launch(program, dir, g->end_keys);
    l.path = (dir / "no-such-directory").string();
    const Outcome o = run_child(l);
    EXPECT_EQ(o.status, 53) << describe(o);
    EXPECT_TRUE(screen_has_report(o.screen, "File not found")) << describe(o);
    EXPECT_TRUE(has_report(o.errors, "File not found")) << describe(o);
    const std::string saved = read_file(dir / g->file);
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
  const std::string bytes = read_file(fs::path(FELT_TEST_DATA) / g.saved_table);
  write_file(dir / g.file, bytes);
  fs::permissions(dir / g.file, fs::perms::owner_read | fs::perms::owner_write);
  return bytes;
}

bool left_as_it_was(const UnusableFile& u, const fs::path& file, const std::string& bytes) {
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0) return false;
  if (u.fifo) return S_ISFIFO(info.st_mode);
  return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && read_file(file) == bytes;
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
      const Outcome o = run_child(l);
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
    const Outcome o = run_child(l);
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
    write_file(dir / g->file, g == &kCraps ? kEmptyCraps : kEmptyKeno);
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown((dir / g->file).c_str(), kNobody, kNobody), 0);
    }
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
    Launch l = launch(lone_copy(*g), dir, g->end_keys);
    l.without_rights = true;
    l.path = (dir / "no-such-directory").string();
    l.env.push_back("TMPDIR=" + copies.string());
    const Outcome o = run_child(l);
    EXPECT_EQ(o.status, 53) << describe(o);
    const std::string saved = read_file(dir / g->file);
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
