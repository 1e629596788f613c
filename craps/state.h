// The whole state of a craps table: house totals, today's figures and the shooter, eight player
// records, the current shooter's roll history and the names. One struct, passed explicitly to
// every routine; it is what "CRAPS.DAT" holds (load_state / save_state), group by group through
// the field lists at the end of this file. The numbers the game computes with keep the file's
// kinds (they decide the rounding); a yes/no is a bool here and -1 or 0 only in the file; the
// bet code is a Spot and the box numbers, roll numbers and totals are ints here, a Single only in
// the file.
#pragma once

#include <array>
#include <string>

#include "console/file_fields.h"
#include "console/number.h"
#include "craps/spot.h"
#include "craps/table_events.h"

namespace felt {
class Console;
}

namespace felt::craps {

inline constexpr int kPlayers = 8;
inline constexpr int kHistory = 100;  // entries the statistics file keeps

// The "none" of the whole-number fields: no box, no come roll, no roll (a history entry not yet
// rolled, a come point not yet set).
inline constexpr int kNoBox = 0;
inline constexpr int kNoComeRoll = 0;
inline constexpr int kNoRoll = 0;

struct PlayerRecord {
  Single bank = 0;               // running result; stakes stay in it until a bet loses
  Single bet_amount = 0;         // whole dollars 0..500
  Spot bet_code = Spot::none;    // the spot the stake lies on; none; taken_down
  bool placed_since_roll = false;  // a come/don't come, box or hardway bet placed this turn
  int box_number = kNoBox;       // +-4..10 for a box bet
  int come_roll = kNoComeRoll;   // roll_history index of a come bet's own come-out roll
  bool hardway_flag = false;     // a bet on a hardway spot

  // Not in the statistics file. The come point of a travelled come or don't come bet, 0 while
  // the bet waits for its own come-out roll. It is what settlement judges the bet by, so a new
  // shooter's history (which restarts after a come-out craps) cannot re-judge it. Rebuilt from
  // roll_history[come_roll] by restore_come_points after loading; anchor_come_points, run on the
  // copy that is saved, makes that entry hold it in the file.
  int come_point = kNoRoll;
};

struct CrapsGame {
  // House totals, always loaded.
  bool scores_saved = false;  // the day's play was kept: the file holds more than the totals
  Double total_bet_to_date;
  Double house_profit_to_date;
  Double rolls_to_date;

  // Today's figures and the shooter, loaded only when scores_saved.
  Single house_pl_today = 0;
  Single rolls_today = 0;
  bool line_lost = false;  // the roll lost the pass line (a come-out craps or a seven-out)
  bool line_won = false;   // the roll won it (a come-out natural or the point made)
  Int16 shooter_passes = 0;
  Int16 shooter_rolls = 0;
  bool new_shooter_due = false;  // the dice have passed (1, not -1, in the file)
  Int16 point = 0;
  Int16 roll_tally = 0;
  Int16 die1 = 0;
  Int16 die2 = 0;
  Int16 dice_total = 0;

  std::array<PlayerRecord, kPlayers + 1> players{};   // 1..8
  std::array<int, kHistory + 1> roll_history{};        // 1..100 totals; entry 0 reads kNoRoll
  std::array<std::string, kPlayers + 1> player_name{}; // 1..8, six characters each

  // Not stored.
  TableEvents* events = nullptr;  // who hears of play (the journal), none when null

