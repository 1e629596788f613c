// A long unattended session at the keno table, headless and without pauses: the fifteen cards
// change their bets and spots at random (mostly by setting the fields the way the entry leaves
// them, now and then by typing the keys into the entry itself, with refused amounts and spots
// among them, and sometimes a player leaves), and the space bar at the betting wait plays. After
// every game the draw, the hits, the payouts and the money are checked exactly. Every 250 games
// the table is saved and loaded into a fresh game that carries on; every few thousand games the
// original also plays on beside the reloaded copy to show it is the same game.
#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <set>

#include "testing/soak_scale.h"
#include "tests/keno/keno_fixture.h"

namespace felt::keno::test {
namespace {

// A hundred thousand games in all, in two sessions that can run side by side.
constexpr long kGamesPerSession = felt::test::soak_count(50'000);
// Every reload is compared field by field and the session goes on with the reloaded table; every
// few thousand games the original also plays on beside it for a while.
constexpr long kReloadEvery = 250;
constexpr long kSideBySideEvery = 2'000;
constexpr int kSideBySide = 100;  // games the reloaded copy and the original play together

struct Table {
  QuietBackend backend;
  Console con{backend, Pacing{0}};
  KenoGame game;
};

struct CardAction {
  enum class Kind { fields, keys, cancel } kind;
  int card;
  int amount;
  std::vector<int> spots;  // empty: the entry is left at the first spot
  bool refusals;           // typed with a refused amount and refused spots in between
};

// The card as the entry leaves it after this amount and these spots.
void enter_by_fields(Card& card, const CardAction& a) {
  card.bet_amount = static_cast<Int16>(a.amount);
  card.hits = 0;
  if (!a.spots.empty()) {
    card.spots.fill(0);
    for (std::size_t i = 0; i < a.spots.size(); ++i)
      card.spots[i + 1] = static_cast<Int16>(a.spots[i]);
    card.spot_count = static_cast<Int16>(a.spots.size());
    card.last_win = 0;
  } else if (a.amount == 0) {
    card.spots.fill(0);  // nothing at stake and nothing entered: the card is cleared
    card.spot_count = 0;
  }
  if (card.spots[1] == 0) card.bet_amount = 0;  // a card without spots stakes nothing
}

void type_action(Table& t, const CardAction& a, std::mt19937& rng) {
  HeadlessBackend& b = t.backend;
  b.script(key::ch(static_cast<char>((a.card % 2 ? 'a' : 'A') + a.card - 1)));
  if (a.kind == CardAction::Kind::cancel) {
    b.script(key::f(9));
  } else {
    if (a.refusals) b.script_text("35\r");  // over the house limit: refused, asked again
    b.script_text(std::to_string(a.amount) + "\r");
    std::set<int> held;
    for (int n : a.spots) {
      if (a.refusals && !held.empty() && rng() % 4 == 0) {
        // A spot already held, a 0 and a number off the board are each refused.
        const int refused[] = {*held.begin(), 0, 81 + static_cast<int>(rng() % 19)};
        b.script_text(std::to_string(refused[rng() % 3]) + "\r");
      }
      b.script_text((n < 10 && rng() % 2 ? "0" : "") + std::to_string(n) + "\r");
      held.insert(n);
    }
    if (a.spots.size() < kSlots) b.script(rng() % 2 ? key::kEsc : key::kSpace);
  }
  betting_wait(t.game, t.con);
}

std::string describe(const Card& c) {
  std::ostringstream s;
  s << "bet " << c.bet_amount << " last_win " << c.last_win << " bank "
    << static_cast<double>(c.bank.value()) << " count " << c.spot_count << " hits " << c.hits
    << " spots";
  for (int i = 1; i <= kSlots; ++i) s << ' ' << c.spots[i];
  s << " name '" << c.player_name << "'";
  return s.str();
}

// The card's figures as the file lists them, its spots and its player's name.
bool same_card(const Card& a, const Card& b) {
  return card_fields(a) == card_fields(b) && a.spots == b.spots && a.player_name == b.player_name;
}

// Runs one action; a typed one is held against the same action done by fields.
void apply(Table& t, const CardAction& a, std::mt19937& rng) {
  Card expected = t.game.cards[a.card];
  if (a.kind == CardAction::Kind::cancel) {
    expected = Card{};  // the leaving player takes the bank along
  } else {
    enter_by_fields(expected, a);
  }
  if (a.kind == CardAction::Kind::fields) {
    t.game.cards[a.card] = expected;
    return;
  }
  type_action(t, a, rng);
  ASSERT_EQ(t.backend.keys_left(), 0u) << "the entry left keys unread";
  ASSERT_TRUE(same_card(t.game.cards[a.card], expected))
      << "card " << a.card << "\n  got      " << describe(t.game.cards[a.card]) << "\n  expected "
      << describe(expected);
}

std::vector<CardAction> choose_actions(std::mt19937& rng) {
  std::vector<CardAction> actions;
  std::uniform_int_distribution<int> permille(0, 999);
  std::vector<int> board(kNumbers);
  std::iota(board.begin(), board.end(), 1);
  for (int c = 1; c <= kCards; ++c) {
    if (permille(rng) >= 120) continue;
    const int how = permille(rng);
    CardAction a{CardAction::Kind::fields, c, 0, {}, false};
    if (how < 15) {
      a.kind = CardAction::Kind::cancel;
      actions.push_back(a);
      continue;
    }
    if (how < 80) a.kind = CardAction::Kind::keys;
    a.amount = std::uniform_int_distribution<int>(0, kHouseLimit)(rng);
    const int count = std::uniform_int_distribution<int>(0, kSlots)(rng);
    std::shuffle(board.begin(), board.end(), rng);
    a.spots.assign(board.begin(), board.begin() + count);
    a.refusals = a.kind == CardAction::Kind::keys && permille(rng) < 300;
    actions.push_back(a);
  }
  return actions;
}

// The table's invariants after a game; the first one broken, or "".
std::string broken_invariant(const KenoGame& g) {
  std::set<int> drawn;
  for (int i = 1; i <= kDrawn; ++i) {
    const int n = g.last_draw[i];
    if (n < 1 || n > kNumbers || !drawn.insert(n).second)
      return "last_draw entry " + std::to_string(i) + " is " + std::to_string(n);
  }
  for (int n = 1; n <= kNumbers; ++n)
    if (g.drawn_flags[n] != (drawn.count(n) == 1))
      return "drawn flag of " + std::to_string(n);
  for (int c = 1; c <= kCards; ++c) {
    const Card& card = g.cards[c];
    std::set<int> spots;
    bool sound = card.bet_amount >= 0 && card.bet_amount <= kHouseLimit && card.last_win >= 0 &&
                 card.last_win <= kPayoutCap && card.spot_count == held_spots(card) &&
                 card.hits >= 0 && card.hits <= card.spot_count && card.player_name.size() == 4;
    for (int s = 1; s <= kSlots && sound; ++s) {
      const int n = card.spots[s];
      if (s <= card.spot_count)
        sound = n >= 1 && n <= kNumbers && spots.insert(n).second;
      else
        sound = n == 0;
    }
    if (!sound) return "card " + std::to_string(c) + ": " + describe(card);
  }
  return "";
}

// Checks one game against the table before it, exactly; the first fault found, or "".
std::string check_game(const KenoGame& before, std::uint32_t generator_before,
                       const KenoGame& after) {
  if (std::string fault = broken_invariant(after); !fault.empty()) return fault;
  const std::vector<int> draw = expected_draw(generator_before);
  for (int i = 1; i <= kDrawn; ++i)
    if (after.last_draw[i] != draw[i - 1]) return "number " + std::to_string(i) + " of the draw";
  const std::set<int> drawn(draw.begin(), draw.end());

  Double bets(0);
  Double wins(0);
  Double bank_change(0);
  for (int c = 1; c <= kCards; ++c) {
    const Card& b = before.cards[c];
    const Card& a = after.cards[c];
    int hits = 0;
    for (int s = 1; s <= b.spot_count; ++s) hits += static_cast<int>(drawn.count(b.spots[s]));
    const int win = card_payout(b.spot_count, hits, b.bet_amount);
    if (a.hits != hits || a.last_win != win || a.bet_amount != b.bet_amount || a.spots != b.spots)
      return "card " + std::to_string(c) + " after the game: " + describe(a) + " (" +
             std::to_string(hits) + " hits)";
    if (a.bank - b.bank != Double(win - b.bet_amount)) return "bank of card " + std::to_string(c);
    bets += Double(static_cast<int>(b.bet_amount));
    wins += Double(win);
    bank_change += a.bank - b.bank;
  }
  const Double house = after.house_profit_to_date - before.house_profit_to_date;
  if (house != bets - wins) return "house profit moved other than bets less wins";
  if (bank_change != -house) return "the cards' banks and the house do not balance";
  if (after.house_pl_today - before.house_pl_today != house) return "today's figure";
  if (after.total_bet_to_date - before.total_bet_to_date != bets) return "total bet";
  if (after.games_today != before.games_today + Double(1) ||
      after.games_to_date != before.games_to_date + Double(1))
    return "game counters";
  return "";
}

// Everything the file carries; the first difference, or "".
std::string file_difference(const KenoGame& a, const KenoGame& b) {
  if (header_fields(a) != header_fields(b)) return "house totals";
  for (int c = 1; c <= kCards; ++c)
    if (!same_card(a.cards[c], b.cards[c]))
      return "card " + std::to_string(c) + ": " + describe(a.cards[c]) + " / " +
             describe(b.cards[c]);
  int group = 0;
  int first = 0;
  for_each_group_after_header(
      [&](bool, const auto& x, const auto& y) {
        ++group;
        if (first == 0 && x != y) first = group;
      },
      a, b);
  return first == 0 ? "" : "field group " + std::to_string(first) + " after the header";
}

// One session: its own draws (a seed), its own players' choices, and the table it starts from.
struct Session {
  const char* name;
  Int16 seed;
  unsigned choices;
  const char* start_file;  // in the test data, or null for a fresh table
};

void PrintTo(const Session& s, std::ostream* os) { *os << s.name; }

class KenoSoak : public KenoTest, public ::testing::WithParamInterface<Session> {
 protected:
  void play(Table& t) {
    const KenoGame before = t.game;
    const std::uint32_t generator = t.con.random().state();
    t.backend.script(key::kSpace);
    betting_wait(t.game, t.con);
    ASSERT_EQ(t.backend.keys_left(), 0u);
    ASSERT_EQ(check_game(before, generator, t.game), "") << "after game " << games;
  }

  void play_round(Table& t) {
    for (const CardAction& a : choose_actions(rng)) ASSERT_NO_FATAL_FAILURE(apply(t, a, rng));
    ++games;
    ASSERT_NO_FATAL_FAILURE(play(t));
  }

  // Saves, loads into a fresh table with the same generator, and (when asked) plays both side by
  // side with the same actions; the session goes on with the reloaded one.
  void reload(bool side_by_side) {
    table->game.scores_saved = true;  // as Y at the end question leaves it
    save_state(table->game, table->con);
    const std::string saved = read_file(dir / "KENO.DAT");
    auto copy = std::make_unique<Table>();
    copy->con.random().set_state(table->con.random().state());
    load_state(copy->game, copy->con);
    ASSERT_EQ(file_difference(table->game, copy->game), "") << "reload after game " << games;
    save_state(copy->game, copy->con);
    ASSERT_EQ(read_file(dir / "KENO.DAT"), saved) << "the reloaded table saves other bytes";

    for (int i = 0; side_by_side && i < kSideBySide; ++i) {
      const std::vector<CardAction> actions = choose_actions(rng);
      const auto typing = rng();  // both tables type the same keys
      std::mt19937 keys_a(typing);
      std::mt19937 keys_b(typing);
      for (const CardAction& a : actions) {
        ASSERT_NO_FATAL_FAILURE(apply(*table, a, keys_a));
        ASSERT_NO_FATAL_FAILURE(apply(*copy, a, keys_b));
      }
      ++games;
      ASSERT_NO_FATAL_FAILURE(play(*table));
      ASSERT_NO_FATAL_FAILURE(play(*copy));
      ASSERT_EQ(table->con.random().state(), copy->con.random().state());
      ASSERT_EQ(file_difference(table->game, copy->game), "")
          << "game " << i + 1 << " after the reload at " << games - i - 1;
    }
    table = std::move(copy);
    ++reloads;
  }

  std::unique_ptr<Table> table = std::make_unique<Table>();
  std::mt19937 rng;
  long games = 0;
  long reloads = 0;
};

TEST_P(KenoSoak, GamesBalanceExactlyAndSurviveReloads) {
  const Session& session = GetParam();
  rng.seed(session.choices);
  if (session.start_file != nullptr) {
    write_dat(read_file(fs::path(FELT_TEST_DATA) / session.start_file));
    load_state(table->game, table->con);
  }
  table->con.seed_random(session.seed);
  const Double games_before = table->game.games_to_date;
  while (games < kGamesPerSession) {
    ASSERT_NO_FATAL_FAILURE(play_round(*table));
    if (games % kReloadEvery == 0) {
      ASSERT_NO_FATAL_FAILURE(reload(games % kSideBySideEvery == 0));
    }
  }
  EXPECT_EQ(table->game.games_to_date, games_before + Double(static_cast<int>(games)));
  RecordProperty("games", std::to_string(games));
  RecordProperty("reloads", std::to_string(reloads));
}

INSTANTIATE_TEST_SUITE_P(Sessions, KenoSoak,
                         ::testing::Values(Session{"fresh_table", 5634, 20261217, nullptr},
                                           Session{"saved_table", 959, 11, "keno_saved.dat"}),
                         [](const ::testing::TestParamInfo<Session>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
}  // namespace felt::keno::test
