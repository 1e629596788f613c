// What each program's main() calls: picks the back end by name (the terminal when standard input
// is a terminal, scripted mode otherwise), answers --help and --version, installs the signal handlers,
// runs the program body, and turns every way the body ends into the right report, screen dump,
// terminal restore and exit status. A body that starts another program (Console::start_program)
// unwinds to here; the program is started once everything the run set up has been destroyed.
#pragma once

#include <functional>
#include <string>

namespace felt {

class Console;

struct ProgramInfo {
  std::string name;   // "craps"
  std::string help;   // usage text for --help
  // A table's statistics file in the current directory ("CRAPS.DAT"), empty for other programs:
  // the run holds the table's lock on it, and a second run of the same table there is refused.
  std::string statistics_file = {};
};

int run_program(int argc, char** argv, const ProgramInfo& info,
                const std::function<void(Console&)>& body);

// The same handling around a body on an existing console (tests drive it headless): returns the
// exit status and leaves the report on the console's screen.
int run_on_console(Console& console, const std::function<void(Console&)>& body);

}  // namespace felt
