// The keno narrator's sentences. A card's stake and payment are the outcome's own figures.
#include "narration/keno_narrator.h"

#include <utility>
#include <vector>

#include "keno/tables.h"
#include "narration/spoken_numbers.h"

namespace felt::narration {

using keno::KenoGame;
using Urgency = NarrationLine::Urgency;
using Detail = NarrationLine::Detail;

namespace {

std::string letter(int card) { return std::string(1, keno::card_letter(card)); }

// Slots count from 1 and a 0 marks an empty one, so slots holding 5, 17, 0 and 33 read as "5, 17
// and 33": a gap is skipped, not spoken.
std::string spots_text(const keno::Card& c) {
  std::vector<std::string> spots;
  for (int s = 1; s <= keno::kSlots; ++s) {
    if (c.spots[static_cast<std::size_t>(s)] > 0) {
      spots.push_back(std::to_string(c.spots[static_cast<std::size_t>(s)]));
    }
  }
  return joined(spots);
}

// Counts the filled slots, so the spot prompt can take this plus one as the next spot's number.
int held(const keno::Card& c) {
  int n = 0;
  for (int s = 1; s <= keno::kSlots; ++s) n += c.spots[static_cast<std::size_t>(s)] > 0 ? 1 : 0;
  return n;
}

}  // namespace

std::string card_called(const KenoGame& game, int card) {
  std::string name = game.cards[static_cast<std::size_t>(card)].player_name;
  // Trims trailing blanks. For an all-blank name find_last_not_of gives npos, and npos + 1 wraps
  // to 0, so the erase empties the string instead of failing.
  name.erase(name.find_last_not_of(' ') + 1);
  // The bare name "Card" counts as no name, which avoids "Card, card C".
  if (name.empty() || name == "Card") return "Card " + letter(card);
  return name + ", card " + letter(card);
}

std::string card_result_sentence(const KenoGame&, const keno::DrawOutcome& draw, int card) {
  const keno::CardOutcome& o = draw.cards[static_cast<std::size_t>(card)];
  // say_draw relies on this empty string to skip the card and to notice a game in which no card
  // played.
  if (o.stake == 0) return "";
  return "Keno game " + money_text(draw.games_to_date.value()) + ": card " + letter(card) +
         " bet " + money_text(o.stake) + ", caught " + std::to_string(o.hits) + " of " +
         std::to_string(o.spot_count) + ", paid " + money_text(o.paid) + ".";
}

std::string drawn_sentence(const keno::DrawOutcome& draw) {
  std::vector<std::string> numbers;
  for (int i = 1; i <= keno::kDrawn; ++i) {
    numbers.push_back(std::to_string(draw.numbers[static_cast<std::size_t>(i)]));
  }
  return "Drawn: " + joined(numbers) + ".";
}

std::string standing_sentence(const KenoGame& game, int card) {
  const keno::Card& c = game.cards[static_cast<std::size_t>(card)];
  std::string text = card_called(game, card) + ": bank " + money_text(c.bank.value()) + "; ";
  if (c.bet_amount == 0) return text + "no bet.";
  const int spots = held(c);
  return text + "bet " + money_text(c.bet_amount) + " on " + std::to_string(spots) +
         (spots == 1 ? " spot." : " spots.");
}

void KenoNarrator::say(std::string text, Urgency urgency, Detail detail, int seat,
                       bool standing) {
  con_.narrate(NarrationLine{std::move(text), urgency, detail, seat, standing});
}

// Reading the flag also clears it, so just the first prompt after a refusal queues: after
// "Refused: 23 is already a spot." the next "Spot 4?" waits, and the one after that interrupts
// again.
Urgency KenoNarrator::prompt_urgency() {
  // A prompt that follows a refusal waits for it: cutting it off would leave the reason unsaid.
  const bool after_refusal = refused_;
  refused_ = false;
  return after_refusal ? Urgency::queue : Urgency::interrupt;
}

// Results come first, then the numbers, then the standings, all queued so that none cuts off
// another. Cards count from 1 but seats from 0, hence c - 1.
void KenoNarrator::say_draw(const KenoGame& game, const keno::DrawOutcome& draw) {
  bool any = false;
  for (int c = 1; c <= keno::kCards; ++c) {
    if (std::string text = card_result_sentence(game, draw, c); !text.empty()) {
      say(std::move(text), Urgency::queue, Detail::brief, c - 1);
      any = true;
    }
  }
  // Without this line a game with no stakes would be told only by its drawn numbers, which are
  // full detail.
  if (!any) {
    say("Keno game " + money_text(draw.games_to_date.value()) + ": no card played.",
        Urgency::queue, Detail::brief);
  }
  say(drawn_sentence(draw), Urgency::queue, Detail::full);
  for (int c = 1; c <= keno::kCards; ++c) {
    const keno::CardOutcome& o = draw.cards[static_cast<std::size_t>(c)];
    // A card paid exactly its stake has an unchanged bank, yet still gets a standing because its
    // stake is not 0; a card that sat out with the same bank is passed over.
    if (o.stake != 0 || o.paid != 0 || o.bank_after.value() != o.bank_before.value()) {
      say(standing_sentence(game, c), Urgency::queue, Detail::full, c - 1, true);
    }
  }
}

void KenoNarrator::on_start(const KenoGame&, Int16) {
  say("Keno table open.", Urgency::queue, Detail::brief);
}

// When spot entry ends, spot_taken_ can still hold the last spot, as no further spot prompt used
// it up; left there, it would open the next card's first spot prompt.
void KenoNarrator::on_bet(const KenoGame& game, int card) {
  spot_taken_.clear();  // the bet names every spot
  const keno::Card& c = game.cards[static_cast<std::size_t>(card)];
  std::string text = card_called(game, card);
  text += c.bet_amount == 0 ? " has no bet."
                            : " bets " + money_text(c.bet_amount) + " on " + spots_text(c) + ".";
  say(std::move(text), Urgency::queue, Detail::brief, card - 1);
  say(standing_sentence(game, card), Urgency::queue, Detail::full, card - 1, true);
}

void KenoNarrator::on_name(const KenoGame& game, int card) {
  std::string name = game.cards[static_cast<std::size_t>(card)].player_name;
  name.erase(name.find_last_not_of(' ') + 1);
  say("Card " + letter(card) + " is " + (name.empty() ? "without a name" : name) + ".",
      Urgency::queue, Detail::brief, card - 1);
}

void KenoNarrator::on_cancel(const KenoGame& game, int card) {
  say(card_called(game, card) + " leaves the table.", Urgency::queue, Detail::brief, card - 1);
}

void KenoNarrator::on_draw(const KenoGame&, const keno::DrawOutcome& draw) {
  // Said at the next prompt: the board shows the numbers one by one first.
  unsaid_draw_ = draw;
  // Lets the next betting wait announce itself again.
  round_open_ = false;
}

void KenoNarrator::on_end(const KenoGame& game, keno::TableEnd how) {
  // The table can close before another betting wait comes, so a draw still held is told here,
  // ahead of the closing line.
  if (unsaid_draw_) say_draw(game, *unsaid_draw_);
  unsaid_draw_.reset();
  using keno::TableEnd;
  const char* text = how == TableEnd::keep_scores    ? "The table closes; today's play is kept."
                     : how == TableEnd::totals_only ? "The table closes; only the totals are kept."
                                                    : "The table closes; the house totals are reset.";
  say(text, Urgency::queue, Detail::brief);
}

void KenoNarrator::on_prompt(const KenoGame& game, int card, keno::Prompt prompt) {
  switch (prompt) {
    case keno::Prompt::bets:
      // The held draw goes out before the bets line and is then dropped, so later waits in the
      // round do not repeat it.
      if (unsaid_draw_) say_draw(game, *unsaid_draw_);
      unsaid_draw_.reset();
      // Once a round: the wait is shown again after every command.
      if (round_open_) return;
      round_open_ = true;
      // Queued, not interrupting, so that results queued just above are heard to the end.
      say("Bets: a card's letter, or space to play.", Urgency::queue, Detail::brief);
      return;
    case keno::Prompt::amount:
      say(card_called(game, card) + ", amount? Limit " + std::to_string(keno::kHouseLimit) + ".",
          prompt_urgency(), Detail::brief, card - 1);
      return;
    case keno::Prompt::spot: {
      const int next = held(game.cards[static_cast<std::size_t>(card)]) + 1;
      // exchange takes the text and leaves it empty, so a taken spot is said once: "23 taken. Spot
      // 4?", then after a refusal just "Spot 4?".
      std::string text = std::exchange(spot_taken_, "") + "Spot " + std::to_string(next) + "?";
      say(std::move(text), prompt_urgency(), Detail::brief, card - 1);
      return;
    }
  }
}

void KenoNarrator::on_spot(const KenoGame& game, int card, int slot) {
  // Said with the next spot's prompt, which follows at once; the last one with the bet.
  const keno::Card& c = game.cards[static_cast<std::size_t>(card)];
  spot_taken_ = std::to_string(c.spots[static_cast<std::size_t>(slot)]) + " taken. ";
}

// The reason interrupts whatever is being said, and refused_ then makes the prompt that follows
// wait for it. Only spot_taken uses number.
void KenoNarrator::on_refused(const KenoGame&, int card, keno::Refusal why, int number) {
  std::string text;
  switch (why) {
    case keno::Refusal::over_limit:
      text = "Refused: more than " + std::to_string(keno::kHouseLimit) + ".";
      break;
    case keno::Refusal::not_a_spot: text = "Refused: spots are 1 to 80."; break;
    case keno::Refusal::spot_taken:
      text = "Refused: " + std::to_string(number) + " is already a spot.";
      break;
  }
  say(std::move(text), Urgency::interrupt, Detail::brief, card - 1);
  refused_ = true;
}

}  // namespace felt::narration
