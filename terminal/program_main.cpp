// Around every program body: the command line, the back end, and the one place where each way a
// run can end is turned into its report, screen dump, terminal restore and exit status, or into
// the next program, started once everything the run set up is gone.
//
// Exit statuses: 0 for a normal end or a finished script, the error number after a run-time
// error, 3 after the "*Break*" stop (the code of Ctrl+C), 2 for a bad command line, 1 when the
// terminal (or the WAV file FELT_SOUND names) cannot be used, 70 for a fault of the program
// itself (an unexpected exception), 74 when what belongs on standard output could not be written
// there (after a run that would otherwise have ended with 0), 75 when the table is already running
// in this directory (try again once it has ended), 126 when the next program was found but could
// not be started.
#include "terminal/program_main.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>

#include "console/console.h"
#include "console/screen_dump.h"
#include "console/settings.h"
#include "console/table_lock.h"
#include "terminal/backend_factory.h"
#include "terminal/next_program.h"

namespace felt {
namespace {

// What every program's --help ends with, after the settings: the modes the console gives them all.
constexpr const char* kModesHelp =
    "Scripted mode: when standard input is not a terminal, keys are read from it as the bytes a\n"
    "terminal sends, nothing is drawn, and the final screen goes to standard output.\n"
    "Needs a terminal of at least 80 x 25: a smaller window is asked once to grow (many\n"
    "terminals do), and otherwise shows what to do. --version prints the version.\n";

constexpr int kStatusBreak = 3;
constexpr int kStatusUsage = 2;
constexpr int kStatusNoTerminal = 1;
constexpr int kStatusInternal = 70;
constexpr int kStatusOutput = 74;

// Standard input, output and error that the program was started without are opened on
// /dev/null, before anything else opens a file: otherwise the first file opened (a sound
// recording, the statistics) would take the number and receive the screen dump or the reports.
// Returns whether standard output was among them, since what goes there is then lost.
bool open_missing_standard_files() {
  bool output_missing = false;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) output_missing = true;
    const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened != fd && opened >= 0) {
      dup2(opened, fd);
      close(opened);
    }
  }
  return output_missing;
}

// Writes `text` to standard output and makes sure it arrived. Returns the reason it did not.
std::optional<std::string> write_output(const std::string& text, bool output_missing) {
  if (output_missing) return std::string("it was closed at start");
  errno = 0;
  std::cout << text;
  std::cout.flush();
  if (!std::cout || std::fflush(stdout) != 0) {
    return errno != 0 ? std::string(std::strerror(errno)) : std::string("write error");
  }
  return std::nullopt;
}

constexpr int kStatusTableBusy = 75;  // the "temporary failure" of sysexits.h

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

// The program the run ends by starting, and what it is handed.
struct NextRun {
  std::filesystem::path program;
  HandOver hand_over;
};

// Scope guard: whatever way the run leaves, the terminal is put back.
struct RestoreOnExit {
  Backend& backend;
  ~RestoreOnExit() { backend.restore(); }
};

// The run itself; `next` is set when it ends by starting another program. Everything it sets up
// (the table's lock, the back end with its sound and terminal, the console, and what the body
// holds: the journal, the data files) is destroyed by the time it returns.
int run_to_end(int argc, char** argv, const ProgramInfo& info,
               const std::function<void(Console&)>& body, std::optional<NextRun>& next) {
  const bool output_missing = open_missing_standard_files();
  // A text that cannot be written is a failure, not a success with nothing to show.
  const auto put = [&](const std::string& text) {
    const std::optional<std::string> failure = write_output(text, output_missing);
    if (failure) std::cerr << info.name << ": cannot write to standard output: " << *failure << '\n';
    return !failure;
  };
  if (argc > 1) {
    const std::string_view arg = argv[1];
    if (argc == 2 && arg == "--help") {
      std::string text = info.help;
      if (!text.empty() && text.back() != '\n') text += '\n';
      return put(text + '\n' + settings_help() + '\n' + kModesHelp) ? 0 : kStatusOutput;
    }
    if (argc == 2 && arg == "--version") {
      return put(info.name + " (felt) " + FELT_VERSION + '\n') ? 0 : kStatusOutput;
    }
    std::cerr << info.name << ": unexpected argument '" << (argc == 2 ? arg : argv[argc - 1])
              << "' (try --help)\n";
    return kStatusUsage;
  }

  // A file grown past the size limit must fail its write (EFBIG, reported as "Disk full" with
  // the previous statistics kept), not kill the program and leave the terminal raw.
  std::signal(SIGXFSZ, SIG_IGN);

  // Before the terminal is touched: a refused table leaves it exactly as it was.
  std::optional<TableLock> table;
  if (!info.statistics_file.empty()) {
    table.emplace(info.statistics_file);
    if (table->state() == TableLock::State::busy) {
      std::error_code ignored;
      std::cerr << info.name << ": a " << info.name << " table is already running in "
                << std::filesystem::current_path(ignored).string() << " (on its "
                << info.statistics_file << "); end that one first\n";
      return kStatusTableBusy;
    }
  }

  // Said before the terminal is taken over, so the lines stay on it once the run has ended.
  const SettingsReading start = settings_from_environment();
  for (const std::string& line : start.problems) std::cerr << info.name << ": " << line << '\n';
  const Settings& settings = start.settings;
  const std::string_view backend_name = chosen_backend_name(settings);
  const bool scripted = backend_name == "scripted";  // nothing drawn: the screen is dumped
  std::unique_ptr<Backend> backend;
  try {
    backend = make_backend(backend_name, settings);
  } catch (const std::exception& e) {
    std::cerr << info.name << ": " << e.what() << '\n';
    return kStatusNoTerminal;
  }

  Ending ending;
  {
    RestoreOnExit guard{*backend};
    Console console(*backend, settings);
    try {
      ending = run_guarded(console, body);
    } catch (const ProgramStarted& started) {
      backend->restore();
      write_reports(console.take_held_reports());
      next = NextRun{started.program, console.hand_over()};
      backend->hand_over(next->hand_over);
      return 0;
    } catch (const ProgramEnd& end) {
      // Cut off (a termination, the terminal gone, a program that would not start): no dump,
      // and the console's files are dropped as it goes out of scope on the way back to main.
      backend->restore();
      write_reports(console.take_held_reports());
      return end.status;
    } catch (const std::exception& e) {
      // Not a run-time error of the machine: a fault here. Leave the terminal usable and say so.
      backend->restore();
      write_reports(console.take_held_reports());
      std::cerr << info.name << ": internal error: " << e.what() << '\n';
      return kStatusInternal;
    }
    backend->restore();
    write_reports(console.take_held_reports());
    if (scripted) {
      const bool cells = settings.dump_cells;
      // The run's own status, if it has one, says more than the lost screen.
      if (!put(cells ? dump_cells(console.screen()) : dump_glyphs(console.screen())) &&
          ending.status == 0) {
        ending.status = kStatusOutput;
      }
    }
  }
  if (!ending.message.empty()) std::cerr << ending.message << '\n';
  if (!ending.detail.empty()) std::cerr << info.name << ": " << ending.detail << '\n';
  return ending.status;
}

}  // namespace

int run_on_console(Console& console, const std::function<void(Console&)>& body) {
  return run_guarded(console, body).status;
}

int run_program(int argc, char** argv, const ProgramInfo& info,
                const std::function<void(Console&)>& body) {
  std::optional<NextRun> next;
  const int status = run_to_end(argc, argv, info, body, next);
  if (!next) return status;
  return start_next_program(next->program, next->hand_over);
}

}  // namespace felt
