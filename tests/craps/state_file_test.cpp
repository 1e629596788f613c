// CRAPS.DAT: what is read (the totals always, the rest only after a saved day), the exact bytes
// written, round trips of a game in progress, and the start-up failures for a missing or short
// file.
#include <gtest/gtest.h>

#include "craps/craps.h"
#include "craps/roll_core.h"
#include "craps_fixture.h"

namespace felt::craps::test {
namespace {

constexpr char kDat[] = "CRAPS.DAT";

// The game stored in tests/data/craps_saved_game.dat: a point of 8 in play, a pass line bet, a
// travelled come bet, a hardway and a box bet placed this turn, a bet already taken down,
// negative banks and names with trailing blanks.
CrapsGame saved_game() {
  CrapsGame g;
  g.scores_saved = true;
  g.total_bet_to_date = Double(1500.5f);
  g.house_profit_to_date = Double(-210.25f);
  g.rolls_to_date = Double(873);
  g.house_pl_today = -35.5f;
  g.rolls_today = 41;
  g.line_lost = false;
  g.line_won = true;
  g.shooter_passes = 2;
  g.shooter_rolls = 3;
  g.new_shooter_due = 0;
  g.point = 8;
  g.roll_tally = 873;
  g.die1 = 1;
  g.die2 = 4;
  g.dice_total = 5;
  //           bank     amount code placed box come hardway
  g.players[1] = {-1234.5f, 10, Spot::pass_line, false, 0, 0, false};
  g.players[2] = {310, 25, Spot::come, false, 0, 2, false};
  g.players[3] = {0.5f, 5, Spot::hard_four, true, 0, 0, true};
  g.players[4] = {-7, 20, Spot::taken_down, false, 0, 0, false};
  g.players[5] = {0.25f, 100, Spot::place6, true, 6, 0, false};
  g.players[8] = {12, 0, Spot::none, false, 0, 0, false};
  g.roll_history[1] = 8;
  g.roll_history[2] = 10;
  g.roll_history[3] = 5;
  g.player_name = {"Player", "Alice ", "Bo    ", "Player", "Player",
                   "Zed   ", "Player", "Player", "J_[]  "};
  return g;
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
  stored.scores_saved = false;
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
  for (int k = 1; k <= kHistory; ++k) stored.roll_history[k] = 2 + k % 11;
  save_state(stored, con);
  load_state(game, con);
  expect_same_file_fields(game, stored);
}

// The number of a field in the file, from 1: the header's 4, the day's 12, then 7 for each player
// and the history's 100.
constexpr int player_field(int player, int field) { return 16 + 7 * (player - 1) + field; }
constexpr int kBetCode = 3;
constexpr int kBoxNumber = 5;
constexpr int kComeRoll = 6;
constexpr int history_field(int k) { return player_field(kPlayers + 1, 0) + k; }

std::string with_field(std::string bytes, int n, const std::string& text);

// A hand-edited file: each field outside what the game writes loads as the nearest legal or the
// neutral value, and nothing else changes. The edit is made in the game before it is written, or,
// for a number the game cannot hold (a fraction where it keeps a whole number), in the file.
struct EditedCase {
  const char* what;
  void (*edit)(CrapsGame& file);      // the saved game, as the file is written
  void (*expect)(CrapsGame& loaded);  // the saved game, as it must load
  int field = 0;                      // then this field of the file
  const char* text = nullptr;         // reads this
};

void no_edit(CrapsGame&) {}

TEST_F(StateFile, HandEditedFieldsLoadWithinTheirRanges) {
  const EditedCase cases[] = {
      // the shooter: indices into the history and the shooter cycle
      {"shooter_rolls below 0", [](CrapsGame& g) { g.shooter_rolls = -114; },
       [](CrapsGame& g) { g.shooter_rolls = 0; }},
      {"shooter_rolls past the history", [](CrapsGame& g) { g.shooter_rolls = 5000; },
       [](CrapsGame& g) { g.shooter_rolls = kHistory; }},
      {"a point of 7", [](CrapsGame& g) { g.point = 7; }, [](CrapsGame& g) { g.point = 0; }},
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
      {"a fractional bet code", no_edit,
       [](CrapsGame& g) { g.players[1].bet_code = Spot::none; }, player_field(1, kBetCode), "2.5"},
      {"a fractional bet code whose whole part is a spot", no_edit,
       [](CrapsGame& g) { g.players[3].bet_code = Spot::none; }, player_field(3, kBetCode), "4.5"},
      {"bet code 30", [](CrapsGame& g) { g.players[8].bet_code = Spot{30}; },
       [](CrapsGame& g) { g.players[8].bet_code = Spot::none; }},
      {"bet code beyond 16 bits", no_edit,
       [](CrapsGame& g) { g.players[8].bet_code = Spot::none; }, player_field(8, kBetCode),
       "65556"},
      {"a negative stake drops the bet", [](CrapsGame& g) { g.players[5].bet_amount = -5; },
       [](CrapsGame& g) {
         g.players[5].bet_amount = 0;
         g.players[5].bet_code = Spot::none;
       }},
      {"a stake past any limit drops the bet", [](CrapsGame& g) { g.players[1].bet_amount = 1e38f; },
       [](CrapsGame& g) {
         g.players[1].bet_amount = 0;
         g.players[1].bet_code = Spot::none;
       }},
      {"a taken-down bet keeps its code", [](CrapsGame& g) { g.players[4].bet_amount = 2.5f; },
       [](CrapsGame& g) { g.players[4].bet_amount = 0; }},
      {"come_roll below 0", [](CrapsGame& g) { g.players[2].come_roll = -3; },
       [](CrapsGame& g) { g.players[2].come_roll = 0; }},
      {"come_roll beyond 16 bits", no_edit, [](CrapsGame& g) { g.players[2].come_roll = 0; },
       player_field(2, kComeRoll), "1E+38"},
      {"a fractional come_roll", no_edit, [](CrapsGame& g) { g.players[2].come_roll = 0; },
       player_field(2, kComeRoll), "2.5"},
      {"box number 7", [](CrapsGame& g) { g.players[5].box_number = 7; },
       [](CrapsGame& g) { g.players[5].box_number = 0; }},
      {"a fractional box number whose whole part is a point", no_edit,
       [](CrapsGame& g) { g.players[5].box_number = 0; }, player_field(5, kBoxNumber), "-4.5"},
      {"don't come box -10 is kept", [](CrapsGame& g) { g.players[5].box_number = -10; },
       [](CrapsGame& g) { g.players[5].box_number = -10; }},
      // the history and the names
      {"a roll of 13", [](CrapsGame& g) { g.roll_history[2] = 13; },
       [](CrapsGame& g) { g.roll_history[2] = 0; }},
      {"a huge roll", no_edit, [](CrapsGame& g) { g.roll_history[99] = 0; }, history_field(99),
       "-1E+38"},
      {"a fractional roll whose whole part is a point", no_edit,
       [](CrapsGame& g) { g.roll_history[2] = 0; }, history_field(2), "6.25"},
      {"screen controls in a name", [](CrapsGame& g) { g.player_name[3] = "\f\r\nAB\x1d"; },
       [](CrapsGame& g) { g.player_name[3] = "   AB "; }},
  };
  for (const EditedCase& c : cases) {
    SCOPED_TRACE(c.what);
    CrapsGame file = saved_game();
    c.edit(file);
    save_state(file, con);
    if (c.field != 0) write_file(kDat, with_field(read_file(kDat), c.field, c.text));
    CrapsGame loaded;
    load_state(loaded, con);
    CrapsGame expected = saved_game();
    c.expect(expected);
    expect_same_file_fields(loaded, expected);
  }
}

// The blank-separated field `n` (from 1) of a file's numbers, and the file with it replaced.
std::string field_text(const std::string& bytes, int n, std::size_t* at = nullptr,
                       std::size_t* length = nullptr) {
  std::size_t start = 0;
  std::size_t end = 0;
  for (int i = 0; i < n; ++i) {
    start = bytes.find_first_not_of(' ', end);
    end = bytes.find(' ', start);
  }
  if (at) *at = start;
  if (length) *length = end - start;
  return bytes.substr(start, end - start);
}

std::string with_field(std::string bytes, int n, const std::string& text) {
  std::size_t at = 0;
  std::size_t length = 0;
  field_text(bytes, n, &at, &length);
  return bytes.replace(at, length, text);
}

// A yes/no is a bool in memory: whatever number but 0 a hand-edited file holds reads as yes, and
// the game writes it back as its own yes.
TEST_F(StateFile, AnyNumberButZeroInAFlagReadsAsYes) {
  struct FlagCase {
    const char* what;
    int field;     // from 1: the header's 4, the day's 12, then 7 for each player
    const char* text;
    void (*expect)(CrapsGame& loaded);
    const char* written = "-1";
  };
  const FlagCase cases[] = {
      {"line_lost 5", 7, "5", [](CrapsGame& g) { g.line_lost = true; }},
      {"new_shooter_due -1", 11, "-1", [](CrapsGame& g) { g.new_shooter_due = true; }, "1"},
      {"line_won 0.5", 8, ".5", [](CrapsGame& g) { g.line_won = true; }},
      {"player 1 placed -2", player_field(1, 4), "-2",
       [](CrapsGame& g) { g.players[1].placed_since_roll = true; }},
      {"player 1 hardway 2", player_field(1, 7), "2",
       [](CrapsGame& g) { g.players[1].hardway_flag = true; }},
      {"player 2 hardway 1E+30", player_field(2, 7), "1E+30",
       [](CrapsGame& g) { g.players[2].hardway_flag = true; }},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.what);
    CrapsGame file = saved_game();
    save_state(file, con);
    const std::string edited = with_field(read_file(kDat), c.field, c.text);
    ASSERT_EQ(field_text(edited, c.field), c.text);
    write_file(kDat, edited);
    CrapsGame loaded;
    load_state(loaded, con);
    CrapsGame expected = saved_game();
    c.expect(expected);
    expect_same_file_fields(loaded, expected);
    save_state(loaded, con);
    EXPECT_EQ(field_text(read_file(kDat), c.field), c.written);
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


// What the journal hears of player 5's stake as the table starts.
struct StakeHeard : TableEvents {
  Single stake = -1;  // player 5's, as on_start heard it
  void on_start(const CrapsGame& g, Int16) override { stake = g.players[5].bet_amount; }
  void on_bet(const CrapsGame&, int) override {}
  void on_name(const CrapsGame&, int) override {}
  void on_cancel(const CrapsGame&, int) override {}
  void on_roll(const CrapsGame&, const RollOutcome&) override {}
  void on_end(const CrapsGame&, TableEnd) override {}
  void on_saved(const CrapsGame&) override {}
};

// An amount beside no bet (bet code 0, 96, or a code no spot has) is no stake. Loading keeps it, so
// a file's bytes survive a load and a save; the table drops it as it starts, before the journal
// hears of the seats, and so saves it back as 0. A roll drops it too, and no money moves for it.
TEST_F(StateFile, AStakeBesideNoBetIsDroppedByTheTableWithoutMovingMoney) {
  struct Case {
    const char* what;
    Spot code;  // player 5's bet code in the file, beside an amount of 20
    Single played;
  };
  const Case cases[] = {
      {"no bet", Spot::none, 0},
      {"taken down", Spot::taken_down, 0},
      {"a code no spot has, read as no bet", Spot{30}, 0},
      {"on the field: a stake, kept", Spot::field, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CrapsGame file = saved_game();
    file.players[4].bet_amount = 0;  // its taken-down bet's 20 would go the same way
    file.players[5] = {0.25f, 20, c.code, false, 0, 0, false};
    save_state(file, con);
    CrapsGame loaded;
    load_state(loaded, con);
    EXPECT_EQ(loaded.players[5].bet_amount, 20) << "loading keeps the file's amount";
    CrapsGame expected = loaded;
    expected.players[5].bet_amount = c.played;

    StakeHeard heard;
    HeadlessBackend b;
    Console k{b, Pacing{0}};
    CrapsGame started;
    started.events = &heard;
    start_up(started, k);
    expect_same_file_fields(started, expected);
    EXPECT_EQ(heard.stake, c.played) << "the journal hears of the seat as it is played";
    save_state(started, k);
    const std::string saved = up_to_end_mark(read_file(kDat));
    save_state(expected, con);
    EXPECT_EQ(saved, up_to_end_mark(read_file(kDat)));

    // A seven-out: the same roll on the loaded game and on the one without the amount.
    CrapsGame rolled = loaded;
    const RollOutcome outcome = play_roll(rolled, 3, 4);
    play_roll(expected, 3, 4);
    expect_same_file_fields(rolled, expected);
    EXPECT_EQ(outcome.players[5].stake, c.played);
  }
}

}  // namespace
}  // namespace felt::craps::test
