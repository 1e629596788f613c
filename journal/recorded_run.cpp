// See recorded_run.h.
#include "journal/recorded_run.h"

#include <unistd.h>

#include "console/backend.h"
#include "console/error.h"

namespace felt::journal {

void record_run(Journal& journal, const std::function<void()>& body) {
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
  } catch (const ProgramEnd& end) {
    // A termination signal (128 + its number) or a lost terminal, unwinding to main.
    if (journal.session_open())
      journal.end_session(ending::signal, end.status > 128 ? end.status - 128 : end.status);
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
