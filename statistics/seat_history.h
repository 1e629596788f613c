// What the lobby's history page reads: the sessions in the journal, and one session's rolls or
// games with one seat's bet and outcome in each, so that "what did I bet on roll 83?" is
// settled from the record. Opened read-only: asking never creates or changes a journal.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace felt::journal {

struct SessionEntry {
  std::int64_t id = 0;
  std::string table;       // "craps" or "keno"
  std::string started_at;
  std::string ended_how;   // "" while unfinished
  std::int64_t plays = 0;  // rolls or games
};

// Every session, oldest first; empty without a journal file (or one with no tables yet). Throws
// SqliteError for a file SQLite cannot read.
std::vector<SessionEntry> list_sessions(const std::filesystem::path& file);

// The seat's bet as a roll or game began and what it did, when the seat had one.
struct SeatPlay {
  int spot = 0;             // craps: the bet's spot (craps/spot.h); keno: the spots marked
  std::string spots;        // keno: the numbers marked, blank-separated
  double stake = 0;
  double collected = 0;     // craps: stakes lost to the house (keno: the stake)
  double paid = 0;          // won from the house
  double commission = 0;    // craps: the box bets' 5%
  int hits = 0;             // keno
  bool taken_down = false;  // craps: the bet came off the table
  double bank_after = 0;
};

struct PlayRow {
  std::int64_t number = 0;  // the roll's or game's place in the session, from 1
  // craps: the dice, the point before and after, the shooter's roll counter as shown
  int die1 = 0, die2 = 0, total = 0, point_before = 0, point_after = 0, shooter_roll = 0;
  // keno: the game number shown (games to date) and the twenty numbers in draw order
  std::int64_t game = 0;
  std::string drawn;
  std::optional<SeatPlay> seat;  // none: the seat had nothing on it
};

struct SeatHistory {
  std::string name;  // the seat's name as the session last recorded it ("" when never seated)
  std::vector<PlayRow> rows;
};

// Session `session`'s rolls or games in order, with seat `seat` (1-based) in each.
SeatHistory read_seat_history(const std::filesystem::path& file, std::int64_t session, int seat);

}  // namespace felt::journal
