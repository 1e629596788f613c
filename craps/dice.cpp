// One roll of the dice: the prompts cleared, the come-out notices, the one-roll stakes charged,
// ten animation frames and the real roll, the history, the shooter decision, then settlement
// and the player lines (both written elsewhere). Also draw_die, which the layout uses too.
#include "craps/dice.h"

#include "craps/craps.h"
#include "craps/tables.h"

namespace felt::craps {
namespace {

constexpr int kDiceTop = 2;
constexpr int kLeftDieColumn = 62;
constexpr int kRightDieColumn = 72;
constexpr int kFrames = 10;
constexpr std::uint8_t kPip = 2;
constexpr std::uint8_t kDiamond = 4;

constexpr bool is_one_roll_bet(int spot) {
  return spot == 18 || spot == 21 || spot == 22 || spot == 23 || spot == 28 || spot == 29;
}

void dice_pause(Console& con) { con.busy_pause(100, CounterKind::single); }

void show_point(CrapsGame& game, Console& con) {
  con.move_cursor(1, 62);
  con.write_text("YOUR POINT IS ");
  con.write_formatted("###", game.point);
  if (game.point != game.dice_total) {
    con.move_cursor(5, 62);
    con.write_text("   ROLL  AGAIN   ");
  }
}

void dice_passed_tones(Console& con) {
  con.play_tone(100, 5);
  con.play_tone(50, 15);
}

}  // namespace

void draw_die(CrapsGame& game, Console& con, int die) {
  con.set_colors(0, 7);
  const int face = game.dice_work[static_cast<std::size_t>(die)];
  const int left = die == 1 ? kLeftDieColumn : kRightDieColumn;
  for (int r = 1; r <= 3; ++r) {
    con.move_cursor(kDiceTop - 1 + r, left);
    for (int c = 1; c <= 3; ++c) {
      con.write_text(" ");
      // A face outside 1..6 (only from a damaged file) shows as a blank die.
      const bool pip = face >= 1 && face <= 6 && pip_pattern[face][r][c] == 1;
      if (pip) con.write_char(kPip); else con.write_text(" ");
    }
    con.write_text(" ");
  }
  con.set_colors(15, 0);
}

void roll_dice(CrapsGame& game, Console& con) {
  con.move_cursor(3, 69);
  con.write_text("   ");
  // Unseen frames (no pace) are not drawn: the real roll covers both dice. Only a break stop at
  // a tone shows a frame, so then the dice it would show are drawn, in the order drawn.
  const bool animate = con.frames_shown();
  for (int frame = 0; frame < kFrames; ++frame) {
    for (int die = 1; die <= 2; ++die) {
      game.dice_work[die] = die_face(con.random_unit());
      if (animate) draw_die(game, con, die);
      try {
        con.play_tone(60, 0.5f);
      } catch (const BreakStop&) {
        if (!animate) {
          if (frame > 0 || die == 2) draw_die(game, con, 3 - die);
          draw_die(game, con, die);
        }
        throw;
      }
      dice_pause(con);
    }
    dice_pause(con);
  }
  for (int die = 1; die <= 2; ++die) {
    game.dice_work[die] = die_face(con.random_unit());
    draw_die(game, con, die);
  }
  game.die1 = game.dice_work[1];
  game.die2 = game.dice_work[2];
  game.dice_total = static_cast<Int16>(game.die2 + game.die1);
  con.play_tone(37, 10);
  con.move_cursor(3, 69);
  con.write_formatted("##", game.dice_total);
  if (game.dice_total > 9) con.write_char(kDiamond);
}

void record_roll(CrapsGame& game, Console& con) {
  con.set_colors(2, 0);
  make_room_for_roll(game);
  game.shooter_rolls = static_cast<Int16>(game.shooter_rolls + 1);
  game.roll_history[static_cast<std::size_t>(game.shooter_rolls)] = game.dice_total;
  con.move_cursor(15, 66);
  con.write_formatted("##", game.shooter_rolls);
  con.move_cursor(15, 72);
  con.write_formatted("##", game.shooter_passes);
}

void show_shooter_decision(CrapsGame& game, Console& con) {
  const ShooterStep step = decide_shooter(game.point, game.new_shooter_due, game.dice_total);
  switch (step.outcome) {
    case ShooterOutcome::natural:
      con.set_colors(15, 0);
      con.play_tone(220, 5);
      con.play_tone(440, 5);
      con.move_cursor(5, 62);
      con.write_text("  SHOOTER  WINS  ");
      break;
    case ShooterOutcome::craps:
      con.set_colors(15, 0);
      dice_passed_tones(con);
      con.move_cursor(5, 62);
      con.write_text("    C R A P S    ");
      break;
    case ShooterOutcome::point_made:
      con.move_cursor(5, 62);
      con.write_text(" MADE YOUR POINT ");
      break;
    case ShooterOutcome::seven_out:
      con.set_colors(15, 0);
      con.move_cursor(5, 62);
      con.write_text("    C R A P S    ");
      dice_passed_tones(con);
      break;
    case ShooterOutcome::point_set:
    case ShooterOutcome::no_decision:
      break;
  }
  game.point = step.point;
  game.new_shooter_due = step.new_shooter_due;
  if (step.line_won) game.line_won = -1;
  if (step.line_lost) game.line_lost = -1;
  if (step.count_pass) game.shooter_passes = count_up(game.shooter_passes);
  if (step.dice_pass) {
    game.shooter_rolls = 0;
    game.shooter_passes = 0;
  }
  if (step.outcome == ShooterOutcome::point_set || step.outcome == ShooterOutcome::no_decision)
    show_point(game, con);
}

void roll_sequence(CrapsGame& game, Console& con) {
  con.move_cursor(15, 1);
  con.write_spaces(59);
  con.move_cursor(16, 1);
  con.write_spaces(59);

  con.set_colors(2, 0);
  con.move_cursor(5, 62);
  con.write_spaces(17);
  con.move_cursor(25, 1);
  con.write_spaces(79);

  game.line_won = 0;
  game.line_lost = 0;
  con.move_cursor(5, 62);
  if (game.point == 0 && game.new_shooter_due == 0) {
    con.set_colors(16, 2);
    con.write_text("   COMING  OUT   ");
    con.set_colors(2, 0);
  } else if (game.point == 0 && game.new_shooter_due == 1) {
    con.write_text("   NEW SHOOTER   ");
    con.play_tone(220, 5);
    con.move_cursor(15, 62);
    con.write_spaces(17);
  }

  game.rolls_to_date += Double(1);
  game.rolls_today += 1;
  // Carried from day to day while the scores are saved: it stops at its top instead of ending
  // the game with an overflow.
  game.roll_tally = count_up(game.roll_tally);

  if (game.point == 0) {
    con.move_cursor(1, 62);
    con.write_spaces(18);
  }

  for (int p = 1; p <= kPlayers; ++p) {
    PlayerRecord& r = game.players[p];
    r.placed_since_roll = 0;
    if (r.bet_amount == 0) r.box_number = 0;
    // One-roll stakes are charged before the dice land.
    if (is_one_roll_bet(static_cast<int>(r.bet_code)) &&
        r.bet_code == static_cast<Single>(static_cast<int>(r.bet_code)))
      collect_bet(game, p);
  }

  roll_dice(game, con);
  record_roll(game, con);
  show_shooter_decision(game, con);
  settle_bets(game, con);
  show_player_lines(game, con);
  con.set_colors(15, 0);
}

}  // namespace felt::craps
