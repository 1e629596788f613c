// The betting wait: its prompts, which key starts which command, refused keys answered with a beep
// and a new wait without a redraw, and typed-ahead keys thrown away.
#include "tests/keno/keno_fixture.h"

namespace felt::keno::test {
namespace {

// Scribbles on the screen at the first keyboard wait, so a test can tell whether the prompts were
// drawn again before a later wait.
class ScribblingBackend : public HeadlessBackend {
 public:
  // Doubles as the switch: null means no mark is made. It only points at the console under test
  // and does not own it.
  Console* console = nullptr;
  std::optional<KeyEvent> poll_key(bool at_wait, std::chrono::milliseconds timeout) override {
    if (at_wait && console != nullptr) {
      console->move_cursor(17, 30);
      console->write_text("#");
      // Cleared after the first mark. A mark made again at each wait would hide a redraw that had
      // wiped the earlier one.
      console = nullptr;
    }
    return HeadlessBackend::poll_key(at_wait, timeout);
  }
};

// Plays a whole script while being constructed, so a test only looks at the result. The backend is
// declared before the console because the console is built on it.
struct WaitRun {
  ScribblingBackend backend;
  Console con{backend, Pacing{0.0}};
  KenoGame game;
  std::optional<ProgramStarted> started;

  explicit WaitRun(std::initializer_list<KeyEvent> keys, bool scribble = false) {
    if (scribble) backend.console = &con;
    backend.script(keys);
    try {
      // Each finished command returns here and the wait is entered again. Only an exception ends
      // the loop: the script running out, or another program being started.
      for (;;) betting_wait(game, con);
    } catch (const ScriptEnded&) {
    } catch (const ProgramStarted& p) {
      started = p;
    }
  }
  std::string row(int r) const { return con.screen().row_text(r); }
  int beeps() const {
    int n = 0;
    // Tones are kept as floating point, so the pitch is rounded before it is compared with the 800
    // Hz of the refusal beep.
    for (const RecordedTone& t : backend.tones()) n += std::lround(t.hertz) == 800;
    return n;
  }
};

using BettingWait = KenoTest;

TEST_F(BettingWait, DrawsItsPrompts) {
  start();
  run_until_script_ends();
  EXPECT_EQ(row(16), std::string(80, ' '));
  EXPECT_EQ(row(17), std::string(28, ' ') + " YOU MAY NOW PLACE BETS " + std::string(28, ' '));
  EXPECT_EQ(row(19, 1, 79), "    Press Card Letter to Place BET / Press <Ctrl> Card Letter to Name "
                            "Player   ");
  EXPECT_EQ(row(25, 1, 79), " Press <F1> to see P & L  Press < Space Bar > to Play  Press <F10> "
                            "to END game ");
  struct Cell {
    int row, column;
    std::uint8_t attr;
  };
  // 0xF0 is 0x70 with the blink bit set. The pairs at columns 24 and 25 and at 55 and 56 pin both
  // edges of the blinking part, which takes in the blanks around the play prompt.
  for (const Cell c : {Cell{17, 30, 0x0F}, Cell{19, 5, 0x70}, Cell{25, 1, 0x70}, Cell{25, 24, 0x70},
                       Cell{25, 25, 0xF0}, Cell{25, 27, 0xF0}, Cell{25, 55, 0xF0},
                       Cell{25, 56, 0x70}, Cell{25, 79, 0x70}}) {
    EXPECT_EQ(attr(c.row, c.column), c.attr) << c.row << "," << c.column;
  }
}

TEST_F(BettingWait, KeysStartTheirCommands) {
  struct Case {
    const char* what;
    KeyEvent key;
    int row;
    int column;
    std::string shows;
  };
  const Case cases[] = {
      {"capital letter", key::ch('A'), 17, 28, "Recall Card for player # A"},
      {"small letter", key::ch('o'), 17, 28, "Recall Card for player # O"},
      {"Ctrl+A", key::ctrl('a'), 18, 28, " ENTER NAME FOR PLAYER A"},
      {"Ctrl+O", key::ctrl('o'), 18, 28, " ENTER NAME FOR PLAYER O"},
      {"Backspace is Ctrl+H", key::kBackspace, 18, 28, " ENTER NAME FOR PLAYER H"},
      {"Tab is Ctrl+I", key::kTab, 18, 28, " ENTER NAME FOR PLAYER I"},
      {"Return is Ctrl+M", key::kReturn, 18, 28, " ENTER NAME FOR PLAYER M"},
      {"F1", key::f(1), 17, 53, "Tot $ Bet To Date  "},
      {"F10", key::f(10), 17, 30, "Press <Esc> to Abort"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new run for each key keeps one command's text from passing for another's. The script ends
    // after that key, so the command's first prompt is still on the screen.
    WaitRun run({c.key});
    // Columns count from 1 and string positions from 0: column 28 is position 27.
    EXPECT_EQ(run.row(c.row).substr(c.column - 1, c.shows.size()), c.shows);
    EXPECT_EQ(run.beeps(), 0);
  }
}

TEST_F(BettingWait, RefusedKeysBeepAndWaitAgainWithoutRedrawing) {
  // P is the first letter past the last card, O, and @ is the character just before A, so both
  // ends of the letter range are tried.
  const std::initializer_list<KeyEvent> refused = {
      key::ch('P'), key::ch('Z'), key::ch('p'), key::ch('z'), key::ch('0'), key::ch('9'),
      key::ch('!'), key::ch('@'), key::kEsc, key::ctrl('p'), key::ctrl('z'), key::f(2),
      key::f(9), key::kUp, key::kHome, key::kEnd, KeyEvent{127, 0}, KeyEvent{200, 0}};
  // The mark replaces the Y of YOU at column 30; drawing the prompts again would bring the Y back.
  WaitRun run(refused, true);
  EXPECT_EQ(run.beeps(), static_cast<int>(refused.size()));
  // The mark made at the first wait is still there: the prompts were not drawn again.
  EXPECT_EQ(run.row(17).substr(28, 3), " #O");
  EXPECT_EQ(run.game.games_to_date, Double(0));
}

TEST_F(BettingWait, ShiftTabResetsTheTotalsAndLeaves) {
  start(read_file(fs::path(FELT_TEST_DATA) / "keno_saved.dat"));
  // The totals are made nonzero first, so the zeros checked below can only come from the reset.
  game.house_profit_to_date = 500;
  game.total_bet_to_date = 2000;
  game.games_to_date = 70;
  game.house_pl_today = 40;
  backend.script(key::kShiftTab);
  try {
    run_until_script_ends();
    ADD_FAILURE() << "did not leave";
  } catch (const ProgramStarted& p) {
    EXPECT_EQ(p.program.filename(), "LOBBY");
  }
  KenoGame after;
  // Loaded into a fresh game, so the checks see what was saved on leaving and not what is still in
  // memory.
  load_state(after, con);
  EXPECT_FALSE(after.scores_saved);
  EXPECT_EQ(after.house_profit_to_date, Double(0));
  EXPECT_EQ(after.total_bet_to_date, Double(0));
  EXPECT_EQ(after.games_to_date, Double(0));
  EXPECT_EQ(after.cards[1].bet_amount, 0);
}

TEST_F(BettingWait, TypedAheadKeysAreThrownAway) {
  // Eighty keys are dropped before the wait; the eighty-first reaches it.
  start();
  // The two letters differ so that the prompt tells which key got through: a C would mean that too
  // few were dropped.
  for (int i = 0; i < 80; ++i) backend.type_ahead(key::ch('c'));
  backend.type_ahead(key::ch('b'));
  run_until_script_ends();
  EXPECT_EQ(row(17, 28, 26), "Recall Card for player # B");
  EXPECT_EQ(backend.keys_left(), 0u);
}

}  // namespace
}  // namespace felt::keno::test
