// One roll of the dice on the screen: the prompts cleared, the come-out notices, ten animation
// frames and the faces that land; then the roll core plays the roll, and its outcome is shown:
// the counters, the shooter decision, the settlement heading and the player lines (written
// elsewhere). Also draw_die, which the layout uses too.
#include "craps/dice.h"

#include <array>

#include "console/text_codes.h"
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

void dice_pause(Console& con) { con.busy_pause(100, CounterKind::single); }

void show_point(Console& con, const RollOutcome& roll) {
  con.move_cursor(1, 62);
  con.write_text("YOUR POINT IS ");
  con.write_formatted("###", roll.point_after);
  if (roll.point_after != roll.total) {
    con.move_cursor(5, 62);
    con.write_text("   ROLL  AGAIN   ");
  }
}

void dice_passed_tones(Console& con) {
  con.play_tone(100, 5);
  con.play_tone(50, 15);
}

}  // namespace

void draw_die(Console& con, int die, int face) {
  con.set_colors(color::kBlack, color::kWhite);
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
  con.set_colors(color::kBrightWhite, color::kBlack);
}

DiceFaces roll_dice(Console& con) {
  con.move_cursor(3, 69);
  con.write_text("   ");
  // The faces shown now, 1 = left die: a break stop redraws the other die as it last fell.
  std::array<Int16, 3> shown{};
  // Unseen frames (no pace) are not drawn: the real roll covers both dice. Only a break stop at
  // a tone shows a frame, so then the dice it would show are drawn, in the order drawn.
  const bool animate = con.frames_shown();
  for (int frame = 0; frame < kFrames; ++frame) {
    for (int die = 1; die <= 2; ++die) {
      shown[die] = die_face(con.random_unit());
      if (animate) draw_die(con, die, shown[die]);
      try {
        con.play_tone(60, 0.5f);
      } catch (const BreakStop&) {
        if (!animate) {
          if (frame > 0 || die == 2) draw_die(con, 3 - die, shown[3 - die]);
          draw_die(con, die, shown[die]);
        }
        throw;
      }
      dice_pause(con);
    }
    dice_pause(con);
  }
  for (int die = 1; die <= 2; ++die) {
    shown[die] = die_face(con.random_unit());
    draw_die(con, die, shown[die]);
  }
  const DiceFaces faces{shown[1], shown[2]};
  const auto total = static_cast<Int16>(faces.die2 + faces.die1);
  con.play_tone(37, 10);
  con.move_cursor(3, 69);
  con.write_formatted("##", total);
  if (total > 9) con.write_char(kDiamond);
  return faces;
}

void show_roll_counters(Console& con, const RollOutcome& roll) {
  con.set_colors(color::kGreen, color::kBlack);
  con.move_cursor(15, 66);
  con.write_formatted("##", roll.roll_number);
  con.move_cursor(15, 72);
  con.write_formatted("##", roll.passes_shown);
}

void show_shooter_decision(Console& con, const RollOutcome& roll) {
  switch (roll.shooter) {
    case ShooterOutcome::natural:
      con.set_colors(color::kBrightWhite, color::kBlack);
      con.play_tone(220, 5);
      con.play_tone(440, 5);
      con.move_cursor(5, 62);
      con.write_text("  SHOOTER  WINS  ");
      break;
    case ShooterOutcome::craps:
      con.set_colors(color::kBrightWhite, color::kBlack);
      dice_passed_tones(con);
      con.move_cursor(5, 62);
      con.write_text("    C R A P S    ");
      break;
    case ShooterOutcome::point_made:
      con.move_cursor(5, 62);
      con.write_text(" MADE YOUR POINT ");
      break;
    case ShooterOutcome::seven_out:
      con.set_colors(color::kBrightWhite, color::kBlack);
      con.move_cursor(5, 62);
      con.write_text("    C R A P S    ");
      dice_passed_tones(con);
      break;
    case ShooterOutcome::point_set:
    case ShooterOutcome::no_decision:
      show_point(con, roll);
      break;
  }
}

void show_roll(Console& con, const RollOutcome& roll) {
  show_roll_counters(con, roll);
  show_shooter_decision(con, roll);
  con.move_cursor(15, 10);
  con.write_text("PAY ALL WINNERS / COLLECT FROM ALL LOSERS");
}

void play_game(CrapsGame& game, Console& con) {
  con.move_cursor(15, 1);
  con.write_spaces(59);
  con.move_cursor(16, 1);
  con.write_spaces(59);

  con.set_colors(color::kGreen, color::kBlack);
  con.move_cursor(5, 62);
  con.write_spaces(17);
  con.move_cursor(25, 1);
  con.write_spaces(79);

  con.move_cursor(5, 62);
  if (game.point == 0 && game.new_shooter_due == 0) {
    con.set_colors(color::blinking(color::kBlack), color::kGreen);
    con.write_text("   COMING  OUT   ");
    con.set_colors(color::kGreen, color::kBlack);
  } else if (game.point == 0 && game.new_shooter_due == 1) {
    con.write_text("   NEW SHOOTER   ");
    con.play_tone(220, 5);
    con.move_cursor(15, 62);
    con.write_spaces(17);
  }

  if (game.point == 0) {
    con.move_cursor(1, 62);
    con.write_spaces(18);
  }

  const DiceFaces faces = roll_dice(con);
  const RollOutcome roll = play_roll(game, faces.die1, faces.die2);
  if (game.events) game.events->on_roll(game, roll);
  show_roll(con, roll);
  show_player_lines(game, con);
  con.set_colors(color::kBrightWhite, color::kBlack);
}

}  // namespace felt::craps
