// A session's times and ending in words; see session_words.h.
#include "lobby/session_words.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "journal/journal.h"

namespace felt {

// Puts a session's journalled time and ending code into the lobby's words. local_time_text reads a
// UTC time and gives it in local time, or hands the text back unchanged when it cannot be read or
// converted. ending_words looks a code up phrase by phrase. table_return_line joins the local
// clock time with the table, the players and the house result, and gives a line for three endings
// only.
std::string local_time_text(std::string_view utc, bool clock_only) {
  std::tm tm{};
  const std::string text(utc);
  // The five fields down to the minutes must all match; seconds are not read. A date alone matches
  // three and comes back as it stands.
  if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                  &tm.tm_hour, &tm.tm_min) != 5)
    return text;
  // std::tm counts years from 1900 and months from 0: 2026-12 becomes 126 and 11. timegm then
  // takes the fields as UTC, where mktime would take them as local time.
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  const std::time_t t = timegm(&tm);
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return text;
  // English names whatever the locale says: the rest of the screen is English.
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char buffer[32];
  if (clock_only) {
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", local.tm_hour, local.tm_min);
  } else {
    std::snprintf(buffer, sizeof buffer, "%s %d %s %02d:%02d", kDays[local.tm_wday % 7],
                  local.tm_mday, kMonths[local.tm_mon % 12], local.tm_hour, local.tm_min);
  }
  return buffer;
}

std::string ending_words(std::string_view how) {
  namespace e = journal::ending;
  if (how.empty()) return "still open";
  if (how == e::keep_scores) return "saved and ended (F10 Y)";
  if (how == e::totals_only) return "ended without saving (F10 N)";
  if (how == e::reset) return "reset (Shift+Tab)";
  if (how == e::signal) return "stopped: killed";
  if (how == e::error) return "stopped: run-time error";
  if (how == e::script_end) return "stopped: its keys ran out";
  if (how == e::resumed) return "stopped, then resumed";
  if (how == e::abandoned) return "stopped, then discarded";
  if (how == e::unjournalled) return "played on without its journal";
  // A code without a phrase above is shown as stored.
  return std::string(how);
}

std::optional<std::string> table_return_line(const journal::TableReturn& ended) {
  namespace e = journal::ending;
  std::string table = ended.table;
  for (char& c : table) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  const std::string at = local_time_text(ended.ended_at, true);
  std::string what;
  if (ended.ended_how == e::keep_scores) what = " saved at " + at;
  else if (ended.ended_how == e::totals_only) what = " ended at " + at + " without saving today";
  else if (ended.ended_how == e::reset) what = " reset at " + at;
  else return std::nullopt;
  char house[64];
  // The sign goes before the dollar, so the amount is printed without its own: -120 gives
  // "-$120.00". A loss under half a cent, such as -0.004, gets "+", which avoids "-$0.00".
  std::snprintf(house, sizeof house, "%s$%.2f", ended.house < -0.005 ? "-" : "+",
                ended.house < 0 ? -ended.house : ended.house);
  return table + what + ": " + std::to_string(ended.players) +
         (ended.players == 1 ? " player" : " players") + ", house " + house;
}

}  // namespace felt
