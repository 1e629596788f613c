// A table's run with its journal session ended the way the run ends: a run-time error, the
// *Break* stop, the end of scripted input, or a termination signal that ends the process from a
// keyboard wait. The operator's own ways out (Y, N, Shift+Tab) are recorded by the table's
// listener before the program hands over to the lobby. A session left without an end (the
// process killed outright, the power gone) keeps ended_how NULL: left unfinished.
#pragma once

#include <functional>
#include <string>

#include "journal/journal.h"

namespace felt {
class Console;
}

namespace felt::journal {

// Runs `body`; whatever it throws goes on to the caller once the session's end is written.
void record_run(Journal& journal, const std::function<void()>& body);

// A report of "<program>: <line>" for standard error, held by the console until the terminal is
// restored (console.h hold_report): written at once, it would land on the table's screen. It is
// also handed over to the lobby the table starts (HandOver::journal_report).
Journal::Report report_after_restore(Console& con, std::string program);

}  // namespace felt::journal
