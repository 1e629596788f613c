// Everything the statistics pages and the HTML report show for one range, asked of the
// statistics module once: the pages are then laid out from these figures alone.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "statistics/statistics.h"

namespace felt {

struct StatisticsFigures {
  journal::Range range;
  std::string range_name;  // "all time", "today", "session 12"
  // Every session of the journal, newest first, whatever the range: the list ranges are chosen
  // from.
  std::vector<journal::SessionFigures> sessions;
  // The session of a one-session range.
  std::optional<journal::SessionFigures> session;
  std::vector<journal::BetFigures> bets;
  journal::DiceFigures dice;
  journal::DrawFigures draws;
  std::vector<journal::PlayerFigures> players;
  // The house result to date: over the rolls or games of the session for a one-session range,
  // over the sessions otherwise.
  std::vector<journal::SeriesPoint> result_series;
  bool series_over_plays = false;
  // Which parts' figures are there (1 sessions .. 5 charts, at 0 .. 4); a part not there yet
  // stands as one empty page.
  std::array<bool, 5> gathered{};
};

// At most this many points in a chart of one session's rolls or games: more than a page or a
// screen can show apart.
inline constexpr std::size_t kChartPoints = 400;

// "session 12" for a one-session range, "today", "all time".
std::string range_name(const journal::Range& range);

// A range's figures with none of its parts gathered yet.
StatisticsFigures figures_for(const journal::Range& range);
// Asks for the figures of `part` (0 .. 4: sessions, bets, dice and draws, players, charts) unless
// they are there. The session list of part 1 is every session whatever the range.
void gather_part(journal::Database& db, int part, StatisticsFigures& f);

// The range's figures, every part; the list of every session only `with_session_list` (the report's parts for
// single sessions take their rows from the all-time part instead of asking again).
StatisticsFigures gather_statistics(journal::Database& db, const journal::Range& range,
                                    bool with_session_list = true);

}  // namespace felt
