// Every statistics figure over a journal of real play, against the same figure worked out from
// what the games reported while they played (not from the journal's rows), and the odds and
// chi-square figures against values worked out by hand.
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>

#include "craps/odds.h"
#include "statistics/statistics.h"
#include "keno/odds.h"
#include "testing/played_journal.h"
#include "testing/process.h"

namespace felt::journal::test {
namespace {

using craps::Spot;

Database open_played() {
  std::optional<Database> db = open_for_statistics(played_journal().journal);
  if (!db) throw std::runtime_error("the played journal did not open");
  return std::move(*db);
}

// Sums of single-precision amounts, added in a different order than SQLite adds them.
constexpr double kCents = 1e-6;

// What one roll or game did, from the games' own outcomes.
struct Money {
  double bet = 0;
  std::int64_t decisions = 0;
  double house = 0;
  std::int64_t plays = 0;
};

Money craps_money(const craps::RollOutcome& roll, std::optional<Spot> only = {}) {
  Money m;
  for (int p = 1; p <= craps::kPlayers; ++p) {
    const craps::PlayerOutcome& o = roll.players[p];
    if (only && o.spot != *only) continue;
    for (int k = 0; k < o.step_count; ++k) {
      if (!o.steps[k].counted) continue;
      m.bet += o.steps[k].stake;
      ++m.decisions;
    }
    m.house += double(o.bank_before) - double(o.bank_after);
  }
  return m;
}

Money keno_money(const keno::DrawOutcome& draw, std::optional<int> spot_count = {}) {
  Money m;
  for (int c = 1; c <= keno::kCards; ++c) {
    const keno::CardOutcome& o = draw.cards[c];
    if (o.stake == 0 || (spot_count && o.spot_count != *spot_count)) continue;
    m.bet += o.stake;
    ++m.decisions;
    m.house += o.stake - o.paid;  // what the card gave up, from the game's own figures
  }
  return m;
}

Money session_money(std::int64_t session) {
  Money m;
  for (const PlayedRoll& r : played_journal().rolls) {
    if (r.session != session) continue;
    const Money one = craps_money(r.roll);
    m.bet += one.bet;
    m.house += one.house;
    ++m.plays;
  }
  for (const PlayedDraw& d : played_journal().draws) {
    if (d.session != session) continue;
    const Money one = keno_money(d.draw);
    m.bet += one.bet;
    m.house += one.house;
    ++m.plays;
  }
  return m;
}

TEST(StatisticsFixture, PlayedEveryKindOfMoneyMove) {
  const Played& p = played_journal();
  ASSERT_EQ(p.sessions.size(), 3u);
  std::set<Spot> spots;
  for (const PlayedRoll& r : p.rolls)
    for (int s = 1; s <= craps::kPlayers; ++s)
      if (r.roll.players[s].step_count > 0) spots.insert(r.roll.players[s].spot);
  // Enough kinds of bets met a decision for the per-kind figures to mean something.
  EXPECT_GE(spots.size(), 12u);
  EXPECT_GE(p.draws.size(), 20u);
}

// --- sessions ---

TEST(StatisticsSessions, NewestFirstWithTheirPlaysMoneyAndResult) {
  Database db = open_played();
  const Played& p = played_journal();
  const SessionPage page = sessions(db, Range::all_time(), 0, 10);
  EXPECT_EQ(page.total, 3);
  ASSERT_EQ(page.sessions.size(), 3u);
  const char* tables[] = {"craps", "keno", "craps"};
  for (std::size_t i = 0; i < 3; ++i) {
    const SessionFigures& f = page.sessions[2 - i];  // newest first
    SCOPED_TRACE("session " + std::to_string(p.sessions[i]));
    EXPECT_EQ(f.id, p.sessions[i]);
    EXPECT_EQ(f.table, tables[i]);
    EXPECT_EQ(f.ended_how, "script_end");
    EXPECT_GE(f.length_seconds, 0.0);
    EXPECT_LT(f.length_seconds, 600.0);
    const Money m = session_money(f.id);
    EXPECT_EQ(f.plays, m.plays);
    EXPECT_NEAR(f.money_bet, m.bet, kCents);
    EXPECT_NEAR(f.house_result, m.house, kCents);
    ASSERT_TRUE(f.hold.has_value());
    EXPECT_NEAR(*f.hold, m.house / m.bet, 1e-9);
  }
}

TEST(StatisticsSessions, PagesKeepTheTotalAndTheOrder) {
  Database db = open_played();
  const Played& p = played_journal();
  struct Case {
    std::int64_t offset, limit;
    std::vector<std::int64_t> ids;
  } cases[] = {
      {0, 1, {p.sessions[2]}},
      {1, 1, {p.sessions[1]}},
      {1, 5, {p.sessions[1], p.sessions[0]}},
      {3, 5, {}},
  };
  for (const Case& c : cases) {
    const SessionPage page = sessions(db, Range::all_time(), c.offset, c.limit);
    EXPECT_EQ(page.total, 3);
    std::vector<std::int64_t> ids;
    for (const SessionFigures& f : page.sessions) ids.push_back(f.id);
    EXPECT_EQ(ids, c.ids) << "offset " << c.offset << " limit " << c.limit;
  }
}

TEST(StatisticsRanges, OneSessionAndSinceATimeCountOnlyTheirRolls) {
  Database db = open_played();
  const Played& p = played_journal();
  const std::int64_t last = p.sessions[2];
  std::int64_t last_rolls = 0;
  for (const PlayedRoll& r : p.rolls) last_rolls += r.session == last;
  ASSERT_GT(last_rolls, 0);

  Statement first = db.prepare("SELECT min(at) FROM roll WHERE session_id = ?");
  first.bind(1, last);
  ASSERT_TRUE(first.step());
  const std::string since = first.text(0);

  for (const Range& range : {Range::one_session(last), Range::since_time(since)}) {
    EXPECT_EQ(dice(db, range).rolls, last_rolls);
    EXPECT_EQ(draws(db, range).games, 0);
    const SessionPage page = sessions(db, range, 0, 10);
    ASSERT_EQ(page.total, 1);
    EXPECT_EQ(page.sessions[0].id, last);
    EXPECT_NEAR(page.sessions[0].money_bet, session_money(last).bet, kCents);
  }
  // Everything was played today.
  EXPECT_EQ(dice(db, Range::today()).rolls, static_cast<std::int64_t>(p.rolls.size()));
  EXPECT_EQ(sessions(db, Range::today(), 0, 10).total, 3);
  // A time after the last play has nothing.
  const SessionPage none = sessions(db, Range::since_time("9999-01-01T00:00:00.000Z"), 0, 10);
  EXPECT_EQ(none.total, 0);
  EXPECT_EQ(dice(db, Range::since_time("9999-01-01T00:00:00.000Z")).rolls, 0);
}

// "Today" starts at local midnight, written as the journal's UTC time.
TEST(StatisticsRanges, TodayStartsAtLocalMidnight) {
  struct Case {
    const char* tz;
    std::time_t now;  // seconds since the epoch, UTC
    const char* since;
  } cases[] = {
      {"UTC0", 1797525597, "2026-12-17T00:00:00.000Z"},    // 2026-12-17 16:39:57 UTC
      {"EST5", 1797525597, "2026-12-17T05:00:00.000Z"},    // 11:39 in New York
      {"EST5", 1797476400, "2026-12-16T05:00:00.000Z"},    // 03:00 UTC is still the 16th there
      {"JST-9", 1797476400, "2026-12-16T15:00:00.000Z"},   // 12:00 on the 17th in Tokyo
  };
  const char* saved = std::getenv("TZ");
  const std::string kept = saved ? saved : "";
  for (const Case& c : cases) {
    setenv("TZ", c.tz, 1);
    tzset();
    EXPECT_EQ(Range::today(std::chrono::system_clock::from_time_t(c.now)).since, c.since)
        << c.tz << " " << c.now;
  }
  if (saved) setenv("TZ", kept.c_str(), 1); else unsetenv("TZ");
  tzset();
}

// --- bets against their odds ---

TEST(StatisticsBets, CrapsKindsCoverEverySpotOnceWithItsMoney) {
  Database db = open_played();
  const Played& p = played_journal();
  const std::vector<BetFigures> bets = bets_against_odds(db, Range::all_time());
  std::multiset<Spot> covered;
  const craps::CrapsOdds odds = craps::craps_odds();
  for (const BetFigures& b : bets) {
    if (b.table != "craps") continue;
    SCOPED_TRACE(b.kind);
    Money m;
    double expected = 0, variance = 0;
    std::int64_t outcomes = 0;
    for (Spot s : b.spots) {
      covered.insert(s);
      const craps::SpotOdds& o = odds.spots[craps::number(s)];
      for (const PlayedRoll& r : p.rolls) {
        const Money one = craps_money(r.roll, s);
        m.bet += one.bet;
        m.decisions += one.decisions;
        m.house += one.house;
        expected -= o.per_decision * one.bet;
        // The bets of the roll that share their outcome, stakes summed: all of a spot's, but
        // come bets on their own first roll and those with a point, which a 7 decides apart.
        std::map<int, double> together;
        for (int seat = 1; seat <= craps::kPlayers; ++seat) {
          const craps::PlayerOutcome& po = r.roll.players[seat];
          if (po.spot != s) continue;
          const double house = double(po.bank_before) - double(po.bank_after);
          const int group = !craps::is_come_spot(s) ? 0
                            : r.roll.total != 7     ? r.roll.total
                            : house > 0             ? -1
                                                    : -2;
          for (int k = 0; k < po.step_count; ++k)
            if (po.steps[k].counted) together[group] += po.steps[k].stake;
        }
        for (const auto& [group, stake] : together) {
          variance += (o.per_decision_square - o.per_decision * o.per_decision) * stake * stake;
          ++outcomes;
        }
      }
    }
    EXPECT_NEAR(b.money_bet, m.bet, kCents);
    EXPECT_EQ(b.decisions, m.decisions);
    EXPECT_EQ(b.outcomes, outcomes);
    EXPECT_NEAR(b.house_result, m.house, kCents);
    EXPECT_NEAR(b.expected_result, expected, 1e-9);
    if (m.decisions == 0) {
      EXPECT_EQ(b.verdict, Verdict::no_play);
      continue;
    }
    ASSERT_TRUE(b.hold.has_value());
    EXPECT_NEAR(*b.hold, m.house / m.bet, 1e-9);
    EXPECT_NEAR(b.theoretical_hold, expected / m.bet, 1e-12);
    EXPECT_NEAR(b.band, 2 * std::sqrt(variance), 1e-6);
    EXPECT_EQ(b.needed, kBandMinimumOutcomes);
    EXPECT_EQ(b.verdict, outcomes < kBandMinimumOutcomes          ? Verdict::too_few
                         : std::abs(m.house - expected) <= b.band ? Verdict::luck
                                                                  : Verdict::look_at_this);
  }
  EXPECT_EQ(covered.size(), std::size_t(craps::kSpots));
  for (Spot s : craps::kAllSpots) EXPECT_EQ(covered.count(s), 1u) << craps::number(s);
}

// The same money per kind for a range of one session, and from a journal whose outcome and
// money-step rows lie in another order than the tables write them (the figures then come from
// SQLite's join instead of the side-by-side pass).
TEST(StatisticsBets, CrapsMoneyForEachRangeWhateverTheRowOrder) {
  const Played& p = played_journal();
  felt::test::ScratchDirectory dir("reordered");
  fs::copy_file(p.journal, "reordered.db");
  {
    Database db("reordered.db");
    db.exec(
        "CREATE TABLE o AS SELECT * FROM roll_outcome; DELETE FROM roll_outcome;"
        " INSERT INTO roll_outcome SELECT * FROM o ORDER BY roll_id DESC, seat; DROP TABLE o;"
        "CREATE TABLE m AS SELECT * FROM money_step; DELETE FROM money_step;"
        " INSERT INTO money_step SELECT * FROM m ORDER BY seat, roll_id; DROP TABLE m;");
  }
  for (const fs::path& file : {p.journal, fs::path("reordered.db")}) {
    Database db = *open_for_statistics(file);
    for (std::int64_t session : {std::int64_t{0}, p.sessions[0], p.sessions[2]}) {
      SCOPED_TRACE(file.string() + ", session " + std::to_string(session));
      const Range range = session == 0 ? Range::all_time() : Range::one_session(session);
      for (const BetFigures& b : bets_against_odds(db, range)) {
        if (b.table != "craps") continue;
        Money m;
        for (Spot s : b.spots) {
          for (const PlayedRoll& r : p.rolls) {
            if (session != 0 && r.session != session) continue;
            const Money one = craps_money(r.roll, s);
            m.bet += one.bet;
            m.decisions += one.decisions;
            m.house += one.house;
          }
        }
        EXPECT_NEAR(b.money_bet, m.bet, kCents) << b.kind;
        EXPECT_EQ(b.decisions, m.decisions) << b.kind;
        EXPECT_NEAR(b.house_result, m.house, kCents) << b.kind;
      }
      // The bets decided together are grouped alike both ways.
      Database in_order = *open_for_statistics(p.journal);
      const std::vector<BetFigures> want = bets_against_odds(in_order, range);
      const std::vector<BetFigures> got = bets_against_odds(db, range);
      ASSERT_EQ(got.size(), want.size());
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].outcomes, want[i].outcomes) << got[i].kind;
        EXPECT_NEAR(got[i].band, want[i].band, 1e-6) << got[i].kind;
      }
    }
  }
}

