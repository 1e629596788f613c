// The felt command (felt.in, configured beside the programs) as an operator meets it: the journal
// tools find the evening's journal from any directory and write where the operator stands, and a
// table killed outright leaves a usable terminal and brings the lobby back with its resume
// question.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "journal/resume_point.h"
#include "testing/files.h"
#include "testing/needed_tool.h"
#include "testing/process.h"
#include "testing/pty_screen.h"

namespace felt::test {
namespace {

const fs::path kBin = FELT_BIN_DIR;
const std::string kF10 = "\x1b[21~";

// A home with an evening played through felt: one craps session with a roll, kept with F10 Y.
class FeltCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = make_temp_dir("felt-command");
    ASSERT_FALSE(root_.empty());
    fs::create_directories(root_ / "home");
    fs::create_directories(root_ / "elsewhere");
  }
  void TearDown() override {
    if (!root_.empty()) fs::remove_all(root_);
  }

  fs::path data() const { return root_ / "home/.local/share/felt"; }

  // `command` in `elsewhere` with the home's environment (no XDG_DATA_HOME, no FELT_JOURNAL
  // unless `journal` sets it), standard error after standard output.
  ShellRun run(const std::string& command, const std::string& journal = "") const {
    return run_shell("cd " + quoted((root_ / "elsewhere").string()) + " && env -i HOME=" +
                     quoted((root_ / "home").string()) +
                     " PATH=/usr/bin:/bin FELT_PACE=0 FELT_SOUND=off LC_ALL=C.UTF-8 " + journal +
                     " " + command + " </dev/null 2>err; status=$?; cat err; exit $status");
  }

  void play_an_evening() const {
    const ShellRun played = run_shell(
        "cd " + quoted((root_ / "elsewhere").string()) + " && printf 'c %sY' '" + kF10 +
        "' | env -i HOME=" + quoted((root_ / "home").string()) +
        " PATH=/usr/bin:/bin FELT_PACE=0 FELT_SOUND=off " + quoted((kBin / "felt").string()) +
        " >/dev/null 2>&1");
    ASSERT_EQ(played.status, 0);
    ASSERT_TRUE(fs::exists(data() / "felt.db"));
  }

  fs::path root_;
};

TEST_F(FeltCommand, JournalToolsReadTheDataDirectoryAndWriteWhereTheUserStands) {
  play_an_evening();
  const std::string felt = quoted((kBin / "felt").string());
  const std::string lobby = quoted((kBin / "lobby").string());
  const std::string in_data = "felt: the journal of play " + (data() / "felt.db").string() +
                              " (the data directory)\n";
  struct Case {
    std::string command;
    std::string journal;  // FELT_JOURNAL=..., or nothing
    int status;
    std::string says;     // on standard error, first
    std::string output;   // what must be in the output, or the file made in `elsewhere`
  };
  const Case kCases[] = {
      {felt + " --cashout", "", 0, in_data, "craps, session 1"},
      {felt + " --report evening.html", "", 0, in_data, "evening.html"},
      {felt + " --export csv", "", 0, in_data, "csv/sessions.csv"},
      {lobby + " --cashout", "", 1,
       "lobby: the journal of play ./felt.db (the current directory)\n"
       "lobby: no journal of play in ./felt.db yet\n",
       ""},
      {lobby + " --cashout", "FELT_JOURNAL=" + quoted((data() / "felt.db").string()), 0,
       "lobby: the journal of play " + (data() / "felt.db").string() + " (FELT_JOURNAL)\n",
       "craps, session 1"},
      {felt + " --cashout", "FELT_JOURNAL=mine.db", 1,
       "felt: the journal of play ./mine.db (FELT_JOURNAL)\n"
       "felt: no journal of play in ./mine.db yet\n",
       ""},
      {felt + " --cashout", "FELT_JOURNAL=off", 1,
       "felt: the journal of play is off (FELT_JOURNAL=off)\n", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.journal + " " + c.command);
    const ShellRun r = run(c.command, c.journal);
    EXPECT_EQ(r.status == 0 ? 0 : 1, c.status) << r.out;
    const std::string errors = read_file(root_ / "elsewhere/err");
    EXPECT_EQ(errors.substr(0, c.says.size()), c.says) << errors;
    if (c.output.ends_with(".html") || c.output.ends_with(".csv")) {
      EXPECT_TRUE(fs::is_regular_file(root_ / "elsewhere" / c.output)) << r.out;
      EXPECT_FALSE(fs::exists(data() / c.output)) << "written into the data directory";
    } else if (!c.output.empty()) {
      EXPECT_NE(r.out.find(c.output), std::string::npos) << r.out;
    }
    EXPECT_FALSE(fs::exists(root_ / "elsewhere/felt.db")) << "a journal was made";
    EXPECT_FALSE(fs::exists(root_ / "elsewhere/mine.db")) << "a journal was made";
  }
}

