// Which part of the journal a statistics figure covers, and the journal's time text that the
// ranges compare: what every statistics query is given, from the lobby's pages to the stored
// summaries. Knows nothing of the figures themselves (statistics.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

namespace felt::journal {

// Which part of the journal the figures cover.
struct Range {
  enum class Kind { all_time, since, session };
  Kind kind = Kind::all_time;
  std::string since;        // Kind::since: rolls and games at or after this journal time
  std::int64_t session = 0; // Kind::session: that session only

  static Range all_time() { return {}; }
  // Rolls and games since local midnight of `now` (the journal's times are UTC).
  static Range today(std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
  static Range since_time(std::string journal_time) { return {Kind::since, std::move(journal_time), 0}; }
  static Range one_session(std::int64_t id) { return {Kind::session, {}, id}; }
};

// A journal time ("2026-12-17T16:39:57.123Z") for a clock time.
std::string journal_time(std::chrono::system_clock::time_point t);

}  // namespace felt::journal