TEST(StatisticsBets, KenoRowsBySpotCountWeighTheOddsOfEachBetSize) {
  Database db = open_played();
  const std::vector<BetFigures> bets = bets_against_odds(db, Range::all_time());
  int rows = 0;
  for (const BetFigures& b : bets) {
    if (b.table != "keno") continue;
    ++rows;
    SCOPED_TRACE(b.kind);
    EXPECT_EQ(b.spot_count, rows);
    Money m;
    double expected = 0;
    for (const PlayedDraw& d : played_journal().draws) {
      for (int c = 1; c <= keno::kCards; ++c) {
        const keno::CardOutcome& o = d.draw.cards[c];
        if (o.stake == 0 || o.spot_count != b.spot_count) continue;
        expected += (1 - keno::return_per_dollar(o.spot_count, o.stake)) * o.stake;
      }
      const Money one = keno_money(d.draw, b.spot_count);
      m.bet += one.bet;
      m.decisions += one.decisions;
      m.house += one.house;
    }
    EXPECT_NEAR(b.money_bet, m.bet, kCents);
    EXPECT_EQ(b.decisions, m.decisions);
    EXPECT_NEAR(b.house_result, m.house, kCents);
    EXPECT_NEAR(b.expected_result, expected, 1e-9);
    if (m.decisions == 0) {
      EXPECT_EQ(b.verdict, Verdict::no_play);
      // Nothing bet: the odds page's one-dollar figure.
      EXPECT_NEAR(b.theoretical_hold, 1 - keno::return_per_dollar(b.spot_count, 1), 1e-12);
    }
  }
  EXPECT_EQ(rows, keno::kSlots);
}

