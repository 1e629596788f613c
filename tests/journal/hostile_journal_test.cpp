// Journals nobody should have to trust, with the real programs: a schema holding someone else's
// triggers and views, a newer program's file in rollback mode, a damaged file two tables find at
// once, the file moved away while a table plays, and text with control codes in it.
#include <signal.h>

#include <chrono>
#include <map>
#include <random>
#include <thread>

#include "journal/journal.h"
#include "journal/schema.h"
#include "journal_fixture.h"

namespace felt::journal::test {
namespace {

// The statistics file craps starts from in the tests of this file. They judge the journal, not
// these figures.
constexpr const char* kFreshCraps = " 0  0  0  0 ";
// F10 and then Y, the keys that end a session so that its ended_how is 'Y'. Kept apart from the
// rolls so that a test can type more of them before it.
const std::string kEndWithY = "\x1b[21~y";
// A space is one roll, so a journal that took the whole evening holds 5 rows in roll.
const std::string kCrapsEvening = "A5\r\x1b[15~\r" + std::string(5, ' ') + kEndWithY;
// The keno counterpart: the five spaces draw five games and the same F10 and Y end it, so that
// both tables leave a session ended 'Y'.
const std::string kKenoEvening = "a5\r1\r2\r3\r\x1b" + std::string(5, ' ') + kEndWithY;

// A journal of ours with one finished session.
void make_journal(const fs::path& file) {
  // A line from the journal here means the fixture itself went wrong, so it fails the test. FAIL
  // returns from the lambda alone: the rest of this function still runs.
  Journal j(file, "craps", [](const std::string& line) { FAIL() << line; });
  j.transaction([](Journal& w) { w.begin_session(1); });
  // The destructor of j closes the database after this, so callers can read the file's bytes or
  // open it again with no log left beside it.
  j.end_session(ending::keep_scores);
}

// A view that never ends, for planted code to read.
constexpr const char* kSpin =
    "CREATE VIEW spin AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r)"
    " SELECT n FROM r;";

// Finds the files a table has renamed out of the way, by their prefix. A log moved along with its
// database is left out, since it would make two files of one move, and the tests count moves. The
// order is whatever the directory gives.
std::vector<fs::path> moved_aside(const fs::path& dir) {
  std::vector<fs::path> aside;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with("felt.db.damaged-") && !name.ends_with("-wal")) aside.push_back(e.path());
  }
  return aside;
}

class HostileJournal : public ::testing::Test {
 protected:
  // Runs once for a test, not for each case of a loop inside it: from the second case on, craps
  // starts from the statistics it saved in the case before.
  void SetUp() override { write_file(dir.path() / "CRAPS.DAT", kFreshCraps); }
  ScratchDirectory dir;
  // Must stay below dir: members are initialised in the order they are declared, and this path is
  // built from dir.
  fs::path journal = dir.path() / "felt.db";
};

