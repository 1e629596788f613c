// The stored summaries of ended sessions: every figure read through them equals the figure read
// from the rows alone, whatever mix of summarised and unsummarised sessions a range covers; any
// later write to a session drops its summary; only ended sessions are summarised.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "craps/craps.h"
#include "craps/roll_core.h"
#include "journal/craps_recorder.h"
#include "statistics/session_summary.h"
#include "statistics/statistics.h"
#include "../journal/journal_fixture.h"
#include "testing/played_journal.h"

namespace felt::journal::test {
namespace {

// Sums of the same single-precision amounts, added in another order.
constexpr double kMoney = 1e-6;

// One reading of the statistics for one range, gathered whole so that expect_same can set a
// reading through summaries beside a reading from the rows.
struct Figures {
  SessionPage page;
  std::vector<BetFigures> bets;
  DiceFigures dice;
  DrawFigures draws;
  std::vector<PlayerFigures> players;
  std::vector<SeriesPoint> over_sessions;
  std::map<std::int64_t, std::vector<SeriesPoint>> over_plays;  // by session
};

// Reads through the database as it is given and summarises nothing itself, so the caller decides
// which path is tested by how it prepared the file. The series over plays take no range. Their ids
// come from the played journal even when db is another journal; that still compares fairly,
// because both readings ask for the same ids.
Figures figures(Database& db, const Range& range) {
  Figures f;
  f.page = sessions(db, range, 0, 100);
  f.bets = bets_against_odds(db, range);
  f.dice = dice(db, range);
  f.draws = draws(db, range);
  f.players = players(db, range);
  f.over_sessions = sessions_result_series(db, range);
  for (std::int64_t id : played_journal().sessions) f.over_plays[id] = session_result_series(db, id, 50);
  return f;
}

// Counts and degrees of freedom must match exactly, while the statistic and its p-value are
// floating-point results and get a small tolerance.
void expect_same_counts(const CountTest& got, const CountTest& want, const std::string& what) {
  EXPECT_EQ(got.observed, want.observed) << what;
  EXPECT_EQ(got.test.degrees_of_freedom, want.test.degrees_of_freedom) << what;
  EXPECT_NEAR(got.test.statistic, want.test.statistic, 1e-9) << what;
  EXPECT_NEAR(got.test.p_value, want.test.p_value, 1e-12) << what;
}

void expect_same_series(const std::vector<SeriesPoint>& got, const std::vector<SeriesPoint>& want,
                        const std::string& what) {
  // ASSERT_EQ leaves only this function, which is enough to keep the loop from indexing past the
  // shorter series; the caller goes on with its next comparison.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].x, want[i].x) << what << " point " << i;
    EXPECT_NEAR(got[i].y, want[i].y, kMoney) << what << " point " << i;
  }
}

// The reading under test comes first and the one from the rows second, so that failures and traces
// name the expected session, bet or player. Whole numbers and verdicts must be equal, and money
// may differ by kMoney because the summaries add the same amounts in another order. A list of the
// wrong length ends the comparison there, since the loops index both sides together.
void expect_same(const Figures& got, const Figures& want) {
  EXPECT_EQ(got.page.total, want.page.total);
  ASSERT_EQ(got.page.sessions.size(), want.page.sessions.size());
  for (std::size_t i = 0; i < got.page.sessions.size(); ++i) {
    // How a session ended is not compared: one of the mixes below clears ended_at and ended_how in
    // one file only, and its figures must still agree.
    const SessionFigures &g = got.page.sessions[i], &w = want.page.sessions[i];
    SCOPED_TRACE("session " + std::to_string(w.id));
    EXPECT_EQ(g.id, w.id);
    EXPECT_EQ(g.plays, w.plays);
    EXPECT_NEAR(g.money_bet, w.money_bet, kMoney);
    EXPECT_NEAR(g.house_result, w.house_result, kMoney);
    EXPECT_EQ(g.hold.has_value(), w.hold.has_value());
  }
  ASSERT_EQ(got.bets.size(), want.bets.size());
  for (std::size_t i = 0; i < got.bets.size(); ++i) {
    const BetFigures &g = got.bets[i], &w = want.bets[i];
    SCOPED_TRACE(w.table + " " + w.kind);
    EXPECT_EQ(g.kind, w.kind);
    EXPECT_NEAR(g.money_bet, w.money_bet, kMoney);
    EXPECT_EQ(g.decisions, w.decisions);
    EXPECT_NEAR(g.house_result, w.house_result, kMoney);
    EXPECT_NEAR(g.theoretical_hold, w.theoretical_hold, 1e-12);
    // The band rests on the squared stakes kept in the summary, so this is the line that notices
    // when they were summed differently from the rows.
    EXPECT_NEAR(g.band, w.band, kMoney);
    EXPECT_EQ(g.outcomes, w.outcomes);
    EXPECT_EQ(g.needed, w.needed);
    EXPECT_EQ(g.verdict, w.verdict);
  }
  const auto same_order = [](const OrderTest& g, const OrderTest& w, const std::string& what) {
    EXPECT_EQ(g.sample, w.sample) << what;
    EXPECT_NEAR(g.value, w.value, 1e-12) << what;
    EXPECT_NEAR(g.p_value, w.p_value, 1e-12) << what;
    EXPECT_EQ(g.verdict, w.verdict) << what;
  };
  same_order(got.dice.runs, want.dice.runs, "dice runs");
  same_order(got.dice.serial, want.dice.serial, "dice serial");
  same_order(got.draws.runs, want.draws.runs, "draw runs");
  same_order(got.draws.serial, want.draws.serial, "draw serial");
  EXPECT_EQ(got.dice.family, want.dice.family);
  EXPECT_EQ(got.draws.family, want.draws.family);
  EXPECT_EQ(got.dice.rolls, want.dice.rolls);
  expect_same_counts(got.dice.totals, want.dice.totals, "totals");
  expect_same_counts(got.dice.faces[0], want.dice.faces[0], "first die");
  expect_same_counts(got.dice.faces[1], want.dice.faces[1], "second die");
  EXPECT_EQ(got.dice.longest_hand, want.dice.longest_hand);
  // The session is compared as well as the length, so if two sessions tie for the longest hand,
  // both ways of reading must settle on the same one.
  EXPECT_EQ(got.dice.longest_hand_session, want.dice.longest_hand_session);
  EXPECT_EQ(got.dice.points_made, want.dice.points_made);
  EXPECT_EQ(got.dice.points_set, want.dice.points_set);
  EXPECT_EQ(got.draws.games, want.draws.games);
  expect_same_counts(got.draws.numbers, want.draws.numbers, "keno numbers");
  ASSERT_EQ(got.players.size(), want.players.size());
  for (std::size_t i = 0; i < got.players.size(); ++i) {
    const PlayerFigures &g = got.players[i], &w = want.players[i];
    SCOPED_TRACE(w.table + " " + w.name);
    EXPECT_EQ(g.name, w.name);
    EXPECT_EQ(g.sessions, w.sessions);
    EXPECT_EQ(g.plays, w.plays);
    EXPECT_NEAR(g.money_bet, w.money_bet, kMoney);
    EXPECT_NEAR(g.net_result, w.net_result, kMoney);
  }
  expect_same_series(got.over_sessions, want.over_sessions, "over sessions");
  // Both maps were filled from the same list of ids, so at() finds each series.
  for (const auto& [id, series] : want.over_plays)
    expect_same_series(got.over_plays.at(id), series, "session " + std::to_string(id));
}

// Counts the summarised sessions. It opens the file with Database, read only, and not with
// open_for_statistics, which would write the missing summaries before they could be counted. It
// needs the statistics_session table, so it cannot be used on the mix that drops it.
std::int64_t summaries(const fs::path& file) {
  Database db(file, Database::Access::read_only);
  Statement s = db.prepare("SELECT count(*) FROM statistics_session");
  s.step();
  return s.integer(0);
}

// The ranges that matter: everything, each session, and times that cut a session in two, take
// whole sessions, or take nothing.
std::vector<std::pair<std::string, Range>> ranges(const fs::path& file) {
  const Played& p = played_journal();
  std::vector<std::pair<std::string, Range>> out{{"all time", Range::all_time()}};
  for (std::int64_t id : p.sessions) out.push_back({"session " + std::to_string(id), Range::one_session(id)});
  Database db(file, Database::Access::read_only);
  // Takes the time of the roll halfway through the session. The division is whole: with 7 rolls
  // the offset is 3, and the fourth roll's time is the start of the range. A summary covers a
  // whole session, so it cannot answer for the part after that time.
  Statement middle = db.prepare(
      "SELECT at FROM roll WHERE session_id = ?1 ORDER BY seq LIMIT 1 OFFSET"
      " (SELECT count(*) / 2 FROM roll WHERE session_id = ?1)");
  middle.bind(1, p.sessions[0]);
  if (middle.step()) out.push_back({"since the middle of the first session", Range::since_time(middle.text(0))});
  out.push_back({"since long ago", Range::since_time("2000-01-01T00:00:00.000Z")});
  out.push_back({"since a time to come", Range::since_time("9999-01-01T00:00:00.000Z")});
  return out;
}

// Each mix starts from a fresh, fully summarised copy, takes some summaries away with SQL, and
// must then give the same figures as rows.db for each range. Both files are read through read-only
// connections, so the mix stays as it was made while it is compared.
TEST(SessionSummaries, FiguresEqualTheRowsForEveryRangeAndEveryMix) {
  const Played& p = played_journal();
  felt::test::ScratchDirectory dir("summaries");
  // The rows alone: a copy whose summaries are gone, read without writing.
  fs::copy_file(p.journal, "rows.db");
  { Database("rows.db").exec("DELETE FROM statistics_session"); }
  // Without this check a rows.db that kept its summaries would make the test compare summaries
  // with summaries.
  ASSERT_EQ(summaries("rows.db"), 0);

  const std::string s1 = std::to_string(p.sessions[0]), s2 = std::to_string(p.sessions[1]),
                    s3 = std::to_string(p.sessions[2]);
  struct Mix {
    const char* what;
    std::string sql;  // run on a copy whose sessions are all summarised
    // The count expected after the SQL has run; -1 marks the mix without summary tables, where
    // there is nothing to count.
    std::int64_t summaries_left;
  } mixes[] = {
      {"every session summarised", "", 3},
      {"the keno session between two summarised", "DELETE FROM statistics_session WHERE session_id = " + s2, 2},
      {"the last session still being played",
       "DELETE FROM statistics_session WHERE session_id = " + s3 +
           "; UPDATE session SET ended_at = NULL, ended_how = NULL WHERE id = " + s3, 2},
      {"only the first summarised", "DELETE FROM statistics_session WHERE session_id <> " + s1, 1},
      {"a journal without the summary tables",
       "DROP TABLE statistics_session; DROP TABLE statistics_money; DROP TABLE statistics_player;"
       " SELECT 1", -1},
  };
  for (const Mix& mix : mixes) {
    SCOPED_TRACE(mix.what);
    // copy_file refuses a target that exists, so the last round's file goes first. On the first
    // round there is none, and remove just returns false.
    fs::remove("mixed.db");
    fs::copy_file(p.journal, "mixed.db");
    ASSERT_TRUE(open_for_statistics("mixed.db").has_value());  // summarises what lacks one
    // The SQL of each mix counts down from three, so the copy must start fully summarised.
    ASSERT_EQ(summaries("mixed.db"), 3);
    if (!mix.sql.empty()) {
      Database edit("mixed.db");
      if (mix.summaries_left < 0) {
        // The triggers name the summary table, so they go with it.
        Statement t = edit.prepare(
            "SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'statistics_%'");
        // The names are collected before the first DROP, so that the schema does not change while
        // the SELECT is still walking sqlite_master.
        std::vector<std::string> names;
        while (t.step()) names.push_back(t.text(0));
        for (const std::string& n : names) edit.exec("DROP TRIGGER " + n);
      }
      edit.exec(mix.sql);
    }
    if (mix.summaries_left >= 0) {
      EXPECT_EQ(summaries("mixed.db"), mix.summaries_left);
    }
    Database rows("rows.db", Database::Access::read_only);
    Database mixed("mixed.db", Database::Access::read_only);  // nothing more is summarised
    // The ranges are worked out once from rows.db and used on both files, so the two readings are
    // asked for the same times and ids.
    for (const auto& [name, range] : ranges("rows.db")) {
      SCOPED_TRACE(name);
      expect_same(figures(mixed, range), figures(rows, range));
    }
  }
}

// Summaries an older program wrote (layout 1: each stake squared apart, too narrow a band for
// crowded spots, and no order tests' sums or outcome counts) are worked out again when the
// statistics are next opened, so an existing journal gives the corrected figures.
TEST(SessionSummaries, AnOlderLayoutsSummariesAreWorkedOutAgain) {
  // Turns a summarised copy into what layout 1 looked like, opens it once for the statistics, and
  // compares the result with the rows.
  const Played& p = played_journal();
  felt::test::ScratchDirectory dir("older-layout");
  fs::copy_file(p.journal, "rows.db");
  { Database("rows.db").exec("DELETE FROM statistics_session"); }
  fs::copy_file(p.journal, "older.db");
  {
    Database edit("older.db");
    // Dividing the squares by three makes a leftover summary show up as a narrower band than the
    // rows give. The dropped columns mean that the opening has to restore the tables as well as
    // the values.
    edit.exec(
        "UPDATE statistics_session SET layout = 1;"
        " UPDATE statistics_money SET stake_squares = stake_squares / 3;"
        " ALTER TABLE statistics_money DROP COLUMN outcomes;"
        " ALTER TABLE statistics_session DROP COLUMN orders;");
  }
  // The returned connection closes at once. The checks below use a new read-only one, so they see
  // what the opening stored in the file.
  ASSERT_TRUE(open_for_statistics("older.db").has_value());
  Database older("older.db", Database::Access::read_only);
  // The 2 is the layout the statistics write now; whoever raises it must change this query too.
  Statement layouts = older.prepare("SELECT count(*) FROM statistics_session WHERE layout = 2");
  ASSERT_TRUE(layouts.step());
  EXPECT_EQ(layouts.integer(0), 3);
  Database rows("rows.db", Database::Access::read_only);
  for (const auto& [name, range] : ranges("rows.db")) {
    SCOPED_TRACE(name);
    expect_same(figures(older, range), figures(rows, range));
  }
}

// For each edit: summarise a copy, make one write, see that exactly that session's summary is
// gone, then reopen and see that only that session is worked out again. The edits reach the
// different tables a summary draws on, so a table without its trigger fails under the name of its
// edit.
TEST(SessionSummaries, AnyLaterWriteToASessionDropsItsSummaryAndTheNextOpenRedoesIt) {
  const Played& p = played_journal();
  felt::test::ScratchDirectory dir("stale");
  const std::string craps = std::to_string(p.sessions[0]), keno = std::to_string(p.sessions[1]);
  const std::string first_roll = "(SELECT min(id) FROM roll WHERE session_id = " + craps + ")";
  // A roll on which nobody had a bet has no roll_outcome row, so the session's first roll may not
  // do here. The join finds the first roll that has one, which the edits of outcomes and money
  // steps need in order to change anything.
  const std::string first_bet =
      "(SELECT min(o.roll_id) FROM roll_outcome o JOIN roll r ON r.id = o.roll_id"
      " WHERE r.session_id = " + craps + ")";
  const std::string first_draw = "(SELECT min(id) FROM draw WHERE session_id = " + keno + ")";
  struct Edit {
    const char* what;
    std::string sql;
    // The session whose summary the edit must drop, and the one the next opening must report.
    std::int64_t session;
  } edits[] = {
      {"a seat renamed", "UPDATE seat SET name = 'Zed' WHERE seat = 1 AND session_id = " + craps, p.sessions[0]},
      {"a command's name changed",
       "UPDATE command SET name = 'Zed' WHERE name IS NOT NULL AND session_id = " + keno, p.sessions[1]},
      {"a reset answered afterwards",
       "INSERT INTO command (session_id, seq, at, kind) VALUES (" + craps + ", 100000, 'x', 'undo')",
       p.sessions[0]},
      {"an outcome changed",
       "UPDATE roll_outcome SET bank_after = bank_after + 100 WHERE roll_id = " + first_bet, p.sessions[0]},
      {"a money step deleted", "DELETE FROM money_step WHERE roll_id = " + first_bet, p.sessions[0]},
      {"a roll's dice changed", "UPDATE roll SET die1 = 6, die2 = 6, total = 12 WHERE id = " + first_roll,
       p.sessions[0]},
      {"a card's outcome deleted", "DELETE FROM card_outcome WHERE draw_id = " + first_draw, p.sessions[1]},
      {"a draw's numbers changed", "UPDATE draw SET numbers = '1 2 3' WHERE id = " + first_draw, p.sessions[1]},
      {"a session's table changed", "UPDATE session SET table_name = 'keno' WHERE id = " + craps, p.sessions[0]},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.what);
    fs::remove("edited.db");
    fs::copy_file(p.journal, "edited.db");
    ASSERT_TRUE(open_for_statistics("edited.db").has_value());
    ASSERT_EQ(summaries("edited.db"), 3);
    {
      Database edit("edited.db");
      edit.exec(e.sql);
      // An edit that matched no row would leave the summary in place for the wrong reason.
      // sqlite3_changes counts only the rows the statement itself changed, not those a trigger
      // deleted, and it must be asked on the same connection.
      ASSERT_GT(sqlite3_changes(edit.handle()), 0) << "the edit changed nothing";
    }
    // Three less the edited one: the summaries of the two untouched sessions have to survive.
    EXPECT_EQ(summaries("edited.db"), 2);
    {
      Database db("edited.db", Database::Access::read_only);
      // The three counts are added into one number, which is 0 only if each of them is 0.
      Statement parts = db.prepare(
          "SELECT (SELECT count(*) FROM statistics_session WHERE session_id = ?1)"
          " + (SELECT count(*) FROM statistics_money WHERE session_id = ?1)"
          " + (SELECT count(*) FROM statistics_player WHERE session_id = ?1)");
      parts.bind(1, e.session);
      parts.step();
      EXPECT_EQ(parts.integer(0), 0) << "parts of the dropped summary are left";
    }
    // The rows of the edited journal alone, for comparison.
    fs::remove("rows.db");
    // Copied after the edit but before the statistics are opened again, so the comparison rests on
    // the changed rows and not on those of the played journal.
    fs::copy_file("edited.db", "rows.db");
    { Database("rows.db").exec("DELETE FROM statistics_session"); }

    std::vector<SummaryProgress> told;
    std::optional<Database> db =
        open_for_statistics("edited.db", [&](const SummaryProgress& s) { told.push_back(s); });
    ASSERT_TRUE(db.has_value());
    // One call, for the edited session and with a count of 1, shows that the two sessions that
    // kept their summaries were not worked out again.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].session, e.session);
    EXPECT_EQ(told[0].count, 1u);
    EXPECT_EQ(summaries("edited.db"), 3);
    Database rows("rows.db", Database::Access::read_only);
    for (const auto& [name, range] : ranges("rows.db")) {
      SCOPED_TRACE(name);
      expect_same(figures(*db, range), figures(rows, range));
    }
  }
}

