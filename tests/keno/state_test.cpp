// "KENO.DAT": the bytes written, what a start reads back after Y and after N, names with blanks,
// missing and short files, and values wider than 16 bits.
#include "tests/keno/keno_fixture.h"

namespace felt::keno::test {
namespace {

// The table whose file is tests/data/keno_saved.dat.
KenoGame saved_table() {
  KenoGame g;
  g.scores_saved = true;
  g.house_pl_today = -1234;
  g.house_profit_to_date = 123456789;
  g.games_today = 42;
  g.games_to_date = 1042;
  g.total_bet_to_date = 55555;
  const auto set = [&](int c, int bet, int win, int bank, std::vector<int> spots, int hits,
                       std::string name) {
    Card& card = g.cards[c];
    card.bet_amount = static_cast<Int16>(bet);
    card.last_win = static_cast<Int16>(win);
    card.bank = bank;
    card.spot_count = static_cast<Int16>(spots.size());
    for (std::size_t s = 0; s < spots.size(); ++s) card.spots[s + 1] = static_cast<Int16>(spots[s]);
    card.hits = static_cast<Int16>(hits);
    card.player_name = std::move(name);
  };
  set(1, 5, 15, 10, {7}, 1, "Ann ");
  set(2, 20, 0, -40, {1, 2, 80}, 0, "Bo  ");
  set(8, 2, 25000, 40000, {3, 9, 17, 25, 33, 41, 49, 57}, 8, "Hal ");
  set(15, 1, 0, -1, {10, 20, 30, 40, 50, 60, 70, 11, 21, 31, 41, 51, 61, 71, 80}, 4, "zed~");
  const int last[20] = {3, 9, 17, 25, 33, 41, 49, 57, 7, 44, 45, 46, 47, 48, 60, 61, 62, 63, 64, 65};
  for (int i = 0; i < 20; ++i) g.last_draw[i + 1] = static_cast<Int16>(last[i]);
  return g;
}

using KenoFile = KenoTest;

TEST_F(KenoFile, SaveWritesTheGoldenBytes) {
  save_state(saved_table(), con);
  const std::string golden = read_file(fs::path(FELT_TEST_DATA) / "keno_saved.dat");
  // Whole 128-byte records, the end-of-file mark, zeros after it.
  EXPECT_EQ(dat(), golden);
}

TEST_F(KenoFile, ReadThenWriteGivesTheSameBytes) {
  write_dat(read_file(fs::path(FELT_TEST_DATA) / "keno_saved.dat"));
  load_state(game, con);
  expect_same_file_fields(game, saved_table());
  const std::string before = up_to_eof_mark(dat());
  save_state(game, con);
  EXPECT_EQ(up_to_eof_mark(dat()), before);
}

TEST_F(KenoFile, HeaderOnlyFileWithoutSavedScores) {
  // Six fields are a whole file when nothing was saved; the day starts empty.
  write_dat(header_file(0, 777, 5000, 12, 300, 9000));
  load_state(game, con);
  EXPECT_FALSE(game.scores_saved);
  EXPECT_EQ(game.house_pl_today, Double(0));
  EXPECT_EQ(game.games_today, Double(0));
  EXPECT_EQ(game.house_profit_to_date, Double(5000));
  EXPECT_EQ(game.games_to_date, Double(300));
  EXPECT_EQ(game.total_bet_to_date, Double(9000));
  EXPECT_EQ(game.cards[1].player_name, "Card");
  EXPECT_EQ(game.last_draw[1], 0);
}

TEST_F(KenoFile, MissingAndShortFilesStopTheStart) {
  struct Case {
    const char* what;
    std::optional<std::string> file;
    int error;
  };
  const Case cases[] = {
      {"no file", std::nullopt, kFileNotFound},
      {"five header fields", std::string(" 0  0  0  0  0 "), kInputPastEnd},
      {"saved scores, header only", header_file(13, 0, 0, 0, 0, 0), kInputPastEnd},
      {"saved scores, names missing",
       up_to_eof_mark(read_file(fs::path(FELT_TEST_DATA) / "keno_saved.dat"))
           .substr(0, 1100), kInputPastEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir / "KENO.DAT");
    if (c.file) write_dat(*c.file);
    KenoGame fresh;
    try {
      load_state(fresh, con);
      ADD_FAILURE() << "no error";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number, c.error);
    }
    con.close_files();
  }
}

TEST_F(KenoFile, StartLeavesTheScreenUnclearedWhenTheFileIsMissing) {
  con.move_cursor(3, 1);
  con.write_text("left before the start");
  try {
    start_up(game, con);
    ADD_FAILURE() << "no error";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, kFileNotFound);
  }
  EXPECT_EQ(row(3, 1, 21), "left before the start");
}

TEST_F(KenoFile, ValuesWiderThanSixteenBitsRoundTrip) {
  // A long day: the house and one card well past 32767, written in the same free form.
  KenoGame wide;
  wide.scores_saved = true;
  wide.house_pl_today = 123456;
  wide.games_today = 40000;
  wide.cards[3].bank = -70000;
  wide.cards[4].bank = 1000000;
  save_state(wide, con);
  const std::string text = dat();
  EXPECT_EQ(text.substr(0, 16), " 13  123456  0  ");
  EXPECT_NE(text.find(" 0 -70000 "), std::string::npos);
  load_state(game, con);
  expect_same_file_fields(game, wide);
}

