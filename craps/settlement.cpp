// Settlement of every bet after a roll, and the three money operations every decision goes
// through. No screen: each step is recorded in the roll's outcome, which the display shows. The
// arithmetic is deliberately narrow: banks and today's figure are single precision, rounded once
// per operation; the to-date totals are Double. The shooter decision that sets line_won /
// line_lost, and the charging of the one-roll bets before the dice land, belong to the roll core.
//
// Two things here go beyond a literal reading of the rules, both so that no money moves for a bet
// that is not on the table:
//  - box bets are chosen by the spot the stake lies on, not by a box_number left behind by a
//    bet that has since moved;
//  - a travelled come or don't come bet carries its come point (come_point) until it is decided,
//    so a new shooter's history cannot re-judge it.
#include "craps/settlement.h"

#include "console/number_format.h"

namespace felt::craps {
namespace {

constexpr Single kCommissionRate = 0.05f;  // taken on box bets that win, and on lay bets that lose

bool is_craps(int total) { return total == 2 || total == 3 || total == 12; }

// The game and the outcome being written, with the money operations that record their steps.
struct Settling {
  CrapsGame& game;
  RollOutcome& roll;

  void note(int p, const MoneyStep& step) {
    PlayerOutcome& o = roll.players[p];
    o.steps.at(static_cast<std::size_t>(o.step_count)) = step;
    ++o.step_count;
  }
  void collect(int p, Single commission = 0) { note(p, collect_bet(game, p, commission)); }
  void pay(int p, Single multiple, bool counted, Single commission = 0) {
    note(p, pay_bet(game, p, multiple, commission, counted));
  }
  void take_down(int p) {
    take_down_bet(game, p);
    roll.players[p].taken_down = true;
  }
  int total() const { return game.dice_total; }
  Spot spot(int p) const { return spot_of(game.players[p]); }
};

// Field: pays even money on 3, 4, 9, 10, 11, double on 2, triple on 12. The stake is collected
// first and the payment returns it, so every roll counts the stake once.
void settle_field(Settling& s, int p) {
  const int t = s.total();
  s.collect(p);
  if (t >= 5 && t <= 8) return;
  s.pay(p, 2, false);
  if (t == 2) s.pay(p, 1, false);
  if (t == 12) s.pay(p, 2, false);
}

void settle_line_win(Settling& s, int p) {
  if (s.spot(p) == Spot::pass_line) s.pay(p, 1, true);
  if (s.spot(p) == Spot::dont_pass) s.collect(p);
}

void settle_line_loss(Settling& s, int p) {
  if (s.spot(p) == Spot::pass_line) s.collect(p);
  // The don't pass is barred on a come-out 12: a push.
  if (s.spot(p) == Spot::dont_pass && s.total() != 12) s.pay(p, 1, true);
}

struct OneRoll {
  Spot spot;
  Single multiple;  // includes the stake charged before the roll
};
// In the order they are paid.
constexpr OneRoll kOneRolls[] = {
    {Spot::any_seven, 6},
    {Spot::any_eleven, 16},
    {Spot::any_craps, 9},
    {Spot::any_three, 16},
    {Spot::box_cars, 31},
    {Spot::snake_eyes, 31},
};

bool one_roll_wins(const CrapsGame& game, Spot spot) {
  const int t = game.dice_total;
  switch (spot) {
    case Spot::any_seven: return t == 7;
    case Spot::any_eleven: return t == 11;
    case Spot::any_craps: return is_craps(t);
    case Spot::any_three: return t == 3;
    case Spot::box_cars: return game.die1 == 6 && game.die2 == 6;
    case Spot::snake_eyes: return t == 2;
    default: return false;
  }
}

// Big 6 / Big 8 and the hardways: one number wins (the hardways only the hard way), 7 loses,
// the easy way loses a hardway; a decided bet comes down.
struct NumberBet {
  Spot spot;
  int number;
  bool hard;
  Single multiple;
};
constexpr NumberBet kNumberBets[] = {
    {Spot::big_six, 6, false, 1},
    {Spot::big_eight, 8, false, 1},
    {Spot::hard_four, 4, true, 8},
    {Spot::hard_ten, 10, true, 8},
    {Spot::hard_six, 6, true, 10},
    {Spot::hard_eight, 8, true, 10},
};

void settle_number_bet(Settling& s, int p, const NumberBet& bet) {
  const int t = s.total();
  const bool pair = s.game.die1 == s.game.die2;
  if (t == bet.number && (!bet.hard || pair)) {
    s.pay(p, bet.multiple, true);
    s.take_down(p);
  } else if (t == 7 || t == bet.number) {
    s.collect(p);
    s.take_down(p);
  }
}

// Place bets (box number > 0) and lay bets (< 0). The 5% commission is taken off a place bet's
// win, and from a lay bet both when it wins and when it loses; a place bet lost to a 7 pays none.
void settle_box_bet(Settling& s, int p) {
  const PlayerRecord& r = s.game.players[p];
  const int t = s.total();
  const int box = r.box_number;
  const Single commission = r.bet_amount * kCommissionRate;
  if (t == 7 && box > 0) {
    s.collect(p);
    s.take_down(p);
  } else if (t == 7) {
    s.pay(p, 0.5f, true, commission);
  } else if (t == box) {
    const Single multiple = (t == 4 || t == 10) ? 2.0f : (t == 5 || t == 9) ? 1.5f : 1.2f;
    s.pay(p, multiple, true, commission);
  } else if (t == -box) {
    s.collect(p, commission);
    s.take_down(p);
  }
}

// A come bet (come true) or a don't come bet. This roll is the bet's own come-out roll while
// it has no come point yet: a bet is settled on every roll after the one it was placed for.
void settle_come_bet(Settling& s, int p, bool come) {
  PlayerRecord& r = s.game.players[p];
  const int t = s.total();
  bool won = false;
  bool decided = true;
  if (r.come_point == kNoRoll) {
    if (t == 7 || t == 11) {
      won = come;
    } else if (is_craps(t)) {
      won = !come;  // no bar on the don't come: its 12 wins
    } else {
      r.come_point = t;
      decided = false;
    }
  } else if (t == r.come_point) {
    won = come;
  } else if (t == 7) {
    won = !come;
  } else {
    decided = false;
  }
  if (!decided) return;
  if (won) {
    s.pay(p, 1, true);
  } else {
    s.collect(p);
  }
  s.take_down(p);
}

}  // namespace

MoneyStep collect_bet(CrapsGame& game, int p, Single commission) {
  PlayerRecord& r = game.players[p];
  const Single stake = r.bet_amount;
  r.bank = (r.bank - stake) - commission;
  game.house_profit_to_date += Double(stake);
  game.house_profit_to_date += Double(commission);
  game.house_pl_today = (game.house_pl_today + stake) + commission;
  game.total_bet_to_date += Double(stake);
  return {MoneyKind::collected, stake, commission, 0, 0, true};
}

MoneyStep pay_bet(CrapsGame& game, int p, Single multiple, Single commission, bool counted) {
  PlayerRecord& r = game.players[p];
  const Single stake = r.bet_amount;
  Single win = stake * multiple;
  win = win - commission;
  game.house_profit_to_date -= Double(win);
  game.house_pl_today -= win;
  r.bank += win;
  if (counted) game.total_bet_to_date += Double(stake);
  return {MoneyKind::paid, stake, commission, multiple, win, counted};
}

void take_down_bet(CrapsGame& game, int p) {
  PlayerRecord& r = game.players[p];
  r.come_roll = kNoComeRoll;
  r.come_point = kNoRoll;
  r.box_number = kNoBox;
  r.hardway_flag = false;
  r.bet_code = Spot::taken_down;
  r.bet_amount = 0;
}

void settle_bets(CrapsGame& game, RollOutcome& roll) {
  Settling s{game, roll};
  auto& players = game.players;

  for (int p = 1; p <= kPlayers; ++p)
    if (is_field_spot(s.spot(p))) settle_field(s, p);

  if (game.line_won)
    for (int p = 1; p <= kPlayers; ++p) settle_line_win(s, p);
  if (game.line_lost)
    for (int p = 1; p <= kPlayers; ++p) settle_line_loss(s, p);

  for (const OneRoll& bet : kOneRolls) {
    if (!one_roll_wins(game, bet.spot)) continue;
    for (int p = 1; p <= kPlayers; ++p)
      if (s.spot(p) == bet.spot) s.pay(p, bet.multiple, false);
  }

  for (const NumberBet& bet : kNumberBets)
    for (int p = 1; p <= kPlayers; ++p)
      if (s.spot(p) == bet.spot) settle_number_bet(s, p, bet);

  for (int p = 1; p <= kPlayers; ++p) {
    PlayerRecord& r = players[p];
    // A box number left by a bet that has moved is no bet: clear it, move nothing.
    if (!holds_box_bet(r)) {
      r.box_number = kNoBox;
      continue;
    }
    r.box_number = spot_box_value[number(spot_of(r))];
    settle_box_bet(s, p);
  }

  for (int p = 1; p <= kPlayers; ++p)
    if (s.spot(p) == Spot::come) settle_come_bet(s, p, true);
  for (int p = 1; p <= kPlayers; ++p)
    if (s.spot(p) == Spot::dont_come) settle_come_bet(s, p, false);

  game.house_profit_to_date = cut_to_three_decimals(game.house_profit_to_date);
  game.total_bet_to_date = cut_to_three_decimals(game.total_bet_to_date);

  // A made point takes down the place bets on that number (they were paid above).
  if (game.line_won) {
    for (int p = 1; p <= kPlayers; ++p) {
      const PlayerRecord& r = players[p];
      const int box = r.box_number;
      if (box != kNoBox && holds_box_bet(r) && (box == game.dice_total || -box == game.dice_total))
        s.take_down(p);
    }
  }

  for (int p = 1; p <= kPlayers; ++p) roll.players[p].bank_after = players[p].bank;
  roll.house_pl_today = game.house_pl_today;
  roll.house_profit_to_date = game.house_profit_to_date;
  roll.total_bet_to_date = game.total_bet_to_date;
}

}  // namespace felt::craps