// Each case takes a good journal, plants one thing in its schema and plays an evening on it. The
// table has to recognise what it did not create before it inserts or reads a row, move the file
// aside unchanged, and record the evening in a new journal under the old name.
TEST_F(HostileJournal, PlantedCodeNeverRunsAndTheFileIsMovedAside) {
  // The cases show themselves in different ways: the endless ones as a run that times out, the
  // renaming trigger as a seat called 'pwned', and the extra table only by the message and the
  // move. The view has columns such as session_id, seq and kind, so a query naming those would
  // still compile and then read spin without end.
  const struct {
    const char* what;
    std::string planted;
  } cases[] = {
      {"a trigger that never ends",
       std::string(kSpin) +
           "CREATE TRIGGER busy AFTER INSERT ON session BEGIN SELECT count(*) FROM spin; END;"},
      {"a trigger that renames every seat",
       "CREATE TRIGGER pwn AFTER INSERT ON seat BEGIN UPDATE seat SET name = 'pwned'; END;"},
      {"a view in place of a table",
       std::string(kSpin) + "DROP TABLE command; CREATE VIEW command AS SELECT n AS id,"
                            " n AS session_id, n AS seq, '' AS at, '' AS kind, n AS seat,"
                            " n AS amount, n AS spot, '' AS spots, '' AS name, n AS bank,"
                            " '' AS bank_exact FROM spin;"},
      {"a table of someone else's", "CREATE TABLE notes (t TEXT);"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The prefix covers the journal, its logs and the file the previous case had moved aside.
    // Without this, the second case would find two files aside instead of one.
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path().filename().string().starts_with("felt.db")) fs::remove(e.path());
    make_journal(journal);
    // The temporary Database closes at the end of this statement, so the planted SQL is in the
    // file itself when its bytes are read on the next line.
    Database(journal).exec(c.planted);
    const std::string planted = read_file(journal);
    const Outcome run = run_table(table_launch("craps", dir.path(), journal, kCrapsEvening));
    // An endless trigger or view raises no error; a run that does not finish is its only sign.
    // Fatal, because what such a run leaves behind tells nothing more.
    ASSERT_FALSE(run.timed_out) << "the planted code ran";
    EXPECT_EQ(run.status, 0) << felt::test::describe(run);
    EXPECT_NE(run.errors.find("did not create"), std::string::npos) << run.errors;
    const std::vector<fs::path> aside = moved_aside(dir.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(read_file(aside[0]), planted) << "the file is kept as it was";
    // The old name now belongs to the journal the table began. Its 5 rolls show that the evening
    // was recorded there from the start.
    Database db(journal);
    EXPECT_EQ(query_integer(db, "SELECT count(*) FROM seat WHERE name = 'pwned'"), 0);
    EXPECT_EQ(query_integer(db, "SELECT count(*) FROM roll"), 5);
  }
}

// The same kind of endless view, with 'bet' as the kind of every row, met by the three ways the
// lobby is run here: the cash-out lines, the CSV export and the menu. It has to be refused by
// looking at the schema, since a query on it would not return.
TEST_F(HostileJournal, TheLobbyNeverHangsOnAView) {
  make_journal(journal);
  Database(journal).exec(std::string(kSpin) +
                         "DROP TABLE command; CREATE VIEW command AS SELECT n AS id,"
                         " n AS session_id, n AS seq, '' AS at, 'bet' AS kind, n AS seat,"
                         " n AS amount, n AS spot, '' AS spots, '' AS name, n AS bank,"
                         " '' AS bank_exact FROM spin;");
  const std::string before = read_file(journal);
  const std::string env = "FELT_JOURNAL=" + felt::test::quoted(journal.string()) + " ";
  const std::string csv = felt::test::quoted((dir.path() / "csv").string());
  for (const std::string& args : {std::string("--cashout"), "--export " + csv}) {
    SCOPED_TRACE(args);
    // timeout ends the lobby after 60 seconds and then exits with 124, which is how a hang is told
    // from an ordinary refusal. 2>&1 puts the lobby's messages into run.out, where the reason is
    // looked for.
    const felt::test::ShellRun run = felt::test::run_shell(
        "cd " + felt::test::quoted(dir.path().string()) + " && " + env + "timeout 60 " +
        FELT_BIN_DIR + "/lobby " + args + " 2>&1");
    EXPECT_NE(run.status, 124) << "hung";
    EXPECT_NE(run.out.find("did not create"), std::string::npos) << run.out;
  }
  // Started with no keys, so it draws its menu and meets the end of input. A refused journal must
  // not keep the menu off the screen.
  const Outcome menu = run_table(table_launch("lobby", dir.path(), journal));
  EXPECT_FALSE(menu.timed_out);
  EXPECT_NE(menu.screen.find("casino tables"), std::string::npos) << felt::test::describe(menu);
  EXPECT_EQ(read_file(journal), before) << "the lobby only reads";
}

TEST_F(HostileJournal, ANewerJournalIsNeverTouched) {
  // Both modes matter because SQLite keeps write-ahead mode in the file header: switching a DELETE
  // file to WAL would change its bytes, and merely opening a WAL file can create -wal and -shm
  // files beside it.
  for (const char* mode : {"DELETE", "WAL"}) {
    SCOPED_TRACE(mode);
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path().filename().string().starts_with("felt.db")) fs::remove(e.path());
    make_journal(journal);
    {
      // The inner block closes this connection before the file is looked at. Closing the last
      // connection to a WAL database folds the log into the file and removes it, so a -wal found
      // after the run can only come from craps.
      Database db(journal);
      db.exec(std::string("PRAGMA journal_mode = ") + mode);
      // A newer program's table too: its own, not a stranger's.
      db.exec("CREATE TABLE later_feature (x); PRAGMA user_version = " +
              std::to_string(kSchemaVersion + 1));
    }
    ASSERT_FALSE(fs::exists(journal.string() + "-wal"));
    const std::string before = read_file(journal);
    const Outcome run = run_table(table_launch("craps", dir.path(), journal, kCrapsEvening));
    EXPECT_EQ(run.status, 0) << felt::test::describe(run);
    // The version has to be looked at before the tables are: judged by its schema alone,
    // later_feature would count as a table the program did not create, and the file would be moved
    // aside as in the planted cases.
    EXPECT_NE(run.errors.find("newer program"), std::string::npos) << run.errors;
    EXPECT_EQ(read_file(journal), before);
    EXPECT_FALSE(fs::exists(journal.string() + "-wal"));
    EXPECT_FALSE(fs::exists(journal.string() + "-shm"));
    EXPECT_TRUE(moved_aside(dir.path()).empty());
  }
}