  CrapsGame() { player_name.fill("Player"); }
};

// The spot a bet lies on: its bet code when that is one of the 29 spots, else none (no bet, a
// bet taken down, or a code no spot has). No money moves for none.
inline Spot spot_of(const PlayerRecord& record) {
  return is_spot(record.bet_code) ? record.bet_code : Spot::none;
}

// Reads "CRAPS.DAT": the totals, and the rest when the scores were saved; brings what it read
// into range and the travelled come bets' points back from the history. "File not found" (53)
// for a missing file, "Input past end" (62) for a short one.
void load_state(CrapsGame& game, Console& con);
// Writes every field of "CRAPS.DAT", each travelled come bet's point anchored in the history.
void save_state(const CrapsGame& game, Console& con);
// The bytes F10 then Y would write to the file now, the game left as it is (the journal keeps
// them after every roll, so that an interrupted table can be resumed).
std::string kept_scores_image(const CrapsGame& game);

// A travelled come bet's point lives only in memory; the file keeps the roll it came from.
// anchor_come_points makes each such bet's history entry hold its point (it may move come_roll
// to an entry nothing else reads); save_state runs it on the copy it writes.
void anchor_come_points(CrapsGame& game);
// Sets every travelled come bet's point from its history entry; load_state runs it last.
void restore_come_points(CrapsGame& game);

// A stake lies only on a spot: a seat whose bet code is none or taken down holds no amount. Such
// an amount is no money (a stake stays in the bank until its bet loses), so dropping it pays and
// records nothing. The game never leaves one, but a statistics file can hold one; the table drops
// them as it starts and before every roll, so nothing shows, saves or journals them.
void drop_stakes_without_bet(CrapsGame& game);

// The history is read only through history_at: an index outside 1..kHistory reads 0 instead of
// running off the array. A come bet placed at the shooter's 100th roll has come_roll 101 until
// the next roll is recorded (make_room_for_roll then renumbers it to 100).
int history_at(const CrapsGame& game, int index);

// Called just before a roll is recorded at shooter_rolls + 1. A shooter who has filled the
// history (shooter_rolls = kHistory) keeps rolling: the oldest entry that no come_roll refers
// to is dropped, the later entries move down one place, and every come_roll above it is lowered
// by one, so each come bet still reads its own come-out roll and shooter_rolls never exceeds
// kHistory (the statistics file keeps its 100 entries). The roll counter shown at the betting
// wait then stays at 100 for the rest of that shooter's hand.
void make_room_for_roll(CrapsGame& game);

// Brings every field that a statistics file supplies inside the values the game itself writes
// (state_ranges.cpp has the table); load_state runs it on what it read.
void bring_into_range(CrapsGame& game);

// Adds one to a 16-bit counter that only counts up, stopping at the largest value instead of
// overflowing: a counter must never end the game, and the file must stay readable.
constexpr Int16 count_up(Int16 counter) { return counter < 32767 ? Int16(counter + 1) : counter; }

// ---- "CRAPS.DAT" group by group in file order: one list of fields for each group, which
// loading, saving, the fresh file and the tests' comparisons all go through. The header is always
// read; the rest only when scores_saved. A whole-number field that the file gives as no whole
// number gets its "none" as it is read, before bring_into_range holds it to its values. ----

template <class Game>  // CrapsGame, or const CrapsGame to write
auto header_fields(Game& g) {
  return field_list(flag_field(g.scores_saved, Int16(-1)), g.total_bet_to_date,
                    g.house_profit_to_date, g.rolls_to_date);
}

template <class Game>
auto day_fields(Game& g) {
  return field_list(g.house_pl_today, g.rolls_today, flag_field(g.line_lost, Single(-1)),
                    flag_field(g.line_won, Int16(-1)), g.shooter_passes, g.shooter_rolls,
                    flag_field(g.new_shooter_due, Int16(1)), g.point, g.roll_tally, g.die1,
                    g.die2, g.dice_total);
}

template <class Record>  // PlayerRecord, or const PlayerRecord
auto record_fields(Record& r) {
  return field_list(r.bank, r.bet_amount, whole_field<Single>(r.bet_code, Spot::none),
                    flag_field(r.placed_since_roll, Single(-1)),
                    whole_field<Single>(r.box_number, kNoBox),
                    whole_field<Single>(r.come_roll, kNoComeRoll),
                    flag_field(r.hardway_flag, Single(-1)));
}

// Every group after the header, in file order: `group` is called with the matching list of each
// game given (one game to read or write it, two to compare them).
template <class Group, class... Game>
void for_each_group_after_header(Group&& group, Game&... games) {
  group(day_fields(games)...);
  for (int p = 1; p <= kPlayers; ++p) group(record_fields(games.players[p])...);
  for (int k = 1; k <= kHistory; ++k)
    group(field_list(whole_field<Single>(games.roll_history[k], kNoRoll))...);
  for (int p = 1; p <= kPlayers; ++p) group(field_list(quoted(games.player_name[p]))...);
}

}  // namespace felt::craps
