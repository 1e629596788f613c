// What the lobby's resume and reset undo may write, with the real programs, a real journal and
// real signals: never an older statistics file over one a table saved since (a journal that went
// off mid-evening, locked or out of room; a resume deferred while the table was played on), a
// deferred resume asked again while it is still right, and the reset undo refused while the table
// runs.
#include <signal.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "console/table_lock.h"
#include "journal/journal.h"
#include "journal_fixture.h"

namespace felt::journal::test {
namespace {

const std::string kBetAndRoll = "A5\r\x1b[15~\r ";  // a $5 pass line bet for A, one roll
const std::string kEndWithY = "\x1b[21~y";
constexpr long kRollsInTestData = 873;  // craps_saved_game.dat's rolls to date

// The rolls to date a CRAPS.DAT holds: the header's fourth figure.
long rolls_to_date(const std::string& file) {
  std::istringstream in(file);
  std::string field;
  for (int i = 0; i < 4; ++i) in >> field;
  return std::stol(field);
}

// Waits until `sql` counts at least `n` in the journal (the deadline only stops a broken run from
// hanging the suite).
void wait_for(const fs::path& journal, const std::string& sql, std::int64_t n) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    try {
      if (fs::exists(journal)) {
        Database db(journal, Database::Access::read_only);
        sqlite3_busy_timeout(db.handle(), 10000);
        if (query_integer(db, sql) >= n) return;
      }
    } catch (const SqliteError&) {
      // The schema is still being made.
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ADD_FAILURE() << "never reached " << n << ": " << sql;
}

class ResumeSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(fs::path(FELT_TEST_DATA) / "craps_saved_game.dat", statistics);
  }
  Launch table(const std::string& program, const std::string& keys = {}) {
    Launch l = table_launch(program, dir.path(), journal, keys);
    l.env.push_back("TZ=UTC");
    return l;
  }
  // Craps killed outright after `rolls` rolls of kBetAndRoll's evening.
  void craps_killed_after(int rolls) {
    RunningChild craps(table("craps", kBetAndRoll + std::string(rolls - 1, ' ')),
                       dir.path() / "errors");
    wait_for(journal, "SELECT count(*) FROM roll", rolls);
    craps.signal(SIGKILL);
    craps.wait();
  }
  std::string session_end(const std::string& which) {
    Database db(journal);
    return query_text(db, "SELECT coalesce(ended_how, '') FROM session WHERE table_name = 'craps'"
                          " ORDER BY id " + which + " LIMIT 1");
  }

  ScratchDirectory dir;
  fs::path journal = dir.path() / "felt.db";
  fs::path statistics = dir.path() / "CRAPS.DAT";
};

TEST_F(ResumeSafety, AJournalLockedMidEveningNeverRollsTheSavedFileBack) {
  RunningChild craps(table("craps", kBetAndRoll), dir.path() / "errors");
  wait_for(journal, "SELECT count(*) FROM roll", 1);
  {
    // Longer than the table waits for a lock: the second roll finds its journal off.
    Database holder(journal);
    holder.exec("BEGIN IMMEDIATE");
    craps.type(" ");
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    holder.exec("COMMIT");
  }
  craps.type(" " + kEndWithY);
  craps.close_input();
  EXPECT_EQ(craps.wait(), 0) << craps.errors();
  const std::string saved = read_file(statistics);
  EXPECT_EQ(rolls_to_date(saved), kRollsInTestData + 3);

  const Outcome lobby = run_table(table("lobby", "y"));
  EXPECT_EQ(read_file(statistics), saved) << felt::test::describe(lobby);
  EXPECT_EQ(lobby.screen.find("<Y> resume it"), std::string::npos) << lobby.screen;
  // The table marked it itself once the journal could be written again.
  EXPECT_EQ(session_end("DESC"), "unjournalled");
}

TEST_F(ResumeSafety, AJournalOutOfRoomMidEveningNeverRollsTheSavedFileBack) {
  {
    Journal j(journal, "keno", [](const std::string& line) { FAIL() << line; });
  }
  // Room for the session and a roll or two, not for sixty; the statistics file still fits.
  Launch limited = table("craps", kBetAndRoll + std::string(60, ' ') + kEndWithY);
  limited.file_size_limit = static_cast<rlim_t>(fs::file_size(journal) + 16 * 1024);
  const Outcome run = run_table(limited);
  EXPECT_EQ(run.status, 0) << felt::test::describe(run);
  EXPECT_NE(run.errors.find("journal off"), std::string::npos) << run.errors;
  const std::string saved = read_file(statistics);
  EXPECT_EQ(rolls_to_date(saved), kRollsInTestData + 61);
  {
    Database db(journal);
    EXPECT_LT(query_integer(db, "SELECT count(*) FROM roll"), 61);
  }

  const Outcome lobby = run_table(table("lobby", "y"));
  EXPECT_EQ(read_file(statistics), saved) << felt::test::describe(lobby);
  EXPECT_EQ(lobby.screen.find("<Y> resume it"), std::string::npos) << lobby.screen;
  EXPECT_EQ(session_end("DESC"), "unjournalled");
  EXPECT_FALSE(fs::exists(dir.path() / ".CRAPS.DAT.unjournalled"));
}

