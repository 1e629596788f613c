// See hand_over.h.
#include "console/hand_over.h"

#include <algorithm>
#include <string_view>

namespace felt {

// Filters first and appends after, so each hand-over variable appears at most once in the result,
// and an unset optional drops an inherited value instead of passing it on.
std::vector<std::string> hand_over_environment(const HandOver& hand_over,
                                               const std::vector<std::string>& current) {
  // The size test keeps the index in range, and the '=' makes the match exact:
  // FELT_JOURNAL_REPORT= matches even with an empty value, FELT_JOURNAL_REPORTS=1 does not.
  const auto named = [](std::string_view entry, std::string_view name) {
    return entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=';
  };
  std::vector<std::string> environment;
  std::copy_if(current.begin(), current.end(), std::back_inserter(environment),
               [&](const std::string& entry) {
                 return !named(entry, kJournalReportVariable) &&
                        !named(entry, kSoundRecordingVariable);
               });
  // Presence decides, not content: an optional holding an empty string still adds "NAME=".
  if (hand_over.journal_report) {
    environment.push_back(std::string(kJournalReportVariable) + "=" + *hand_over.journal_report);
  }
  if (hand_over.sound_recording) {
    environment.push_back(std::string(kSoundRecordingVariable) + "=" +
                          *hand_over.sound_recording);
  }
  return environment;
}

}  // namespace felt