// The programs themselves, not only the fixture's tables: each summarises its session as the
// operator ends it with F10 Y.
TEST(SessionSummaries, EachTableProgramSummarisesTheSessionItEnds) {
  // Runs each table program as its own process on a saved game and a new journal, then looks for
  // the summary in the file it left.
  struct Case {
    const char* program;
    const char* data_file;
    // A file from the test data, copied under the name in data_file so that the program starts
    // from a saved game.
    const char* golden;
    std::string keys;
  };
  // Both key strings end in the terminal's sequence for F10 followed by y; the four blanks before
  // it are the four plays.
  const Case kCases[] = {
      // A bet, four rolls, F10 Y.
      {"craps", "CRAPS.DAT", "craps_saved_game.dat", "A5\r\x1b[15~\r    \x1b[21~y"},
      // A card of three spots, four games, F10 Y.
      {"keno", "KENO.DAT", "keno_saved.dat", "a5\r1\r2\r3\r\x1b    \x1b[21~y"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.program);
    felt::test::ScratchDirectory dir(c.program);
    fs::copy_file(fs::path(FELT_TEST_DATA) / c.golden, dir.path() / c.data_file);
    const fs::path journal = dir.path() / "felt.db";
    const Outcome run = run_table(table_launch(c.program, dir.path(), journal, c.keys));
    ASSERT_EQ(run.status, 0) << run.errors;
    // Opened read only and not through open_for_statistics, so a summary found here can only have
    // been written by the program.
    Database db(journal, Database::Access::read_only);
    EXPECT_EQ(query_integer(db, "SELECT count(*) FROM session WHERE ended_how = 'Y'"), 1);
    // The join ties the summary to a session of this program's own table; a bare count of
    // summaries would not show which session it belongs to.
    EXPECT_EQ(query_integer(db, "SELECT count(*) FROM statistics_session c JOIN session s"
                                " ON s.id = c.session_id WHERE s.table_name = '" +
                                    std::string(c.program) + "'"),
              1);
  }
}

