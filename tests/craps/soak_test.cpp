// A long unattended session at the craps table, headless and without pauses: eight players put
// random legal bets on every kind of spot (mostly by setting the fields the way the bet entry
// does, now and then by typing the keys into the bet entry itself, and sometimes cancelling a
// player), and the space bar at the betting wait rolls. After every roll the table's invariants
// hold and the money balances. Every 250 rolls, and whenever a come bet outlives the shooter it
// travelled under, the table is saved and loaded into a fresh game that carries on; every few
// thousand rolls the original also plays on beside the reloaded copy to show it is the same game.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "console/number_format.h"
#include "craps/tables.h"
#include "craps_fixture.h"
#include "testing/soak_scale.h"

namespace felt::craps::test {
namespace {

// A million rolls in all, in four sessions that can run side by side.
constexpr long kRollsPerSession = felt::test::soak_count(250'000);
// Every reload is compared field by field and the session goes on with the reloaded game; every
// few thousand rolls the original also plays on beside it for a while.
constexpr long kReloadEvery = 250;
constexpr long kSideBySideEvery = 5'000;
constexpr int kSideBySide = 200;  // rolls the reloaded copy and the original play together

struct Table {
  QuietBackend backend;
  Console con{backend, Pacing{0}};
  CrapsGame game;
};

bool is_come(Spot spot) { return spot == Spot::come || spot == Spot::dont_come; }
bool is_line(Spot spot) { return spot == Spot::dont_pass || spot == Spot::pass_line; }
bool is_point_number(int n) { return n == 4 || n == 5 || n == 6 || n == 8 || n == 9 || n == 10; }
int code_of(const PlayerRecord& r) { return number(r.bet_code); }
Spot spot_in(const PlayerRecord& r) { return r.bet_code; }

// The bet entry refuses to touch a bet in these states (the player sees "BET LOCKED IN").
bool locked(const CrapsGame& g, const PlayerRecord& r) {
  const Spot code = spot_in(r);
  const Spot marker = number(code) >= 1 && number(code) <= kSpots ? code : Spot::field;
  if (!r.placed_since_roll && r.hardway_flag && is_hardway_spot(code)) return true;
  if (g.point > 0 && is_line(marker)) return true;
  if (r.come_roll > 0 && !r.placed_since_roll && is_come(code)) return true;
  return g.point == 0 && is_come(marker);
}

struct BetAction {
  enum class Kind { fields, keys, cancel } kind;
  int player;
  Spot spot;
  int amount;  // as typed; the entry cuts more than 50 on a small spot to 50
  int route;   // which keys steer the marker
};

// A bet placed by the bet entry's own storing step, with the amount the entry allows.
void place_by_fields(CrapsGame& g, const BetAction& a) {
  g.players[a.player].bet_amount = static_cast<Single>(std::min(a.amount, house_limit(a.spot)));
  store_bet(g, a.player, a.spot);
}

// The keys that take the marker from where the entry puts it to `target`.
std::vector<KeyEvent> marker_keys(int start, int target, int route) {
  std::vector<KeyEvent> keys;
  if (route == 1) {
    const int shortcut[] = {0, 3, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 5};
    if (target <= 20 && shortcut[target] != 0) return {key::f(shortcut[target])};
  }
  if (route == 2) {  // Home lands on spot 1, End on spot 29
    keys.push_back(target <= 15 ? key::kHome : key::kEnd);
    start = target <= 15 ? 1 : 29;
  }
  const int forward = (target - start + kSpots) % kSpots;
  const bool ahead = forward <= kSpots / 2;
  const int steps = ahead ? forward : kSpots - forward;
  for (int i = 0; i < steps; ++i) {
    if (route == 3)
      keys.push_back(key::ch(ahead ? '6' : '4'));  // the keypad's digits
    else
      keys.push_back(ahead ? (i % 2 ? key::kRight : key::kDown) : (i % 2 ? key::kLeft : key::kUp));
  }
  return keys;
}

// Types the action at the betting wait: the player's letter, then the amount and the marker
// keys, or F9 to cancel the player.
void type_action(Table& t, const BetAction& a) {
  t.backend.script(key::ch(static_cast<char>('a' + a.player - 1)));
  if (a.kind == BetAction::Kind::cancel) {
    t.backend.script(key::f(9));
  } else {
    for (char digit : std::to_string(a.amount)) t.backend.script(key::ch(digit));
    t.backend.script(key::kReturn);
    const int code = code_of(t.game.players[a.player]);
    const int start = code >= 1 && code <= kSpots ? code : 15;
    for (KeyEvent k : marker_keys(start, number(a.spot), a.route)) t.backend.script(k);
    t.backend.script(key::kReturn);
  }
  betting_wait(t.game, t.con);
}

std::string describe(const PlayerRecord& r) {
  std::ostringstream s;
  s << "bank " << r.bank << " amount " << r.bet_amount << " code " << number(r.bet_code)
    << " placed " << r.placed_since_roll << " box " << r.box_number << " come_roll " << r.come_roll
    << " hardway " << r.hardway_flag << " come_point " << r.come_point;
  return s.str();
}

// The record's file fields, and the come point it keeps in memory.
bool same_record(const PlayerRecord& a, const PlayerRecord& b) {
  return record_fields(a) == record_fields(b) && a.come_point == b.come_point;
}

// Runs one action on the table. Typed actions are held against the same action done by fields.
void apply(Table& t, const BetAction& a) {
  if (a.kind == BetAction::Kind::fields) return place_by_fields(t.game, a);
  CrapsGame expected = t.game;
  if (a.kind == BetAction::Kind::cancel) {
    expected.players[a.player] = PlayerRecord{};
  } else {
    place_by_fields(expected, a);
  }
  type_action(t, a);
  ASSERT_EQ(t.backend.keys_left(), 0u) << "the entry left keys unread";
  ASSERT_TRUE(same_record(t.game.players[a.player], expected.players[a.player]))
      << "typed bet of player " << a.player << " on spot " << number(a.spot) << " for " << a.amount
      << "\n  got      " << describe(t.game.players[a.player]) << "\n  expected "
      << describe(expected.players[a.player]);
}

// What the players do before one roll: each free player may change his bet.
std::vector<BetAction> choose_actions(const CrapsGame& g, std::mt19937& rng) {
  std::vector<BetAction> actions;
  std::uniform_int_distribution<int> percent(0, 999);
  for (int p = 1; p <= kPlayers; ++p) {
    if (locked(g, g.players[p]) || percent(rng) >= 250) continue;
    BetAction a{BetAction::Kind::fields, p, Spot::none, 0, 0};
    const int how = percent(rng);
    if (how < 2) {
      a.kind = BetAction::Kind::cancel;  // keeps banks to the size a real session reaches
      actions.push_back(a);
      continue;
    }
    if (how < 50) a.kind = BetAction::Kind::keys;
    do {
      a.spot = Spot{std::uniform_int_distribution<int>(1, kSpots)(rng)};
    } while ((g.point == 0 && is_come(a.spot)) || (g.point > 0 && is_line(a.spot)));
    const int roll = percent(rng);
    if (roll < 30) {
      a.amount = 0;  // takes the bet off
    } else if (roll < 60 && a.kind == BetAction::Kind::keys) {
      a.amount = std::uniform_int_distribution<int>(51, 500)(rng);  // over a small spot's limit
    } else {
      a.amount = std::uniform_int_distribution<int>(1, house_limit(a.spot))(rng);
    }
    a.route = std::uniform_int_distribution<int>(0, 3)(rng);
    actions.push_back(a);
  }
  return actions;
}

// Whether the roll decides the bet, worked out from the rules of each spot on their own.
bool decides(const PlayerRecord& r, int point_before, int die1, int die2) {
  const Spot spot = spot_in(r);
  const int t = die1 + die2;
  const bool come_out_decides = t == 2 || t == 3 || t == 7 || t == 11 || t == 12;
  if (spot == Spot::field || is_one_roll_spot(spot)) return true;
  if (spot == Spot::pass_line)
    return point_before == 0 ? come_out_decides : t == point_before || t == 7;
  if (spot == Spot::dont_pass)
    return point_before == 0 ? come_out_decides && t != 12 : t == point_before || t == 7;
  if (spot == Spot::big_six || spot == Spot::hard_six) return t == 6 || t == 7;
  if (spot == Spot::big_eight || spot == Spot::hard_eight) return t == 8 || t == 7;
  if (spot == Spot::hard_four) return t == 4 || t == 7;
  if (spot == Spot::hard_ten) return t == 10 || t == 7;
  if (is_box_spot(spot))
    return t == std::abs(static_cast<int>(spot_box_value[number(spot)])) || t == 7;
  if (is_come(spot)) return r.come_point == 0 ? come_out_decides : t == r.come_point || t == 7;
  return false;
}

long double ulp(Single v) {
  const Single a = std::fabs(v);
  return std::nextafter(a, std::numeric_limits<Single>::infinity()) - a;
}

// The table's invariants after a roll; the first one broken, or "".
std::string broken_invariant(const CrapsGame& g) {
  std::ostringstream s;
  if (g.point != 0 && !is_point_number(g.point))
    s << "point " << g.point;
  else if (g.shooter_rolls < 0 || g.shooter_rolls > kHistory)
    s << "shooter_rolls " << g.shooter_rolls;
  else if (g.shooter_passes < 0 ||
           (g.shooter_rolls < kHistory && g.shooter_passes > g.shooter_rolls))
    s << "shooter_passes " << g.shooter_passes << " after " << g.shooter_rolls << " rolls";
  else if (g.die1 < 1 || g.die1 > 6 || g.die2 < 1 || g.die2 > 6 || g.dice_total != g.die1 + g.die2)
    s << "dice " << g.die1 << "+" << g.die2 << "=" << g.dice_total;
  else if (g.line_won && g.line_lost)
    s << "line_won and line_lost both";
  else if (g.shooter_rolls > 0 && g.roll_history[g.shooter_rolls] != g.dice_total)
    s << "history entry " << g.shooter_rolls << " is not this roll";
  if (!s.str().empty()) return s.str();
  for (int k = 1; k <= kHistory; ++k) {
    const int v = g.roll_history[k];
    if (v != 0 && (v < 2 || v > 12))
      return "history entry " + std::to_string(k);
  }
  for (int p = 1; p <= kPlayers; ++p) {
    const PlayerRecord& r = g.players[p];
    const int spot = code_of(r);
    const Spot as_spot{spot};
    const bool on_spot = spot >= 1 && spot <= kSpots;
    const bool sound =
        (on_spot || spot == 0 || spot == kTakenDownCode) &&
        r.bet_amount == std::floor(r.bet_amount) && r.bet_amount >= 0 &&
        on_spot == (r.bet_amount > 0) && (!on_spot || r.bet_amount <= house_limit(as_spot)) &&
        !r.placed_since_roll && std::isfinite(r.bank) &&
        r.box_number == (on_spot && is_box_spot(as_spot) ? spot_box_value[spot] : 0) &&
        r.hardway_flag == (on_spot && is_hardway_spot(as_spot)) &&
        (on_spot && is_come(as_spot) ? r.come_roll >= 1 && r.come_roll <= kHistory
                                  : r.come_roll == 0) &&
        (r.come_point == 0 || (is_come(as_spot) && is_point_number(r.come_point)));
    if (!sound) return "player " + std::to_string(p) + ": " + describe(r);
  }
  return "";
}

// Checks one roll against the table before it; the first fault found, or "".
//
// Money: every stake and payment moves a bank and the house by the same single-precision amount,
// and the house totals hold it exactly (Double) until the settlement cuts them to three decimals.
// A bank is rounded to single precision once or twice per operation, and a player meets at most
// four operations in a roll (a field bet: the stake, then up to two payments), so the banks'
// sum may differ from what the house gained by up to 8 players x 4 operations x 2 roundings x
// half an ulp of the largest bank, plus the cut (less than 0.001). Today's figure is a single
// too: the same bound with its own ulp.
std::string check_roll(const CrapsGame& before, const CrapsGame& after) {
  if (std::string fault = broken_invariant(after); !fault.empty()) return fault;
  std::ostringstream s;
  if (after.rolls_today != before.rolls_today + 1 ||
      after.rolls_to_date != before.rolls_to_date + Double(1))
    return "roll counters did not move by one";
  if (after.roll_tally != count_up(before.roll_tally)) return "roll_tally";

  long double bank_change = 0;
  Single largest_bank = 0;
  long double decided_stakes = 0;
  for (int p = 1; p <= kPlayers; ++p) {
    const PlayerRecord& b = before.players[p];
    const PlayerRecord& a = after.players[p];
    bank_change += static_cast<long double>(a.bank) - static_cast<long double>(b.bank);
    largest_bank = std::max({largest_bank, std::fabs(a.bank), std::fabs(b.bank)});
    if (decides(b, before.point, after.die1, after.die2)) {
      decided_stakes += b.bet_amount;
    } else if (a.bank != b.bank || a.bet_code != b.bet_code ||
               (code_of(b) >= 1 && code_of(b) <= kSpots && a.bet_amount != b.bet_amount)) {
      // (An amount left beside no spot, as an old file can hold, may be cleared: it is no bet.)
      return "player " + std::to_string(p) + " moved without a decision: " + describe(b) + " -> " +
             describe(a) + " on " + std::to_string(after.dice_total);
    }
  }
  const long double house = (after.house_profit_to_date - before.house_profit_to_date).value();
  const long double today = static_cast<long double>(after.house_pl_today) - before.house_pl_today;
  const long double bank_tolerance = 0.001L + 32 * ulp(largest_bank);
  const long double today_tolerance =
      0.001L + 32 * std::max(ulp(after.house_pl_today), ulp(before.house_pl_today));
  if (std::fabs(bank_change + house) > bank_tolerance) {
    s << "banks moved " << static_cast<double>(bank_change) << " but the house "
      << static_cast<double>(house);
    return s.str();
  }
  if (std::fabs(today - house) > today_tolerance) {
    s << "today's figure moved " << static_cast<double>(today) << ", the total "
      << static_cast<double>(house);
    return s.str();
  }
  const long double bet = (after.total_bet_to_date - before.total_bet_to_date).value();
  if (bet != decided_stakes) {
    s << "total bet grew by " << static_cast<double>(bet) << ", decided stakes "
      << static_cast<double>(decided_stakes);
    return s.str();
  }
  return "";
}

// Everything but the money that is not whole dollars (the banks, today's figure and the house
// profit to date), which a reloaded copy holds as the digits its file keeps; the first
// difference, or "".
std::string play_difference(CrapsGame a, CrapsGame b) {
  a.house_pl_today = b.house_pl_today;
  a.house_profit_to_date = b.house_profit_to_date;
  for (int p = 1; p <= kPlayers; ++p) {
    a.players[p].bank = b.players[p].bank;
    if (!same_record(a.players[p], b.players[p]))
      return "player " + std::to_string(p) + ": " + describe(a.players[p]) + " / " +
             describe(b.players[p]);
  }
  if (header_fields(a) != header_fields(b)) return "the file's header";
  int group = 0;
  int first = 0;
  for_each_group_after_header(
      [&](const auto& x, const auto& y) {
        ++group;
        if (first == 0 && x != y) first = group;
      },
      a, b);
  return first == 0 ? "" : "field group " + std::to_string(first) + " after the header";
}

// `b` is `a` as its file holds it. The free form keeps 7 significant digits of a single and 16 of
// a double, rounded twice (to 8 or 9 digits, then to 7), so a value read back may print one unit
// higher in its last digit than the value written: the money is compared with what its text
// reads as, not with the text the copy would write.
std::string file_difference(const CrapsGame& a, const CrapsGame& b) {
  if (std::string d = play_difference(a, b); !d.empty()) return d;
  if (text_to_double(number_to_text(a.house_profit_to_date)) != b.house_profit_to_date)
    return "house_profit_to_date: " + number_to_text(a.house_profit_to_date) + " / " +
           number_to_text(b.house_profit_to_date);
  if (text_to_single(number_to_text(a.house_pl_today)) != b.house_pl_today)
    return "house_pl_today: " + number_to_text(a.house_pl_today) + " / " +
           number_to_text(b.house_pl_today);
  for (int p = 1; p <= kPlayers; ++p)
    if (text_to_single(number_to_text(a.players[p].bank)) != b.players[p].bank)
      return "bank of player " + std::to_string(p) + ": " + number_to_text(a.players[p].bank) +
             " / " + number_to_text(b.players[p].bank);
  return "";
}

// One session: its own dice (a seed), its own players' choices, and the table it starts from.
struct Session {
  const char* name;
  Int16 seed;
  unsigned choices;
  const char* start_file;  // in the test data, or null for a fresh table
};

void PrintTo(const Session& s, std::ostream* os) { *os << s.name; }

class CrapsSoak : public CrapsTable, public ::testing::WithParamInterface<Session> {
 protected:
  // One roll through the betting wait's space bar, checked.
  void roll(Table& t) {
    const CrapsGame before = t.game;
    t.backend.script(key::kSpace);
    betting_wait(t.game, t.con);
    ASSERT_EQ(t.backend.keys_left(), 0u);
    const std::string fault = check_roll(before, t.game);
    ASSERT_EQ(fault, "") << "after roll " << rolls << " (dice " << t.game.die1 << "+" << t.game.die2
                         << ", point before " << before.point << ")";
  }

  // Saves, loads into a fresh table with the same generator, and (when asked) plays both side by
  // side; the session goes on with the reloaded one.
  void reload(bool side_by_side) {
    table->game.scores_saved = true;  // as Y at the end question leaves it: everything is kept
    // Saving leaves the game as it is and anchors the come points only in the file. Anchoring
    // changes no play, so the table is anchored here too, to hold it against its reloaded copy
    // entry by entry.
    save_state(table->game, table->con);
    anchor_come_points(table->game);
    const std::string saved = read_file("CRAPS.DAT");
    auto copy = std::make_unique<Table>();
    copy->con.random().set_state(table->con.random().state());
    load_state(copy->game, copy->con);
    ASSERT_EQ(file_difference(table->game, copy->game), "") << "reload after roll " << rolls;
    for (int i = 0; side_by_side && i < kSideBySide; ++i) {
      const std::vector<BetAction> actions = choose_actions(table->game, rng);
      for (const BetAction& a : actions) {
        ASSERT_NO_FATAL_FAILURE(apply(*table, a));
        ASSERT_NO_FATAL_FAILURE(apply(*copy, a));
      }
      const CrapsGame a_before = table->game;
      const CrapsGame b_before = copy->game;
      ++rolls;
      ASSERT_NO_FATAL_FAILURE(roll(*table));
      ASSERT_NO_FATAL_FAILURE(roll(*copy));
      ASSERT_EQ(table->con.random().state(), copy->con.random().state());
      ASSERT_EQ(play_difference(table->game, copy->game), "")
          << "roll " << i + 1 << " after the reload at " << rolls - i - 1;
      // The money moves alike, up to the rounding of each single at its own value and the cut of
      // the house profit to three decimals.
      auto moved = [](auto after, auto before) {
        return static_cast<long double>(after) - static_cast<long double>(before);
      };
      for (int p = 1; p <= kPlayers; ++p) {
        const Single a_bank = table->game.players[p].bank;
        const Single size = std::max(std::fabs(a_bank), std::fabs(a_before.players[p].bank));
        ASSERT_LE(std::fabs(moved(a_bank, a_before.players[p].bank) -
                            moved(copy->game.players[p].bank, b_before.players[p].bank)),
                  16 * ulp(size))
            << "player " << p << " after roll " << rolls;
      }
      const Single today =
          std::max(std::fabs(table->game.house_pl_today), std::fabs(a_before.house_pl_today));
      ASSERT_LE(std::fabs(moved(table->game.house_pl_today, a_before.house_pl_today) -
                          moved(copy->game.house_pl_today, b_before.house_pl_today)),
                32 * ulp(today) + 0.002L)
          << "after roll " << rolls;
      ASSERT_LE(std::fabs((table->game.house_profit_to_date - a_before.house_profit_to_date -
                           (copy->game.house_profit_to_date - b_before.house_profit_to_date))
                              .value()),
                0.002L)
          << "after roll " << rolls;
    }
    table = std::move(copy);
    ++reloads;
  }

  // Follows the shooters, so that the table is also saved while a come bet that travelled under
  // an earlier shooter is still up: its come-out roll has left the history by then.
  void follow_come_bets(const CrapsGame& before, const CrapsGame& after) {
    for (int p = 1; p <= kPlayers; ++p)
      if (before.players[p].come_point == 0 && after.players[p].come_point != 0)
        travelled_under[p] = shooter;
    if (after.shooter_rolls == 0) ++shooter;  // the dice passed
  }
  bool come_bet_outlived_its_shooter() const {
    for (int p = 1; p <= kPlayers; ++p) {
      const PlayerRecord& r = table->game.players[p];
      if (is_come(spot_in(r)) && r.come_point != 0 && travelled_under[p] < shooter) return true;
    }
    return false;
  }

  std::unique_ptr<Table> table = std::make_unique<Table>();
  std::mt19937 rng;
  long shooter = 0;
  std::array<long, kPlayers + 1> travelled_under{};
  long rolls = 0;
  long reloads = 0;
};

TEST_P(CrapsSoak, RollsKeepTheTableSoundAndTheMoneyBalanced) {
  const Session& session = GetParam();
  rng.seed(session.choices);
  if (session.start_file != nullptr) {
    write_file("CRAPS.DAT", read_file(std::filesystem::path(FELT_TEST_DATA) / session.start_file));
    load_state(table->game, table->con);
  }
  table->con.seed_random(session.seed);
  const Double rolls_before = table->game.rolls_to_date;
  while (rolls < kRollsPerSession) {
    for (const BetAction& a : choose_actions(table->game, rng))
      ASSERT_NO_FATAL_FAILURE(apply(*table, a));
    ++rolls;
    const CrapsGame before = table->game;
    ASSERT_NO_FATAL_FAILURE(roll(*table));
    follow_come_bets(before, table->game);
    if (rolls % kReloadEvery == 0 || come_bet_outlived_its_shooter()) {
      ASSERT_NO_FATAL_FAILURE(reload(rolls % kSideBySideEvery == 0));
    }
  }
  EXPECT_EQ(table->game.rolls_to_date, rolls_before + Double(static_cast<int>(rolls)));
  RecordProperty("rolls", std::to_string(rolls));
  RecordProperty("reloads", std::to_string(reloads));
}

INSTANTIATE_TEST_SUITE_P(Sessions, CrapsSoak,
                         ::testing::Values(Session{"fresh_table", 1234, 20261217, nullptr},
                                           Session{"saved_table", 5959, 7, "craps_saved_game.dat"},
                                           Session{"seed_zero", 0, 99, nullptr},
                                           Session{"seed_minus_one", -1, 31337, nullptr}),
                         [](const ::testing::TestParamInfo<Session>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
}  // namespace felt::craps::test
