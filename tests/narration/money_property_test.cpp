// Over random evenings of both tables, every money sentence says exactly the outcome's money: each
// step's amount in the order the step was made, and every standing the bank the outcome ends
// with. A sentence that summed, rounded or skipped a step would tell a player by ear a bank that
// is not his.
#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

#include "console/console.h"
#include "craps/craps.h"
#include "craps/roll_core.h"
#include "keno/draw_core.h"
#include "narration/craps_narrator.h"
#include "narration/keno_narrator.h"
#include "narration/spoken_numbers.h"
#include "testing/headless_backend.h"

namespace felt::narration {
namespace {

// The amounts a sentence names, in order.
std::vector<std::string> amounts_in(const std::string& text) {
  // The sign and the two decimals belong to the match, so "34.50" comes out as one amount, not as
  // 34 and 50. Any digit in the text counts as an amount, so a caller must first cut off what
  // holds other numbers.
  static const std::regex kAmount(R"(-?\d+(\.\d\d)?)");
  std::vector<std::string> found;
  for (std::sregex_iterator it(text.begin(), text.end(), kAmount), end; it != end; ++it) {
    found.push_back(it->str());
  }
  return found;
}

// What a step must be heard as: a stake collected (and its commission), or a win (and the
// commission taken off it).
std::vector<std::string> step_amounts(const craps::PlayerOutcome& o) {
  std::vector<std::string> amounts;
  // Follows the order of the steps, because the sentence is compared item by item. A win of 34.50
  // with 1.50 commission gives "34.50", "1.50"; a lost stake of 20 with 1 commission gives "20",
  // "1".
  for (int i = 0; i < o.step_count; ++i) {
    const craps::MoneyStep& s = o.steps[static_cast<std::size_t>(i)];
    amounts.push_back(money_text(s.kind == craps::MoneyKind::paid ? s.win : s.stake));
    // A zero commission is not spoken, so it must not be expected either.
    if (s.commission != 0) amounts.push_back(money_text(s.commission));
  }
  return amounts;
}

// One game runs through all the rolls, so points, banks and standing bets carry over from one to
// the next. The seed is fixed, so the generator yields the same numbers on each run.
TEST(NarratedMoney, EveryCrapsMoneySentenceHoldsTheRollsStepsAndTheBankAfter) {
  std::mt19937 random(2812);
  HeadlessBackend backend;
  Console con{backend, Pacing{0}};
  CrapsNarrator narrator(con);
  craps::CrapsGame game;
  int sentences = 0;
  for (int roll_count = 0; roll_count < 3000; ++roll_count) {
    for (int p = 1; p <= craps::kPlayers; ++p) {
      if (random() % 3 != 0) continue;  // most bets stand from roll to roll
      const craps::Spot spot{static_cast<int>(random() % craps::kSpots) + 1};
      // store_bet is called directly here, so the test itself must keep come bets off a table
      // without a point and line bets off one with a point.
      if ((game.point == 0 && craps::is_come_spot(spot)) ||
          (game.point > 0 && craps::is_line_spot(spot))) {
        continue;  // refused by bet entry
      }
      // A whole amount from 1 to the spot's limit: with a limit of 50 the remainder is 0 to 49,
      // and one is added.
      game.players[p].bet_amount =
          static_cast<Single>(random() % static_cast<unsigned>(craps::house_limit(spot)) + 1);
      craps::store_bet(game, p, spot);
    }
    // Marks the end of what was said before, so that only this roll's lines are read below.
    const std::size_t from = backend.narrated().size();
    const craps::RollOutcome roll = craps::play_roll(
        game, static_cast<Int16>(random() % 6 + 1), static_cast<Int16>(random() % 6 + 1));
    narrator.on_roll(game, roll);

    for (int p = 1; p <= craps::kPlayers; ++p) {
      const craps::PlayerOutcome& o = roll.players[p];
      std::vector<std::string> money, standing;
      for (std::size_t i = from; i < backend.narrated().size(); ++i) {
        const NarrationLine& l = backend.narrated()[i].line;
        // Seats count from 0 and players from 1: player 1 is seat 0.
        if (l.seat != p - 1) continue;
        (l.standing ? standing : money).push_back(l.text);
      }
      SCOPED_TRACE("roll " + std::to_string(roll_count) + ", player " + std::to_string(p));
      if (o.step_count == 0) {
        EXPECT_TRUE(money.empty());
      } else {
        // However many steps the roll made for a player, they share one sentence. This must stop
        // the test on failure, since money[0] is read next.
        ASSERT_EQ(money.size(), 1u);
        const std::string& text = money[0];
        // The spot's own number ("box 4") follows " on ": only what comes before is money.
        EXPECT_EQ(amounts_in(text.substr(0, text.rfind(" on "))), step_amounts(o)) << text;
        ++sentences;
      }
      if (o.step_count > 0) {
        ASSERT_EQ(standing.size(), 1u);
        // The semicolon closes the amount: without it a bank of 10 would also pass when 100 was
        // said.
        EXPECT_TRUE(standing[0].starts_with(player_called(game, p) + ": bank " +
                                            money_text(o.bank_after) + ";"))
            << standing[0];
      }
    }
  }
  EXPECT_GT(sentences, 1000) << "the evening hardly moved money: the bets were not placed";
}

TEST(NarratedMoney, EveryKenoResultHoldsTheCardsStakePaymentAndBankAfter) {
  std::mt19937 random(2813);
  HeadlessBackend backend;
  Console con{backend, Pacing{0}};
  // Two generators are at work: `random` picks the cards, bets and spots, and the console's own
  // supplies the drawn numbers. Both need a seed for a repeatable run.
  con.seed_random(2813);
  KenoNarrator narrator(con);
  keno::KenoGame game;
  static const std::regex kResult(
      R"(Keno game (\d+): card ([A-O]) bet (\d+), caught (\d+) of (\d+), paid (\d+)\.)");
  int results = 0;
  for (int games = 0; games < 500; ++games) {
    for (int c = 1; c <= keno::kCards; ++c) {
      if (random() % 4 != 0) continue;
      keno::Card& card = game.cards[c];
      card.bet_amount = static_cast<Int16>(random() % keno::kHouseLimit + 1);
      // Only slots 1 to count are written below, so numbers from an earlier, longer bet would
      // otherwise stay behind.
      card.spots.fill(0);
      const int count = static_cast<int>(random() % keno::kSlots) + 1;
      std::vector<bool> taken(keno::kNumbers + 1);
      // The slot advances only when a new number is found; a repeat draws again. This ends only
      // because a card has no more slots than the board has numbers.
      for (int s = 1; s <= count;) {
        const int n = static_cast<int>(random() % keno::kNumbers) + 1;
        if (taken[static_cast<std::size_t>(n)]) continue;
        taken[static_cast<std::size_t>(n)] = true;
        card.spots[static_cast<std::size_t>(s++)] = static_cast<Int16>(n);
      }
      card.spot_count = static_cast<Int16>(count);
    }
    const std::size_t from = backend.narrated().size();
    keno::clear_last_game(game);
    const keno::DrawOutcome draw = keno::play_draw(game, keno::draw_numbers(con.random()));
    narrator.on_draw(game, draw);
    // A game is told at the betting prompt that follows it, so the lines are read only after this
    // call.
    narrator.on_prompt(game, 0, keno::Prompt::bets);

    std::vector<bool> told(keno::kCards + 1);
    for (std::size_t i = from; i < backend.narrated().size(); ++i) {
      const NarrationLine& l = backend.narrated()[i].line;
      std::smatch m;
      if (l.standing) {
        const keno::CardOutcome& o = draw.cards[static_cast<std::size_t>(l.seat + 1)];
        EXPECT_NE(l.text.find(": bank " + money_text(o.bank_after.value()) + ";"),
                  std::string::npos)
            << l.text;
        continue;
      }
      // Prompts and other lines are passed over. A result with a different wording, or with cents
      // in it, is passed over too, but then its card stays untold and the last loop fails.
      if (!std::regex_match(l.text, m, kResult)) continue;
      // The letter gives the card's index: 'C' is card 3, whose seat is 2.
      const int c = m[2].str()[0] - 'A' + 1;
      SCOPED_TRACE(l.text);
      const keno::CardOutcome& o = draw.cards[static_cast<std::size_t>(c)];
      EXPECT_EQ(l.seat, c - 1);
      EXPECT_EQ(m[1].str(), money_text(draw.games_to_date.value()));
      EXPECT_EQ(std::stoi(m[3]), o.stake);
      EXPECT_EQ(std::stoi(m[4]), o.hits);
      EXPECT_EQ(std::stoi(m[5]), o.spot_count);
      EXPECT_EQ(std::stoi(m[6]), o.paid);
      told[static_cast<std::size_t>(c)] = true;
      ++results;
    }
    // Checks both directions: a card with a stake must have been told, and one without must not.
    for (int c = 1; c <= keno::kCards; ++c) {
      EXPECT_EQ(told[static_cast<std::size_t>(c)], draw.cards[static_cast<std::size_t>(c)].stake != 0)
          << "card " << c << ", game " << games;
    }
  }
  // Without this floor, a run in which no result line matched and no card held a stake would pass.
  EXPECT_GT(results, 1000);
}

}  // namespace
}  // namespace felt::narration
