// CRAPS.DAT: what is read (the totals always, the rest only after a saved day), the exact bytes
// written, round trips of a game in progress, and the start-up failures for a missing or short
// file.
#include <gtest/gtest.h>

#include "craps/craps.h"
#include "craps_fixture.h"

namespace felt::craps::test {
namespace {

constexpr char kDat[] = "CRAPS.DAT";

// The game stored in tests/data/craps_saved_game.dat: a point of 8 in play, a pass line bet, a
// travelled come bet, a hardway and a box bet placed this turn, a bet already taken down,
// negative banks and names with trailing blanks.
CrapsGame saved_game() {
  CrapsGame g;
  g.scores_saved = -1;
  g.total_bet_to_date = Double(1500.5f);
  g.house_profit_to_date = Double(-210.25f);
  g.rolls_to_date = Double(873);
  g.house_pl_today = -35.5f;
  g.rolls_today = 41;
  g.line_lost = 0;
  g.line_won = -1;
  g.shooter_passes = 2;
  g.shooter_rolls = 3;
  g.new_shooter_due = 0;
  g.point = 8;
  g.roll_tally = 873;
  g.die1 = 1;
  g.die2 = 4;
  g.dice_total = 5;
  //           bank     amount code placed box come hardway
  g.players[1] = {-1234.5f, 10, 20, 0, 0, 0, 0};
  g.players[2] = {310, 25, 1, 0, 0, 2, 0};
  g.players[3] = {0.5f, 5, 24, -1, 0, 0, -1};
  g.players[4] = {-7, 20, 96, 0, 0, 0, 0};
  g.players[5] = {0.25f, 100, 4, -1, 6, 0, 0};
  g.players[8] = {12, 0, 0, 0, 0, 0, 0};
  g.roll_history[1] = 8;
  g.roll_history[2] = 10;
  g.roll_history[3] = 5;
  g.player_name = {"Player", "Alice ", "Bo    ", "Player", "Player",
                   "Zed   ", "Player", "Player", "J_[]  "};
  return g;
}

void expect_same_file_fields(const CrapsGame& a, const CrapsGame& b) {
  EXPECT_EQ(a.scores_saved, b.scores_saved);
  EXPECT_EQ(a.total_bet_to_date, b.total_bet_to_date);
  EXPECT_EQ(a.house_profit_to_date, b.house_profit_to_date);
  EXPECT_EQ(a.rolls_to_date, b.rolls_to_date);
  EXPECT_EQ(a.house_pl_today, b.house_pl_today);
  EXPECT_EQ(a.rolls_today, b.rolls_today);
  EXPECT_EQ(a.line_lost, b.line_lost);
  EXPECT_EQ(a.line_won, b.line_won);
  EXPECT_EQ(a.shooter_passes, b.shooter_passes);
  EXPECT_EQ(a.shooter_rolls, b.shooter_rolls);
  EXPECT_EQ(a.new_shooter_due, b.new_shooter_due);
  EXPECT_EQ(a.point, b.point);
  EXPECT_EQ(a.roll_tally, b.roll_tally);
  EXPECT_EQ(a.die1, b.die1);
  EXPECT_EQ(a.die2, b.die2);
  EXPECT_EQ(a.dice_total, b.dice_total);
  for (int p = 1; p <= kPlayers; ++p) {
    SCOPED_TRACE(::testing::Message() << "player " << p);
    const PlayerRecord& x = a.players[p];
    const PlayerRecord& y = b.players[p];
    EXPECT_EQ(x.bank, y.bank);
    EXPECT_EQ(x.bet_amount, y.bet_amount);
    EXPECT_EQ(x.bet_code, y.bet_code);
    EXPECT_EQ(x.placed_since_roll, y.placed_since_roll);
    EXPECT_EQ(x.box_number, y.box_number);
    EXPECT_EQ(x.come_roll, y.come_roll);
    EXPECT_EQ(x.hardway_flag, y.hardway_flag);
    EXPECT_EQ(a.player_name[p], b.player_name[p]);
  }
  EXPECT_EQ(a.roll_history, b.roll_history);
}

// The meaningful part of a written file: everything up to and including the end-of-file mark
// (what follows it in the last record carries no meaning).
std::string up_to_end_mark(const std::string& bytes) {
  const auto end = bytes.find('\x1a');
  return end == std::string::npos ? bytes : bytes.substr(0, end + 1);
}

using StateFile = CrapsTable;

TEST_F(StateFile, FourZerosStartAFreshGame) {
  write_file(kDat, " 0  0  0  0 ");
  load_state(game, con);
  expect_same_file_fields(game, CrapsGame{});
}

TEST_F(StateFile, FirstFieldZeroReadsOnlyTheTotals) {
  CrapsGame stored = saved_game();
  stored.scores_saved = 0;
  save_state(stored, con);

  load_state(game, con);

  CrapsGame expected;
  expected.total_bet_to_date = stored.total_bet_to_date;
  expected.house_profit_to_date = stored.house_profit_to_date;
  expected.rolls_to_date = stored.rolls_to_date;
  expect_same_file_fields(game, expected);
}

TEST_F(StateFile, SavedGameIsWrittenByteForByte) {
  CrapsGame stored = saved_game();
  save_state(stored, con);
  const std::string written = read_file(kDat);
  const std::string golden = read_file(std::filesystem::path(FELT_TEST_DATA) / "craps_saved_game.dat");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(up_to_end_mark(written), golden);
  EXPECT_EQ(written.size() % 128, 0u) << "whole records";
}

TEST_F(StateFile, SavedGameComesBackExactlyAndRewritesTheSameBytes) {
  std::filesystem::copy_file(std::filesystem::path(FELT_TEST_DATA) / "craps_saved_game.dat", kDat);
  load_state(game, con);
  expect_same_file_fields(game, saved_game());
  EXPECT_EQ(game.player_name[1], "Alice ") << "trailing blanks kept";
  EXPECT_EQ(game.players[1].bank, -1234.5f);
  EXPECT_EQ(game.house_pl_today, -35.5f);

  const std::string first = up_to_end_mark(read_file(kDat));
  save_state(game, con);
  EXPECT_EQ(up_to_end_mark(read_file(kDat)), first);
}

TEST_F(StateFile, FileLongerThanOneRecordRoundTrips) {
  // Large values push the file past several records and into the exponent forms.
  CrapsGame stored = saved_game();
  stored.total_bet_to_date = Double::from_long_double(1e17L);
  stored.rolls_today = 15000000;  // written " 1.5E+07"
  for (int k = 1; k <= kHistory; ++k) stored.roll_history[k] = static_cast<Single>(2 + k % 11);
  save_state(stored, con);
  load_state(game, con);
  expect_same_file_fields(game, stored);
}

// A hand-edited file: each field outside what the game writes loads as the nearest legal or the
// neutral value, and nothing else changes.
struct EditedCase {
  const char* what;
  void (*edit)(CrapsGame& file);      // the saved game, as the file is written
  void (*expect)(CrapsGame& loaded);  // the saved game, as it must load
};

TEST_F(StateFile, HandEditedFieldsLoadWithinTheirRanges) {
  const EditedCase cases[] = {
      // the shooter: indices into the history and the shooter cycle
      {"shooter_rolls below 0", [](CrapsGame& g) { g.shooter_rolls = -114; },
       [](CrapsGame& g) { g.shooter_rolls = 0; }},
      {"shooter_rolls past the history", [](CrapsGame& g) { g.shooter_rolls = 5000; },
       [](CrapsGame& g) { g.shooter_rolls = kHistory; }},
      {"a point of 7", [](CrapsGame& g) { g.point = 7; }, [](CrapsGame& g) { g.point = 0; }},
      {"new_shooter_due -1", [](CrapsGame& g) { g.new_shooter_due = -1; },
       [](CrapsGame& g) { g.new_shooter_due = 1; }},
      {"a flag of 5", [](CrapsGame& g) { g.line_won = 5; }, [](CrapsGame& g) { g.line_won = -1; }},
      {"negative passes", [](CrapsGame& g) { g.shooter_passes = -3; },
       [](CrapsGame& g) { g.shooter_passes = 0; }},
      {"a face of 9",
       [](CrapsGame& g) {
         g.die1 = 9;
         g.dice_total = 13;
       },
       [](CrapsGame& g) { g.die1 = g.die2 = g.dice_total = 0; }},
      {"a total that is not the faces' sum", [](CrapsGame& g) { g.dice_total = 6; },
       [](CrapsGame& g) { g.die1 = g.die2 = g.dice_total = 0; }},
      // a player's bet: codes, stakes and history references
      {"a fractional bet code", [](CrapsGame& g) { g.players[1].bet_code = 2.5f; },
       [](CrapsGame& g) { g.players[1].bet_code = 0; }},
      {"bet code 30", [](CrapsGame& g) { g.players[8].bet_code = 30; },
       [](CrapsGame& g) { g.players[8].bet_code = 0; }},
      {"a negative stake drops the bet", [](CrapsGame& g) { g.players[5].bet_amount = -5; },
       [](CrapsGame& g) {
         g.players[5].bet_amount = 0;
         g.players[5].bet_code = 0;
       }},
      {"a stake past any limit drops the bet", [](CrapsGame& g) { g.players[1].bet_amount = 1e38f; },
       [](CrapsGame& g) {
         g.players[1].bet_amount = 0;
         g.players[1].bet_code = 0;
       }},
      {"a taken-down bet keeps its code", [](CrapsGame& g) { g.players[4].bet_amount = 2.5f; },
       [](CrapsGame& g) { g.players[4].bet_amount = 0; }},
      {"come_roll below 0", [](CrapsGame& g) { g.players[2].come_roll = -3; },
       [](CrapsGame& g) { g.players[2].come_roll = 0; }},
      {"come_roll beyond 16 bits", [](CrapsGame& g) { g.players[2].come_roll = 1e38f; },
       [](CrapsGame& g) { g.players[2].come_roll = 0; }},
      {"box number 7", [](CrapsGame& g) { g.players[5].box_number = 7; },
       [](CrapsGame& g) { g.players[5].box_number = 0; }},
      {"don't come box -10 is kept", [](CrapsGame& g) { g.players[5].box_number = -10; },
       [](CrapsGame& g) { g.players[5].box_number = -10; }},
      {"a hardway flag of 2", [](CrapsGame& g) { g.players[3].hardway_flag = 2; },
       [](CrapsGame& g) { g.players[3].hardway_flag = -1; }},
      // the history and the names
      {"a roll of 13", [](CrapsGame& g) { g.roll_history[2] = 13; },
       [](CrapsGame& g) { g.roll_history[2] = 0; }},
      {"a huge roll", [](CrapsGame& g) { g.roll_history[99] = -1e38f; },
       [](CrapsGame& g) { g.roll_history[99] = 0; }},
      {"screen controls in a name", [](CrapsGame& g) { g.player_name[3] = "\f\r\nAB\x1d"; },
       [](CrapsGame& g) { g.player_name[3] = "   AB "; }},
  };
  for (const EditedCase& c : cases) {
    SCOPED_TRACE(c.what);
    CrapsGame file = saved_game();
    c.edit(file);
    save_state(file, con);
    CrapsGame loaded;
    load_state(loaded, con);
    CrapsGame expected = saved_game();
    c.expect(expected);
    expect_same_file_fields(loaded, expected);
  }
}

// A start-up that cannot read its file ends with the error and draws nothing.
struct BadFileCase {
  const char* name;
  const char* contents;  // nullptr: no file at all
  int error;
};

TEST_F(StateFile, StartUpStopsOnMissingOrShortFile) {
  const BadFileCase cases[] = {
      {"missing", nullptr, kFileNotFound},
      {"empty", "", kInputPastEnd},
      {"three totals", " 0  0  0 ", kInputPastEnd},
      {"saved day cut after the shooter", "-1  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0 ",
       kInputPastEnd},
  };
  for (const BadFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(kDat);
    if (c.contents) write_file(kDat, c.contents);
    HeadlessBackend b;
    Console k{b, Pacing{0}};
    CrapsGame g;
    try {
      start_up(g, k);
      ADD_FAILURE() << "start-up went on";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number, c.error);
    }
    for (int r = 1; r <= kRows; ++r)
      for (int col = 1; col <= kColumns; ++col) {
        const std::uint8_t code = k.screen().cell(r, col).code;
        ASSERT_TRUE(code == ' ' || code == 0) << "drawn at " << r << "," << col;
      }
    EXPECT_FALSE(std::filesystem::exists(kDat) && c.contents == nullptr) << "no file created";
  }
}

}  // namespace
}  // namespace felt::craps::test
