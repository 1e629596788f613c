// What comes after a program of the chain ends (the lobby, the table it started, the lobby
// again): whether the lobby comes back, and with what report. The felt command and each felt-web
// session follow this one policy; they differ only where their places do, and say so here.
#pragma once

#include <string>
#include <string_view>

namespace felt {

// How the last program of the chain ended.
struct ProgramExit {
  int status = 0;  // its exit status, when it exited
  int signal = 0;  // the signal that ended it, else 0
};

// Where the chain runs: a terminal (the felt command) or a browser page (a felt-web session).
enum class ChainPlace { terminal, web };

struct AfterEnd {
  enum class Step {
    lobby_after_error,   // the lobby again, showing `report` (its --after-error)
    lobby_after_signal,  // the terminal put back, then the lobby again, showing `report`
    lobby_table_busy,    // the lobby again, after `report` is shown as a message
    end,                 // final: `report` is what the session's page says (web only)
  };
  Step step = Step::end;
  std::string report;
};

// The policy:
// - A run-time error (the program's status is its number): the lobby comes back and shows the
//   report, the last two non-empty lines of `error_output` (the program's standard error: the
//   screen's report line, then the file and field at fault), each cut to 200 bytes.
// - Ended by a signal at a terminal (a shell's status 128 + N counts as signal N): the terminal
//   may have been left raw, so it is put back, and the lobby comes back saying which signal;
//   but a hang-up is final (the terminal has gone). In a browser the session ends: the server
//   killed the program itself or the page has gone.
// - In a browser, a table refused because another session runs it: the lobby comes back.
// - Every other end is final: Quit, *Break* (3), a terminal that cannot be used.
AfterEnd after_program_end(ProgramExit exit, std::string_view error_output, ChainPlace place);

// The report for the lobby after a run-time error: the last two non-empty lines of `text`.
std::string last_two_lines(std::string_view text);

}  // namespace felt
