// The two tables the lobby starts, as its menu and its question about a stopped table know them:
// the program started and the statistics file it needs in the current directory.
#pragma once

#include <array>
#include <string_view>

namespace felt {

struct LobbyTable {
  std::string_view program;          // started from beside the lobby; its name in messages
  std::string_view statistics_file;  // the table's file in the current directory
};

inline constexpr LobbyTable kCrapsTable{"CRAPS", "CRAPS.DAT"};
inline constexpr LobbyTable kKenoTable{"KENO", "KENO.DAT"};

// In menu order.
inline constexpr std::array<LobbyTable, 2> kLobbyTables{kCrapsTable, kKenoTable};

}  // namespace felt
