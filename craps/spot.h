// The 29 bet spots of the layout and the kinds they fall into. A spot's number is the bet code the
// statistics file holds and the index of the spot's rows in tables.h, so the order is fixed: the
// come row, the don't come row, then the field and the bets below it as the layout shows them.
// Two more codes name no spot: none (no bet) and taken_down (a decision took the bet off).
#pragma once

#include <array>

namespace felt::craps {

// The bet code of a bet that a decision took off the table (the spot is kept nowhere).
inline constexpr int kTakenDownCode = 96;

enum class Spot : int {
  none = 0,  // no bet
  come = 1,
  place4, place5, place6, place8, place9, place10,  // 2..7: "Box # n to come"
  dont_come = 8,
  lay4, lay5, lay6, lay8, lay9, lay10,              // 9..14: "Box # n don't come"
  field = 15,
  big_six = 16, dont_pass = 17, any_seven = 18,
  big_eight = 19, pass_line = 20, any_craps = 21,
  any_three = 22, any_eleven = 23,
  hard_four = 24, hard_ten = 25, hard_six = 26, hard_eight = 27,
  snake_eyes = 28, box_cars = 29,
  taken_down = kTakenDownCode,
};

inline constexpr int kSpots = 29;

constexpr int number(Spot s) { return static_cast<int>(s); }
// One of the 29 spots, not none, taken_down or a code no spot has.
constexpr bool is_spot(Spot s) { return number(s) >= 1 && number(s) <= kSpots; }

// Every spot in layout order, for going through them all.
inline constexpr std::array<Spot, kSpots> kAllSpots = [] {
  std::array<Spot, kSpots> all{};
  for (int n = 1; n <= kSpots; ++n) all[static_cast<std::size_t>(n - 1)] = Spot{n};
  return all;
}();

// Come and don't come: the bet travels to a come point set by its own first roll.
constexpr bool is_come_spot(Spot s) { return s == Spot::come || s == Spot::dont_come; }
// Place (to come) and lay (don't come) bets on a box number: the first two rows but the plain
// come and don't come bets.
constexpr bool is_box_spot(Spot s) {
  return (s >= Spot::place4 && s <= Spot::place10) || (s >= Spot::lay4 && s <= Spot::lay10);
}
// Pass line and don't pass: open only on a come-out.
constexpr bool is_line_spot(Spot s) { return s == Spot::pass_line || s == Spot::dont_pass; }
constexpr bool is_field_spot(Spot s) { return s == Spot::field; }
constexpr bool is_big_number_spot(Spot s) { return s == Spot::big_six || s == Spot::big_eight; }
constexpr bool is_hardway_spot(Spot s) { return s >= Spot::hard_four && s <= Spot::hard_eight; }
// Any seven, any craps, any three, any eleven, snake eyes, box cars: decided by the next roll
// alone, and charged before the dice land.
constexpr bool is_one_roll_spot(Spot s) {
  return s == Spot::any_seven || s == Spot::any_craps || s == Spot::any_three ||
         s == Spot::any_eleven || s == Spot::snake_eyes || s == Spot::box_cars;
}

// A total that can be a point, and so a come point or a box number: 4, 5, 6, 8, 9, 10.
constexpr bool is_point_number(int total) {
  return total == 4 || total == 5 || total == 6 || total == 8 || total == 9 || total == 10;
}

// The most a bet on this spot may stake, in dollars.
constexpr int house_limit(Spot s) { return is_box_spot(s) ? 500 : 50; }

// The marker's steps: the spots follow each other in number order, round from 29 to 1.
constexpr Spot next_spot(Spot s) { return s == Spot::box_cars ? Spot::come : Spot{number(s) + 1}; }
constexpr Spot previous_spot(Spot s) {
  return s == Spot::come ? Spot::box_cars : Spot{number(s) - 1};
}

}  // namespace felt::craps