// A pass line bet of 10 on 200 rolls of a hand-made journal: even luck stays inside the band of
// two standard deviations, 200 wins in a row do not. Pass line decisions are +-1 per dollar and
// the house keeps 7/495, so the band is 2 sqrt(200 x 10^2 x (1 - (7/495)^2)) = 282.814...
TEST(StatisticsBets, VerdictTellsLuckFromAFault) {
  struct Case {
    const char* what;
    int wins;  // of 200
    Verdict verdict;
  } cases[] = {
      {"even", 100, Verdict::luck},
      {"a few more wins than chance gives", 107, Verdict::luck},
      {"every roll won", 200, Verdict::look_at_this},
      {"every roll lost", 0, Verdict::look_at_this},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    felt::test::ScratchDirectory dir("verdict");
    {
      Journal journal(fs::path("felt.db"), "craps", [](const std::string& l) { ADD_FAILURE() << l; });
      CrapsRecorder recorder(journal);
      craps::CrapsGame game;
      recorder.on_start(game, 1);
      Single bank = 1000;
      for (int i = 0; i < 200; ++i) {
        craps::RollOutcome roll;
        roll.die1 = 3;
        roll.die2 = 4;
        roll.total = 7;
        craps::PlayerOutcome& o = roll.players[1];
        o.spot = Spot::pass_line;
        o.stake = 10;
        o.bank_before = bank;
        o.step_count = 1;
        if (i < c.wins) {
          o.steps[0] = {craps::MoneyKind::paid, 10, 0, 1, 10, true};
          bank += 10;
        } else {
          o.steps[0] = {craps::MoneyKind::collected, 10, 0, 0, 0, true};
          bank -= 10;
        }
        o.bank_after = bank;
        recorder.on_roll(game, roll);
      }
    }
    Database db = *open_for_statistics("felt.db");
    const std::vector<BetFigures> bets = bets_against_odds(db, Range::all_time());
    const BetFigures& pass = bets.front();
    ASSERT_EQ(pass.kind, "pass line");
    EXPECT_EQ(pass.decisions, 200);
    EXPECT_DOUBLE_EQ(pass.money_bet, 2000);
    EXPECT_DOUBLE_EQ(pass.house_result, 10.0 * (200 - 2 * c.wins));
    EXPECT_NEAR(pass.theoretical_hold, 7 / 495.0, 1e-12);
    EXPECT_NEAR(pass.expected_result, 2000 * 7 / 495.0, 1e-9);
    EXPECT_NEAR(pass.band, 2 * std::sqrt(20000 * (1 - 49 / (495.0 * 495.0))), 1e-6);
    EXPECT_EQ(pass.verdict, c.verdict);
    // No other kind was played.
    for (const BetFigures& b : bets) {
      if (&b == &pass) continue;
      EXPECT_EQ(b.verdict, Verdict::no_play) << b.kind;
    }
  }
}

