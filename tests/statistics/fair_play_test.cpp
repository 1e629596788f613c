// The verdicts against simulated evenings: many fair evenings, played by the real game code and
// written by the real recorders, must be flagged about as often as the verdicts' nominal level
// says, and a biased die must be flagged. Every simulation has a fixed seed, so a run always
// gives the same figures; the tolerances say what a fair seed may give, not what this one did.
#include <cmath>
#include <map>
#include <random>

#include "statistics/statistics.h"
#include "simulated_evenings.h"
#include "testing/files.h"

namespace felt::journal::test {
namespace {

namespace fs = std::filesystem;
using craps::Spot;

struct Share {
  int flagged = 0;
  int judged = 0;
  double value() const { return judged ? double(flagged) / judged : 0; }
};

void count(Share& s, Verdict v) {
  if (v != Verdict::luck && v != Verdict::look_at_this) return;
  ++s.judged;
  s.flagged += v == Verdict::look_at_this;
}

// 200 fair evenings with crowded spots: 240 rolls with pass line, come and place 6 bets of
// several seats at once (about three bets to each outcome), and 150 keno games with two
// identical one-spot cards beside a third. A band of two standard deviations leaves 4.55% of
// honest rows outside it when the sum is normal. Over the 800 rows a binomial share's standard
// deviation is 0.74 points: a right band gives 4.55% +- 2.2 points (3 deviations), and a
// little more for sums of skewed bets, so the test takes 1.5% to 8% (one kind alone, 200 rows:
// at most 10%). Squaring each stake apart, the fault, flags 11.5% of these rows (pass line
// 19.5%); a band far too wide would flag almost none, below the floor. The dice and draw pages'
// families are judged on the same evenings: a family-wise level of 5% lets at most 5% of fair
// evenings be flagged, and 200 evenings take up to 8% (2 deviations of 1.5 points above it).
TEST(StatisticsFairPlay, CrowdedBetsAndIdenticalCardsAreFlaggedAtTheNominalLevel) {
  constexpr int kEvenings = 200;
  felt::test::ScratchDirectory dir("fair-play", memory_base());
  std::mt19937 rng(20261218);
  for (int e = 0; e < kEvenings; ++e) {
    play_craps_evening("felt.db", rng, 240);
    play_keno_evening("felt.db", rng, 150, 1);
  }
  Database db = *open_for_statistics("felt.db");
  std::map<std::string, Share> bands;
  Share dice_families, draw_families;
  std::int64_t crowded = 0, pass_outcomes = 0;
  for (std::int64_t session = 1; session <= 2 * kEvenings; ++session) {
    const Range evening = Range::one_session(session);
    for (const BetFigures& b : bets_against_odds(db, evening)) {
      if (b.verdict == Verdict::no_play) continue;
      count(bands[b.kind], b.verdict);
      if (b.kind == "pass line") {
        crowded += b.decisions - b.outcomes;
        pass_outcomes += b.outcomes;
      }
    }
    const DiceFigures dice_figures = dice(db, evening);
    const DrawFigures draw_figures = draws(db, evening);
    if (dice_figures.rolls > 0) {
      EXPECT_EQ(dice_figures.family, 5);
      const bool any = dice_figures.totals.test.verdict == Verdict::look_at_this ||
                       dice_figures.faces[0].test.verdict == Verdict::look_at_this ||
                       dice_figures.faces[1].test.verdict == Verdict::look_at_this ||
                       dice_figures.runs.verdict == Verdict::look_at_this ||
                       dice_figures.serial.verdict == Verdict::look_at_this;
      count(dice_families, any ? Verdict::look_at_this : Verdict::luck);
    }
    if (draw_figures.games > 0) {
      EXPECT_EQ(draw_figures.family, 3);
      const bool any = draw_figures.numbers.test.verdict == Verdict::look_at_this ||
                       draw_figures.runs.verdict == Verdict::look_at_this ||
                       draw_figures.serial.verdict == Verdict::look_at_this;
      count(draw_families, any ? Verdict::look_at_this : Verdict::luck);
    }
  }
  // The evenings were crowded: most pass line outcomes decided more than one bet.
  EXPECT_GT(crowded, pass_outcomes / 2);
  Share all;
  for (const auto& [kind, share] : bands) {
    SCOPED_TRACE(kind + ": " + std::to_string(share.flagged) + " of " +
                 std::to_string(share.judged));
    // Each kind alone: 200 rows, 4 deviations (1.5 points each) above 4.55%.
    EXPECT_GE(share.judged, kEvenings * 9 / 10);
    EXPECT_LE(share.value(), 0.10);
    all.flagged += share.flagged;
    all.judged += share.judged;
  }
  ASSERT_EQ(bands.size(), 4u) << "pass line, come, place 6 and the keno cards";
  EXPECT_GE(all.value(), 0.015) << all.flagged << " of " << all.judged;
  EXPECT_LE(all.value(), 0.08) << all.flagged << " of " << all.judged;
  EXPECT_EQ(dice_families.judged, kEvenings);
  EXPECT_LE(dice_families.value(), 0.08) << dice_families.flagged << " evenings";
  EXPECT_EQ(draw_families.judged, kEvenings);
  EXPECT_LE(draw_families.value(), 0.08) << draw_families.flagged << " evenings";
}

// A die that shows a six 25% of the time (instead of 16.7%) over 2,000 rolls is flagged through
// the family's correction; the same count of fair rolls is not. After 16 rolls no test is valid
// and none gives a verdict.
TEST(StatisticsFairPlay, ABiasedDieIsFlaggedAndFewRollsGiveNoVerdict) {
  struct Case {
    const char* what;
    int rolls;
    std::array<double, 6> weights;
    Verdict die1;
  } cases[] = {
      {"a six 25% of the time", 2000, {0.15, 0.15, 0.15, 0.15, 0.15, 0.25}, Verdict::look_at_this},
      {"fair", 2000, {1, 1, 1, 1, 1, 1}, Verdict::luck},
      {"16 rolls", 16, {1, 1, 1, 1, 1, 1}, Verdict::too_few},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    felt::test::ScratchDirectory dir("biased-die", memory_base());
    std::mt19937 rng(7);
    play_craps_evening("felt.db", rng, c.rolls, c.weights);
    Database db = *open_for_statistics("felt.db");
    const DiceFigures d = dice(db, Range::all_time());
    EXPECT_EQ(d.faces[0].test.verdict, c.die1);
    if (c.die1 == Verdict::too_few) {
      EXPECT_EQ(d.faces[0].test.needed, 30);
      EXPECT_EQ(d.totals.test.needed, 180);
      EXPECT_EQ(d.family, 0);
      for (const BetFigures& b : bets_against_odds(db, Range::all_time()))
        EXPECT_NE(b.verdict, Verdict::look_at_this) << b.kind;
    } else {
      EXPECT_EQ(d.family, 5);
      EXPECT_EQ(d.faces[1].test.verdict, Verdict::luck);
    }
  }
}

}  // namespace
}  // namespace felt::journal::test
