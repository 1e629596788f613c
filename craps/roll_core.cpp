// The roll's steps on the game state; see roll_core.h. The roll sequence (dice.cpp) draws and
// sounds what they return.
#include "craps/roll_core.h"

namespace felt::craps {

// Takes a fresh outcome: step_count is set here only for one-roll bets, and settlement appends its
// steps after whatever count it finds.
void begin_roll(CrapsGame& game, RollOutcome& roll) {
  drop_stakes_without_bet(game);
  game.line_won = false;
  game.line_lost = false;
  game.rolls_to_date += Double(1);
  game.rolls_today += 1;
  // Carried from day to day while the scores are saved: it stops at its top instead of ending
  // the game with an overflow.
  game.roll_tally = count_up(game.roll_tally);
  roll.rolls_to_date = game.rolls_to_date;
  roll.rolls_today = game.rolls_today;
  roll.roll_tally = game.roll_tally;

  for (int p = 1; p <= kPlayers; ++p) {
    PlayerRecord& r = game.players[p];
    PlayerOutcome& o = roll.players[p];
    // Copied before the charge below, so bank_before still includes a one-roll stake.
    o.spot = spot_of(r);
    o.stake = r.bet_amount;
    o.bank_before = r.bank;
    r.placed_since_roll = false;
    if (r.bet_amount == 0) r.box_number = kNoBox;
    // Settlement only pays these spots and never collects them: $5 on any seven leaves the bank
    // here, and a 7 later pays 5 x 6 = 30, a net gain of 25.
    if (is_one_roll_spot(o.spot)) {
      o.steps[0] = collect_bet(game, p, 0);
      o.step_count = 1;
    }
    o.bank_after = r.bank;
  }
  roll.house_pl_today = game.house_pl_today;
  roll.house_profit_to_date = game.house_profit_to_date;
  roll.total_bet_to_date = game.total_bet_to_date;
}

void land_dice(CrapsGame& game, Int16 die1, Int16 die2, RollOutcome& roll) {
  game.die1 = die1;
  game.die2 = die2;
  game.dice_total = static_cast<Int16>(die2 + die1);
  roll.die1 = die1;
  roll.die2 = die2;
  roll.total = game.dice_total;

  // With 100 entries used, this frees one and steps shooter_rolls back to 99, so the increment
  // below lands on 100 and not past the array.
  make_room_for_roll(game);
  game.shooter_rolls = static_cast<Int16>(game.shooter_rolls + 1);
  game.roll_history[static_cast<std::size_t>(game.shooter_rolls)] = game.dice_total;
  roll.roll_number = game.shooter_rolls;
  roll.passes_shown = game.shooter_passes;

  const ShooterStep step = decide_shooter(game.point, game.new_shooter_due, game.dice_total);
  roll.shooter = step.outcome;
  roll.point_before = game.point;
  roll.new_shooter_due_before = game.new_shooter_due;
  game.point = step.point;
  game.new_shooter_due = step.new_shooter_due;
  // The flags are only ever raised here, so they rely on begin_roll having cleared them;
  // settle_bets reads them next.
  if (step.line_won) game.line_won = true;
  if (step.line_lost) game.line_lost = true;
  if (step.count_pass) game.shooter_passes = count_up(game.shooter_passes);
  // Only the counters restart, after roll_number was copied; the old totals stay in the history
  // until the next shooter's rolls overwrite them from entry 1.
  if (step.dice_pass) {
    game.shooter_rolls = 0;
    game.shooter_passes = 0;
  }
  roll.point_after = game.point;
  roll.new_shooter_due_after = game.new_shooter_due;
  roll.line_won = step.line_won;
  roll.line_lost = step.line_lost;
  roll.dice_passed = step.dice_pass;
  roll.shooter_rolls_after = game.shooter_rolls;
  roll.shooter_passes_after = game.shooter_passes;
}

// The order matters: one-roll stakes are charged before the total is known, and settlement needs
// the dice and line flags that land_dice stores.
RollOutcome play_roll(CrapsGame& game, Int16 die1, Int16 die2) {
  RollOutcome roll;
  begin_roll(game, roll);
  land_dice(game, die1, die2, roll);
  settle_bets(game, roll);
  return roll;
}

}  // namespace felt::craps
