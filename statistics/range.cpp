// Ranges and journal times; see range.h.
#include "statistics/range.h"

#include <cstdio>
#include <ctime>

namespace felt::journal {

// The text has a fixed width, so comparing two texts as strings compares their times: 5 ms ends in
// ".005Z", where an unpadded ".5Z" would sort after ".123Z".
std::string journal_time(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const std::time_t seconds = system_clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
  auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count() % 1000;
  if (ms < 0) ms += 1000;
  char tail[8];
  std::snprintf(tail, sizeof tail, ".%03dZ", static_cast<int>(ms));
  return std::string(text) + tail;
}

Range Range::today(std::chrono::system_clock::time_point now) {
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // Only the clock fields are cleared; the local date stays. At two hours ahead of UTC, midnight
  // of 17 December becomes "2026-12-16T22:00:00.000Z".
  local.tm_hour = 0;
  local.tm_min = 0;
  local.tm_sec = 0;
  local.tm_isdst = -1;  // midnight may lie on the other side of a clock change
  return since_time(journal_time(std::chrono::system_clock::from_time_t(std::mktime(&local))));
}

}  // namespace felt::journal
