// What comes after a program of the chain ends, for the felt command (a terminal) and a felt-web
// session (a browser): one table of ends, each with what both places do. Where the places agree
// (a run-time error) the report must be the same text in both.
#include "console/restart_policy.h"

#include <gtest/gtest.h>

#include <string>

#include "console/error.h"

namespace felt {
namespace {

using Step = AfterEnd::Step;

const std::string kLong(250, 'x');

struct Case {
  const char* name;
  ProgramExit exit;
  std::string errors;  // the program's standard error
  Step at_terminal;
  Step in_browser;
  std::string terminal_report;
  std::string browser_report;
};

const Case kCases[] = {
    // A run-time error: the lobby again, with the last two lines, in both places.
    {"damaged file", {62, 0},
     "craps: starting\nInput past end at address 1A2B:0040\n"
     "craps: CRAPS.DAT, field 3: the file ends before this field\n",
     Step::lobby_after_error, Step::lobby_after_error,
     "Input past end at address 1A2B:0040\ncraps: CRAPS.DAT, field 3: the file ends before this "
     "field",
     "Input past end at address 1A2B:0040\ncraps: CRAPS.DAT, field 3: the file ends before this "
     "field"},
    // Blank lines are no report lines; the last line need not end.
    {"blank lines", {61, 0}, "\nDisk full at address 0001:0002\n\n\ncraps: CRAPS.DAT: No space",
     Step::lobby_after_error, Step::lobby_after_error,
     "Disk full at address 0001:0002\ncraps: CRAPS.DAT: No space",
     "Disk full at address 0001:0002\ncraps: CRAPS.DAT: No space"},
    {"long line cut", {6, 0}, kLong + "\n", Step::lobby_after_error, Step::lobby_after_error,
     kLong.substr(0, 200), kLong.substr(0, 200)},
    {"nothing said", {72, 0}, "", Step::lobby_after_error, Step::lobby_after_error, "", ""},
    // Quit, *Break*, a terminal that cannot be used: final.
    {"quit", {0, 0}, "", Step::end, Step::end, "", "The session has ended"},
    {"break", {3, 0}, "*Break*\n", Step::end, Step::end, "", "The session has ended (status 3)"},
    {"no terminal", {1, 0}, "", Step::end, Step::end, "", "The session has ended (status 1)"},
    // A table another session runs: only a browser's session has others.
    {"table busy", {75, 0}, "craps: a craps table is already running\n", Step::end,
     Step::lobby_table_busy, "",
     "That table is in use by another session; try again once it has ended"},
    // Killed: at a terminal the lobby comes back once the terminal is put back, whether the
    // shell's status or the wait says so; a browser's session ends.
    {"killed", {0, 9}, "", Step::lobby_after_signal, Step::end,
     "felt: the program was stopped by signal 9 (SIGKILL); the terminal was put back",
     "The session has ended (signal 9)"},
    {"killed, as a shell says it", {137, 0}, "", Step::lobby_after_signal, Step::end,
     "felt: the program was stopped by signal 9 (SIGKILL); the terminal was put back",
     "The session has ended (status 137)"},
    {"terminated", {143, 0}, "", Step::lobby_after_signal, Step::end,
     "felt: the program was stopped by signal 15 (SIGTERM); the terminal was put back",
     "The session has ended (status 143)"},
    // A hang-up: the terminal has gone, nobody to show the lobby to.
    {"hang-up", {129, 0}, "", Step::end, Step::end, "", "The session has ended (status 129)"},
    {"hung up", {0, 1}, "", Step::end, Step::end, "", "The session has ended (signal 1)"},
};

TEST(RestartPolicy, EachEndInBothPlaces) {
  for (const Case& c : kCases) {
    const AfterEnd terminal = after_program_end(c.exit, c.errors, ChainPlace::terminal);
    const AfterEnd browser = after_program_end(c.exit, c.errors, ChainPlace::web);
    EXPECT_EQ(terminal.step, c.at_terminal) << c.name;
    EXPECT_EQ(browser.step, c.in_browser) << c.name;
    if (c.at_terminal != Step::end) {
      EXPECT_EQ(terminal.report, c.terminal_report) << c.name;
    }
    EXPECT_EQ(browser.report, c.browser_report) << c.name;
  }
}

TEST(RestartPolicy, EveryRunTimeErrorAndNothingElseBringsTheLobbyBack) {
  const ErrorNumber numbers[] = {kIllegalFunctionCall, kOverflow,     kOutOfMemory,
                                 kDivisionByZero,      kBadFileNumber, kFileNotFound,
                                 kBadFileMode,         kFileAlreadyOpen, kDiskFull,
                                 kInputPastEnd,        kTooManyFiles,  kDiskWriteProtect,
                                 kDiskNotReady,        kDiskMediaError};
  for (const int n : numbers) {
    EXPECT_TRUE(is_run_time_error(n)) << n;
    EXPECT_NE(error_message(n), "Unprintable error") << n;
  }
  // The statuses programs end with that are not errors of the machine, and neighbours.
  for (const int n : {0, 1, 2, 3, 4, 8, 51, 60, 74, 75, 126, 127}) {
    EXPECT_FALSE(is_run_time_error(n)) << n;
    EXPECT_EQ(after_program_end({n, 0}, "x\n", ChainPlace::terminal).step, Step::end) << n;
  }
}

}  // namespace
}  // namespace felt
