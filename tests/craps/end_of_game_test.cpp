// Leaving craps: the F10 question and its answers, the unannounced Shift+Tab reset, the answer
// written where the question's underscore stood, "CRAPS.DAT" written whole, LOBBY started.
#include <gtest/gtest.h>

#include "console/number_format.h"
#include "tests/craps/bets_fixture.h"
#include "tests/craps/craps_fixture.h"

namespace felt::craps::test {
namespace {

// The text is 79 columns wide and its underscore stands in column 48, the cell where the tests
// look for the echoed answer.
const char kQuestion[] =
    "END GAME: Do you want to save scores <Y> <N> ? _ [press <Esc> to abort command]";

// A game in progress with a recognisable value in each field that the tests read back, so one that
// is lost, reset or swapped on the way through the file shows up.
class EndOfGame : public CrapsTable {
 protected:
  void SetUp() override {
    game.total_bet_to_date = text_to_double("480");
    game.house_profit_to_date = text_to_double("37.5");
    game.rolls_to_date = text_to_double("61");
    game.rolls_today = 12;
    game.point = 8;
    game.player_name[2] = "Bo    ";
    put_bet(game, 2, Spot::pass_line, 25);
    // -17.25 has an exact binary form, so the reloaded bank can be compared with plain equality.
    game.players[2].bank = -17.25f;
    // Bright white on black is the 0x0F that the question is expected to appear in.
    con.set_colors(15, 0);
  }
  // Runs `body` until it starts a program; returns that program.
  template <class Body>
  std::string started(Body body) {
    // Turns the three ways out into one comparable string: the program's file name, "(waiting)"
    // for an unanswered key request, or "(returned)". A RunTimeError is not caught and passes
    // through to the caller.
    try {
      body();
    } catch (const ProgramStarted& started) {
      return started.program.filename().string();
    } catch (const ScriptEnded&) {
      return "(waiting)";
    }
    return "(returned)";
  }
  bool saved() { return std::filesystem::exists(dir.path() / "CRAPS.DAT"); }
  // Loads into a new game, so a field that the load does not fill shows its default instead of the
  // value still held by the fixture's game.
  CrapsGame reload() {
    CrapsGame loaded;
    load_state(loaded, con);
    return loaded;
  }
  int beeps() {
    int n = 0;
    // Adding 0.5 before the cast rounds to the nearest whole hertz, since the cast alone would
    // turn 799.9 into 799.
    for (const RecordedTone& t : backend.tones()) n += static_cast<int>(t.hertz + 0.5) == 800;
    return n;
  }
};

TEST_F(EndOfGame, QuestionAndEscape) {
  backend.script(key::kEsc);
  EXPECT_EQ(started([&] { end_game(game, con); }), "(returned)");
  // The underscore is still in place: Esc is not echoed as an answer.
  EXPECT_EQ(cols(25, 1, 79), kQuestion);
  EXPECT_EQ(attr(25, 1), 0x0F);
  ASSERT_FALSE(backend.tones().empty());
  EXPECT_NEAR(backend.tones().front().hertz, 110, 1);
  EXPECT_FALSE(saved());
  EXPECT_EQ(game.players[2].bet_code, Spot::pass_line);
  EXPECT_FALSE(game.scores_saved);
}

TEST_F(EndOfGame, AnswersWriteTheFileAndStartTheLobby) {
  struct Case {
    char key;
    Int16 scores_saved;
  };
  for (const Case c : {Case{'Y', -1}, Case{'y', -1}, Case{'N', 0}, Case{'n', 0}}) {
    // The file left by the previous answer would otherwise satisfy saved() even if this answer
    // wrote nothing.
    std::filesystem::remove(dir.path() / "CRAPS.DAT");
    backend.script(key::ch(c.key));
    EXPECT_EQ(started([&] { end_game(game, con); }), "LOBBY") << c.key;
    EXPECT_EQ(cols(25, 48, 48), std::string(1, c.key));
    ASSERT_TRUE(saved()) << c.key;
    const std::string bytes = read_file(dir.path() / "CRAPS.DAT");
    // The file opens with the saved flag as text, -1 for yes and 0 for no. A number takes a
    // leading blank or minus and a trailing blank, so either flag fills three characters.
    EXPECT_EQ(bytes.substr(0, 3), c.scores_saved == 0 ? " 0 " : "-1 ") << c.key;
    // The three totals follow at offset 3: " 480 ", " 37.5 " and " 61 " take 5 + 6 + 4 = 15
    // characters.
    EXPECT_EQ(bytes.substr(3, 15), " 480  37.5  61 ") << c.key;
    // The whole state is written whatever the answer: read it all back as if it were kept.
    std::string kept = bytes;
    // Both flags are three characters long, so the swap moves nothing behind them; after a yes it
    // changes nothing.
    kept.replace(0, 3, "-1 ");
    write_file(dir.path() / "CRAPS.DAT", kept);
    const CrapsGame loaded = reload();
    EXPECT_EQ(loaded.point, 8);
    EXPECT_EQ(loaded.rolls_today, 12);
    EXPECT_EQ(loaded.player_name[2], "Bo    ");
    EXPECT_EQ(loaded.players[2].bet_code, Spot::pass_line);
    EXPECT_EQ(loaded.players[2].bet_amount, 25);
    EXPECT_EQ(loaded.players[2].bank, -17.25f);
  }
}

TEST_F(EndOfGame, OtherKeysBeepAndTheQuestionStays) {
  // The first three keys are refused with a beep each, F10 included although it is the key that
  // opens this question; the fourth answers it.
  backend.script({key::ch('A'), key::f(10), key::kReturn, key::ch('y')});
  EXPECT_EQ(started([&] { end_game(game, con); }), "LOBBY");
  EXPECT_EQ(beeps(), 3);
  EXPECT_EQ(cols(25, 1, 47), std::string(kQuestion).substr(0, 47));
  EXPECT_EQ(cols(25, 48, 48), "y");
  EXPECT_TRUE(reload().scores_saved);
}

TEST_F(EndOfGame, TypedAheadKeyAnswersTheQuestion) {
  backend.type_ahead(key::ch('n'));  // no flush before this wait
  EXPECT_EQ(started([&] { end_game(game, con); }), "LOBBY");
  EXPECT_FALSE(reload().scores_saved);
}

TEST_F(EndOfGame, ShiftTabResetsTheTotalsWithoutAQuestion) {
  EXPECT_EQ(started([&] { reset_statistics(game, con); }), "LOBBY");
  // The mark goes to the answer's column even though no question was drawn.
  EXPECT_EQ(cols(25, 48, 48), "X");
  EXPECT_EQ(backend.tones().size(), 0u) << "no question, no tone";
  const std::string bytes = read_file(dir.path() / "CRAPS.DAT");
  // Four zeros of three characters each: the saved flag, then the total bet, the house profit and
  // the rolls to date.
  EXPECT_EQ(bytes.substr(0, 12), " 0  0  0  0 ");
  const CrapsGame loaded = reload();
  EXPECT_EQ(loaded.rolls_today, 0) << "the next run starts fresh";
  EXPECT_EQ(loaded.players[2].bet_code, Spot::none);
  EXPECT_EQ(loaded.player_name[2], "Player");
}

TEST_F(EndOfGame, MissingLobbyEndsAfterTheFileIsWritten) {
  backend.missing_program("LOBBY");
  backend.script(key::ch('y'));
  // started() does not catch RunTimeError, so this test needs its own try block to look at the
  // error number.
  try {
    end_game(game, con);
    FAIL() << "end_game returned";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, kFileNotFound);
  }
  // The file has to be written before the program start is attempted; in the other order a failed
  // start would lose the table.
  EXPECT_TRUE(saved());
}

TEST_F(EndOfGame, TravelledComePointIsKeptThroughTheFile) {
  // A come bet that travelled to 9 before a come-out craps; the new shooter has since
  // overwritten its history entry.
  game.point = 5;
  // Four rolls of 6 fill the new shooter's entries, so the come bet's come_roll of 2 now points at
  // a 6. Only come_point still knows the 9, and a point rebuilt from that entry would be wrong.
  game.shooter_rolls = 4;
  game.roll_history = {};
  for (int k = 1; k <= 4; ++k) game.roll_history[static_cast<std::size_t>(k)] = 6;
  game.players[3] = PlayerRecord{.bet_amount = 10, .bet_code = Spot::come, .come_roll = 2};
  game.players[3].come_point = 9;
  backend.script(key::ch('Y'));
  EXPECT_EQ(started([&] { end_game(game, con); }), "LOBBY");
  const CrapsGame loaded = reload();
  EXPECT_EQ(loaded.players[3].come_point, 9);
  EXPECT_EQ(loaded.players[3].bet_code, Spot::come);
  // The reloaded bet must refer to an entry past the shooter's four rolls. Storing the 9 in one of
  // those would falsify the current hand, which the loop below checks.
  EXPECT_GT(loaded.players[3].come_roll, loaded.shooter_rolls);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(loaded.roll_history[static_cast<std::size_t>(k)], 6);
}

TEST_F(EndOfGame, ComePointKeptWhenTheHandFillsTheHistory) {
  game.point = 4;
  // A hand of kHistory rolls leaves no unused entry after it, so the way out used for a shorter
  // hand is not available here.
  game.shooter_rolls = kHistory;
  for (int k = 1; k <= kHistory; ++k) game.roll_history[static_cast<std::size_t>(k)] = 6;
  game.players[1] = PlayerRecord{.bet_amount = 10, .bet_code = Spot::dont_come, .come_roll = 2};
  game.players[1].come_point = 5;
  game.players[2] = PlayerRecord{.bet_amount = 10, .bet_code = Spot::come, .come_roll = 1};
  game.players[2].come_point = 10;
  backend.script(key::ch('y'));
  EXPECT_EQ(started([&] { end_game(game, con); }), "LOBBY");
  const CrapsGame loaded = reload();
  EXPECT_EQ(loaded.players[1].come_point, 5);
  EXPECT_EQ(loaded.players[2].come_point, 10);
  // The points 5 and 10 differ, so the two bets cannot share one history entry; equal come_roll
  // values would give both the same point.
  EXPECT_NE(loaded.players[1].come_roll, loaded.players[2].come_roll);
}

}  // namespace
}  // namespace felt::craps::test
