// What each table's last session did to the players' banks, read from the journal alone: the
// cash-out the lobby prints. The journal is opened read-only, so asking never creates one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace felt::journal {

struct SeatCashout {
  int seat = 0;          // 1..8 (craps) or 1..15 (keno)
  std::string name;      // the name now (the player's who left, for a seat left)
  double bank_start = 0;  // as the session found it
  double bank_now = 0;    // after the last roll, game or command that touched the seat
  std::optional<double> left_with;  // the bank that went with a player who left (the seat is 0)
};

struct TableCashout {
  std::string table;  // "craps" or "keno"
  std::int64_t session = 0;
  std::string started_at;
  std::string ended_how;  // "" while unfinished
  std::vector<SeatCashout> seats;
  double house = 0;  // what the session's rolls or games won for the house (negative: lost)
};

// The last session of each table in `file`, craps first; empty when the journal has none. None
// when there is no such file. Throws SqliteError for a file SQLite cannot read.
std::optional<std::vector<TableCashout>> read_cashout(const std::filesystem::path& file);

}  // namespace felt::journal
