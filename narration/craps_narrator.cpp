// The craps narrator's sentences. Every amount is a money step of the roll's outcome as it stands
// (no sums the outcome does not hold), so what is heard is what the bank did.
#include "narration/craps_narrator.h"

#include <vector>

#include "craps/tables.h"
#include "narration/spoken_numbers.h"

namespace felt::narration {

using craps::CrapsGame;
using craps::Spot;
using Urgency = NarrationLine::Urgency;
using Detail = NarrationLine::Detail;

namespace {

// The layout's label, spoken: "Box # 4 to come" and "Box #10 to come" without the sign.
std::string spot_label_spoken(Spot spot) {
  std::string label(craps::spot_label(spot));
  if (const auto at = label.find('#'); at != std::string::npos) {
    const std::size_t end = label.find_first_not_of(' ', at + 1);
    // In "Box # 4 to come" the sign is at 4 and the digit at 6, so two characters go; in "Box #10
    // to come" only the sign does.
    label.erase(at, end - at);
  }
  return label;
}

std::string limit_words(Spot spot) {
  // Two limits are known here: whatever is not 500 is spoken as fifty, so a further limit in
  // house_limit needs its own words.
  return craps::house_limit(spot) == 500 ? "five hundred" : "fifty";
}

std::string marker_sentence(Spot spot) {
  return "Marker on " + spot_label_spoken(spot) + ", limit " + limit_words(spot) + ".";
}

std::string bet_text(const craps::PlayerRecord& r) {
  // The spot test comes first because a record without a bet may hold a code that names no spot; a
  // zero amount counts as no bet too.
  if (!craps::is_spot(r.bet_code) || r.bet_amount == 0) return "no bet";
  return "bet " + money_text(r.bet_amount) + " on " + spot_phrase(r.bet_code);
}

std::string shooter_sentence(const craps::RollOutcome& roll) {
  using craps::ShooterOutcome;
  switch (roll.shooter) {
    case ShooterOutcome::natural: return "Natural.";
    case ShooterOutcome::craps: return "Craps.";
    case ShooterOutcome::point_set: return "The point is " + number_word(roll.point_after) + ".";
    case ShooterOutcome::point_made: return "Point made.";
    case ShooterOutcome::seven_out: return "Seven out.";
    case ShooterOutcome::no_decision:
      return "The point is still " + number_word(roll.point_after) + ".";
  }
  // Reached only by a value outside the enumerators; each case above returns.
  return "";
}

}  // namespace

std::string player_called(const CrapsGame& game, int player) {
  std::string name = game.player_name[static_cast<std::size_t>(player)];
  // For a name of blanks the search gives npos, and npos + 1 wraps to 0, so the whole name is
  // erased and the letter below is used.
  name.erase(name.find_last_not_of(' ') + 1);
  if (name.empty() || name == "Player") {
    // Players count from 1, so 1 becomes A and 2 becomes B. A name left as plain "Player" gets its
    // letter too, or several seats would sound alike.
    return "Player " + std::string(1, static_cast<char>('A' + player - 1));
  }
  return name;
}

std::string spot_phrase(Spot spot) {
  // One row per spot, in spot order: what follows "10 on".
  static constexpr const char* kPhrases[craps::kSpots + 1] = {
      "no spot",                                                         //  0
      "the come bet",                                                    //  1
      "box 4 to come", "box 5 to come", "box 6 to come",                 //  2..4
      "box 8 to come", "box 9 to come", "box 10 to come",                //  5..7
      "don't come",                                                      //  8
      "box 4 don't come", "box 5 don't come", "box 6 don't come",        //  9..11
      "box 8 don't come", "box 9 don't come", "box 10 don't come",       // 12..14
      "the field", "big six", "don't pass", "any seven", "big eight",    // 15..19
      "the pass line", "any craps", "any three", "any eleven",           // 20..23
      "hard four", "hard ten", "hard six", "hard eight",                 // 24..27
      "snake eyes", "box cars",                                          // 28..29
  };
  // The check keeps the index inside the table. The phrases are found by position alone, so a
  // change in spot numbering must be matched there.
  return craps::is_spot(spot) ? kPhrases[craps::number(spot)] : kPhrases[0];
}

std::string roll_sentence(const craps::RollOutcome& roll) {
  return "Roll " + std::to_string(roll.roll_number) + ": " + number_word(roll.die1) + " and " +
         number_word(roll.die2) + ", " + number_word(roll.total) + ". " + shooter_sentence(roll);
}

std::string money_sentence(const CrapsGame& game, int player, const craps::PlayerOutcome& o) {
  std::vector<std::string> parts;
  bool paid_later = false;
  // Walks backwards so that each stake already knows whether a payment comes after it. A stake of
  // 5 followed by a win of 10 is "pays" and "wins"; a stake with no later payment, or one after
  // the last payment, is "loses".
  for (int i = o.step_count - 1; i >= 0; --i) {
    const craps::MoneyStep& step = o.steps[static_cast<std::size_t>(i)];
    std::string part;
    if (step.kind == craps::MoneyKind::paid) {
      part = "wins " + money_text(step.win);
      if (step.commission != 0) part += " after " + money_text(step.commission) + " commission";
      paid_later = true;
    } else {
      // A stake that a payment of the same roll follows was only its price (the field, a
      // one-roll bet): paid rather than lost.
      part = (paid_later ? "pays " : "loses ") + money_text(step.stake);
      if (step.commission != 0) part += " plus " + money_text(step.commission) + " commission";
    }
    // Inserting at the front restores the order in which the steps happened.
    parts.insert(parts.begin(), part);
  }
  // No money moved for this player; on_roll takes the empty text as nothing to say.
  if (parts.empty()) return "";
  std::string text = player_called(game, player) + " ";
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i > 0 ? " and " : "") + parts[i];
  return text + " on " + spot_phrase(o.spot) + ".";
}