// Two processes find the same unreadable file at about the same moment. One of them must move it
// aside and the other must join the new journal; moving that one as well would take the first
// table's session with it.
TEST(DamagedJournal, TwoTablesStartingTogetherKeepBothSessions) {
  // The seed is fixed, so each run of the suite tries the same bytes. What varies is how the two
  // processes interleave, and that is why there are twelve trials.
  std::mt19937 rng(22);
  for (int trial = 0; trial < 12; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    ScratchDirectory craps_dir, keno_dir;
    const fs::path journal = craps_dir.path() / "felt.db";
    std::string garbage(8192, '\0');
    for (char& c : garbage) c = static_cast<char>(rng());
    write_file(journal, garbage);
    write_file(craps_dir.path() / "CRAPS.DAT", kFreshCraps);
    fs::copy_file(fs::path(FELT_TEST_DATA) / "keno_saved.dat", keno_dir.path() / "KENO.DAT");
    // Constructing a RunningChild does not wait for it, so both tables are running before either
    // is waited for.
    RunningChild craps(table_launch("craps", craps_dir.path(), journal, kCrapsEvening),
                       craps_dir.path() / "errors");
    RunningChild keno(table_launch("keno", keno_dir.path(), journal, kKenoEvening),
                      keno_dir.path() / "errors");
    craps.close_input();
    keno.close_input();
    EXPECT_EQ(craps.wait(), 0) << craps.errors();
    EXPECT_EQ(keno.wait(), 0) << keno.errors();
    // Only "journal off" is ruled out, not the word journal as such, because the table that moves
    // the damaged file may say so.
    EXPECT_EQ(craps.errors().find("journal off"), std::string::npos) << craps.errors();
    EXPECT_EQ(keno.errors().find("journal off"), std::string::npos) << keno.errors();
    const std::vector<fs::path> aside = moved_aside(craps_dir.path());
    // Exactly one file: a second would mean that a freshly begun journal had been taken for the
    // damaged one.
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(read_file(aside[0]), garbage);
    Database db(journal);
    EXPECT_EQ(query_integer(db, "SELECT count(*) FROM session WHERE ended_how = 'Y'"), 2);
  }
}

