// Whole screens cell by cell (glyphs and colours) against goldens written from the game's
// description: the start-up screen of a fresh table and of a saved one, and the recall screen of
// a card whose spots were hit in the last game.
#include "tests/keno/keno_fixture.h"

namespace felt::keno::test {
namespace {

using Screens = KenoTest;

TEST_F(Screens, FreshTableAtTheBettingWait) {
  start();
  run_until_script_ends();
  EXPECT_TRUE(matches_golden(con.screen(), "keno_start"));
}

TEST_F(Screens, SavedTableAtTheBettingWait) {
  // Names, bets, spot counts, hits, a winner's face and banks, one of them past 16 bits; the last
  // game is not marked at start-up.
  start(read_file(fs::path(FELT_TEST_DATA) / "keno_saved.dat"));
  run_until_script_ends();
  EXPECT_TRUE(matches_golden(con.screen(), "keno_saved_start"));
}

TEST_F(Screens, RecallOfACardWithHitsInTheLastGame) {
  start(read_file(fs::path(FELT_TEST_DATA) / "keno_saved.dat"));
  backend.script(key::ch('h'));
  run_until_script_ends();  // waiting in the bet field
  EXPECT_TRUE(matches_golden(con.screen(), "keno_recall"));
}

}  // namespace
}  // namespace felt::keno::test
