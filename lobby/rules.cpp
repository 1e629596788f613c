// The "Rules and odds" pages. Each page is built as rows of coloured text from the computed odds
// and the wording of the rules, in yellow headings over single-line rules; the page kit
// (page.h) draws and turns them.
#include "lobby/rules.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "console/console.h"
#include "console/text_codes.h"
#include "craps/craps.h"
#include "craps/roll_core.h"
#include "keno/tables.h"
#include "lobby/figure_text.h"
#include "lobby/page_rows.h"

namespace felt {
namespace {

// Builds eight pages: four of craps rules, two of craps returns and two for keno. The rules pages
// come from two constant tables, one row per bet in kSpotRules and one entry per page in
// kRulesGroups, which picks a run of those rows by index. Where a row has no wording for its pay,
// and for the worked examples in the notes, a roll is played on a throwaway craps game and the
// money read off, so those figures follow the game's own code. The other pages lay out odds handed
// in by the caller. show_rules computes the odds, has rules_pages build every page, and only then
// lets the reader turn them.
constexpr int kHeading = color::kYellow, kText = color::kWhite, kName = color::kBrightWhite,
              kFigure = color::kBrightWhite, kGood = color::kLightGreen, kLabel = color::kGreen;
// Given to both draw_rules_page and page_through, so a page drawn singly carries the same book
// title as one reached by turning.
constexpr std::string_view kBook = "Rules and odds";

// Takes a fraction, not a percentage: 0.7492 becomes 74.92 before it is formatted with two
// decimals.
std::string percent(double v) { return decimal_text(v * 100, 2) + "%"; }

// A chance as "1 in N": one decimal while N is small, whole and grouped by thousands beyond.
std::string one_in(double chance) {
  // Tested before the division below, so a chance of zero gives a word instead of a division by
  // zero. A card whose pay can never exceed the stake would show this under "over stake".
  if (chance <= 0) return "never";
  const double n = 1 / chance;
  // A chance of 0.25 gives n = 4 and takes this branch with one decimal; a chance of 0.0002 gives
  // n = 5000 and falls through to the whole, grouped form.
  if (n < 1000) return "1 in " + decimal_text(n, 1);
  return "1 in " + count_text(std::llround(n));
}

std::string spot_name(craps::Spot spot) { return std::string(craps::spot_label(spot)); }

// ---- craps: the rules -------------------------------------------------------------------------

using Spot = craps::Spot;

// A row states its pay in one of two ways: `pays` holds the wording, or `pays` is empty and `win`
// holds dice that win the bet. craps_rules_page plays the dice only in the second case, so a row
// with neither would be worked out from a roll of 0 and 0.
struct SpotRule {
  Spot spot;
  std::string_view wins;   // totals that win it
  std::string_view loses;  // totals that lose it
  std::string_view pays;   // winnings per dollar, beside the stake; empty: worked out from `win`
  std::string_view stays;  // when it stays on the table
  // Bets whose pay the table itself prints as "N for 1": those words, and a roll that wins the
  // bet, played to find what the game pays.
  std::string_view table_words = {};
  // These dice must win on the very first roll of a new game, because bank_change plays one roll
  // from the come-out and nothing after it.
  std::array<int, 2> win = {};
};

// One row per bet spot, in the order of the pages.
constexpr SpotRule kSpotRules[] = {
    {Spot::pass_line, "come-out 7 11, then the point", "come-out 2 3 12, then 7", "1 to 1", "always"},
    {Spot::come, "7 11 first, then its number", "2 3 12 first, then 7", "1 to 1", "until decided"},
    {Spot::place4, "4", "7", "2 to 1 less 5%", "of stake; stays *"},
    {Spot::place5, "5", "7", "3 to 2 less 5%", "of stake; stays *"},
    {Spot::place6, "6", "7", "6 to 5 less 5%", "of stake; stays *"},
    {Spot::place8, "8", "7", "6 to 5 less 5%", "of stake; stays *"},
    {Spot::place9, "9", "7", "3 to 2 less 5%", "of stake; stays *"},
    {Spot::place10, "10", "7", "2 to 1 less 5%", "of stake; stays *"},
    {Spot::dont_pass, "come-out 2 3, then 7", "come-out 7 11, then the point", "1 to 1", "always; 12 push"},
    {Spot::dont_come, "2 3 12 first, then 7", "7 11 first, then its number", "1 to 1", "until decided"},
    {Spot::lay4, "7", "4: the stake and 5% more", "1 to 2 less 5%", "of stake; stays"},
    {Spot::lay5, "7", "5: the stake and 5% more", "1 to 2 less 5%", "of stake; stays"},
    {Spot::lay6, "7", "6: the stake and 5% more", "1 to 2 less 5%", "of stake; stays"},
    {Spot::lay8, "7", "8: the stake and 5% more", "1 to 2 less 5%", "of stake; stays"},
    {Spot::lay9, "7", "9: the stake and 5% more", "1 to 2 less 5%", "of stake; stays"},
    {Spot::lay10, "7", "10: the stake and 5% more", "1 to 2 less 5%", "of stake; stays"},
    {Spot::field, "2 3 4 9 10 11 12", "5 6 7 8", "1 to 1 *", "always"},
    {Spot::big_six, "6", "7", "1 to 1", "until decided"},
    {Spot::big_eight, "8", "7", "1 to 1", "until decided"},
    {Spot::hard_four, "2+2", "any other 4, or 7", "", "until decided", "8 for 1", {2, 2}},
    {Spot::hard_ten, "5+5", "any other 10, or 7", "", "until decided", "8 for 1", {5, 5}},
    {Spot::hard_six, "3+3", "any other 6, or 7", "", "until decided", "10 for 1", {3, 3}},
    {Spot::hard_eight, "4+4", "any other 8, or 7", "", "until decided", "10 for 1", {4, 4}},
    {Spot::any_seven, "7", "any other total", "", "charged per roll", "5 for 1", {3, 4}},
    {Spot::any_craps, "2 3 12", "any other total", "", "charged per roll", "8 for 1", {1, 1}},
    {Spot::any_three, "3", "any other total", "", "charged per roll", "15 for 1", {1, 2}},
    {Spot::any_eleven, "11", "any other total", "", "charged per roll", "15 for 1", {5, 6}},
    {Spot::snake_eyes, "2 (1+1)", "any other total", "", "charged per roll", "30 for 1", {1, 1}},
    {Spot::box_cars, "12 (6+6)", "any other total", "", "charged per roll", "30 for 1", {6, 6}},
};

// What one roll of `dice` does to the bank of a player with `stake` on `spot`, played on a scratch
// table from the first come-out (a one-roll bet's charge before the roll included).
double bank_change(Spot spot, Single stake, std::array<int, 2> dice) {
  // A new game for each call keeps one example from touching the next: no point, bet or bank
  // carries over from an earlier roll.
  craps::CrapsGame game;
  // store_bet is passed only the player and the spot, so the amount has to be in the player's
  // record before that call.
  game.players[1].bet_amount = stake;
  craps::store_bet(game, 1, spot);
  const craps::RollOutcome roll =
      craps::play_roll(game, static_cast<Int16>(dice[0]), static_cast<Int16>(dice[1]));
  // No starting bank is subtracted, so the bank after the roll equals the change only while a new
  // game starts this player at zero. A loss comes back negative.
  return static_cast<double>(roll.players[1].bank_after);
}

// A $10 stake: large enough to show the 5% in cents, within every limit.
constexpr Single kExampleStake = 10;

// Divides the bank change by the stake to get the N of "N to 1". The bank rising by 80 on the $10
// stake gives 8. The stake itself is not part of the N, because the change counts only money won.
double win_per_dollar(Spot spot, std::array<int, 2> dice) {
  return bank_change(spot, kExampleStake, dice) / static_cast<double>(kExampleStake);
}

std::string dollars(double v) { return "$" + decimal_text(v, 2); }

// "8 to 1"; a pay that is not whole dollars keeps its cents.
std::string to_one(double v) {
  // A value within half a cent of a whole number is printed whole, which hides the small error of
  // single-precision money: 8.001 reads "8 to 1", while 7.6 keeps two decimals. Without the
  // tolerance such an error would turn a whole pay into one with cents.
  return (std::abs(v - std::round(v)) < 0.005 ? decimal_text(v, 0) : decimal_text(v, 2)) + " to 1";
}

// The 5% worked through for a $10 bet, with the money the game moves.
std::string place_example() {  // the place bet on 6, won by a 6
  // A 2 and a 4 make the 6 on the first roll, which counts because box bets work on the come-out
  // too. By the wording of the place6 row, $10 at 6 to 5 is $12, less $0.50, or $11.50; the
  // printed figure is taken from the game, not from that wording.
  return "The 5% is of the stake, taken from the win: $" + decimal_text(kExampleStake, 0) +
         " on the 6 wins " + dollars(bank_change(Spot::place6, kExampleStake, {2, 4})) + ".";
}
std::string lay_example() {  // the lay bet against 4, won by a 7, lost on a 4
  // Plays two separate games, a 3+4 for the winning 7 and a 1+3 for the losing 4. The second
  // result is a negative bank change, so it is negated to read as an amount after "loses". By the
  // lay4 row the win is $5 less $0.50 and the loss is $10 plus $0.50.
  return "The 5% is of the stake: $" + decimal_text(kExampleStake, 0) +
         " laid against the 4 wins " + dollars(bank_change(Spot::lay4, kExampleStake, {3, 4})) +
         " on a 7, loses " + dollars(-bank_change(Spot::lay4, kExampleStake, {1, 3})) + ".";
}

// One rules page. The example is a function rather than a string so that the table can stay
// constexpr while the figures are worked out from a played roll each time the page is built.
struct RulesGroup {
  std::string_view title;
  int first, count;  // rows of kSpotRules
  std::array<std::string_view, 4> notes;  // at the foot of the page; empty ones are left out
  std::string (*example)() = nullptr;     // a last note with figures from a played roll
};

// The ranges 0 to 7, 8 to 15, 16 to 22 and 23 to 28 cover the 29 rows of kSpotRules with no gap or
// overlap. Inserting or removing a bet there means changing the count of its group and the `first`
// of each later group; otherwise bets move to the wrong page or the last index runs past the
// table.
constexpr RulesGroup kRulesGroups[] = {
    {"Craps: pass line, come and place bets", 0, 8,
     {"Pass Line is taken only on a come-out roll and stays up. Come bets are taken",
      "only while a point is on: the roll after one is made is its own come-out.",
      "Box bets work on every roll, the come-out too. * A box bet stays up after a",
      "win, but one won on the number that makes the point comes down."},
     place_example},
    {"Craps: don't pass, don't come and lay bets", 8, 8,
     {"Don't Pass Bar is taken only on a come-out roll and stays up. Don't come bets",
      "are taken only while a point is on; a first-roll 12 wins them. A lay bet works",
      "on every roll, the come-out too, and stays up after a win."},
     lay_example},
    {"Craps: field, big 6 and 8, hardways", 16, 7,
     {"* The field pays 2 to 1 on a 2 and 3 to 1 on a 12. A hardway wins only as a",
      "pair; the same total made another way, or a 7, loses it. The table's \"N for 1\"",
      "would count the stake in the N; the game pays N to 1: N won, the stake kept."}},
    {"Craps: one-roll bets", 23, 6,
     {"A one-roll bet is charged before every roll and stays up; a win gives the stake",
      "back with the winnings. The table's \"N for 1\" would count the stake in the N;",
      "the game pays N to 1: N won, the stake kept."}},
};

// Gives each bet two rows, wins above loses, and a third when the table's printed words need
// explaining. The name, pay and limit stand on the first row only, so the second row leaves those
// columns to the losing totals and how long the bet stays.
Page craps_rules_page(const RulesGroup& group) {
  std::vector<PageRow> rows;
  rows.push_back(RowBuilder()
                     .at(2, kHeading, "Bet")
                     .at(21, kHeading, "Wins on / loses on")
                     .at(58, kHeading, "Pays / stays")
                     .right(78, kHeading, "Limit")
                     .done());
  rows.push_back(rule_row());
  for (int i = group.first; i < group.first + group.count; ++i) {
    const SpotRule& rule = kSpotRules[i];
    // Prefers the row's wording and plays a roll only when there is none. The string is kept
    // because the "Table:" row below repeats it, so both places show the same pay.
    const std::string pays =
        rule.pays.empty() ? to_one(win_per_dollar(rule.spot, rule.win)) : std::string(rule.pays);
    rows.push_back(RowBuilder()
                       .at(2, kName, spot_name(rule.spot))
                       .at(21, kLabel, "Wins:  ")
                       .at(28, kText, rule.wins)
                       .at(58, kFigure, pays)
                       .right(78, kText, "$" + std::to_string(craps::house_limit(rule.spot)))
                       .done());
    // "Loses: " and "Wins:  " are both padded to seven characters, which takes them from column 21
    // to the start of the text at 28.
    rows.push_back(RowBuilder()
                       .at(21, kLabel, "Loses: ")
                       .at(28, kText, rule.loses)
                       .at(58, kText, rule.stays)
                       .done());
    if (!rule.table_words.empty()) {
      rows.push_back(RowBuilder()
                         .at(21, kLabel, "Table: ")
                         .then(kText, "reads \"" + std::string(rule.table_words) + "\"; it pays ")
                         .then(kFigure, pays)
                         .then(kText, ", the stake kept")
                         .done());
    }
  }
  std::vector<std::string> notes;
  for (std::string_view note : group.notes)
    if (!note.empty()) notes.emplace_back(note);
  // Added after the fixed notes so that the worked figures come last; groups without an example
  // leave the pointer null and are skipped.
  if (group.example) notes.push_back(group.example());
  return page_with_notes(std::string(group.title), std::move(rows), notes);
}

// ---- craps: the figures -----------------------------------------------------------------------

// Columns of the figures, ending at these columns: 8 wide by the shooter's roll, then 9, 9, 10.
constexpr int kGroupEnd[craps::kShooterGroups] = {27, 35, 43, 51};
constexpr int kOverallEnd = 60, kDecisionEnd = 69, kRollsEnd = 79;

// A return in its column; in light green where it favours the player.
void figure(RowBuilder& row, int last, std::optional<double> v) {
  // An absent value means there is no return to show for that column, which differs from a return
  // of zero: zero is printed as a figure, absence as dashes.
  if (!v) {
    row.right(last - 2, kText, "--");
  } else {
    // The threshold is 0.005 percent, so a zero return that comes out a hair above zero from
    // rounding is not coloured as favouring the player. A return of 0.00004 keeps the ordinary
    // colour; 0.001 turns green.
    row.right(last, *v > 0.00005 ? kGood : kFigure, percent_text(*v));
  }
}

// Builds one table of returns for the bets numbered from `first` to `last`, both included. The
// caller chooses the two ends and supplies the notes, since what the columns mean needs different
// words for different bets.
Page craps_figures_page(const craps::CrapsOdds& odds, Spot first, Spot last, std::string title,
                        const std::vector<std::string_view>& notes) {
  std::vector<PageRow> rows;
  rows.push_back(RowBuilder()
                     .at(18, kHeading, "Per roll, by the shooter's point")
                     .right(kOverallEnd, kHeading, "Per roll")
                     .right(kDecisionEnd, kHeading, "Per")
                     .right(kRollsEnd, kHeading, "Rolls per")
                     .done());
  rows.push_back(RowBuilder()
                     .at(2, kHeading, "Bet")
                     .right(kGroupEnd[0], kHeading, "come-out")
                     .right(kGroupEnd[1], kHeading, "4/10")
                     .right(kGroupEnd[2], kHeading, "5/9")
                     .right(kGroupEnd[3], kHeading, "6/8")
                     .right(kOverallEnd, kHeading, "overall")
                     .right(kDecisionEnd, kHeading, "decision")
                     .right(kRollsEnd, kHeading, "decision")
                     .done());
  rows.push_back(rule_row());
  // Walks the numbers of the Spot values, not the rows of kSpotRules, and uses the same number to
  // index odds.spots. Renumbering the spots would therefore change which bets appear between the
  // two ends.
  for (int n = number(first); n <= number(last); ++n) {
    const craps::SpotOdds& s = odds.spots[n];
    RowBuilder row;
    row.at(2, kName, spot_name(Spot{n}));
    for (int g = 0; g < craps::kShooterGroups; ++g) figure(row, kGroupEnd[g], s.per_roll[g]);
    figure(row, kOverallEnd, s.per_roll_overall);
    figure(row, kDecisionEnd, s.per_decision);
    row.right(kRollsEnd, kText, decimal_text(s.rolls_per_decision, 2));
    rows.push_back(row.done());
  }
  rows.push_back({});
  RowBuilder shares;
  shares.at(2, kLabel, "Share of rolls");
  // Uses the same column ends as the figures above, so each share stands under the shooter's state
  // it belongs to. The shares are fractions: 0.25 prints as 25 percent.
  for (int g = 0; g < craps::kShooterGroups; ++g)
    shares.right(kGroupEnd[g], kLabel, decimal_text(odds.shooter_share[g] * 100, 1) + "%");
  rows.push_back(shares.done());
  return page_with_notes(std::move(title), std::move(rows),
                         std::vector<std::string>(notes.begin(), notes.end()));
}

// ---- keno ---------------------------------------------------------------------------------------

std::string pay_cell(int spots, int hits) {
  // Catching more spots than were marked is impossible, so that cell stays blank and the pay table
  // is not asked. A possible catch that pays nothing gets a dash, which keeps the two cases apart.
  if (hits > spots) return "";
  const int pay = keno::payout_multiple(spots, hits);
  return pay == 0 ? "-" : std::to_string(pay);
}

// Draws one block of the pay table with the spots marked going down and the hits going across. The
// ranges and the column width are parameters because the two blocks on the page show different
// hits.
void pay_grid(std::vector<PageRow>& rows, int first_spots, int last_spots, int first_hits,
              int last_hits, int width) {
  RowBuilder head;
  head.at(2, kHeading, "Marked");
  // The heading and the cells below share one formula for the last column of each hit count, and
  // must keep doing so to line up. With a width of 7 starting at 1 hit, 1 ends at column 16 and 8
  // at column 65.
  for (int hits = first_hits; hits <= last_hits; ++hits)
    head.right(9 + width * (hits - first_hits + 1), kHeading, std::to_string(hits));
  rows.push_back(head.done());
  for (int spots = first_spots; spots <= last_spots; ++spots) {
    RowBuilder row;
    row.right(3, kName, std::to_string(spots)).at(5, kText, spots == 1 ? "spot" : "spots");
    for (int hits = first_hits; hits <= last_hits; ++hits)
      row.right(9 + width * (hits - first_hits + 1), kFigure, pay_cell(spots, hits));
    rows.push_back(row.done());
  }
}

Page keno_pay_page() {
  std::vector<PageRow> rows;
  rows.push_back(RowBuilder()
                     .at(2, kHeading, "Dollars paid per dollar bet, stake included: spots marked down, caught across")
                     .done());
  rows.push_back(rule_row());
  pay_grid(rows, 1, 8, 1, 8, 7);
  rows.push_back({});
  // Cards of nine spots or more start at 5 hits to save width. The note below says that fewer
  // catches than shown pay nothing, so a pay table that rewarded such a card for 4 hits would need
  // an earlier start here.
  pay_grid(rows, 9, keno::kSlots, 5, keno::kSlots, 6);
  return page_with_notes(
      "Keno: the pay table", std::move(rows),
      {"Fewer catches than shown pay nothing (-). A bet is 1 to " +
           std::to_string(keno::kHouseLimit) + " dollars a card, and",
       "no card is paid more than " + std::to_string(keno::kPayoutCap) + " dollars for one game."});
}

// Columns of the return page, by their last column.
constexpr int kAt1End = 14, kAt20End = 22, kCapEnd = 29, kAnyEnd = 40, kGainEnd = 52, kTopEnd = 60,
              kTopChanceEnd = 78;

// The array is indexed by the number of spots marked, which is why it has one element more than
// kSlots; element 0 is not read here.
Page keno_return_page(const std::array<keno::SpotCountOdds, keno::kSlots + 1>& keno) {
  std::vector<PageRow> rows;
  rows.push_back(RowBuilder()
                     .at(2, kHeading, "Spots")
                     .centred(kAt1End - 5, kAt20End, kHeading, "Return")
                     .right(kCapEnd, kHeading, "Capped")
                     .centred(kAnyEnd - 8, kGainEnd, kHeading, "Chance of a pay")
                     .right(kTopEnd, kHeading, "Top pay")
                     .right(kTopChanceEnd, kHeading, "Chance of")
                     .done());
  rows.push_back(RowBuilder()
                     .at(2, kHeading, "marked")
                     .right(kAt1End, kHeading, "at $1")
                     .right(kAt20End, kHeading, "at $" + std::to_string(keno::kHouseLimit))
                     .right(kCapEnd, kHeading, "from")
                     .right(kAnyEnd, kHeading, "anything")
                     .right(kGainEnd, kHeading, "over stake")
                     .right(kTopEnd, kHeading, "per $1")
                     .right(kTopChanceEnd, kHeading, "the top pay")
                     .done());
  rows.push_back(rule_row());
  for (int spots = 1; spots <= keno::kSlots; ++spots) {
    const keno::SpotCountOdds& k = keno[spots];
    // The top pay is searched for over every possible catch instead of assuming that catching all
    // the spots pays most. It is the plain multiple per dollar, before the cap on a card's
    // winnings.
    int top = 0;
    for (int hits = 1; hits <= spots; ++hits) top = std::max(top, keno::payout_multiple(spots, hits));
    RowBuilder row;
    row.right(5, kName, std::to_string(spots))
        .right(kAt1End, kFigure, percent(k.return_at_1))
        .right(kAt20End, kFigure, percent(k.return_at_20));
    // Zero stands for a card on which no bet is cut by the cap, so it prints as dashes and not as
    // "$0".
    if (k.first_capped_bet == 0) {
      row.right(kCapEnd - 1, kText, "--");
    } else {
      row.right(kCapEnd, kFigure, "$" + std::to_string(k.first_capped_bet));
    }
    rows.push_back(row.right(kAnyEnd, kText, one_in(k.paid_chance))
                       .right(kGainEnd, kText, one_in(k.gain_chance))
                       .right(kTopEnd, kText, std::to_string(top))
                       .right(kTopChanceEnd, kText, one_in(k.top_chance))
                       .done());
  }
  const std::string cap = std::to_string(keno::kPayoutCap), limit = std::to_string(keno::kHouseLimit);
  return page_with_notes(
      "Keno: what each card returns", std::move(rows),
      {"Return: the average paid back per dollar bet, from the exact chances of catching",
       "k of n when " + std::to_string(keno::kDrawn) + " of " + std::to_string(keno::kNumbers) +
           " are drawn. No card is paid over " + cap + " for a game: from the",
       "bet shown, that cap cuts the top prizes, and each dollar more returns less, down",
       "to the $" + limit + " figure. A pay of 1 per $1 only gives the stake back."});
}

}  // namespace

std::vector<Page> rules_pages(const craps::CrapsOdds& craps,
                              const std::array<keno::SpotCountOdds, keno::kSlots + 1>& keno) {
  // The order of these calls is the order in which the reader turns the pages, and the index given
  // to draw_rules_page counts along it from 0.
  std::vector<Page> pages;
  for (const RulesGroup& group : kRulesGroups) pages.push_back(craps_rules_page(group));
  pages.push_back(craps_figures_page(
      craps, Spot::come, Spot::lay10, "Craps: what the bets return (1)",
      {"Average net result per dollar on the table; - is what the house keeps. The first",
       "four columns go by the shooter's point, not a come bet's own number. Come bets",
       "are made while a point is on; at a come-out only those already on their number",
       "are up, and a 7 loses them. A decision wins or loses the bet (a push is none)."}));
  // The second page has its own notes because come bets, whose number can differ from the
  // shooter's point, are not among the bets from the field on.
  pages.push_back(craps_figures_page(
      craps, Spot::field, Spot::box_cars, "Craps: what the bets return (2)",
      {"Average net result per dollar on the table; - is what the house keeps. The first",
       "four columns go by the shooter's point. A decision is a roll that wins or loses",
       "the bet (a push is none)."}));
  pages.push_back(keno_pay_page());
  pages.push_back(keno_return_page(keno));
  return pages;
}

void draw_rules_page(Console& con, const std::vector<Page>& pages, int index) {
  draw_page(con, kBook, pages, index);
}

void show_rules(Console& con) {
  con.set_colors(kText, color::kBlack);
  con.clear_screen();
  con.move_cursor(12, 27);
  con.write_text("Working out the odds ...");
  // The notice has to be shown before the next line, which does all the computing before
  // page_through gets control; otherwise the old screen could stay up during the wait.
  con.present();
  page_through(con, rules_pages(craps::craps_odds(), keno::all_spot_count_odds()), kBook);
}

}  // namespace felt
