// lobby --report FILE.html: the statistics as one page a browser shows, prints and keeps. One
// self-contained file: no script, nothing fetched, the charts inline SVG, styles for a phone's
// narrow screen and for paper. Only what was played: all time first (the sessions in one table,
// each linking to its part, then the bets decided, the dice and draws, the tests, players and
// charts), then a short part for each of the last sessions played (its bets, tests and chart).
// A session with nothing played is named once, under the sessions table. Every text that comes
// from the journal is escaped.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lobby/statistics_figures.h"

namespace felt {

// Sessions played that get a part of their own in the report, newest first, after all time.
inline constexpr int kReportSessions = 10;

// `text` with & < > " ' written as character references, and every control code but tab and
// line ends as U+FFFD.
std::string html_escaped(std::string_view text);

// The whole page: a part for each of `parts` (all time first, then sessions), under a heading
// that names the journal and when the page was written.
std::string report_html(const std::vector<StatisticsFigures>& parts, const std::string& journal_name,
                        const std::string& written_at);

// Writes the report of the journal in `journal_file` (none: the journal is off) to `file`
// (through a temporary file beside
// it, renamed over it once whole). Returns the exit status: 0, or 1 with the reason on `err`
// when there is no journal yet or the file cannot be written. Never creates a journal. With
// `progress`, a line on `err` for each large session summed up before the figures (the first
// report after a long session ended without its summary takes a while).
int write_report(const std::optional<std::filesystem::path>& journal_file,
                 const std::filesystem::path& file, std::ostream& err, bool progress = false);

}  // namespace felt