// The spread of one decision, from the odds code: per dollar, the average square of the result
// (craps), the variance of the amount paid back (keno), worked out by hand from what the tables pay.
TEST(StatisticsOdds, SpreadOfOneDecisionFromTheTablesOwnPayouts) {
  struct CrapsCase {
    Spot spot;
    double square;
    const char* why;
  } craps_cases[] = {
      {Spot::pass_line, 1.0, "wins or loses the stake"},
      {Spot::any_seven, (6 * 25 + 30) / 36.0, "+5 six times, -1 thirty times"},
      {Spot::field, (4 + 9 + 14 + 20) / 36.0, "+2, +3, +1 on 14 ways, -1 on 20"},
      {Spot::place6, (5 * 1.15 * 1.15 + 6) / 11, "+1.15 on 5 ways, -1 on 6"},
      {Spot::hard_four, (64 + 8) / 9.0, "+8 once, -1 on 8 ways"},
  };
  for (const CrapsCase& c : craps_cases)
    EXPECT_NEAR(craps::spot_odds(c.spot).per_decision_square, c.square, 1e-9) << c.why;

  // Keno: the chance of catching k of n from the hypergeometric law, worked in doubles here.
  auto choose = [](int n, int k) {
    double r = 1;
    for (int i = 1; i <= k; ++i) r = r * (n - k + i) / i;
    return r;
  };
  struct KenoCase {
    int spots, bet;
    const char* why;
  } keno_cases[] = {
      {1, 1, "one spot pays 3"},
      {2, 5, "two of two pay 12"},
      {8, 1, "eight of eight pay 18000"},
      {8, 2, "eight of eight at 2 dollars: 36000 capped to 25000"},
  };
  for (const KenoCase& c : keno_cases) {
    double mean = 0, square = 0;
    for (int k = 0; k <= c.spots; ++k) {
      const double chance = choose(c.spots, k) * choose(80 - c.spots, 20 - k) / choose(80, 20);
      const double pay =
          std::min(keno::payout_multiple(c.spots, k) * c.bet, keno::kPayoutCap) / double(c.bet);
      mean += chance * pay;
      square += chance * pay * pay;
    }
    const double variance = square - mean * mean;
    EXPECT_NEAR(keno::return_variance_per_dollar(c.spots, c.bet), variance, variance * 1e-9)
        << c.why;
  }
  EXPECT_NEAR(keno::return_variance_per_dollar(1, 1), 9 / 4.0 - 9 / 16.0, 1e-12);
}

