// Around every program body: the command line, the back end, and the one place where each way a
// run can end is turned into its report, screen dump, terminal restore and exit status.
//
// Exit statuses: 0 for a normal end or a finished script, the error number after a run-time
// error, 3 after the "*Break*" stop (the code of Ctrl+C), 2 for a bad command line, 1 when the
// terminal cannot be used, 70 for a fault of the program itself (an unexpected exception).
#include "console/program_main.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <string_view>

#include "console/console.h"
#include "console/screen_dump.h"
#include "console/terminal_backend.h"

namespace felt {
namespace {

// What every program's --help ends with: the settings and modes the console gives them all.
constexpr const char* kCommonHelp =
    "Environment:\n"
    "  FELT_PACE=N         scales every pause and tone length (default 1; 0 = no waiting,\n"
    "                      2 = half speed)\n"
    "  FELT_SOUND=off      silences the speaker\n"
    "  FELT_SOUND=wav:FILE writes every tone to the WAV file FILE\n"
    "  FELT_SOUND=alsa:DEVICE  plays on that ALSA device (default: the default device;\n"
    "                      silent when there is none)\n"
    "  FELT_DUMP=cells     scripted mode: dump the final screen as hex cells (code, attribute)\n"
    "                      instead of glyphs\n"
    "\n"
    "Scripted mode: when standard input is not a terminal, keys are read from it as the bytes a\n"
    "terminal sends, nothing is drawn, and the final screen goes to standard output.\n"
    "Needs a terminal of at least 80 x 25. --version prints the version.\n";

constexpr int kStatusBreak = 3;
constexpr int kStatusUsage = 2;
constexpr int kStatusNoTerminal = 1;
constexpr int kStatusInternal = 70;

struct Ending {
  int status = 0;
  std::string message;  // for standard error, once the terminal is restored
  std::string detail = {};  // the system's reason, on a line of its own after the message
};

Ending run_guarded(Console& console, const std::function<void(Console&)>& body) {
  try {
    body(console);
    return {};
  } catch (const RunTimeError& e) {
    console.report_error(&e);
    return {e.number, e.report_line(), e.detail};
  } catch (const BreakStop&) {
    console.report_error(nullptr);
    return {kStatusBreak, "*Break*"};
  } catch (const ScriptEnded&) {
    // As if the machine were switched off: nothing is saved, the screen stays as it was.
    return {};
  }
}

// Scope guard: whatever way the run leaves, the terminal is put back.
struct RestoreOnExit {
  Backend& backend;
  ~RestoreOnExit() { backend.restore(); }
};

}  // namespace

int run_on_console(Console& console, const std::function<void(Console&)>& body) {
  return run_guarded(console, body).status;
}

int run_program(int argc, char** argv, const ProgramInfo& info,
                const std::function<void(Console&)>& body) {
  if (argc > 1) {
    const std::string_view arg = argv[1];
    if (argc == 2 && arg == "--help") {
      std::cout << info.help;
      if (!info.help.empty() && info.help.back() != '\n') std::cout << '\n';
      std::cout << '\n' << kCommonHelp;
      return 0;
    }
    if (argc == 2 && arg == "--version") {
      std::cout << info.name << " (felt) " << FELT_VERSION << '\n';
      return 0;
    }
    std::cerr << info.name << ": unexpected argument '" << (argc == 2 ? arg : argv[argc - 1])
              << "' (try --help)\n";
    return kStatusUsage;
  }

  // A file grown past the size limit must fail its write (EFBIG, reported as "Disk full" with
  // the previous statistics kept), not kill the program and leave the terminal raw.
  std::signal(SIGXFSZ, SIG_IGN);

  const Pacing pacing = Pacing::from_environment();
  const bool scripted = !stdin_is_terminal();
  std::unique_ptr<Backend> backend;
  try {
    backend = make_backend_for_stdin();
  } catch (const std::exception& e) {
    std::cerr << info.name << ": " << e.what() << '\n';
    return kStatusNoTerminal;
  }

  Ending ending;
  {
    RestoreOnExit guard{*backend};
    Console console(*backend, pacing);
    try {
      ending = run_guarded(console, body);
    } catch (const std::exception& e) {
      // Not a run-time error of the machine: a fault here. Leave the terminal usable and say so.
      backend->restore();
      std::cerr << info.name << ": internal error: " << e.what() << '\n';
      return kStatusInternal;
    }
    backend->restore();
    if (scripted) {
      const char* dump = std::getenv("FELT_DUMP");
      const bool cells = dump != nullptr && std::string_view(dump) == "cells";
      std::cout << (cells ? dump_cells(console.screen()) : dump_glyphs(console.screen()));
      std::cout.flush();
    }
  }
  if (!ending.message.empty()) std::cerr << ending.message << '\n';
  if (!ending.detail.empty()) std::cerr << info.name << ": " << ending.detail << '\n';
  return ending.status;
}

}  // namespace felt