TEST_F(ResumeSafety, ANoteBesideTheFileStopsTheResumeWhenTheJournalStayedUnwritable) {
  craps_killed_after(2);
  // What a table leaves when its journal failed and could not be written again before it died.
  std::int64_t session = 0;
  std::string started_at;
  {
    Database db(journal);
    session = query_integer(db, "SELECT max(id) FROM session");
    started_at = query_text(db, "SELECT started_at FROM session WHERE id = " +
                                    std::to_string(session));
  }
  write_file(dir.path() / ".CRAPS.DAT.unjournalled",
             fs::absolute(journal).string() + "\n" + std::to_string(session) + "\n" + started_at +
                 "\n");
  const std::string before = read_file(statistics);
  const Outcome lobby = run_table(table("lobby", "y"));
  EXPECT_EQ(read_file(statistics), before);
  EXPECT_NE(lobby.screen.find("played on without its journal"), std::string::npos)
      << lobby.screen;
  EXPECT_EQ(session_end("DESC"), "unjournalled");
  EXPECT_FALSE(fs::exists(dir.path() / ".CRAPS.DAT.unjournalled"));
}

TEST_F(ResumeSafety, LaterIsAskedAgainWhileTheFileIsStillTheOneItBeganFrom) {
  craps_killed_after(4);
  // Esc: later. Then craps from the menu, ended by the end of input before saving anything.
  const Outcome deferred = run_table(table("lobby", "\x1b" "c"));
  EXPECT_EQ(rolls_to_date(read_file(statistics)), kRollsInTestData);
  const Outcome asked = run_table(table("lobby"));
  EXPECT_NE(asked.screen.find("after roll 4"), std::string::npos) << asked.screen;
  EXPECT_NE(asked.screen.find("Later play left CRAPS.DAT as it was"), std::string::npos)
      << asked.screen;
  run_table(table("lobby", "y"));
  EXPECT_EQ(rolls_to_date(read_file(statistics)), kRollsInTestData + 4);
  EXPECT_EQ(session_end("ASC"), "resumed");
}

TEST_F(ResumeSafety, LaterIsNotOfferedOverPlaySavedSinceAndSaysWhy) {
  craps_killed_after(4);
  // Esc: later. Then craps from the menu, one roll, F10 Y: the lobby it hands over to speaks.
  const Outcome lobby = run_table(table("lobby", "\x1b" "c " + kEndWithY));
  EXPECT_EQ(rolls_to_date(read_file(statistics)), kRollsInTestData + 1);
  EXPECT_NE(lobby.screen.find("No longer resumable: CRAPS.DAT holds 874 rolls to date, 873 when"),
            std::string::npos)
      << lobby.screen;
  EXPECT_EQ(session_end("ASC"), "abandoned");
  const Outcome again = run_table(table("lobby", "y"));
  EXPECT_EQ(rolls_to_date(read_file(statistics)), kRollsInTestData + 1);
  EXPECT_EQ(again.screen.find("stopped at"), std::string::npos) << again.screen;
}

TEST_F(ResumeSafety, TheResetUndoWaitsForTheTableToStop) {
  // Three rolls, then Shift+Tab: the totals are reset and the lobby asks, unanswered.
  const Outcome reset = run_table(table("craps", kBetAndRoll + "  \x1b[Z"));
  ASSERT_EQ(rolls_to_date(read_file(statistics)), 0) << felt::test::describe(reset);

  RunningChild lobby(table("lobby"), dir.path() / "lobby-errors");
  // The question is up; then a table starts in another window, reading the reset file.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  RunningChild craps(table("craps"), dir.path() / "craps-errors");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!table_running(statistics) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  lobby.type("y");
  lobby.close_input();
  lobby.wait();
  craps.type(" " + kEndWithY);
  craps.close_input();
  EXPECT_EQ(craps.wait(), 0) << craps.errors();

  EXPECT_EQ(rolls_to_date(read_file(statistics)), 1);
  Database db(journal);
  EXPECT_EQ(query_integer(db, "SELECT count(*) FROM command WHERE kind = 'undo_reset'"), 0)
      << "the journal says the undo was done while the table's save wiped it out";
}

}  // namespace
}  // namespace felt::journal::test