// --- dice and draws ---

TEST(StatisticsChiSquare, PValuesOfKnownStatistics) {
  struct Case {
    double statistic;
    int df;
    double p;
  } cases[] = {
      {18.307, 10, 0.05},   // totals 2..12: the 5% line
      {23.209, 10, 0.01},
      {11.070, 5, 0.05},    // one die's faces
      {3.841, 1, 0.05},
      {100.749, 79, 0.05},  // the 80 keno numbers
      {0.0, 10, 1.0},       // exactly as expected
  };
  for (const Case& c : cases)
    EXPECT_NEAR(chi_square_p_value(c.statistic, c.df), c.p, 2e-5) << c.statistic << " df " << c.df;
  // A fair die's faces in 60 rolls: 8 12 10 10 9 11 -> (4 + 4 + 0 + 0 + 1 + 1) / 10 = 1.
  const std::vector<std::int64_t> observed{8, 12, 10, 10, 9, 11};
  const std::vector<double> expected(6, 10.0);
  const ChiSquare t = chi_square(observed, expected);
  EXPECT_DOUBLE_EQ(t.statistic, 1.0);
  EXPECT_EQ(t.degrees_of_freedom, 5);
  EXPECT_NEAR(t.p_value, 0.962566, 1e-6);
}

TEST(StatisticsDice, TotalsFacesHandsAndPointsAsRolled) {
  Database db = open_played();
  const Played& p = played_journal();
  std::vector<std::int64_t> totals(11), die1(6), die2(6);
  std::int64_t made = 0, set = 0, longest = 0, hand = 0, session = -1;
  for (const PlayedRoll& r : p.rolls) {
    ++totals[r.roll.total - 2];
    ++die1[r.roll.die1 - 1];
    ++die2[r.roll.die2 - 1];
    made += r.roll.shooter == craps::ShooterOutcome::point_made;
    set += r.roll.shooter == craps::ShooterOutcome::point_set;
    if (r.session != session) hand = 0;
    session = r.session;
    longest = std::max(longest, ++hand);
    if (r.roll.dice_passed) hand = 0;
  }
  const double n = static_cast<double>(p.rolls.size());
  const DiceFigures f = dice(db, Range::all_time());
  EXPECT_EQ(f.rolls, static_cast<std::int64_t>(p.rolls.size()));
  EXPECT_EQ(f.totals.observed, totals);
  EXPECT_EQ(f.faces[0].observed, die1);
  EXPECT_EQ(f.faces[1].observed, die2);
  EXPECT_EQ(f.points_made, made);
  EXPECT_EQ(f.points_set, set);
  EXPECT_EQ(f.longest_hand, longest);
  EXPECT_GT(made, 0);

  const int ways[] = {1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1};
  double statistic = 0;
  for (int t = 0; t < 11; ++t) {
    const double e = n * ways[t] / 36;
    EXPECT_NEAR(f.totals.expected[t], e, 1e-9);
    statistic += (totals[t] - e) * (totals[t] - e) / e;
  }
  EXPECT_EQ(f.totals.labels.front(), "2");
  EXPECT_EQ(f.totals.labels.back(), "12");
  EXPECT_NEAR(f.totals.test.statistic, statistic, 1e-9);
  EXPECT_EQ(f.totals.test.degrees_of_freedom, 10);
  EXPECT_NEAR(f.totals.test.p_value, chi_square_p_value(statistic, 10), 1e-12);
  double faces = 0;
  for (int k = 0; k < 6; ++k) faces += (die1[k] - n / 6) * (die1[k] - n / 6) / (n / 6);
  EXPECT_NEAR(f.faces[0].test.statistic, faces, 1e-9);
  EXPECT_EQ(f.faces[0].test.degrees_of_freedom, 5);
}

