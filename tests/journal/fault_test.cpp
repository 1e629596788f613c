// A journal that cannot be written never stops a table: the real craps program plays an evening
// and saves its statistics file while its journal is read-only, locked by another process, not a
// database at all, or hits the file-size limit. Also how a session's end is recorded when the
// process is ended by a signal or killed outright, and two tables writing one journal at once.
#include <chrono>
#include <thread>

#include "journal/journal.h"
#include "journal/schema.h"
#include "journal_fixture.h"

namespace felt::journal::test {
namespace {

constexpr const char* kFreshCraps = " 0  0  0  0 ";
// A $5 pass line bet for player A, ten rolls, then F10 and Y (the statistics file is written
// and the lobby started, which finds no more keys).
const std::string kCrapsEvening = "A5\r\x1b[15~\r" + std::string(10, ' ') + "\x1b[21~y";

std::int64_t rows(const fs::path& journal, const std::string& table) {
  Database db(journal);
  sqlite3_busy_timeout(db.handle(), 10000);  // the table may be committing a roll
  return query_integer(db, "SELECT count(*) FROM " + table);
}

// A journal holding the schema and one finished session, closed cleanly (no log left over).
void make_journal(const fs::path& file) {
  Journal j(file, "craps", [](const std::string& line) { FAIL() << line; });
  j.transaction([](Journal& w) { w.begin_session(1); });
  j.end_session(ending::keep_scores);
}

class JournalFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    // Writable by the unprivileged user the read-only case runs as.
    fs::permissions(dir.path(), fs::perms::all);
    write_file(dir.path() / "CRAPS.DAT", kFreshCraps);
    fs::permissions(dir.path() / "CRAPS.DAT", fs::perms::all & ~fs::perms::others_exec);
  }
  // The table played on: the run ended normally and the evening is in the statistics file.
  void expect_table_played_on(int status, const std::string& errors) {
    EXPECT_EQ(status, 0) << errors;
    EXPECT_NE(read_file(dir.path() / "CRAPS.DAT"), kFreshCraps) << "the evening was not saved";
  }
  ScratchDirectory dir;
  fs::path journal = dir.path() / "felt.db";
};

