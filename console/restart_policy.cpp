// See restart_policy.h.
#include "console/restart_policy.h"

#include <string.h>

#include <algorithm>
#include <csignal>
#include <vector>

#include "console/error.h"

namespace felt {
namespace {

// Longer lines are cut: the lobby shows the report on its 80-column rows.
constexpr std::size_t kReportLineBytes = 200;
// A table refused because the same table already runs in the data directory.
constexpr int kTableBusy = 75;
// A shell gives a program ended by signal N the status 128 + N.
constexpr int kShellSignalBase = 128;

// The name is left out when sigabbrev_np returns null for a number it doesn't know; signal 11
// reads "signal 11 (SIGSEGV)".
std::string signal_report(int signal) {
  const char* name = sigabbrev_np(signal);
  return "felt: the program was stopped by signal " + std::to_string(signal) +
         (name != nullptr ? " (SIG" + std::string(name) + ")" : std::string()) +
         "; the terminal was put back";
}

AfterEnd at_terminal(ProgramExit exit) {
  int signal = exit.signal;
  // A shell in between reports a signal death as a plain status, so 139 counts as signal 11; 128
  // itself stays an ordinary status.
  if (signal == 0 && exit.status > kShellSignalBase) signal = exit.status - kShellSignalBase;
  // A hangup, direct or as status 129, ends the chain without a message, just as an ordinary exit
  // does.
  if (signal == SIGHUP || signal == 0) return {AfterEnd::Step::end, {}};
  return {AfterEnd::Step::lobby_after_signal, signal_report(signal)};
}

// Statuses above 128 are not turned back into signals here: 139 is reported as "status 139".
AfterEnd in_browser(ProgramExit exit) {
  if (exit.signal != 0) {
    return {AfterEnd::Step::end,
            "The session has ended (signal " + std::to_string(exit.signal) + ")"};
  }
  if (exit.status == kTableBusy) {
    return {AfterEnd::Step::lobby_table_busy,
            "That table is in use by another session; try again once it has ended"};
  }
  return {AfterEnd::Step::end, exit.status == 0 ? "The session has ended"
                                                : "The session has ended (status " +
                                                      std::to_string(exit.status) + ")"};
}

}  // namespace

std::string last_two_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    // A last line without a line feed runs to the end of the text; start then passes size() and
    // the loop stops.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    if (end > start) lines.push_back(text.substr(start, std::min(end - start, kReportLineBytes)));
    start = end + 1;
  }
  std::string report;
  // The size is unsigned, so subtracting 2 from fewer than two lines would wrap; start at 0
  // instead.
  for (std::size_t i = lines.size() > 2 ? lines.size() - 2 : 0; i < lines.size(); ++i) {
    if (!report.empty()) report += '\n';
    report += lines[i];
  }
  return report;
}

AfterEnd after_program_end(ProgramExit exit, std::string_view error_output, ChainPlace place) {
  // Tested before the place matters, so a run-time error leads to the lobby from both terminal and
  // browser.
  if (exit.signal == 0 && is_run_time_error(exit.status)) {
    return {AfterEnd::Step::lobby_after_error, last_two_lines(error_output)};
  }
  return place == ChainPlace::terminal ? at_terminal(exit) : in_browser(exit);
}

}  // namespace felt