// craps killed with SIGKILL at its betting wait, after a roll: nothing of it can put the terminal
// back, so felt does, and starts the lobby, which asks about the stopped table.
TEST_F(FeltCommand, ATableKilledOutrightGivesBackTheTerminalAndTheLobbyWithItsResumeQuestion) {
  FELT_NEEDS_TOOL(!pyte_python().empty(), "terminal", "python3-pyte");
  PtyScreen t(root_);
  const std::string felt = "env -u FELT_JOURNAL -u XDG_DATA_HOME HOME=" +
                           quoted((root_ / "home").string()) + " FELT_PACE=0 FELT_SOUND=off " +
                           quoted((kBin / "felt").string());
  ASSERT_TRUE(t.start("sh -c " + quoted("stty -g > stty-before; " + felt +
                                        "; echo $? > status; stty -g > stty-after")));
  ASSERT_TRUE(t.wait_for_text("casino tables")) << t.screen();
  ASSERT_TRUE(t.type("c"));
  ASSERT_TRUE(t.wait_for_text("Place ALL bets now")) << t.screen();
  ASSERT_TRUE(t.type(" "));
  ASSERT_TRUE(t.wait_for_text("Place ALL bets now")) << t.screen();
  // The table: the one process under felt's shell, which runs under the test's shell.
  const auto child_of = [](pid_t pid) -> pid_t {
    const std::string children = read_file("/proc/" + std::to_string(pid) + "/task/" +
                                           std::to_string(pid) + "/children");
    return children.empty() ? -1 : std::stoi(children);
  };
  pid_t table = -1;
  ASSERT_TRUE(t.wait_for([&] {
    const pid_t felt_shell = child_of(t.pid());
    table = felt_shell > 0 ? child_of(felt_shell) : -1;
    return table > 0 && read_file("/proc/" + std::to_string(table) + "/comm") == "craps\n";
  }));
  // Its roll's resume point is in the journal: there is something to resume.
  ASSERT_TRUE(t.wait_for([&] {
    try {
      std::optional<journal::Database> db = journal::open_existing_journal(data() / "felt.db");
      if (!db) return false;
      const auto stopped = journal::latest_unfinished(*db, "craps");
      return stopped && stopped->after_roll.has_value();
    } catch (const std::exception&) {
      return false;  // busy: the table is writing
    }
  }));
  const std::size_t before_kill = t.raw().size();
  ASSERT_EQ(::kill(table, SIGKILL), 0);

  ASSERT_TRUE(t.wait_for_text("The craps table stopped at")) << t.screen();
  // Between the table's end and the lobby's start: the cursor shown, the alternate screen left.
  const std::string after = t.raw().substr(before_kill);
  const std::size_t shown = after.find("\x1b[?25h");
  const std::size_t left = after.find("\x1b[?1049l");
  const std::size_t lobby = after.find("\x1b[?1049h");
  ASSERT_NE(shown, std::string::npos) << hex_of(after.substr(0, 200));
  ASSERT_NE(left, std::string::npos) << hex_of(after.substr(0, 200));
  ASSERT_NE(lobby, std::string::npos);
  EXPECT_LT(shown, lobby);
  EXPECT_LT(left, lobby);
  // Esc keeps the question for the next start; the report of the kill is below the menu.
  ASSERT_TRUE(t.press("Escape"));
  ASSERT_TRUE(t.wait_for_text("signal 9 (SIGKILL)")) << t.screen();
  ASSERT_TRUE(t.press("Escape"));
  ASSERT_TRUE(t.wait_for([&] { return t.dead(); })) << t.screen();
  EXPECT_EQ(read_file(root_ / "status"), "0\n");
  // The lobby that came back found the terminal as the user had it, and gave it back so.
  const std::string stty_before = read_file(root_ / "stty-before");
  ASSERT_FALSE(stty_before.empty());
  EXPECT_EQ(read_file(root_ / "stty-after"), stty_before);
  const TerminalState end = t.state();
  EXPECT_FALSE(end.alternate);
  EXPECT_TRUE(end.cursor_visible);
}

// The evening of the issue: a table killed after a roll, resumed from the lobby, then reset with
// Shift+Tab straight away. The lobby the reset hands over to offers to put the totals back (it
// did not: the totals before the reset are the resumed session's last roll's).
TEST_F(FeltCommand, AResetStraightAfterAResumeIsOfferedForUndo) {
  const fs::path dir = root_ / "elsewhere";
  fs::copy_file(fs::path(FELT_TEST_DATA) / "craps_saved_game.dat", dir / "CRAPS.DAT");
  ASSERT_EQ(::mkfifo((dir / "keys").c_str(), 0600), 0);
  const int keys = ::open((dir / "keys").c_str(), O_RDWR);  // held open: the table waits on
  ASSERT_GE(keys, 0);
  const std::string env = "env -u FELT_JOURNAL FELT_PACE=0 FELT_SOUND=off ";
  const ShellRun started = run_shell("cd " + quoted(dir.string()) + " && " + env +
                                     quoted((kBin / "craps").string()) +
                                     " <keys >/dev/null 2>&1 & echo $!");
  const pid_t table = std::stoi(started.out);
  ASSERT_EQ(::write(keys, " ", 1), 1);
  const auto until = [](auto ready) {
    for (int i = 0; i < 1000 && !ready(); ++i) ::usleep(30000);
    return ready();
  };
  EXPECT_TRUE(until([&] {
    try {
      std::optional<journal::Database> db = journal::open_existing_journal(dir / "felt.db");
      const auto stopped = db ? journal::latest_unfinished(*db, "craps") : std::nullopt;
      return stopped && stopped->after_roll.has_value();
    } catch (const std::exception&) {
      return false;
    }
  }));
  ::kill(table, SIGKILL);
  ::close(keys);
  ASSERT_TRUE(until([&] { return !fs::exists("/proc/" + std::to_string(table)); }));

  // Y resumes and starts the table, Shift+Tab resets it, Y in the lobby it hands over to puts
  // the totals back.
  const ShellRun evening = run_shell("cd " + quoted(dir.string()) + " && printf 'y\\033[Zy' | " +
                                     env + quoted((kBin / "lobby").string()) + " 2>/dev/null");
  EXPECT_EQ(evening.status, 0);
  const std::vector<std::string> rows = lines_of(evening.out);
  ASSERT_GE(rows.size(), 25u) << evening.out;
  const std::string back = rows[rows.size() - 25 + 22];
  EXPECT_NE(back.find("Back for craps: total bet "), std::string::npos) << evening.out;
}

}  // namespace
}  // namespace felt::test
