// See recorded_run.h.
#include "journal/recorded_run.h"

#include <unistd.h>

#include <cstdlib>

#include "console/backend.h"
#include "console/error.h"

namespace felt::journal {
namespace {

// A termination signal at a keyboard wait ends the process with std::exit, which unwinds no
// stack: only an at-exit function can still write the session's end. It needs the journal, and a
// plain function can reach it only through static storage; record_run sets and clears it.
Journal*& exiting_journal() {
  static Journal* journal = nullptr;
  return journal;
}

void end_at_exit() {
  Journal* journal = exiting_journal();
  if (journal != nullptr && journal->session_open()) journal->end_session(ending::signal);
}

struct WatchExit {
  explicit WatchExit(Journal& journal) {
    static const bool registered = std::atexit(end_at_exit) == 0;
    (void)registered;
    exiting_journal() = &journal;
  }
  ~WatchExit() { exiting_journal() = nullptr; }
};

}  // namespace

void record_run(Journal& journal, const std::function<void()>& body) {
  WatchExit watch(journal);
  try {
    body();
  } catch (const RunTimeError& e) {
    journal.end_session(ending::error, e.number);
    throw;
  } catch (const BreakStop&) {
    journal.end_session(ending::signal, 2);  // SIGINT, the break request
    throw;
  } catch (const ScriptEnded&) {
    if (journal.session_open()) journal.end_session(ending::script_end);
    throw;
  }
}

Journal::Report report_to_stderr(std::string program) {
  return [program = std::move(program)](const std::string& line) {
    const std::string text = program + ": " + line + "\n";
    // One write, so the line is not split among another table's on a shared terminal.
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
  };
}

}  // namespace felt::journal
