// The house panel (F1) and the way out (F10): the figures and the percentage, the end question's
// keys, the file written and LOBBY started.
#include "tests/keno/keno_fixture.h"

namespace felt::keno::test {
namespace {

using HousePanel = KenoTest;

TEST_F(HousePanel, ShowsTheFigures) {
  struct Case {
    const char* what;
    int pl_today, profit, games, total_bet;
    std::string row17, row18;
  };
  // The percentage is the profit to date over the total bet: 250 of 1000 is 25.0, and -5000 of
  // 40000 is -12.5. With nothing bet there is no ratio, and 24 blanks fill the same width.
  const Case cases[] = {
      {"a fresh table has no percentage", 0, 0, 0, 0,
       " House P & L Today   $     0" + std::string(24, ' ') + "Tot $ Bet To Date        0",
       " House P & L To Date $     0" + std::string(24, ' ') + "Tot Games To Date        0"},
      {"a quarter of the money bet", 120, 250, 37, 1000,
       " House P & L Today   $   120" + std::string(24, ' ') + "Tot $ Bet To Date     1000",
       " House P & L To Date $   250    House pc   25.0%    Tot Games To Date       37"},
      {"a losing house shows a negative percentage", -30000, -5000, 1500, 40000,
       " House P & L Today   $-30000" + std::string(24, ' ') + "Tot $ Bet To Date    40000",
       " House P & L To Date $ -5000    House pc  -12.5%    Tot Games To Date     1500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessBackend b;
    Console console(b, Pacing{0.0});
    KenoGame g;
    g.house_pl_today = c.pl_today;
    g.house_profit_to_date = c.profit;
    g.games_to_date = c.games;
    g.total_bet_to_date = c.total_bet;
    // F1 is the only key, so the script ends with the panel still showing.
    b.script(key::f(1));
    try {
      for (;;) betting_wait(g, console);
    } catch (const ScriptEnded&) {
    }
    EXPECT_EQ(console.screen().row_text(16), std::string(80, ' '));
    // 28 columns of profit, 24 for the middle and 26 of totals make 78; the last two columns are
    // not compared.
    EXPECT_EQ(console.screen().row_text(17).substr(0, 78), c.row17);
    EXPECT_EQ(console.screen().row_text(18).substr(0, 78), c.row18);
  }
}

TEST_F(HousePanel, AnyKeyGoesBackToTheBettingWait) {
  start();
  // Q belongs to no card, so the betting wait would refuse it with an 800 Hz beep. No such beep
  // proves that the panel took the key.
  backend.script({key::f(1), key::ch('q')});
  run_until_script_ends();
  EXPECT_EQ(row(17, 29, 24), " YOU MAY NOW PLACE BETS ");
  EXPECT_EQ(tones_of(800), 0) << "the key is taken, not refused";
}

// Starts each test from the saved table and keeps the file's bytes, since the tests go on to
// delete the file.
class EndGame : public KenoTest {
 protected:
  void SetUp() override {
    start(read_file(fs::path(FELT_TEST_DATA) / "keno_saved.dat"));
    original = dat();
  }
  // F10, then the keys; the program either starts LOBBY or waits on.
  std::optional<ProgramStarted> answer(std::initializer_list<KeyEvent> keys) {
    // F10 is queued ahead of the answers, so they reach the end question and not the betting wait.
    backend.script(key::f(10));
    backend.script(keys);
    try {
      run_until_script_ends();
    } catch (const ProgramStarted& p) {
      return p;
    }
    // Reached when the keys ran out with the program still waiting. Errors other than a program
    // start pass through to the caller.
    return std::nullopt;
  }
  std::string original;
};

TEST_F(EndGame, TheQuestion) {
  // No answer is given, so the question stays on the screen to be read.
  std::optional<ProgramStarted> started = answer({});
  EXPECT_FALSE(started);
  EXPECT_EQ(row(25, 1, 79), std::string(10, ' ') +
                                "END GAME: Do you want to save game scores? Press <Y> or <N> " +
                                std::string(9, ' '));
  EXPECT_EQ(row(17), std::string(29, ' ') + "Press <Esc> to Abort" + std::string(31, ' '));
  EXPECT_EQ(row(18, 1, 79), std::string(79, ' '));
  EXPECT_EQ(tones_of(37), 1);
}

TEST_F(EndGame, YesAndNoWriteTheFileAndStartTheLobby) {
  struct Case {
    KeyEvent key;
    int scores_saved;
  };
  // Both cases of each letter must work; 13 in the first field stands for yes and 0 for no.
  for (const Case c : {Case{key::ch('y'), 13}, Case{key::ch('Y'), 13}, Case{key::ch('n'), 0},
                       Case{key::ch('N'), 0}}) {
    SCOPED_TRACE(c.key.code);
    fs::remove(dir / "KENO.DAT");
    // Neither 13 nor 0, so an answer that failed to set the field would show.
    game.scores_saved = 99;
    const std::optional<ProgramStarted> started = answer({c.key});
    ASSERT_TRUE(started);
    EXPECT_EQ(started->program.filename(), "LOBBY");
    const std::string written = dat();
    ASSERT_FALSE(written.empty());
    // The first field tells; the rest of the table is written either way.
    const std::string table = up_to_eof_mark(original).substr(4);
    // The four characters cut from the original are its first field, " 13 ". After N the new field
    // is " 0 ", one character shorter, so the rest is compared as text and not by position.
    EXPECT_EQ(up_to_eof_mark(written), (c.scores_saved ? " 13 " : " 0 ") + table);
  }
}

TEST_F(EndGame, EscGoesBackWithoutWriting) {
  // With the file gone beforehand, finding one afterwards would mean that Esc had written it.
  fs::remove(dir / "KENO.DAT");
  EXPECT_FALSE(answer({key::kEsc}));
  EXPECT_FALSE(fs::exists(dir / "KENO.DAT"));
  // Going back sounds 800 Hz once, the same pitch as a refused key.
  EXPECT_EQ(tones_of(800), 1);
  EXPECT_EQ(row(17, 29, 24), " YOU MAY NOW PLACE BETS ");
}

TEST_F(EndGame, OtherKeysSoundTheLowToneAgain) {
  fs::remove(dir / "KENO.DAT");
  EXPECT_TRUE(answer({key::ch('x'), key::kReturn, key::f(10), key::kSpace, key::ch('y')}));
  // One tone when the question appears and one for each of the four keys that do not answer it;
  // the y adds none.
  EXPECT_EQ(tones_of(37), 5);
  EXPECT_EQ(tones_of(800), 0);
  EXPECT_TRUE(fs::exists(dir / "KENO.DAT"));
}

TEST_F(EndGame, AMissingLobbyStopsAfterTheFileIsWritten) {
  fs::remove(dir / "KENO.DAT");
  backend.missing_program("LOBBY");
  try {
    // The error is not a program start, so it passes through answer() and is caught here.
    answer({key::ch('y')});
    ADD_FAILURE() << "no error";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, kFileNotFound);
  }
  // The saved table already began with 13, so answering y must give back the same bytes, complete
  // before the lobby is looked for.
  EXPECT_EQ(dat(), original);
}

}  // namespace
}  // namespace felt::keno::test
