// Settlement of every bet after a roll, and the three money operations every decision goes
// through. The arithmetic is deliberately narrow: banks and today's figure are single precision,
// rounded once per operation; the to-date totals are Double. The shooter decision that sets
// line_won / line_lost, and the charging of the one-roll bets before the dice land, belong to the
// roll sequence.
//
// Two things here go beyond a literal reading of the rules, both so that no money moves for a bet
// that is not on the table:
//  - box bets are chosen by the spot the stake lies on, not by a box_number left behind by a
//    bet that has since moved;
//  - a travelled come or don't come bet carries its come point (come_point) until it is decided,
//    so a new shooter's history cannot re-judge it.
#include <string>

#include "console/number_format.h"
#include "craps/craps.h"
#include "craps/tables.h"

namespace felt::craps {
namespace {

constexpr Single kCommissionRate = 0.05f;  // taken on box bets that win, and on lay bets that lose

bool is_come_spot(int spot) { return spot == 1 || spot == 8; }
bool is_point_number(int total) {
  return total == 4 || total == 5 || total == 6 || total == 8 || total == 9 || total == 10;
}
bool is_craps(int total) { return total == 2 || total == 3 || total == 12; }

int spot_of(const PlayerRecord& r) { return static_cast<int>(r.bet_code); }

void pay(CrapsGame& game, int p, Single multiple, bool counted) {
  game.pay_multiple = multiple;
  if (counted) game.count_on_pay = -1;
  pay_bet(game, p);
}

void take_down(CrapsGame& game, int p) {
  game.players[p].hardway_flag = 0;
  take_down_bet(game, p);
}

// Field: pays even money on 3, 4, 9, 10, 11, double on 2, triple on 12. The stake is collected
// first and the payment returns it, so every roll counts the stake once.
void settle_field(CrapsGame& game, int p) {
  const int t = game.dice_total;
  collect_bet(game, p);
  if (t >= 5 && t <= 8) return;
  pay(game, p, 2, false);
  if (t == 2) pay(game, p, 1, false);
  if (t == 12) pay(game, p, 2, false);
}

void settle_line_win(CrapsGame& game, int p) {
  if (spot_of(game.players[p]) == 20) pay(game, p, 1, true);
  if (spot_of(game.players[p]) == 17) collect_bet(game, p);
}

void settle_line_loss(CrapsGame& game, int p) {
  if (spot_of(game.players[p]) == 20) collect_bet(game, p);
  // The don't pass is barred on a come-out 12: a push.
  if (spot_of(game.players[p]) == 17 && game.dice_total != 12) pay(game, p, 1, true);
}

struct OneRoll {
  int spot;
  Single multiple;  // includes the stake charged before the roll
};
// In the order they are paid.
constexpr OneRoll kOneRolls[] = {
    {18, 6},   // any seven
    {23, 16},  // any eleven
    {21, 9},   // any craps
    {22, 16},  // any three
    {29, 31},  // box cars
    {28, 31},  // snake eyes
};

bool one_roll_wins(const CrapsGame& game, int spot) {
  const int t = game.dice_total;
  switch (spot) {
    case 18: return t == 7;
    case 23: return t == 11;
    case 21: return is_craps(t);
    case 22: return t == 3;
    case 29: return game.die1 == 6 && game.die2 == 6;
    case 28: return t == 2;
  }
  return false;
}

// Big 6 / Big 8 and the hardways: one number wins (the hardways only the hard way), 7 loses,
// the easy way loses a hardway; a decided bet comes down.
struct NumberBet {
  int spot;
  int number;
  bool hard;
  Single multiple;
};
constexpr NumberBet kNumberBets[] = {
    {16, 6, false, 1},   // big six
    {19, 8, false, 1},   // big eight
    {24, 4, true, 8},    // hardway four
    {25, 10, true, 8},   // hardway ten
    {26, 6, true, 10},   // hardway six
    {27, 8, true, 10},   // hardway eight
};

void settle_number_bet(CrapsGame& game, int p, const NumberBet& bet) {
  const int t = game.dice_total;
  const bool pair = game.die1 == game.die2;
  if (t == bet.number && (!bet.hard || pair)) {
    pay(game, p, bet.multiple, true);
    take_down(game, p);
  } else if (t == 7 || t == bet.number) {
    collect_bet(game, p);
    take_down(game, p);
  }
}

// Place bets (box number > 0) and lay bets (< 0), with the 5% commission.
void settle_box_bet(CrapsGame& game, int p) {
  PlayerRecord& r = game.players[p];
  const int t = game.dice_total;
  const int box = static_cast<int>(r.box_number);
  game.commission = r.bet_amount * kCommissionRate;
  if (t == 7 && box > 0) {
    game.commission = 0;
    collect_bet(game, p);
    r.box_number = 0;
    take_down_bet(game, p);
  } else if (t == 7) {
    pay(game, p, 0.5f, true);
  } else if (t == box) {
    const Single multiple = (t == 4 || t == 10) ? 2.0f : (t == 5 || t == 9) ? 1.5f : 1.2f;
    pay(game, p, multiple, true);
  } else if (t == -box) {
    collect_bet(game, p);
    take_down_bet(game, p);
    r.box_number = 0;
  }
}

// A come bet (come true) or a don't come bet. This roll is the bet's own come-out roll while
// it has no come point yet: a bet is settled on every roll after the one it was placed for.
void settle_come_bet(CrapsGame& game, int p, bool come) {
  PlayerRecord& r = game.players[p];
  const int t = game.dice_total;
  bool won = false;
  bool decided = true;
  if (r.come_point == 0) {
    if (t == 7 || t == 11) {
      won = come;
    } else if (is_craps(t)) {
      won = !come;  // no bar on the don't come: its 12 wins
    } else {
      r.come_point = static_cast<Single>(t);
      decided = false;
    }
  } else if (t == static_cast<int>(r.come_point)) {
    won = come;
  } else if (t == 7) {
    won = !come;
  } else {
    decided = false;
  }
  if (!decided) return;
  if (won) {
    pay(game, p, 1, true);
  } else {
    collect_bet(game, p);
  }
  take_down_bet(game, p);
}

}  // namespace

bool holds_box_bet(const PlayerRecord& r) { return is_box_spot(spot_of(r)); }

void collect_bet(CrapsGame& game, int p) {
  PlayerRecord& r = game.players[p];
  const Single stake = r.bet_amount;
  r.bank = (r.bank - stake) - game.commission;
  game.house_profit_to_date += Double(stake);
  game.house_profit_to_date += Double(game.commission);
  game.house_pl_today = (game.house_pl_today + stake) + game.commission;
  game.total_bet_to_date += Double(stake);
}

void pay_bet(CrapsGame& game, int p) {
  PlayerRecord& r = game.players[p];
  const Single stake = r.bet_amount;
  Single win = stake * game.pay_multiple;
  win = win - game.commission;
  game.house_profit_to_date -= Double(win);
  game.house_pl_today -= win;
  r.bank += win;
  if (game.count_on_pay == -1) {
    game.count_on_pay = 0;
    game.total_bet_to_date += Double(stake);
  }
}

void take_down_bet(CrapsGame& game, int p) {
  PlayerRecord& r = game.players[p];
  r.come_roll = 0;
  r.come_point = 0;
  r.box_number = 0;
  r.hardway_flag = 0;
  r.bet_code = 96;
  r.bet_amount = 0;
}

Double cut_to_three_decimals(Double v) {
  const std::string text = number_to_text(v);
  const std::size_t exp_at = text.find('D');
  std::string fixed;
  if (exp_at == std::string::npos) {
    fixed = text;
  } else {
    // Exponent form (" d.dddD-xx"): a cut of its text would drop the exponent, so spell the same
    // decimal out in fixed form first. Only values of 1D+16 and more get a positive exponent, and
    // those carry at most two binary places: nothing to cut.
    const int exponent = std::stoi(text.substr(exp_at + 1));
    if (exponent >= 0) return v;
    std::string digits = text.substr(1, exp_at - 1);
    if (const std::size_t dot = digits.find('.'); dot != std::string::npos) digits.erase(dot, 1);
    fixed = text.substr(0, 1) + "." + std::string(static_cast<std::size_t>(-exponent - 1), '0') +
            digits;
  }
  const std::size_t point = fixed.find('.');
  if (point == std::string::npos) return v;
  const Double cut = text_to_double(fixed.substr(0, point + 4));
  return cut == Double(0) ? Double(0) : cut;
}

void settle_bets(CrapsGame& game, Console& con) {
  auto& players = game.players;
  con.move_cursor(15, 10);
  con.write_text("PAY ALL WINNERS / COLLECT FROM ALL LOSERS");
  game.commission = 0;

  for (int p = 1; p <= kPlayers; ++p)
    if (spot_of(players[p]) == 15) settle_field(game, p);

  if (game.line_won == -1)
    for (int p = 1; p <= kPlayers; ++p) settle_line_win(game, p);
  if (game.line_lost == -1)
    for (int p = 1; p <= kPlayers; ++p) settle_line_loss(game, p);

  for (const OneRoll& bet : kOneRolls) {
    if (!one_roll_wins(game, bet.spot)) continue;
    for (int p = 1; p <= kPlayers; ++p)
      if (spot_of(players[p]) == bet.spot) pay(game, p, bet.multiple, false);
  }

  for (const NumberBet& bet : kNumberBets)
    for (int p = 1; p <= kPlayers; ++p)
      if (spot_of(players[p]) == bet.spot) settle_number_bet(game, p, bet);

  for (int p = 1; p <= kPlayers; ++p) {
    PlayerRecord& r = players[p];
    // A box number left by a bet that has moved is no bet: clear it, move nothing.
    if (!holds_box_bet(r)) {
      r.box_number = 0;
      continue;
    }
    r.box_number = spot_box_value[spot_of(r)];
    settle_box_bet(game, p);
  }
  game.commission = 0;

  for (int p = 1; p <= kPlayers; ++p)
    if (spot_of(players[p]) == 1) settle_come_bet(game, p, true);
  for (int p = 1; p <= kPlayers; ++p)
    if (spot_of(players[p]) == 8) settle_come_bet(game, p, false);

  game.house_profit_to_date = cut_to_three_decimals(game.house_profit_to_date);
  game.total_bet_to_date = cut_to_three_decimals(game.total_bet_to_date);

  // A made point takes down the place bets on that number (they were paid above).
  if (game.line_won == -1) {
    for (int p = 1; p <= kPlayers; ++p) {
      PlayerRecord& r = players[p];
      const int box = static_cast<int>(r.box_number);
      if (box != 0 && holds_box_bet(r) && (box == game.dice_total || -box == game.dice_total)) {
        take_down_bet(game, p);
        r.box_number = 0;
      }
    }
  }
}

// A travelled come bet's point lives only in memory; the statistics file keeps the roll it came
// from. These two keep the file able to say it.
void anchor_come_points(CrapsGame& game) {
  auto& history = game.roll_history;
  // Any come bet's entry, also that of a bet still waiting for its first roll.
  auto in_use = [&](int slot, int except) {
    for (int q = 1; q <= kPlayers; ++q)
      if (q != except && is_come_spot(spot_of(game.players[q])) &&
          static_cast<int>(game.players[q].come_roll) == slot)
        return true;
    return false;
  };
  for (int p = 1; p <= kPlayers; ++p) {
    PlayerRecord& r = game.players[p];
    if (!is_come_spot(spot_of(r)) || r.come_point == 0) continue;
    const int slot = static_cast<int>(r.come_roll);
    if (slot >= 1 && slot <= kHistory && history[slot] == r.come_point) continue;
    // The bet's own entry has been overwritten by a later shooter: re-home it in an entry past the
    // current shooter's rolls, which nothing else reads. A shooter who has filled the history
    // leaves none; then an entry no come bet refers to gives way (nothing reads the old totals
    // of the hand).
    auto take = [&](int s) {
      if (in_use(s, p) && history[s] != r.come_point) return false;
      history[s] = r.come_point;
      r.come_roll = static_cast<Single>(s);
      return true;
    };
    bool done = false;
    for (int s = kHistory; !done && s > game.shooter_rolls && s >= 1; --s) done = take(s);
    for (int s = 1; !done && s <= kHistory; ++s) done = take(s);
  }
}

void restore_come_points(CrapsGame& game) {
  for (int p = 1; p <= kPlayers; ++p) {
    PlayerRecord& r = game.players[p];
    r.come_point = 0;
    if (!is_come_spot(spot_of(r)) || r.placed_since_roll != 0) continue;
    const int slot = static_cast<int>(r.come_roll);
    if (slot < 1 || slot > kHistory) continue;
    const Single point = game.roll_history[slot];
    if (is_point_number(static_cast<int>(point))) r.come_point = point;
  }
}

}  // namespace felt::craps
