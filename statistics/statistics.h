// Statistics over the journal of play: what the lobby's statistics pages, the HTML report and
// the CSV export show, as plain figures. The figures only read the journal's rows; the one write
// is open_for_statistics's, which adds the indexes and the summaries of ended sessions (a cache,
// session_summary.h) to a file it may write. Nothing here draws: the pages and the report lay
// the figures out.
//
// Money is counted the way the tables count it: "money bet" is the stakes the tables add to
// their total bet (a stake that a decision won or lost, the charge of a one-roll bet), the house
// result is what left the players' banks on rolls and games (bank before less bank after:
// stakes lost and commissions, less payments). The theoretical figures come from the odds code
// of the Rules and odds pages (craps/odds.h, keno/odds.h), never from a copy of it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "craps/spot.h"
#include "journal/sqlite_db.h"
#include "statistics/range.h"
#include "statistics/summary_progress.h"

namespace felt::journal {

// The journal file opened read-only for statistics; none when the file does not exist or holds
// no tables yet (a table opened it but never wrote). Never creates a file. When the file can be
// written, it first gets what the statistics rely on for large journals (session_summary.h): the
// indexes, and a summary of every ended session that lacks one (told to `progress` as they are
// worked out). Throws SqliteError for a file SQLite cannot read.
std::optional<Database> open_for_statistics(const std::filesystem::path& file,
                                            const SummaryReport& progress = {});
// The same without writing anything first: for reading the rows as they are (the CSV export).
std::optional<Database> open_for_reading(const std::filesystem::path& file);

// --- 1. Sessions ---

struct SessionFigures {
  std::int64_t id = 0;
  std::string table;       // "craps" or "keno"
  std::string started_at;  // journal time
  std::string ended_at;    // "" while unfinished
  std::string ended_how;   // "Y", "N", "reset", "signal", "error", "script_end"; "" unfinished
  double length_seconds = 0;  // start to end, or to the last roll, game or command
  std::int64_t plays = 0;     // rolls (craps) or games (keno) in the range
  double money_bet = 0;
  double house_result = 0;    // negative: the house lost
  std::optional<double> hold; // house_result / money_bet; none when nothing was bet
};

struct SessionPage {
  std::int64_t total = 0;                 // sessions in the range, for "page n of m"
  std::vector<SessionFigures> sessions;   // newest first, from `offset`, at most `limit`
};

// Sessions with anything in the range (Kind::since: started or played since; a session range:
// that one session), newest first.
SessionPage sessions(Database& db, const Range& range, std::int64_t offset, std::int64_t limit);

// --- 2. Bets against their odds ---

// Whether the house result's distance from its expectation is inside the band chance explains
// (a test: whether its p-value survives the page's family of tests). too_few: played, but less
// than the test needs to be valid, so it gives no verdict.
enum class Verdict { no_play, too_few, luck, look_at_this };

// The family-wise level of a page's tests (Holm's step-down): fair dice or draws trip any of
// them on about one page in twenty, however many tests the page runs.
inline constexpr double kFamilyLevel = 0.05;
// A chance band needs this many outcomes at least (rolls or games that decided the kind, each
// counted once however many bets it decided): the normal approximation of a sum of fewer is
// not to be trusted. A skewed bet needs more (see BetFigures::needed).
inline constexpr std::int64_t kBandMinimumOutcomes = 30;

struct BetFigures {
  std::string table;  // "craps" or "keno"
  std::string kind;   // "pass line", "place 6", "field", "hardways", "any seven", "5 spots"
  std::vector<craps::Spot> spots;  // craps: the spots of the kind
  int spot_count = 0;              // keno: the card's spot count
  double money_bet = 0;
  std::int64_t decisions = 0;      // stakes counted as bet
  // Rolls or games that decided the kind: bets one roll or game decides together (same spot,
  // and for come and don't come the same come point; keno cards with the same spots) are one
  // outcome, their stakes summed before squaring in the band.
  std::int64_t outcomes = 0;
  // Outcomes the band needs to be valid: kBandMinimumOutcomes, or 25 times the squared skewness
  // of one decision when that is more (the keno rows, whose top prizes are rare).
  std::int64_t needed = kBandMinimumOutcomes;
  double house_result = 0;
  std::optional<double> hold;      // realised: house_result / money_bet
  // The house's share of money bet in the long run (the Rules and odds pages' figure; for a kind
  // of several spots or a keno row with several bet sizes, weighted by the money bet on each, or
  // their plain mean when nothing was bet).
  double theoretical_hold = 0;
  double expected_result = 0;      // theoretical house result for the money bet
  double band = 0;                 // two standard deviations of the house result
  // luck: |house_result - expected_result| <= band; too_few below `needed` outcomes.
  Verdict verdict = Verdict::no_play;
};

// Every craps kind in layout order, then keno spot counts 1..15; kinds never played are there
// too (Verdict::no_play) so a page's rows stay put.
std::vector<BetFigures> bets_against_odds(Database& db, const Range& range);

// --- 3. Dice and draws ---

struct ChiSquare {
  double statistic = 0;
  int degrees_of_freedom = 0;
  double p_value = 1;  // chance of a statistic at least this large from fair dice or draws
  // Rolls or games counted, and how many the test needs: every cell's expected count at least 5.
  std::int64_t sample = 0;
  std::int64_t needed = 0;
  Verdict verdict = Verdict::no_play;  // set with the page's family (apply_holm)
  bool valid() const { return sample > 0 && sample >= needed; }
};

// A test of the order of rolls or games, by a statistic that is standard normal for fair play:
// a runs test (how often a two-way property changes from one roll or game to the next) or the
// serial correlation of consecutive values. `value` is what the page shows: the z of the runs,
// the correlation coefficient r of the serial test.
struct OrderTest {
  double value = 0;
  double z = 0;
  double p_value = 1;       // two-sided
  std::int64_t sample = 0;  // consecutive pairs counted
  std::int64_t needed = 0;
  Verdict verdict = Verdict::no_play;
  bool valid() const { return sample > 0 && sample >= needed; }
};
// The runs test needs 20 pairs (10 expected changes and 10 expected repeats), the serial
// correlation 30.
inline constexpr std::int64_t kRunsMinimumPairs = 20;
inline constexpr std::int64_t kSerialMinimumPairs = 30;

// Holm's step-down over the valid tests given (the others get too_few, or no_play with no
// sample): the smallest p-value is judged at level/k, the next at level/(k-1) and so on, until
// one passes; those before it are look_at_this, the rest luck. Returns how many were valid.
int apply_holm(std::span<ChiSquare* const> chi_squares, std::span<OrderTest* const> orders,
               double level = kFamilyLevel);

// The chi-square upper tail (Boost.Math); statistic 0 gives 1.
double chi_square_p_value(double statistic, int degrees_of_freedom);
// sum (observed - expected)^2 / expected over the cells, degrees of freedom cells - 1.
ChiSquare chi_square(std::span<const std::int64_t> observed, std::span<const double> expected);

// Observed counts beside the counts a fair game expects, with the test. Also the dice
// histogram's data for the charts.
struct CountTest {
  std::vector<std::string> labels;  // "2".."12", "1".."6", "1".."80"
  std::vector<std::int64_t> observed;
  std::vector<double> expected;
  ChiSquare test;
};

struct DiceFigures {
  std::int64_t rolls = 0;
  CountTest totals;                 // 2..12
  std::array<CountTest, 2> faces;   // the first and the second die, 1..6
  OrderTest runs;    // odd and even totals (each has chance 1/2), changes from roll to roll
  OrderTest serial;  // correlation of consecutive totals within a session
  int family = 0;    // the tests judged together (Holm): the valid ones of the five
  std::int64_t longest_hand = 0;    // rolls of one shooter, from taking the dice to passing them
  std::int64_t longest_hand_session = 0;
  std::int64_t points_made = 0;
  std::int64_t points_set = 0;
};

struct DrawFigures {
  std::int64_t games = 0;
  CountTest numbers;  // 1..80; see fairness.cpp for the statistic's correction
  // Games with more or fewer than 10 of their numbers in 1..40 (even chances; games with 10
  // left out), changes from game to game.
  OrderTest runs;
  OrderTest serial;  // correlation of consecutive games' sums of numbers within a session
  int family = 0;    // the valid ones of the three
};

// The 80 numbers' counts over `games` fair draws of 20, tested; see fairness.cpp for the
// statistic's correction for drawing without replacement.
CountTest keno_number_test(std::vector<std::int64_t> counts, std::int64_t games);

DiceFigures dice(Database& db, const Range& range);
DrawFigures draws(Database& db, const Range& range);

// --- 4. Players ---

struct PlayerFigures {
  std::string name;
  std::string table;
  std::int64_t sessions = 0;  // sessions in which the name had a roll or game
  std::int64_t plays = 0;     // rolls or games in which a seat of the name had a bet or was
                              // paid, each once however many seats had the name
  double money_bet = 0;
  double net_result = 0;      // the player's: positive when the player won
};

// By table, then name (without the blanks the tables pad names with); a seat's name is the one
// it had at that roll or game (names change by commands). Empty names and the tables' default
// names ("Player", "Card": a seat nobody named) are no player.
std::vector<PlayerFigures> players(Database& db, const Range& range);

// --- 5. Chart series ---

struct SeriesPoint {
  std::int64_t x = 0;  // the roll or game's place in the session (1..), or the session's id
  double y = 0;        // the house result to date at that point
};

// The house result to date over the rolls or games of one session, at most `max_points` points
// (a long session keeps the last point of each of max_points equal runs, and always the last).
std::vector<SeriesPoint> session_result_series(Database& db, std::int64_t session,
                                               std::size_t max_points);
// The house result to date over the sessions in the range, oldest first, one point per session
// that had a roll or game in it.
std::vector<SeriesPoint> sessions_result_series(Database& db, const Range& range);

}  // namespace felt::journal