TEST(StatisticsDraws, EachNumbersCountAsDrawn) {
  Database db = open_played();
  const Played& p = played_journal();
  std::vector<std::int64_t> counts(80);
  for (const PlayedDraw& d : p.draws)
    for (int i = 1; i <= keno::kDrawn; ++i) ++counts[d.draw.numbers[i] - 1];
  const DrawFigures f = draws(db, Range::all_time());
  EXPECT_EQ(f.games, static_cast<std::int64_t>(p.draws.size()));
  EXPECT_EQ(f.numbers.observed, counts);
  EXPECT_DOUBLE_EQ(f.numbers.expected[0], p.draws.size() / 4.0);
  EXPECT_EQ(f.numbers.test.degrees_of_freedom, 79);
}

// Fair draws of 20 from 80 give statistics whose average is the chi-square's own, 79; the plain
// statistic would average 60 and hide a biased draw. 400 samples of 200 games: the average's
// standard deviation is sqrt(2 x 79 / 400) = 0.63.
TEST(StatisticsDraws, NumberTestIsCalibratedForDrawsWithoutReplacement) {
  std::mt19937 rng(7);
  std::array<int, 80> board{};
  for (int i = 0; i < 80; ++i) board[i] = i;
  double sum = 0;
  int below_5_percent = 0;
  constexpr int kSamples = 400, kGames = 200;
  for (int s = 0; s < kSamples; ++s) {
    std::vector<std::int64_t> counts(80);
    for (int g = 0; g < kGames; ++g) {
      for (int i = 0; i < 20; ++i) {  // a partial shuffle draws 20 without replacement
        std::uniform_int_distribution<int> pick(i, 79);
        std::swap(board[i], board[pick(rng)]);
        ++counts[board[i]];
      }
    }
    const CountTest t = keno_number_test(counts, kGames);
    sum += t.test.statistic;
    below_5_percent += t.test.p_value < 0.05;
  }
  EXPECT_NEAR(sum / kSamples, 79.0, 3.0);
  // About 20 of 400; the plain statistic would give almost none.
  EXPECT_GT(below_5_percent, 8);
  EXPECT_LT(below_5_percent, 36);
}