TEST_F(JournalFaults, ReadOnlyJournalIsLeftAsItWas) {
  make_journal(journal);
  fs::permissions(journal, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string before = read_file(journal);
  const ProgramsForAnyone programs;
  Launch unprivileged = table_launch("craps", dir.path(), journal, kCrapsEvening);
  unprivileged.program = programs / "craps";
  unprivileged.without_rights = true;
  const Outcome run = run_table(unprivileged);
  const std::string& errors = run.errors;
  expect_table_played_on(run.status, errors);
  EXPECT_NE(errors.find("craps: journal off: " + journal.string() + ": "), std::string::npos)
      << errors;
  EXPECT_EQ(read_file(journal), before);
}

TEST_F(JournalFaults, JournalLockedByAnotherProcessIsGivenUpAfterTheBusyWait) {
  make_journal(journal);
  Database holder(journal);
  holder.exec("BEGIN EXCLUSIVE");
  const Outcome run = run_table(table_launch("craps", dir.path(), journal, kCrapsEvening));
  holder.exec("COMMIT");
  const std::string& errors = run.errors;
  expect_table_played_on(run.status, errors);
  EXPECT_NE(errors.find("journal off"), std::string::npos) << errors;
  EXPECT_NE(errors.find("locked"), std::string::npos) << errors;
  EXPECT_EQ(rows(journal, "session"), 1) << "nothing of the locked-out run is in the journal";
}

TEST_F(JournalFaults, DamagedJournalIsMovedAsideAndANewOneBegun) {
  const std::string garbage(3000, 'x');
  write_file(journal, garbage);
  const Outcome run = run_table(table_launch("craps", dir.path(), journal, kCrapsEvening));
  const std::string& errors = run.errors;
  expect_table_played_on(run.status, errors);
  EXPECT_NE(errors.find("moved aside"), std::string::npos) << errors;

  std::vector<fs::path> aside;
  for (const auto& e : fs::directory_iterator(dir.path()))
    if (e.path().filename().string().starts_with("felt.db.damaged-")) aside.push_back(e.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(read_file(aside[0]), garbage) << "the damaged file is kept as it was";

  Database db(journal);
  EXPECT_EQ(query_integer(db, "PRAGMA user_version"), kSchemaVersion);
  EXPECT_EQ(query_text(db, "SELECT ended_how FROM session"), "Y");
  EXPECT_EQ(query_integer(db, "SELECT count(*) FROM roll"), 10);
}

TEST_F(JournalFaults, FileSizeLimitMidEveningTurnsTheJournalOffAndKeepsWhatWasCommitted) {
  make_journal(journal);
  // Room for the first few rolls in the write-ahead log, not for ten.
  const auto limit = static_cast<rlim_t>(fs::file_size(journal) + 24 * 1024);
  Launch limited = table_launch("craps", dir.path(), journal, kCrapsEvening);
  limited.file_size_limit = limit;
  const Outcome run = run_table(limited);
  const std::string& errors = run.errors;
  expect_table_played_on(run.status, errors);
  EXPECT_NE(errors.find("journal off"), std::string::npos) << errors;

  Database db(journal);
  EXPECT_EQ(query_text(db, "PRAGMA integrity_check"), "ok");
  const std::int64_t rolls = query_integer(db, "SELECT count(*) FROM roll");
  EXPECT_GT(rolls, 0);
  EXPECT_LT(rolls, 10);
}

TEST_F(JournalFaults, NewerSchemaIsNotTouched) {
  make_journal(journal);
  { Database(journal).exec("PRAGMA user_version = 99"); }
  const std::string before = read_file(journal);
  const Outcome run = run_table(table_launch("craps", dir.path(), journal, kCrapsEvening));
  const std::string& errors = run.errors;
  expect_table_played_on(run.status, errors);
  EXPECT_NE(errors.find("newer program"), std::string::npos) << errors;
  EXPECT_EQ(read_file(journal), before);
}

// How the session ends when the process is ended from outside at a keyboard wait, after three
// rolls have been committed.
struct Ending {
  const char* what;
  int sig;
  const char* ended_how;  // "" for none: left unfinished
};

constexpr Ending kEndings[] = {
    {"terminated", SIGTERM, "signal"},
    {"hung up", SIGHUP, "signal"},
    {"killed outright", SIGKILL, ""},
};

TEST_F(JournalFaults, EndedFromOutsideKeepsEveryCommittedRoll) {
  for (const Ending& e : kEndings) {
    SCOPED_TRACE(e.what);
    fs::remove(journal);
    RunningChild table(table_launch("craps", dir.path(), journal), dir.path() / "errors");
    table.type("   ");
    // Each roll is committed before the next key is read, so three rolls show up while the
    // table waits (the deadline only stops a broken run from hanging the suite).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const auto committed_rolls = [&]() -> std::int64_t {
      try {
        return fs::exists(journal) ? rows(journal, "roll") : 0;
      } catch (const SqliteError&) {
        return 0;  // the schema is still being created
      }
    };
    while (committed_rolls() < 3 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    table.signal(e.sig);
    EXPECT_EQ(table.wait(), 128 + e.sig) << table.errors();
    Database db(journal);
    EXPECT_EQ(query_integer(db, "SELECT count(*) FROM roll"), 3);
    EXPECT_EQ(query_text(db, "SELECT ended_how FROM session"), e.ended_how);
  }
}

TEST(JournalShared, CrapsAndKenoWriteOneJournalAtOnce) {
  ScratchDirectory craps_dir, keno_dir;
  const fs::path journal = craps_dir.path() / "shared.db";
  write_file(craps_dir.path() / "CRAPS.DAT", kFreshCraps);
  fs::copy_file(fs::path(FELT_TEST_DATA) / "keno_saved.dat", keno_dir.path() / "KENO.DAT");
  RunningChild craps(table_launch("craps", craps_dir.path(), journal), craps_dir.path() / "errors");
  RunningChild keno(table_launch("keno", keno_dir.path(), journal), keno_dir.path() / "errors");
  craps.type("A5\r\x1b[15~\r" + std::string(60, ' ') + "\x1b[21~y");
  keno.type("a5\r1\r2\r3\r\x1b" + std::string(60, ' ') + "\x1b[21~y");
  craps.close_input();
  keno.close_input();
  EXPECT_EQ(craps.wait(), 0) << craps.errors();
  EXPECT_EQ(keno.wait(), 0) << keno.errors();
  EXPECT_EQ(craps.errors().find("journal"), std::string::npos) << craps.errors();
  EXPECT_EQ(keno.errors().find("journal"), std::string::npos) << keno.errors();
  Database db(journal);
  EXPECT_EQ(query_integer(db, "SELECT count(*) FROM session WHERE ended_how = 'Y'"), 2);
  EXPECT_EQ(query_integer(db, "SELECT count(*) FROM roll"), 60);
  EXPECT_EQ(query_integer(db, "SELECT count(*) FROM draw"), 60);
}

}  // namespace
}  // namespace felt::journal::test
