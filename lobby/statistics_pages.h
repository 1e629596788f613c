// "Statistics": the lobby's pages over the journal of play, in the style and with the keys of the
// Rules and odds pages. Five parts, each of one or more pages: 1 the sessions (where the range is
// chosen: all time, today or one session), 2 every bet kind against its odds, 3 the dice and the
// keno draws against a fair game, 4 the players, 5 charts. The figures come from the statistics
// module (statistics/statistics.h); this file only lays them out. The journal is only ever opened
// read-only: looking never creates one.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "lobby/page.h"
#include "lobby/statistics_figures.h"

namespace felt {

class Console;

inline constexpr int kStatisticsParts = 5;
// Sessions listed on each page of "1 Sessions": screen rows 6 to 22, under the range line and the
// column heads, above the two rows of notes.
inline constexpr int kSessionRows = 17;

struct StatisticsBook {
  std::vector<Page> pages;
  std::array<int, kStatisticsParts> part_first{};  // the first page of each part
};

// The pages for `figures`; the session of a one-session range is marked in the list.
StatisticsBook statistics_pages(const StatisticsFigures& figures);

// The one page shown instead when there is nothing to read: `why` says what is missing.
Page no_journal_page(const std::string& why);

// Opens the journal `file` (none: the journal is off) read-only and pages through its figures
// until Esc. The page kit's keys turn the pages; besides, 1 to 5 go to a part, A shows all time, T
// today, and on the session list Up and Down move a pointer and Return shows the session under
// it. Leaves the screen for the caller to redraw.
void show_statistics(Console& con, const std::optional<std::filesystem::path>& file);
// The journal FELT_JOURNAL names.
void show_statistics(Console& con);

}  // namespace felt