// --- players ---

std::string trimmed(std::string name) {
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

TEST(StatisticsPlayers, ByTheNameTheSeatHadAtEachRollOrGame) {
  Database db = open_played();
  const Played& p = played_journal();
  // A roll or game counts once for a name, however many seats have it (the fixture gives one
  // name to several seats).
  struct Sum {
    std::set<std::int64_t> sessions;
    std::set<std::size_t> plays;  // places in the fixture's list of rolls, or of games
    double bet = 0, net = 0;
  };
  std::map<std::pair<std::string, std::string>, Sum> expected;
  for (std::size_t i = 0; i < p.rolls.size(); ++i) {
    const PlayedRoll& r = p.rolls[i];
    for (int s = 1; s <= craps::kPlayers; ++s) {
      const craps::PlayerOutcome& o = r.roll.players[s];
      if (o.spot == Spot::none && o.step_count == 0) continue;  // no bet, nothing moved
      // A seat nobody named keeps the default name: no player.
      if (trimmed(r.names[s]) == "Player") continue;
      Sum& e = expected[{"craps", trimmed(r.names[s])}];
      e.sessions.insert(r.session);
      e.plays.insert(i);
      for (int k = 0; k < o.step_count; ++k)
        if (o.steps[k].counted) e.bet += o.steps[k].stake;
      e.net += double(o.bank_after) - double(o.bank_before);
    }
  }
  for (std::size_t i = 0; i < p.draws.size(); ++i) {
    const PlayedDraw& d = p.draws[i];
    for (int c = 1; c <= keno::kCards; ++c) {
      const keno::CardOutcome& o = d.draw.cards[c];
      if (o.stake == 0 && o.paid == 0) continue;
      if (trimmed(d.names[c]) == "Card") continue;
      Sum& e = expected[{"keno", trimmed(d.names[c])}];
      e.sessions.insert(d.session);
      e.plays.insert(i);
      e.bet += o.stake;
      e.net += o.paid - o.stake;
    }
  }
  ASSERT_TRUE(expected.contains({"craps", kOddName}));
  const std::vector<PlayerFigures> got = players(db, Range::all_time());
  ASSERT_EQ(got.size(), expected.size());
  auto e = expected.begin();
  for (const PlayerFigures& f : got) {
    SCOPED_TRACE(f.table + " " + f.name);
    EXPECT_EQ(std::make_pair(f.table, f.name), e->first);
    EXPECT_EQ(f.sessions, static_cast<std::int64_t>(e->second.sessions.size()));
    EXPECT_EQ(f.plays, static_cast<std::int64_t>(e->second.plays.size()));
    EXPECT_NEAR(f.money_bet, e->second.bet, kCents);
    EXPECT_NEAR(f.net_result, e->second.net, kCents);
    ++e;
  }
}

// --- chart series ---

TEST(StatisticsSeries, HouseResultOverASessionsRollsAndOverSessions) {
  Database db = open_played();
  const Played& p = played_journal();
  const std::int64_t first = p.sessions[0];
  std::vector<double> to_date;
  double sum = 0;
  for (const PlayedRoll& r : p.rolls) {
    if (r.session != first) continue;
    sum += craps_money(r.roll).house;
    to_date.push_back(sum);
  }
  ASSERT_GT(to_date.size(), 10u);
  const std::vector<SeriesPoint> all = session_result_series(db, first, 100000);
  ASSERT_EQ(all.size(), to_date.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].x, static_cast<std::int64_t>(i + 1));
    EXPECT_NEAR(all[i].y, to_date[i], kCents);
  }
  // Cut to a chart's width: equal runs, each ending on its own last roll, the last one last.
  const std::vector<SeriesPoint> cut = session_result_series(db, first, 7);
  ASSERT_EQ(cut.size(), 7u);
  for (const SeriesPoint& point : cut) EXPECT_NEAR(point.y, to_date[point.x - 1], kCents);
  EXPECT_EQ(cut.back().x, static_cast<std::int64_t>(to_date.size()));
  EXPECT_LE(cut.front().x, static_cast<std::int64_t>(to_date.size() / 7 + 1));

  const std::vector<SeriesPoint> over = sessions_result_series(db, Range::all_time());
  ASSERT_EQ(over.size(), 3u);
  double running = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    running += session_money(p.sessions[i]).house;
    EXPECT_EQ(over[i].x, p.sessions[i]);
    EXPECT_NEAR(over[i].y, running, kCents);
  }
}

