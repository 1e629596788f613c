// The lobby's pages and questions that read the journal, on the headless back end in a scratch
// directory: the cash-out and a seat's history against small journals whose figures are worked
// out by hand, the undo of a reset against a table's own F10 N after the same play (the
// statistics file byte for byte), and the line that says the journal is off.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <optional>
#include <string>

#include "../journal/journal_builder.h"
#include "console/console.h"
#include "craps/craps.h"
#include "journal/craps_recorder.h"
#include "journal/journal.h"
#include "journal/keno_recorder.h"
#include "journal/recorded_run.h"
#include "keno/keno.h"
#include "lobby/menu.h"
#include "testing/files.h"
#include "testing/headless_backend.h"
#include "testing/process.h"

namespace felt {
namespace {

namespace fs = std::filesystem;
using journal::test::JournalBuilder;
using test::read_file;
using test::ScratchDirectory;

// A run's settings with FELT_JOURNAL=`value`, at no pace.
Settings journal_settings(const char* value) {
  return {.pacing = Pacing{0.0}, .journal = journal_setting(value)};
}

std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(std::string_view(" \0", 2)) + 1);
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

// The screen of a lobby given `keys`, as it stood when they ran out at a wait.
struct Seen {
  std::vector<std::string> rows;  // rows[0] is row 1
  std::size_t tones = 0;
  std::string row(int r) const { return rows[static_cast<std::size_t>(r - 1)]; }
};

Seen lobby_after(std::initializer_list<KeyEvent> keys) {
  HeadlessBackend backend;
  Console con{backend, Pacing{0.0}};
  for (KeyEvent k : keys) backend.script(k);
  EXPECT_THROW(run_lobby(con), ScriptEnded);
  Seen seen;
  for (int r = 1; r <= 25; ++r) seen.rows.push_back(con.screen().row_text(r));
  seen.tones = backend.tones().size();
  return seen;
}

class JournalPages : public ::testing::Test {
 protected:
  // The pages show local times: these tests read them in UTC, the journal's own.
  void SetUp() override {
    setenv("TZ", "UTC0", 1);
    tzset();
  }
  ScratchDirectory dir;
};

// ---- cash-out ----

TEST_F(JournalPages, CashOutShowsEachTablesLastSessionPageByPage) {
  {
    JournalBuilder j("felt.db");
    const std::int64_t old = j.session("craps", "Y");  // not the last: not shown
    j.seat(old, 1, "Old   ", 999);
    const std::int64_t craps = j.session("craps", "Y");
    j.seat(craps, 1, "Ann   ", 100);
    j.seat(craps, 2, "Player", 50);
    for (int s = 3; s <= 8; ++s) j.seat(craps, s, "Player", 0);
    const std::int64_t roll = j.roll(craps, 3, 4, 0);
    j.roll_outcome(roll, 1, 20, 30, 0, 30, 100, 130);  // A won 30
    j.roll_outcome(roll, 2, 15, 5, 5, 0, 50, 45);      // B lost 5
    const std::int64_t keno = j.session("keno", std::nullopt);
    for (int c = 1; c <= 15; ++c) j.seat(keno, c, "Card", c == 1 ? 20 : 0);
    const std::int64_t game = j.draw(keno);
    j.card_outcome(game, 1, 5, "7", 0, 0, 20, 15);  // card A lost 5
  }
  const Seen first = lobby_after({key::ch('o')});
  // The seats nobody took (C to H, and fourteen keno cards) are left out: one page. The times
  // are local ones (here UTC), the ends in words.
  EXPECT_EQ(trimmed(first.row(1)), "Cash-out \xB3 the last session of each table" +
                                       std::string(26, ' ') + "Page 1 of 1");
  EXPECT_EQ(trimmed(first.row(2)),
            "craps, session 2, started Thu 17 Dec 20:00, saved and ended (F10 Y)");
  EXPECT_EQ(trimmed(first.row(3)), "seat name              start            now     difference");
  EXPECT_EQ(trimmed(first.row(4)), "A    Ann              100.00         130.00         +30.00");
  EXPECT_EQ(trimmed(first.row(5)), "B    Player            50.00          45.00          -5.00");
  EXPECT_EQ(trimmed(first.row(6)), "house -25.00");  // 30 paid out, 5 taken in
  EXPECT_EQ(trimmed(first.row(7)), "");
  EXPECT_EQ(trimmed(first.row(8)), "keno, session 3, started Thu 17 Dec 20:00, still open");
  EXPECT_EQ(trimmed(first.row(10)), "A    Card              20.00          15.00          -5.00");
  EXPECT_EQ(trimmed(first.row(11)), "house +5.00");
  EXPECT_EQ(trimmed(first.row(12)), "");

  // Esc goes back to the menu.
  const Seen back = lobby_after({key::ch('o'), key::kEsc});
  EXPECT_NE(back.row(14).find("O   Cash-out"), std::string::npos);
}

TEST_F(JournalPages, NothingToShowIsSaidOnTheMessageRowAndTheMenuStays) {
  struct Case {
    const char* setting;
    const char* journal_bytes;  // nullptr: no file
    int entry;
    const char* message;
  };
  const Case kCases[] = {
      {"off", nullptr, 'o', "No cash-out: the journal is off (FELT_JOURNAL=off)"},
      {"felt.db", nullptr, 'o', "No cash-out: no session in the journal yet"},
      {"off", nullptr, 'h', "No history: the journal is off (FELT_JOURNAL=off)"},
      {"felt.db", nullptr, 'h', "No history: no session in the journal yet"},
      {"felt.db", "not a database, not at all, and long enough to be read", 'h',
       "No history: cannot read the journal felt.db: file is not a database"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.message);
    fs::remove("felt.db");
    if (c.journal_bytes != nullptr)
      test::write_file("felt.db", std::string(c.journal_bytes) + std::string(2000, 'x'));
    HeadlessBackend b;
    Console here{b, journal_settings(c.setting)};
    b.script(key::ch(static_cast<char>(c.entry)));
    EXPECT_THROW(run_lobby(here), ScriptEnded);
    EXPECT_EQ(trimmed(here.screen().row_text(23)), c.message);
    EXPECT_NE(here.screen().row_text(10).find("Craps"), std::string::npos) << "still the menu";
    EXPECT_EQ(c.journal_bytes == nullptr, !fs::exists("felt.db")) << "never created";
  }
}

// ---- history of a seat ----

TEST_F(JournalPages, HistoryShowsTheChosenSessionAndSeatPageByPage) {
  {
    JournalBuilder j("felt.db");
    const std::int64_t craps = j.session("craps", "Y");
    j.seat(craps, 2, "Player", 100);
    j.command(craps, "name", 2, "Fred  ", 100);
    for (int n = 1; n <= 25; ++n) {
      const std::int64_t roll = j.roll(craps, n == 23 ? 3 : 2, n == 23 ? 4 : 2, n == 23 ? 0 : 4);
      // B's pass line bet of 5 on roll 23 won 5.
      if (n == 23) j.roll_outcome(roll, 2, 20, 5, 0, 5, 100, 105);
    }
    const std::int64_t keno = j.session("keno", "N");
    j.seat(keno, 15, "Bea ", 10);
    const std::int64_t game = j.draw(keno, {Double(0), Double(0), Double(4711)});
    j.card_outcome(game, 15, 2, "11 22 33", 1, 0, 10, 8);
  }
  // The newest session first, seat A: card A had nothing on in game 4711.
  const Seen newest = lobby_after({key::ch('h')});
  EXPECT_EQ(trimmed(newest.row(1)).substr(0, 38), "Seat history \xB3 keno session 2 \xB3 seat A");
  EXPECT_EQ(trimmed(newest.row(3)),
            "Game Stake Spots marked                                 Hits   Paid      Bank");
  EXPECT_EQ(trimmed(newest.row(4)), "4711  -");

  // O is card O in keno.
  const Seen card_o = lobby_after({key::ch('h'), key::ch('o')});
  EXPECT_EQ(trimmed(card_o.row(1)).substr(0, 42),
            "Seat history \xB3 keno session 2 \xB3 seat O Bea");
  EXPECT_EQ(trimmed(card_o.row(4)),
            "4711     2 11 22 33                                        1      0         8");

  // Left: the craps session before; O is no seat there (a beep), B is.
  const Seen craps = lobby_after({key::ch('h'), key::kLeft, key::ch('b'), key::kPageDown});
  const Seen refused =
      lobby_after({key::ch('h'), key::kLeft, key::ch('o'), key::ch('b'), key::kPageDown});
  EXPECT_EQ(refused.tones, craps.tones + 1);
  EXPECT_EQ(refused.rows, craps.rows);
  EXPECT_EQ(craps.row(1).substr(0, 45), " Seat history \xB3 craps session 1 \xB3 seat B Fred");
  EXPECT_EQ(trimmed(craps.row(1)).substr(trimmed(craps.row(1)).size() - 11), "Page 2 of 2");
  EXPECT_EQ(trimmed(craps.row(2)),
            "Started Thu 17 Dec 20:00, saved and ended (F10 Y), 25 rolls  (session 1 of 2)");
  // Rolls 21 to 25 on the second page; roll 23 is B's bet.
  EXPECT_EQ(trimmed(craps.row(4)), "21  2+2= 4    4  -");
  EXPECT_EQ(trimmed(craps.row(6)),
            "23  3+4= 7    -  Pass Line            5     0.00     5.00   0.00     105.00");
  EXPECT_EQ(trimmed(craps.row(9)), "");

  // Home goes back to the first page; Esc to the menu.
  const Seen home =
      lobby_after({key::ch('h'), key::kLeft, key::ch('b'), key::kPageDown, key::kHome});
  EXPECT_EQ(trimmed(home.row(4)), "1  2+2= 4    4  -");
  const Seen menu = lobby_after({key::ch('h'), key::kEsc});
  EXPECT_NE(menu.row(15).find("H   History of a seat"), std::string::npos);
}

// ---- undo a reset ----

struct TablePlay {
  const char* table;
  const char* statistics_file;
  const char* start;  // the statistics file before, under tests/data
  std::vector<KeyEvent> keys;  // the evening, up to the way out
};

const TablePlay kPlays[] = {
    // A bets 5 on the pass line; five rolls.
    {"craps", "CRAPS.DAT", "craps_saved_game.dat",
     {key::ch('A'), key::ch('5'), key::kReturn, key::f(5), key::kReturn, key::kSpace, key::kSpace,
      key::kSpace, key::kSpace, key::kSpace}},
    // Card A bets 5 on 11 and 22; five games.
    {"keno", "KENO.DAT", "keno_saved.dat",
     {key::ch('a'), key::ch('5'), key::kReturn, key::ch('1'), key::ch('1'), key::kReturn,
      key::ch('2'), key::ch('2'), key::kReturn, key::kEsc, key::kSpace, key::kSpace, key::kSpace,
      key::kSpace, key::kSpace}},
};

// Plays `play` with the journal felt.db on, then leaves with `way_out` (F10 N or Shift+Tab).
void play_table(const TablePlay& play, std::initializer_list<KeyEvent> way_out) {
  HeadlessBackend backend;
  Console con{backend, Pacing{0.0}};
  for (KeyEvent k : play.keys) backend.script(k);
  backend.script(way_out);
  journal::Journal journal(fs::path("felt.db"), play.table,
                           [](const std::string& line) { ADD_FAILURE() << line; });
  try {
    if (std::string(play.table) == "craps") {
      journal::CrapsRecorder recorder(journal);
      craps::CrapsGame game;
      game.events = &recorder;
      journal::record_run(journal, [&] { craps::run_craps(game, con); });
    } else {
      journal::KenoRecorder recorder(journal);
      keno::KenoGame game;
      game.events = &recorder;
      journal::record_run(journal, [&] { keno::run_keno(game, con); });
    }
    ADD_FAILURE() << "the table did not hand over to the lobby";
  } catch (const ProgramStarted&) {
  }
}

std::int64_t answers(const std::string& kind) {
  journal::Database db("felt.db");
  journal::Statement s = db.prepare("SELECT count(*) FROM command WHERE kind = ?");
  s.bind(1, kind);
  s.step();
  return s.integer(0);
}

TEST_F(JournalPages, UndoingAResetPutsBackTheTotalsAsF10NWouldHaveSavedThem) {
  for (const TablePlay& play : kPlays) {
    SCOPED_TRACE(play.table);
    const fs::path start = fs::path(FELT_TEST_DATA) / play.start;
    // The same evening ended with F10 N: today's play dropped, the totals to date kept.
    fs::copy_file(start, play.statistics_file, fs::copy_options::overwrite_existing);
    play_table(play, {key::f(10), key::ch('n')});
    const std::string kept_totals = read_file(play.statistics_file);
    ASSERT_NE(kept_totals, read_file(start)) << "the evening changed the totals";

    // Again, from the same file and clock, ended with Shift+Tab.
    fs::remove("felt.db");
    fs::copy_file(start, play.statistics_file, fs::copy_options::overwrite_existing);
    play_table(play, {key::kShiftTab});
    const std::string reset = read_file(play.statistics_file);
    ASSERT_NE(reset, kept_totals);

    HeadlessBackend b;
    Console lobby{b, Pacing{0.0}};
    b.script({key::ch('x'), key::ch('y')});  // x is no answer: a beep
    EXPECT_THROW(run_lobby(lobby), ScriptEnded);
    EXPECT_EQ(read_file(play.statistics_file), kept_totals);
    // What came back, by name and value, and what did not.
    const std::string back = trimmed(lobby.screen().row_text(23));
    EXPECT_EQ(back.rfind("Back for " + std::string(play.table) + ": total bet ", 0), 0u) << back;
    EXPECT_NE(back.find(", house profit "), std::string::npos) << back;
    EXPECT_NE(back.find(play.table == std::string("craps") ? ", rolls " : ", games "),
              std::string::npos)
        << back;
    EXPECT_EQ(trimmed(lobby.screen().row_text(24)),
              "today's play is not: the reset ended it as F10 N does");
    EXPECT_EQ(b.tones().size(), 1u);
    EXPECT_EQ(answers("undo_reset"), 1);

    // Asked once: the next lobby goes straight to its menu.
    HeadlessBackend again;
    Console next{again, Pacing{0.0}};
    again.script(key::ch('y'));  // not an entry: a beep, nothing else
    EXPECT_THROW(run_lobby(next), ScriptEnded);
    // (This test's lobby runs in the table's process, so it also shows the table's return.)
    EXPECT_EQ(next.screen().row_text(23).find("Put these three back"), std::string::npos);
    EXPECT_EQ(read_file(play.statistics_file), kept_totals);
    EXPECT_EQ(answers("undo_reset"), 1);
    fs::remove("felt.db");
  }
}

TEST_F(JournalPages, DecliningLeavesTheResetAndIsNotAskedAgain) {
  const TablePlay& play = kPlays[0];
  fs::copy_file(fs::path(FELT_TEST_DATA) / play.start, play.statistics_file);
  play_table(play, {key::kShiftTab});
  const std::string reset = read_file(play.statistics_file);
  // Esc answers no, then leaves the menu; the second time it only leaves (were the question
  // asked again, the keys would run out at it).
  for (const int escapes : {2, 1}) {
    SCOPED_TRACE(escapes);
    HeadlessBackend b;
    Console lobby{b, Pacing{0.0}};
    for (int i = 0; i < escapes; ++i) b.script(key::kEsc);
    run_lobby(lobby);
    EXPECT_EQ(read_file(play.statistics_file), reset);
    EXPECT_EQ(answers("undo_reset_declined"), 1);
  }
}

// The lobby a table hands over to (in the table's own process) says from the journal what the
// table's end kept: how, when, how many players and the house's result.
TEST_F(JournalPages, TheLobbySaysWhatTheReturningTableLeft) {
  struct Case {
    const char* what;
    std::initializer_list<KeyEvent> way_out;
    const char* line;  // a pattern
  };
  const Case kCases[] = {
      {"F10 Y", {key::f(10), key::ch('y')}, "CRAPS saved at \\d\\d:\\d\\d: "},
      {"F10 N", {key::f(10), key::ch('n')}, "CRAPS ended at \\d\\d:\\d\\d without saving today: "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    fs::copy_file(fs::path(FELT_TEST_DATA) / kPlays[0].start, kPlays[0].statistics_file,
                  fs::copy_options::overwrite_existing);
    play_table(kPlays[0], c.way_out);
    const std::string line = trimmed(lobby_after({}).row(23));
    EXPECT_TRUE(std::regex_match(
        line, std::regex(std::string(c.line) + "\\d+ players?, house [+-]\\$\\d+\\.\\d\\d")))
        << line;
    // A lobby started on its own (another process than the table's) says nothing of it.
    const felt::test::ShellRun other =
        felt::test::run_shell("printf '' | FELT_JOURNAL=felt.db FELT_PACE=0 FELT_SOUND=off " +
                              felt::test::quoted(std::string(FELT_BIN_DIR) + "/lobby"));
    EXPECT_EQ(other.out.find("CRAPS "), std::string::npos) << other.out;
    fs::remove("felt.db");
  }
}

TEST_F(JournalPages, AFileChangedSinceTheResetIsNotOffered) {
  const TablePlay& play = kPlays[0];
  fs::copy_file(fs::path(FELT_TEST_DATA) / play.start, play.statistics_file);
  play_table(play, {key::kShiftTab});
  // The statistics file replaced meanwhile (here by the saved evening again).
  fs::copy_file(fs::path(FELT_TEST_DATA) / play.start, play.statistics_file,
                fs::copy_options::overwrite_existing);
  // Nothing asked: the line the table's return leaves (this test's lobby runs in its process).
  EXPECT_EQ(trimmed(lobby_after({key::ch('y')}).row(23)).rfind("CRAPS reset at ", 0), 0u);
  EXPECT_EQ(read_file(play.statistics_file), read_file(fs::path(FELT_TEST_DATA) / play.start));
  EXPECT_EQ(answers("undo_reset") + answers("undo_reset_declined"), 0);
}

// ---- the journal-off line ----

TEST_F(JournalPages, TheMenuSaysWhenTheJournalIsOffAndWhy) {
  struct Case {
    const char* setting;
    bool damaged;              // felt.db is there and no database
    const char* handed_over;  // by the table that started the lobby
    const char* line;
  };
  const Case kCases[] = {
      {"off", false, nullptr, "Journal off (FELT_JOURNAL=off)"},
      {"felt.db", false, nullptr, ""},  // a first table begins it
      {"felt.db", true, nullptr, "Journal off: ./felt.db: file is not a database"},
      // What the table met while it played says more than the file now.
      {"felt.db", false, "craps: journal off: felt.db: database or disk is full",
       "craps: journal off: felt.db: database or disk is full"},
      {"felt.db", true, "keno: journal off: felt.db: database is locked\a\n",
       "keno: journal off: felt.db: database is locked?"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    fs::remove("felt.db");
    if (c.damaged) test::write_file("felt.db", std::string(3000, 'x'));
    if (c.handed_over != nullptr) ::setenv("FELT_JOURNAL_REPORT", c.handed_over, 1);
    HeadlessBackend b;
    Console lobby{b, journal_settings(c.setting)};
    b.script({key::ch('r'), key::kEsc});  // the line comes back after a page
    EXPECT_THROW(run_lobby(lobby), ScriptEnded);
    EXPECT_EQ(trimmed(lobby.screen().row_text(23)), c.line);
    EXPECT_EQ(std::getenv("FELT_JOURNAL_REPORT"), nullptr) << "it goes no further";
  }
}

// The real craps program meets a journal locked by another process, plays on, and hands over to
// the real lobby, whose final screen (scripted mode) carries the table's report.
TEST_F(JournalPages, TheTableHandsItsJournalFaultToTheLobby) {
  test::write_file("CRAPS.DAT", " 0  0  0  0 ");
  JournalBuilder holder("felt.db");
  holder.db().exec("PRAGMA journal_mode = WAL");
  holder.db().exec("BEGIN IMMEDIATE");
  // A $5 pass line bet for A, three rolls, F10 and Y.
  test::write_file("keys", "A5\r\x1b[15~\r   \x1b[21~y");
  const test::ShellRun run = test::run_shell(
      "FELT_PACE=0 FELT_SOUND=off FELT_JOURNAL=felt.db " +
      test::quoted(std::string(FELT_BIN_DIR) + "/craps") + " < keys 2>errors");
  holder.db().exec("ROLLBACK");
  const std::vector<std::string> screen = test::lines_of(run.out);
  ASSERT_EQ(screen.size(), 25u) << run.out;
  EXPECT_NE(screen[9].find("Craps"), std::string::npos) << "the lobby's screen\n" << run.out;
  EXPECT_EQ(trimmed(screen[22]), "craps: journal off: felt.db: database is locked");
  EXPECT_NE(read_file("errors").find("craps: journal off: felt.db: database is locked"),
            std::string::npos);
}

}  // namespace
}  // namespace felt
