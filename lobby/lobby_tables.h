// The two tables the lobby starts, as its menu, its questions about a stopped table and a reset
// know them: the program started, the statistics file it needs in the current directory, the
// journal's name for it and what its count to date counts.
#pragma once

#include <array>
#include <string_view>

namespace felt {

struct LobbyTable {
  std::string_view program;          // started from beside the lobby
  std::string_view statistics_file;  // the table's file in the current directory
  std::string_view name;             // as the journal spells it; the table's name in messages
  std::string_view plays;            // what the count to date counts
};

inline constexpr LobbyTable kCrapsTable{"CRAPS", "CRAPS.DAT", "craps", "rolls"};
inline constexpr LobbyTable kKenoTable{"KENO", "KENO.DAT", "keno", "games"};

// In menu order.
inline constexpr std::array<LobbyTable, 2> kLobbyTables{kCrapsTable, kKenoTable};

}  // namespace felt