TEST_F(KenoFile, ACountWithoutSpotsLoadsAsNoSpots) {
  // Files saved before spot counts were kept honest may hold a count over empty slots. Their bet
  // goes too: no draw could ever pay it, yet every game would collect it.
  KenoGame odd = saved_table();
  odd.cards[3].spot_count = 5;
  odd.cards[3].bet_amount = 4;
  save_state(odd, con);
  load_state(game, con);
  EXPECT_EQ(game.cards[3].spot_count, 0);
  EXPECT_EQ(game.cards[3].bet_amount, 0);
  EXPECT_EQ(game.cards[1].spot_count, 1);
  EXPECT_EQ(game.cards[15].spot_count, 15);
}

// A hand-edited file: each field outside what the game writes loads as the neutral value, and
// nothing else changes.
struct EditedCase {
  const char* what;
  void (*edit)(KenoGame& file);      // the saved table, as the file is written
  void (*expect)(KenoGame& loaded);  // the saved table, as it must load
};

TEST_F(KenoFile, HandEditedFieldsLoadWithinTheirRanges) {
  const EditedCase cases[] = {
      // a card's figures
      {"a bet over the house limit", [](KenoGame& g) { g.cards[2].bet_amount = 25; },
       [](KenoGame& g) { g.cards[2].bet_amount = 0; }},
      {"a negative bet", [](KenoGame& g) { g.cards[1].bet_amount = -5; },
       [](KenoGame& g) { g.cards[1].bet_amount = 0; }},
      {"a win over the cap", [](KenoGame& g) { g.cards[8].last_win = 30000; },
       [](KenoGame& g) { g.cards[8].last_win = 0; }},
      {"negative hits", [](KenoGame& g) { g.cards[15].hits = -114; },
       [](KenoGame& g) { g.cards[15].hits = 0; }},
      {"more hits than slots", [](KenoGame& g) { g.cards[15].hits = 16; },
       [](KenoGame& g) { g.cards[15].hits = 0; }},
      // spots: off the board, held twice, behind a gap
      {"a spot off the board", [](KenoGame& g) { g.cards[2].spots[2] = 81; },
       [](KenoGame& g) {
         g.cards[2].spots[2] = 80;
         g.cards[2].spots[3] = 0;
         g.cards[2].spot_count = 2;
       }},
      {"a number held twice", [](KenoGame& g) { g.cards[2].spots[3] = 1; },
       [](KenoGame& g) {
         g.cards[2].spots[3] = 0;
         g.cards[2].spot_count = 2;
       }},
      {"a spot behind an empty slot", [](KenoGame& g) { g.cards[1].spots[15] = 33; },
       [](KenoGame& g) {
         g.cards[1].spots[2] = 33;
         g.cards[1].spot_count = 2;
       }},
      // the last draw and the names
      {"a drawn number off the board", [](KenoGame& g) { g.last_draw[20] = -1200; },
       [](KenoGame& g) { g.last_draw[20] = 0; }},
      {"screen controls in a name", [](KenoGame& g) { g.cards[4].player_name = "\f\aZ"; },
       [](KenoGame& g) { g.cards[4].player_name = "  Z "; }},
  };
  for (const EditedCase& c : cases) {
    SCOPED_TRACE(c.what);
    KenoGame file = saved_table();
    c.edit(file);
    save_state(file, con);
    KenoGame loaded;
    load_state(loaded, con);
    KenoGame expected = saved_table();
    c.expect(expected);
    expect_same_file_fields(loaded, expected);
  }
}

TEST_F(KenoFile, EndQuestionYesKeepsTheWholeTable) {
  KenoGame before = saved_table();
  game = before;
  backend.script(key::ch('y'));
  EXPECT_THROW(end_game(game, con), ProgramStarted);

  HeadlessBackend next_backend;
  Console next(next_backend, Pacing{0.0});
  KenoGame after;
  load_state(after, next);
  before.scores_saved = true;
  expect_same_file_fields(after, before);
}

TEST_F(KenoFile, EndQuestionNoKeepsOnlyTheTotalsToDate) {
  game = saved_table();
  backend.script(key::ch('N'));
  EXPECT_THROW(end_game(game, con), ProgramStarted);
  EXPECT_EQ(dat().substr(0, 3), " 0 ");

  KenoGame after;
  load_state(after, con);
  KenoGame expected;
  expected.house_profit_to_date = 123456789;
  expected.games_to_date = 1042;
  expected.total_bet_to_date = 55555;
  expect_same_file_fields(after, expected);
}

TEST_F(KenoFile, NamesKeepTheirBlanks) {
  game.scores_saved = true;
  game.cards[1].player_name = "A   ";
  game.cards[2].player_name = "Al  ";
  game.cards[3].player_name = "    ";
  save_state(game, con);
  EXPECT_NE(dat().find("\"A   \"\"Al  \"\"    \"\"Card\""), std::string::npos);
  KenoGame after;
  load_state(after, con);
  EXPECT_EQ(after.cards[1].player_name, "A   ");
  EXPECT_EQ(after.cards[2].player_name, "Al  ");
  EXPECT_EQ(after.cards[3].player_name, "    ");
}

}  // namespace
}  // namespace felt::keno::test