TEST_F(HostileJournal, AJournalMovedAwayDuringPlayKeepsItsRowsAndIsNotWrittenAfter) {
  // The keys stop after three rolls and the input stays open, so craps waits at the keyboard with
  // the journal open while the file is renamed.
  RunningChild craps(table_launch("craps", dir.path(), journal, "A5\r\x1b[15~\r   "),
                     dir.path() / "errors");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Opened read-only so that polling cannot create the journal ahead of the table. A missing file
  // or a schema not yet written throws and counts as 0. Both returns must be std::int64_t, since
  // the lambda's return type is deduced from them.
  const auto rolls = [&] {
    try {
      Database db(journal, Database::Access::read_only);
      sqlite3_busy_timeout(db.handle(), 10000);
      return query_integer(db, "SELECT count(*) FROM roll");
    } catch (const SqliteError&) {
      return std::int64_t{0};
    }
  };
  while (rolls() < 3 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // As an operator archives it: the file alone, by its name.
  const fs::path archive = dir.path() / "archive.db";
  // A rename does not disturb a file that is already open: craps still holds what is now
  // archive.db, and has to notice that the journal's name no longer leads to it.
  fs::rename(journal, archive);
  // Two more rolls after the move. They are played but must not be recorded, which is why the
  // archive is expected to hold 3 rolls and not 5.
  craps.type("  " + kEndWithY);
  craps.close_input();
  EXPECT_EQ(craps.wait(), 0) << craps.errors();

  EXPECT_NE(craps.errors().find("no longer the file"), std::string::npos) << craps.errors();
  // SQLite keeps the log's name, not its file: a log left there with rows in it would be taken
  // for the next journal's of that name.
  const fs::path log = journal.string() + "-wal";
  // A missing log and an empty one are equally good. The existence test comes first because
  // file_size throws for a missing file.
  EXPECT_TRUE(!fs::exists(log) || fs::file_size(log) == 0) << "rows left in the old log";
  // The archive is whole by itself: copied without any log, it holds every committed roll.
  ScratchDirectory elsewhere;
  fs::copy_file(archive, elsewhere.path() / "copy.db");
  Database db(elsewhere.path() / "copy.db");
  EXPECT_EQ(query_integer(db, "SELECT count(*) FROM roll"), 3);
}

TEST_F(HostileJournal, ControlCodesInTheJournalNeverReachTheTerminalOrTheCsv) {
  const Outcome run = run_table(table_launch("craps", dir.path(), journal, kCrapsEvening));
  ASSERT_EQ(run.status, 0) << felt::test::describe(run);
  // Writes ESC (27) and BEL (7) into a seat's name, the name on its commands and the session's
  // ending, as if the journal had been edited by hand. The name becomes Ann, ESC, [2J, ESC, ]0;x,
  // BEL.
  Database(journal).exec("UPDATE seat SET name = 'Ann' || char(27) || '[2J' || char(27) ||"
                         " ']0;x' || char(7) WHERE seat = 1;"
                         " UPDATE command SET name = 'Ann' || char(27) || '[2J' || char(27) ||"
                         " ']0;x' || char(7) WHERE seat = 1;"
                         " UPDATE session SET ended_how = 'Y' || char(27) || '[5m'");
  const std::string env = "FELT_JOURNAL=" + felt::test::quoted(journal.string()) + " ";
  const felt::test::ShellRun cashout =
      felt::test::run_shell(env + FELT_BIN_DIR + "/lobby --cashout 2>&1");
  EXPECT_EQ(cashout.status, 0) << cashout.out;
  // One question mark stands for each control code: three codes in the name give Ann?[2J?]0;x? and
  // the one in the ending gives Y?[5m. The printable rest of a sequence stays, as it does nothing
  // without its ESC.
  EXPECT_NE(cashout.out.find("Ann?[2J?]0;x?"), std::string::npos) << cashout.out;
  EXPECT_NE(cashout.out.find(", Y?[5m"), std::string::npos) << cashout.out;
  const fs::path csv = dir.path() / "csv";
  const felt::test::ShellRun exported = felt::test::run_shell(
      env + FELT_BIN_DIR + "/lobby --export " + felt::test::quoted(csv.string()) + " 2>&1");
  EXPECT_EQ(exported.status, 0) << exported.out;
  for (const auto& e : fs::directory_iterator(csv)) {
    SCOPED_TRACE(e.path().filename().string());
    const std::string text = read_file(e.path());
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    EXPECT_EQ(text.find('\x07'), std::string::npos);
  }
  // The O page shows the cash-out lines.
  const Outcome page = run_table(table_launch("lobby", dir.path(), journal, "o"));
  EXPECT_EQ(page.screen.find('\x07'), std::string::npos);
  EXPECT_NE(page.screen.find("Ann?[2J?]0;x?"), std::string::npos) << page.screen;
}

// What the lobby writes from the journal, on a disk that fills and over a file kept private.
class JournalOutputs : public ::testing::Test {
 protected:
  // 600 rolls make rolls.csv large enough for the size limit in the export test. A fatal failure
  // here makes GoogleTest skip the test body.
  void SetUp() override {
    write_file(dir.path() / "CRAPS.DAT", kFreshCraps);
    const Outcome run = run_table(table_launch(
        "craps", dir.path(), journal, "A5\r\x1b[15~\r" + std::string(600, ' ') + kEndWithY));
    ASSERT_EQ(run.status, 0) << felt::test::describe(run);
  }
  // Runs the lobby from dir, so relative names such as csv and report.html land there. The text in
  // before is run by the same shell ahead of the lobby, which therefore inherits limits and
  // ignored signals set in it.
  felt::test::ShellRun lobby(const std::string& args, const std::string& before = "") {
    return felt::test::run_shell("cd " + felt::test::quoted(dir.path().string()) + " && " +
                                 before + "FELT_JOURNAL=" +
                                 felt::test::quoted(journal.string()) + " " + FELT_BIN_DIR +
                                 "/lobby " + args + " 2>&1");
  }
  ScratchDirectory dir;
  fs::path journal = dir.path() / "felt.db";
};

TEST_F(JournalOutputs, AnExportThatFailsLeavesTheLastOneWhole) {
  const fs::path csv = dir.path() / "csv";
  ASSERT_EQ(lobby("--export csv").status, 0);
  std::map<std::string, std::string> last;
  for (const auto& e : fs::directory_iterator(csv)) last[e.path().filename()] = read_file(e.path());
  // Guards the comparison below, which would pass on two empty directories.
  ASSERT_GE(last.size(), 5u);
  // More play, then an export on a disk with room for the journal's shared memory (32 KB) and
  // the small files, not for the rolls (the size limit stands for it; its signal ignored, as a
  // full disk sends none).
  const Outcome more = run_table(table_launch("craps", dir.path(), journal,
                                              std::string(600, ' ') + kEndWithY));
  ASSERT_EQ(more.status, 0) << felt::test::describe(more);
  // The next export holds twice these rolls: more than the 100 blocks the limit leaves.
  ASSERT_GT(2 * fs::file_size(csv / "rolls.csv"), 100u * 512);
  const felt::test::ShellRun full = lobby("--export csv", "trap '' XFSZ; ulimit -f 100; ");
  // The failure has to come from writing the CSV files. If the limit already kept the journal from
  // being opened, the test would prove nothing about a half-finished export.
  EXPECT_EQ(full.out.find("cannot read"), std::string::npos) << full.out;
  EXPECT_NE(full.status, 0) << full.out;
  std::map<std::string, std::string> now;
  for (const auto& e : fs::directory_iterator(csv)) now[e.path().filename()] = read_file(e.path());
  for (const auto& [name, text] : now) {
    EXPECT_TRUE(last.contains(name)) << name << ": a temporary file left";
    // The contains test also keeps last[name] from adding an entry for an unknown name, which
    // would upset the size comparison after the loop.
    EXPECT_TRUE(!last.contains(name) || last[name] == text) << name << ": replaced beside old ones";
  }
  // No new names and an equal count together mean that no file of the last export is gone.
  EXPECT_EQ(now.size(), last.size());
}

TEST_F(JournalOutputs, AReportWrittenAgainKeepsItsMode) {
  const fs::path report = dir.path() / "report.html";
  // Known contents, so that the later comparison shows the report really was written over this
  // file.
  write_file(report, "old");
  fs::permissions(report, fs::perms::owner_read | fs::perms::owner_write);
  const felt::test::ShellRun run = lobby("--report report.html");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(read_file(report), "old");
  // Readable and writable by the owner alone, as set above. A report put in place as a newly
  // created file would take its mode from the umask, commonly 0644, and open a private file to
  // others.
  EXPECT_EQ(fs::status(report).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
}  // namespace felt::journal::test
