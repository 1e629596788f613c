// What opening the statistics tells while it sums up ended sessions that have no summary yet
// (session_summary.h): the lobby shows it as a progress line over a large journal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace felt::journal {

// Sessions are summed up once, as they end (session_summary.h); a journal whose sessions ended
// without (an older program, a signal) gets theirs when the statistics are next opened, and each
// is told as it is begun: how many done, how many in all, the session and its rolls or games.
struct SummaryProgress {
  std::size_t done = 0;
  std::size_t count = 0;
  std::int64_t session = 0;
  std::int64_t plays = 0;
};
using SummaryReport = std::function<void(const SummaryProgress&)>;

}  // namespace felt::journal
