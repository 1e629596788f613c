// See recorded_run.h.
#include "journal/recorded_run.h"

#include "console/backend.h"
#include "console/console.h"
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

Journal::Report report_after_restore(Console& con, std::string program) {
  return [&con, program = std::move(program)](const std::string& line) {
    con.hold_report(program + ": " + line);
    con.hand_over().journal_report = program + ": " + line;  // the last one given is kept
  };
}

}  // namespace felt::journal
