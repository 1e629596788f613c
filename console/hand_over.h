// What one program hands to the next one it starts, across the exec that replaces it. The run
// unwinds first (files, journal, sound and terminal closed by their destructors); only what is
// gathered here crosses, in the environment, and only one place writes it. Everything else the
// next program finds for itself: the data directory is the working directory, the user's
// settings are the user's environment, a web session's socket an inherited descriptor.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace felt {

struct HandOver {
  // The last report of the table's journal fault ("craps: journal off: ..."), which a later look
  // at the file may not find: the lobby shows it on its message row.
  std::optional<std::string> journal_report;
  // A WAV recording that goes on in the next program: "ORIGIN:FILE", ORIGIN the recording's time
  // zero in steady-clock nanoseconds ("-" before its first tone). The steady clock is the
  // system's monotonic clock, the same in every process, so the silence between two programs is
  // recorded as it passed.
  std::optional<std::string> sound_recording;
};

// The variables they cross in. Internal: no user sets them.
inline constexpr const char* kJournalReportVariable = "FELT_JOURNAL_REPORT";
inline constexpr const char* kSoundRecordingVariable = "FELT_SOUND_RECORDING";

// The next program's environment: `current` ("NAME=value" entries) without any hand-over
// variable it carried, then the ones `hand_over` holds. So nothing is handed on twice by a
// program that did not mean to.
std::vector<std::string> hand_over_environment(const HandOver& hand_over,
                                               const std::vector<std::string>& current);

}  // namespace felt
