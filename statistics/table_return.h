// What the lobby says when a table hands over to it: the session that process has just ended, as
// the journal holds it. The table execs the lobby in its own process, so the lobby finds the
// session by its own process id.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace felt::journal {

struct TableReturn {
  std::string table;      // "craps" or "keno"
  std::string ended_how;  // journal::ending's words
  std::string ended_at;   // journal time (UTC)
  int players = 0;        // seats with a name or money at the end
  double house = 0;       // what the session won for the house (negative: lost)
};

struct SeatCashout;

// Whether a seat of a cash-out was taken: a name of its own (not the table's "Player" or "Card")
// or money at the start or now, or a player who left with a bank.
bool seat_in_play(const SeatCashout& seat);

// The latest session of its table when process `pid` ran it and it has ended; none otherwise
// (no journal, none of its sessions). Never creates a journal. Throws SqliteError for a file
// SQLite cannot read.
std::optional<TableReturn> session_ended_by(const std::filesystem::path& file, std::int64_t pid);

}  // namespace felt::journal