// Takes the last session through its states on one connection: summarised, unfinished, ended only
// inside a transaction, and ended for good. The steps build on each other, so their order matters.
TEST(SessionSummaries, WrittenWhenATableEndsAndOnlyForEndedSessions) {
  const Played& p = played_journal();
  felt::test::ScratchDirectory dir("ended");
  fs::copy_file(p.journal, "felt.db");
  // Each table summarised its own session as it ended; nothing had to open the statistics.
  EXPECT_EQ(summaries("felt.db"), 3);

  Database db("felt.db");
  const std::int64_t last = p.sessions[2];
  // Summarised already: nothing to do.
  EXPECT_FALSE(summarise_session(db, last));
  // Unfinished: its rows may still grow, so no summary.
  db.exec("DELETE FROM statistics_session WHERE session_id = " + std::to_string(last));
  db.exec("UPDATE session SET ended_at = NULL WHERE id = " + std::to_string(last));
  // Refused because ended_at is NULL. The summary was deleted first, so an existing summary cannot
  // be the reason.
  EXPECT_FALSE(summarise_session(db, last));
  // The two other sessions have their summaries and the third is unfinished, so there is nothing
  // to work out and the count stays at 2.
  EXPECT_EQ(summarise_ended_sessions(db), 0u);
  EXPECT_EQ(summaries("felt.db"), 2);
  // No such session.
  EXPECT_FALSE(summarise_session(db, 999999));
  // Inside a caller's transaction it does nothing, and leaves that transaction as it was.
  db.exec("BEGIN; UPDATE session SET ended_at = '2026-01-01T00:00:00.000Z' WHERE id = " +
          std::to_string(last));
  // Inside the transaction the session is ended and has no summary, so the open transaction is the
  // one thing that stops it.
  EXPECT_FALSE(summarise_session(db, last));
  // Needs the caller's transaction to be still open, since SQLite reports an error for a ROLLBACK
  // without one. It also takes ended_at back to NULL for the next step.
  db.exec("ROLLBACK");
  // Ended again: summarised, once.
  db.exec("UPDATE session SET ended_at = '2026-01-01T00:00:00.000Z' WHERE id = " + std::to_string(last));
  EXPECT_EQ(summarise_ended_sessions(db), 1u);
  // A second run finds nothing left to do.
  EXPECT_EQ(summarise_ended_sessions(db), 0u);
  EXPECT_EQ(summaries("felt.db"), 3);
}