std::string standing_sentence(const CrapsGame& game, int player) {
  const craps::PlayerRecord& r = game.players[static_cast<std::size_t>(player)];
  return player_called(game, player) + ": bank " + money_text(r.bank) + "; " + bet_text(r) + ".";
}

void CrapsNarrator::say(std::string text, Urgency urgency, Detail detail, int seat,
                        bool standing) {
  con_.narrate(NarrationLine{std::move(text), urgency, detail, seat, standing});
}

void CrapsNarrator::say_standing(const CrapsGame& game, int player) {
  // The one call here that marks its line as a standing. Seats count from 0 while players count
  // from 1, hence the subtraction here and in the other handlers.
  say(standing_sentence(game, player), Urgency::queue, Detail::full, player - 1, true);
}

void CrapsNarrator::on_start(const CrapsGame&, Int16) {
  say("Craps table open.", Urgency::queue, Detail::brief);
}

void CrapsNarrator::on_bet(const CrapsGame& game, int player) {
  const craps::PlayerRecord& r = game.players[static_cast<std::size_t>(player)];
  std::string text = player_called(game, player);
  // The same test as in bet_text, so this line and the standing that follows it agree on whether
  // there is a bet.
  text += craps::is_spot(r.bet_code) && r.bet_amount != 0
              ? " bets " + money_text(r.bet_amount) + " on " + spot_phrase(r.bet_code) + "."
              : " has no bet.";
  say(std::move(text), Urgency::queue, Detail::brief, player - 1);
  say_standing(game, player);
}

void CrapsNarrator::on_name(const CrapsGame& game, int player) {
  // The letter is spelt out because player_called gives the new name; if that is blank, the line
  // becomes "Player A is Player A."
  say("Player " + std::string(1, static_cast<char>('A' + player - 1)) + " is " +
          player_called(game, player) + ".",
      Urgency::queue, Detail::brief, player - 1);
}

void CrapsNarrator::on_cancel(const CrapsGame& game, int player) {
  say(player_called(game, player) + " leaves the table.", Urgency::queue, Detail::brief,
      player - 1);
}