TEST(StatisticsOpen, NoFileOrAnEmptyJournalIsNoJournal) {
  felt::test::ScratchDirectory dir("open");
  EXPECT_FALSE(open_for_statistics("felt.db").has_value());
  EXPECT_FALSE(fs::exists("felt.db"));  // never made by asking
  { Database empty("felt.db"); }        // a file SQLite made, without tables
  EXPECT_FALSE(open_for_statistics("felt.db").has_value());
}

// What an unprivileged reader (nobody, when the tests run as root, to whom no file is
// read-only) finds in `file`: the sessions and rolls of all time, or why it could not.
std::string read_as_nobody(const fs::path& file) {
  int out[2];
  if (::pipe(out) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    if (::geteuid() == 0 && (::setgid(felt::test::kNobody) != 0 || ::setuid(felt::test::kNobody) != 0))
      ::_exit(1);
    std::string seen;
    try {
      std::optional<Database> db = open_for_statistics(file);
      seen = db ? std::to_string(sessions(*db, Range::all_time(), 0, 10).total) + " sessions, " +
                      std::to_string(dice(*db, Range::all_time()).rolls) + " rolls"
                : "no journal";
    } catch (const std::exception& e) {
      seen = e.what();
    }
    (void)!::write(out[1], seen.data(), seen.size());
    ::_exit(0);
  }
  ::close(out[1]);
  std::string seen;
  char buffer[512];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) seen.append(buffer, n);
  ::close(out[0]);
  ::waitpid(pid, nullptr, 0);
  return seen;
}

// A journal the reader may not write, in a directory it may not write either (a copy handed
// over, a shared folder): SQLite cannot make the write-ahead log's shared-memory file there, yet
// the figures are read, the ended session without a summary from its rows.
TEST(StatisticsOpen, AJournalTheReaderCannotWriteInADirectoryItCannotWrite) {
  const Played& p = played_journal();
  felt::test::ScratchDirectory dir("read-only");
  fs::permissions(dir.path(), fs::perms::all);
  const fs::path shelf = dir.path() / "shelf";
  fs::create_directory(shelf);
  fs::copy_file(p.journal, shelf / "felt.db");
  { Database("shelf/felt.db").exec("DELETE FROM statistics_session WHERE session_id = " + std::to_string(p.sessions[1])); }
  ASSERT_FALSE(fs::exists(shelf / "felt.db-wal"));
  ASSERT_FALSE(fs::exists(shelf / "felt.db-shm"));
  fs::permissions(shelf / "felt.db", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(shelf, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  EXPECT_EQ(read_as_nobody(shelf / "felt.db"),
            "3 sessions, " + std::to_string(p.rolls.size()) + " rolls");
  EXPECT_FALSE(fs::exists(shelf / "felt.db-shm"));
  fs::permissions(shelf, fs::perms::owner_all);
}

}  // namespace
}  // namespace felt::journal::test