// A table sums up only a short session as it ends, so that a long one never holds its exit; the
// next opening of the statistics sums up what was left, and the figures are the same either way.
TEST(SessionSummaries, ALongSessionIsLeftToTheNextOpeningOfTheStatistics) {
  // Plays a short session in this process through the real recorder, once at the limit and once a
  // roll over it, then opens the statistics and checks who did the summing up.
  struct Case {
    const char* name;
    int rolls;
    bool summed_at_the_end;
  };
  // The limit is inclusive: 3 rolls are summed up as the session ends, and 4 are left for later.
  constexpr std::int64_t kLimit = 3;
  const Case kCases[] = {
      {"at the limit", 3, true},
      {"one roll over", 4, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    felt::test::ScratchDirectory dir("long-session");
    const fs::path file = dir.path() / "felt.db";
    {
      // Anything the journal reports makes the test fail, so a recording problem is not mistaken
      // for a session left unsummarised.
      Journal journal(file, "craps", [](const std::string& line) { ADD_FAILURE() << line; });
      // Set before the recorder starts, so the limit is in force when the session ends.
      summarise_as_sessions_end(journal, kLimit);
      CrapsRecorder recorder(journal);
      craps::CrapsGame game;
      game.players[1].bank = 100;
      game.players[1].bet_amount = 5;
      recorder.on_start(game, 1);
      for (int i = 0; i < c.rolls; ++i) {
        // A new bet goes down only when none is standing, so each roll has a bet on it. The bank
        // of 100 covers the four bets of 5 in the longer case.
        if (!craps::is_spot(game.players[1].bet_code)) craps::store_bet(game, 1, craps::Spot::field);
        // The second die is 1, 2, 3 and 4 in turn, so with the fixed 2 the totals run 3, 4, 5, 6.
        recorder.on_roll(game, craps::play_roll(game, 2, static_cast<Int16>(1 + i % 6)));
      }
      recorder.on_end(game, craps::TableEnd::keep_scores);
      recorder.on_saved(game);
    }
    // Counted after the block has closed the journal and before the statistics are opened, so this
    // is the table's own work.
    EXPECT_EQ(summaries(file), c.summed_at_the_end ? 1 : 0);
    Database rows(file, Database::Access::read_only);
    // Must come before open_for_statistics: that call writes the missing summary, and the
    // four-roll session could then no longer be read from its rows alone.
    const Figures from_rows = figures(rows, Range::all_time());
    std::vector<SummaryProgress> told;
    std::optional<Database> db =
        open_for_statistics(file, [&](const SummaryProgress& p) { told.push_back(p); });
    ASSERT_TRUE(db.has_value());
    EXPECT_EQ(summaries(file), 1);
    // The opening reports only the sessions it sums up itself: none for the session already done,
    // one for the longer session.
    ASSERT_EQ(told.size(), c.summed_at_the_end ? 0u : 1u);
    if (!told.empty()) {
      EXPECT_EQ(told[0].plays, c.rolls);
    }
    // The same file read before and after the opening must give the same figures.
    expect_same(figures(*db, Range::all_time()), from_rows);
  }
}

}  // namespace
}  // namespace felt::journal::test