void CrapsNarrator::on_roll(const CrapsGame& game, const craps::RollOutcome& roll) {
  // The order is the dice first, then what each player won or lost, then the new standings, so no
  // bank figure is heard before all the money sentences are queued.
  say(roll_sentence(roll), Urgency::queue, Detail::brief);
  for (int p = 1; p <= craps::kPlayers; ++p) {
    const craps::PlayerOutcome& o = roll.players[static_cast<std::size_t>(p)];
    if (std::string text = money_sentence(game, p, o); !text.empty()) {
      say(std::move(text), Urgency::queue, Detail::full, p - 1);
    }
  }
  for (int p = 1; p <= craps::kPlayers; ++p) {
    const craps::PlayerOutcome& o = roll.players[static_cast<std::size_t>(p)];
    // Players whom the roll did not touch stay silent. The bank comparison also catches a change
    // that came with no money step.
    if (o.step_count > 0 || o.taken_down || o.bank_after != o.bank_before) say_standing(game, p);
  }
  // Lets the next wait for bets be announced again; on_prompt sets the flag when it speaks, and
  // only a roll clears it here.
  round_open_ = false;
}

void CrapsNarrator::on_end(const CrapsGame&, craps::TableEnd how) {
  using craps::TableEnd;
  // The last branch takes every ending other than the two tested.
  const char* text = how == TableEnd::keep_scores    ? "The table closes; today's play is kept."
                     : how == TableEnd::totals_only ? "The table closes; only the totals are kept."
                                                    : "The table closes; the house totals are reset.";
  say(text, Urgency::queue, Detail::brief);
}

void CrapsNarrator::on_prompt(const CrapsGame& game, int player, craps::Prompt prompt) {
  switch (prompt) {
    case craps::Prompt::bets:
      // Once a round: after every command the wait is shown again, and saying it each time would
      // bury what happened.
      if (round_open_) return;
      round_open_ = true;
      say("Bets: a player's letter, or space to roll.", Urgency::queue, Detail::brief);
      return;
    case craps::Prompt::amount:
      // Normally cuts off what is being said, so a quick typist hears the current question;
      // prompt_urgency makes the exception after a refusal.
      say(player_called(game, player) + ", amount?", prompt_urgency(), Detail::brief, player - 1);
      return;
    case craps::Prompt::spot:
      // Said with the marker's first place, which the table reports next.
      marker_prompt_ = true;
      return;
  }
}

void CrapsNarrator::on_marker(const CrapsGame& game, int player, Spot spot) {
  std::string text = marker_sentence(spot);
  // Only the first marker after a spot prompt carries the name and question; later moves speak
  // just the place and its limit.
  if (marker_prompt_) text = player_called(game, player) + ", spot? " + text;
  // Must be read before the flag is cleared below. Plain marker moves do not call prompt_urgency,
  // so they leave a pending refusal flag as it is, and they interrupt so that fast moves do not
  // pile up.
  const Urgency urgency = marker_prompt_ ? prompt_urgency() : Urgency::interrupt;
  marker_prompt_ = false;
  say(std::move(text), urgency, Detail::brief, player - 1);
}

Urgency CrapsNarrator::prompt_urgency() {
  // A prompt that follows a refusal waits for it: cutting it off would leave the reason unsaid.
  const bool after_refusal = refused_;
  // Cleared on reading, so one refusal holds back one prompt: after "more than 500" the next
  // amount prompt queues, and the one after that interrupts again.
  refused_ = false;
  return after_refusal ? Urgency::queue : Urgency::interrupt;
}

void CrapsNarrator::on_refused(const CrapsGame& game, int player, craps::Refusal why) {
  const craps::PlayerRecord& r = game.players[static_cast<std::size_t>(player)];
  std::string text;
  switch (why) {
    case craps::Refusal::bet_locked:
      text = "Refused: " + player_called(game, player) + "'s bet is locked in.";
      break;
    case craps::Refusal::over_amount_limit: text = "Refused: more than 500. Amount?"; break;
    case craps::Refusal::over_house_limit:
      // Speaks the amount in the player's record, so the table must have stored the reduced bet
      // before it reports this refusal.
      text = "Over the house limit: cut to " + money_text(r.bet_amount) + ".";
      break;
    case craps::Refusal::illegal_bet: text = "Refused: illegal bet."; break;
  }
  say(std::move(text), Urgency::interrupt, Detail::brief, player - 1);
  // Stays set until an amount prompt or the first marker of a spot prompt reads it through
  // prompt_urgency.
  refused_ = true;
}

}  // namespace felt::narration
