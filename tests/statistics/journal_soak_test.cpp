// The journal soak, short: the craps program plays a long evening of eight players (the keys of
// bench/soak_keys, which bench/run plays a million rolls of) with the journal on, on the real
// disk. The journal must hold every roll, stay sound, and every statistics figure over it must
// agree with the game's own house totals and with the other figures.
#include <numeric>

#include "statistics/csv_export.h"
#include "journal/exact_number.h"
#include "statistics/statistics.h"
#include "testing/files.h"
#include "testing/process.h"
#include "testing/soak_scale.h"

namespace felt::journal::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr long kRolls = felt::test::soak_count(3000);

double exact_value(const std::string& text) {
  const std::optional<Double> v = from_exact_text(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? double(v->value()) : 0.0;
}

TEST(JournalSoak, EveryRollJournaledAndEveryFigureAgrees) {
  felt::test::ScratchDirectory dir("journal-soak");
  felt::test::write_file("CRAPS.DAT", " 0  0  0  0 ");
  const felt::test::ShellRun keys = felt::test::run_shell(
      std::string(FELT_BIN_DIR) + "/../bench/soak_keys " + std::to_string(kRolls));
  ASSERT_EQ(keys.status, 0);
  felt::test::Launch launch = felt::test::launch(fs::path(FELT_BIN_DIR) / "craps", dir.path(), keys.out);
  std::erase(launch.env, std::string("FELT_JOURNAL=off"));
  launch.env.push_back("FELT_JOURNAL=" + (dir.path() / "felt.db").string());
  launch.deadline = 280s;
  const felt::test::Outcome run = felt::test::run_child(launch);
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.errors, "");

  std::optional<Database> db = open_for_statistics("felt.db");
  ASSERT_TRUE(db.has_value());
  Statement check = db->prepare("PRAGMA integrity_check");
  ASSERT_TRUE(check.step());
  EXPECT_EQ(check.text(0), "ok");
  Statement last = db->prepare(
      "SELECT count(*), max(roll_number), (SELECT house_profit_to_date_exact FROM roll"
      " ORDER BY id DESC LIMIT 1), (SELECT total_bet_to_date_exact FROM roll ORDER BY id DESC"
      " LIMIT 1), (SELECT count(DISTINCT roll_id) FROM roll_outcome) FROM roll");
  ASSERT_TRUE(last.step());
  ASSERT_EQ(last.integer(0), kRolls);
  // The evening began from nothing, and every stake is whole dollars: the game's total bet is
  // the session's money bet exactly. Its house profit is cut to three decimals after every roll
  // (commissions bring fractions), so it trails what left the banks by less than 0.001 a roll.
  const double house = exact_value(last.text(2));
  const double total_bet = exact_value(last.text(3));
  EXPECT_GT(last.integer(4), 0);  // rolls with a bet on them

  const SessionPage page = sessions(*db, Range::all_time(), 0, 10);
  ASSERT_EQ(page.total, 1);
  EXPECT_EQ(page.sessions[0].plays, kRolls);
  EXPECT_EQ(page.sessions[0].ended_how, "script_end");
  EXPECT_DOUBLE_EQ(page.sessions[0].money_bet, total_bet);
  const double cut = 0.001 * kRolls;
  EXPECT_NEAR(page.sessions[0].house_result, house, cut);

  double bet_sum = 0, house_sum = 0;
  int kinds_played = 0;
  for (const BetFigures& b : bets_against_odds(*db, Range::all_time())) {
    bet_sum += b.money_bet;
    house_sum += b.house_result;
    kinds_played += b.verdict != Verdict::no_play;
  }
  EXPECT_DOUBLE_EQ(bet_sum, total_bet);
  EXPECT_NEAR(house_sum, page.sessions[0].house_result, 1e-6);
  EXPECT_GE(kinds_played, 20);  // the keys bet on every spot in turn

  const DiceFigures dice_figures = dice(*db, Range::all_time());
  EXPECT_EQ(dice_figures.rolls, kRolls);
  EXPECT_EQ(std::accumulate(dice_figures.totals.observed.begin(),
                            dice_figures.totals.observed.end(), std::int64_t{0}),
            kRolls);
  EXPECT_GT(dice_figures.longest_hand, 0);

  // Nobody was named: the seats kept the table's default name, which is no player (pooled,
  // eight strangers would read as one "Player" with all their money).
  EXPECT_TRUE(players(*db, Range::all_time()).empty());

  const auto files = export_csv("felt.db", "csv");
  ASSERT_TRUE(files.has_value());
  const std::string rolls = felt::test::read_file("csv/rolls.csv");
  EXPECT_EQ(std::count(rolls.begin(), rolls.end(), '\n'), kRolls + 1);
}

}  // namespace
}  // namespace felt::journal::test
