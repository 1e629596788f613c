// Random sessions of both tables, played headless through the real keys (bets, names, cancels,
// rolls and games), with the journal written to a real SQLite file. Whatever was played, the
// journal must rebuild every seat's bank bit for bit from the bank it found at the start, end on
// the game's own house figures, and hold the dice and draws the game played.
#include <bit>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "console/console.h"
#include "testing/headless_backend.h"
#include "craps/craps.h"
#include "craps/roll_outcome.h"
#include "journal/craps_recorder.h"
#include "journal/exact_number.h"
#include "journal/keno_recorder.h"
#include "journal/recorded_run.h"
#include "journal_fixture.h"
#include "testing/recording_tee.h"
#include "keno/keno.h"

namespace felt::journal::test {
namespace {

// Compares the stored form, not the value: 0 and -0 are equal as numbers but differ here, so a
// replay that only comes out numerically equal still fails.
std::uint32_t bits(Single v) { return std::bit_cast<std::uint32_t>(v); }

// Text that cannot be read marks the test failed and yields zero, so the replay goes on and its
// later checks still report. ASSERT_TRUE would not compile here, since it needs a function that
// returns void.
Double exact(const std::string& text) {
  const std::optional<Double> v = from_exact_text(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v.value_or(Double(0));
}

// Scripts the digits only; the caller adds the Return that ends the entry.
void type_number(HeadlessBackend& backend, int n) { backend.script_text(std::to_string(n)); }

// A craps evening: bets of any amount on spots reached by the marker keys (some refused, some
// over the limit), names, players cancelled by F9, and rolls. Every bet entry ends with Return
// then Esc, so an illegal spot escapes the entry and the next command starts at the wait.
void script_craps(HeadlessBackend& backend, std::mt19937& rng, int commands) {
  // Nine keys, matched by the rng() % 9 that picks among them below; change both together.
  const KeyEvent moves[] = {key::f(3), key::f(4), key::f(5), key::f(6), key::kRight,
                            key::kLeft, key::kHome, key::kEnd, key::kDown};
  for (int i = 0; i < commands; ++i) {
    // Of ten equal chances, four roll the dice, four enter a bet, one names a player and one
    // cancels. The generator's sequence is fixed by the C++ standard and is reduced with %, so a
    // seed gives the same script with any standard library.
    const int what = static_cast<int>(rng() % 10);
    const char letter = static_cast<char>('A' + rng() % 8);
    if (what < 4) {
      backend.script(key::kSpace);
    } else if (what < 8) {
      backend.script(key::ch(letter));
      // Amounts run from 0 to 119, so a bet of nothing is tried too.
      type_number(backend, static_cast<int>(rng() % 120));
      backend.script(key::kReturn);
      // The count is drawn once, at the start of the loop: zero to three moves, and with zero the
      // marker stays where the entry put it.
      for (int m = static_cast<int>(rng() % 4); m > 0; --m) backend.script(moves[rng() % 9]);
      backend.script({key::kReturn, key::kEsc});
    } else if (what < 9) {
      backend.script(key::ctrl(letter));
      backend.script_text("Ann\r");
    } else {
      backend.script({key::ch(letter), key::f(9)});
    }
  }
}

// A keno evening: bets (some over the house limit) with a few spots, names, cancels and games.
void script_keno(HeadlessBackend& backend, std::mt19937& rng, int commands) {
  for (int i = 0; i < commands; ++i) {
    const int what = static_cast<int>(rng() % 10);
    const char letter = static_cast<char>('A' + rng() % 15);
    if (what < 4) {
      backend.script(key::kSpace);
    } else if (what < 8) {
      backend.script(key::ch(letter));
      type_number(backend, static_cast<int>(1 + rng() % 22));
      backend.script(key::kReturn);
      // One to eight spots, each drawn on its own, so the same number can be typed twice on one
      // card.
      for (int s = static_cast<int>(1 + rng() % 8); s > 0; --s) {
        type_number(backend, static_cast<int>(1 + rng() % 80));
        backend.script(key::kReturn);
      }
      backend.script(key::kEsc);
    } else if (what < 9) {
      backend.script(key::ctrl(letter));
      backend.script_text("Bea\r");
    } else {
      backend.script({key::ch(letter), key::f(9)});
    }
  }
}

// A fresh statistics file, or one with a saved evening (banks, bets and a point in play).
struct Start {
  // Names the start in the trace of a failing check.
  const char* what;
  const char* data_file;  // under tests/data, null for a fresh file
};

constexpr Start kCrapsStarts[] = {
    {"fresh file", nullptr},
    {"saved evening", "craps_saved_game.dat"},
};

// Plays twelve evenings, six seeds from each start. Each is played to the end of its script and
// then replayed from the database, with the game's own state used only to check the result.
TEST(JournalReconciles, CrapsBanksHouseAndDiceFromTheJournalAlone) {
  for (const Start& start : kCrapsStarts) {
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(std::string(start.what) + ", script seed " + std::to_string(seed));
      // Made anew for each evening and declared before whatever opens a file by its relative name,
      // so it is also destroyed after them.
      ScratchDirectory dir;
      if (start.data_file != nullptr) {
        fs::copy_file(fs::path(FELT_TEST_DATA) / start.data_file, "CRAPS.DAT");
      } else {
        write_file("CRAPS.DAT", " 0  0  0  0 ");
      }
      HeadlessBackend backend;
      Console con{backend, Pacing{0}};
      std::mt19937 rng(seed);
      script_craps(backend, rng, 120);

      std::vector<std::string> reports;
      Journal journal(fs::path("felt.db"), "craps", [&](const std::string& l) { reports.push_back(l); });
      CrapsRecorder recorder(journal);
      std::vector<craps::RollOutcome> played_rolls;
      // The second listener copies each outcome as it happens, giving a record that owes nothing
      // to the database and that the stored rolls are checked against.
      CrapsTee tee(recorder, [&](const craps::CrapsGame&, const craps::RollOutcome& r) {
        played_rolls.push_back(r);
      });
      craps::CrapsGame game;
      game.events = &tee;
      // Seats count from 1, so element 0 is unused.
      std::array<Single, craps::kPlayers + 1> start_banks{};
      // The endless loop can only be left by an exception: ScriptEnded when the keys run out,
      // which must also pass out through record_run. The banks are copied after start_up has
      // filled them and before the first command can change one.
      EXPECT_THROW(record_run(journal, [&] {
                     craps::start_up(game, con);
                     for (int p = 1; p <= craps::kPlayers; ++p) start_banks[p] = game.players[p].bank;
                     for (;;) craps::betting_wait(game, con);
                   }),
                   ScriptEnded);
      // The message is built only when the check fails, so front() is not called on an empty
      // vector.
      EXPECT_TRUE(reports.empty()) << reports.front();
      // The house totals at the end are taken from the last roll, so the replay needs at least
      // one.
      ASSERT_FALSE(played_rolls.empty());

      Database db("felt.db");
      EXPECT_EQ(query_text(db, "SELECT ended_how FROM session"), "script_end");
      // The script reached the paths that move money: bets won and lost, and seats cancelled.
      EXPECT_GT(query_integer(db, "SELECT count(*) FROM money_step WHERE kind = 'paid'"), 0);
      EXPECT_GT(query_integer(db, "SELECT count(*) FROM money_step WHERE kind = 'collected'"), 0);
      EXPECT_GT(query_integer(db, "SELECT count(*) FROM command WHERE kind = 'cancel'"), 0);

      // Every seat from its bank at the start, through cancels and money steps in event order.
      std::array<Single, craps::kPlayers + 1> bank{};
      // Each bank comes back as a REAL and is narrowed to Single; the bit comparison below shows
      // that the round trip lost nothing.
      Statement seats = db.prepare("SELECT seat, bank FROM seat ORDER BY seat");
      while (seats.step()) bank[seats.integer(0)] = static_cast<Single>(seats.real(1));
      for (int p = 1; p <= craps::kPlayers; ++p) EXPECT_EQ(bits(bank[p]), bits(start_banks[p]));

      // The query has no ORDER BY because the map sorts by seq, which keeps the earliest pending
      // cancel at begin().
      std::map<std::int64_t, std::pair<int, Single>> cancels;  // seq -> seat, bank dropped
      Statement c = db.prepare("SELECT seq, seat, bank FROM command WHERE kind = 'cancel'");
      while (c.step()) cancels[c.integer(0)] = {int(c.integer(1)), Single(c.real(2))};
      // Applies the cancels that came before seq and erases them, so each counts once. With
      // cancels at 12 and 30, a roll at 20 applies the first and leaves the second. The bank a
      // cancel dropped must equal the replayed one before that is set to zero.
      auto apply_cancels_before = [&](std::int64_t seq) {
        while (!cancels.empty() && cancels.begin()->first < seq) {
          const auto [seat, dropped] = cancels.begin()->second;
          EXPECT_EQ(bits(dropped), bits(bank[seat])) << "cancel of seat " << seat;
          bank[seat] = 0;
          cancels.erase(cancels.begin());
        }
      };

      // The columns are read by position below, so a new one belongs at the end of the list.
      Statement rolls = db.prepare(
          "SELECT id, seq, die1, die2, total, point_before, point_after, "
          "house_pl_today, house_profit_to_date_exact, total_bet_to_date_exact, "
          "rolls_to_date_exact FROM roll ORDER BY seq");
      Statement outcomes = db.prepare(
          "SELECT seat, bank_before, bank_after FROM roll_outcome WHERE roll_id = ?");
      // Step order matters: floating-point sums taken in another order can round differently and
      // miss the stored bits.
      Statement steps = db.prepare(
          "SELECT kind, stake, commission, win FROM money_step WHERE roll_id = ? AND seat = ?"
          " ORDER BY step");
      std::size_t n = 0;
      std::string last_profit, last_total_bet, last_rolls;
      Single last_pl_today = 0;
      while (rolls.step()) {
        // Stops before indexing past the played rolls if the journal holds too many; too few are
        // caught by the count after the loop.
        ASSERT_LT(n, played_rolls.size());
        const craps::RollOutcome& played = played_rolls[n++];
        EXPECT_EQ(rolls.integer(2), played.die1);
        EXPECT_EQ(rolls.integer(3), played.die2);
        EXPECT_EQ(rolls.integer(4), played.total);
        EXPECT_EQ(rolls.integer(5), played.point_before);
        EXPECT_EQ(rolls.integer(6), played.point_after);
        // Has to run before the outcomes are read, as bank_before already reflects any cancel made
        // since the previous roll.
        apply_cancels_before(rolls.integer(1));
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        outcomes.reset();
        outcomes.bind(1, rolls.integer(0));
        while (outcomes.step()) {
          const int seat = static_cast<int>(outcomes.integer(0));
          // Placing a bet does not move the bank, so what the last roll or cancel left must still
          // be there.
          EXPECT_EQ(bits(Single(outcomes.real(1))), bits(bank[seat])) << "seat " << seat;
          steps.reset();
          steps.bind(1, rolls.integer(0)).bind(2, seat);
          while (steps.step()) {
            // A lost stake leaves the bank only now, followed by its commission as a separate
            // subtraction: 100 with stake 20 and commission 1 becomes 80, then 79. Any other kind
            // adds just the win, as the stake was never taken off: 100 with a win of 24 becomes
            // 124.
            if (steps.text(0) == "collected")
              bank[seat] = (bank[seat] - Single(steps.real(1))) - Single(steps.real(2));
            else
              bank[seat] += Single(steps.real(3));
          }
          EXPECT_EQ(bits(bank[seat]), bits(Single(outcomes.real(2)))) << "seat " << seat;
        }
        // Overwritten on each pass, so the last roll's figures remain for the checks after the
        // loop.
        last_pl_today = static_cast<Single>(rolls.real(7));
        last_profit = rolls.text(8);
        last_total_bet = rolls.text(9);
        last_rolls = rolls.text(10);
      }
      EXPECT_EQ(n, played_rolls.size());
      // Applies the cancels made after the last roll, which no later roll would pick up.
      apply_cancels_before(INT64_MAX);
      for (int p = 1; p <= craps::kPlayers; ++p)
        EXPECT_EQ(bits(bank[p]), bits(game.players[p].bank)) << "seat " << p;
      EXPECT_EQ(bits(last_pl_today), bits(game.house_pl_today));
      EXPECT_TRUE(exact(last_profit) == game.house_profit_to_date);
      EXPECT_TRUE(exact(last_total_bet) == game.total_bet_to_date);
      EXPECT_TRUE(exact(last_rolls) == game.rolls_to_date);
    }
  }
}

// Same replay as for craps, but the banks are Double, kept as exact text and compared by value.
// run_keno does its own start-up, so the starting banks come from the seat table alone and are
// tested by the first outcomes and the final banks.
TEST(JournalReconciles, KenoBanksHouseAndDrawsFromTheJournalAlone) {
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("script seed " + std::to_string(seed));
    ScratchDirectory dir;
    fs::copy_file(fs::path(FELT_TEST_DATA) / "keno_saved.dat", "KENO.DAT");
    HeadlessBackend backend;
    Console con{backend, Pacing{0}};
    std::mt19937 rng(seed);
    script_keno(backend, rng, 80);

    std::vector<std::string> reports;
    Journal journal(fs::path("felt.db"), "keno", [&](const std::string& l) { reports.push_back(l); });
    KenoRecorder recorder(journal);
    std::vector<keno::DrawOutcome> played_draws;
    KenoTee tee(recorder, [&](const keno::KenoGame&, const keno::DrawOutcome& d) {
      played_draws.push_back(d);
    });
    keno::KenoGame game;
    game.events = &tee;
    EXPECT_THROW(record_run(journal, [&] { keno::run_keno(game, con); }), ScriptEnded);
    EXPECT_TRUE(reports.empty()) << reports.front();
    ASSERT_FALSE(played_draws.empty());

    Database db("felt.db");
    EXPECT_EQ(query_text(db, "SELECT ended_how FROM session"), "script_end");
    EXPECT_GT(query_integer(db, "SELECT count(*) FROM card_outcome WHERE paid > 0"), 0);
    EXPECT_GT(query_integer(db, "SELECT count(*) FROM command WHERE kind = 'cancel'"), 0);

    std::array<Double, keno::kCards + 1> bank{};
    Statement seats = db.prepare("SELECT seat, bank_exact FROM seat");
    while (seats.step()) bank[seats.integer(0)] = exact(seats.text(1));

    std::map<std::int64_t, std::pair<int, Double>> cancels;
    Statement c = db.prepare("SELECT seq, seat, bank_exact FROM command WHERE kind = 'cancel'");
    while (c.step()) cancels[c.integer(0)] = {int(c.integer(1)), exact(c.text(2))};
    auto apply_cancels_before = [&](std::int64_t seq) {
      while (!cancels.empty() && cancels.begin()->first < seq) {
        const auto [card, dropped] = cancels.begin()->second;
        EXPECT_TRUE(dropped == bank[card]) << "cancel of card " << card;
        bank[card] = Double(0);
        cancels.erase(cancels.begin());
      }
    };

    Statement draws = db.prepare(
        "SELECT id, seq, numbers, house_pl_today_exact, house_profit_to_date_exact, "
        "total_bet_to_date_exact, games_to_date_exact, games_today_exact FROM draw ORDER BY seq");
    // No order is needed among the cards of a draw, since each row touches only its own card's
    // bank.
    Statement cards = db.prepare(
        "SELECT card, stake, paid, bank_before_exact, bank_after_exact FROM card_outcome"
        " WHERE draw_id = ?");
    std::size_t n = 0;
    std::vector<std::string> last(5);
    while (draws.step()) {
      ASSERT_LT(n, played_draws.size());
      const keno::DrawOutcome& played = played_draws[n++];
      // Rebuilds the stored form, the numbers in the game's own order with single spaces between
      // them, so a changed order fails as well as a changed number.
      std::string numbers;
      for (int i = 1; i <= keno::kDrawn; ++i)
        numbers += (i > 1 ? " " : "") + std::to_string(played.numbers[i]);
      EXPECT_EQ(draws.text(2), numbers);
      apply_cancels_before(draws.integer(1));
      cards.reset();
      cards.bind(1, draws.integer(0));
      while (cards.step()) {
        const int card = static_cast<int>(cards.integer(0));
        EXPECT_TRUE(exact(cards.text(3)) == bank[card]) << "card " << card;
        // The stake comes off whether or not the card wins, and the payment is added whole: 50
        // with stake 5 and paid 15 becomes 60, with paid 0 it becomes 45.
        bank[card] = bank[card] - Double(int(cards.integer(1))) + Double(int(cards.integer(2)));
        EXPECT_TRUE(exact(cards.text(4)) == bank[card]) << "card " << card;
      }
      // Columns 3 to 7 go to last[0] to last[4], so the order in the SELECT must match the five
      // checks at the end.
      for (int k = 0; k < 5; ++k) last[k] = draws.text(3 + k);
    }
    EXPECT_EQ(n, played_draws.size());
    apply_cancels_before(INT64_MAX);
    // Covers cards that never had an outcome too: their banks must still be the starting ones, or
    // zero after a cancel.
    for (int card = 1; card <= keno::kCards; ++card)
      EXPECT_TRUE(bank[card] == game.cards[card].bank) << "card " << card;
    EXPECT_TRUE(exact(last[0]) == game.house_pl_today);
    EXPECT_TRUE(exact(last[1]) == game.house_profit_to_date);
    EXPECT_TRUE(exact(last[2]) == game.total_bet_to_date);
    EXPECT_TRUE(exact(last[3]) == game.games_to_date);
    EXPECT_TRUE(exact(last[4]) == game.games_today);
  }
}

}  // namespace
}  // namespace felt::journal::test
