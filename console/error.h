// Run-time errors: a console service that cannot do its job raises one, the program's single
// catch (program_main) writes the report and ends the run. Game routines never check codes.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

namespace felt {

// Error numbers the console services raise, and no others.
enum ErrorNumber : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kDivisionByZero = 11,
  kBadFileNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kTooManyFiles = 67,
  kDiskWriteProtect = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
};

// Whether a program's exit status is the number of one of these: the run ended by a run-time
// error (the restart policy brings the lobby back for it).
bool is_run_time_error(int status);

// The message of error n ("Illegal function call", ...); "Unprintable error" for unknown numbers.
std::string_view error_message(int number);

struct RunTimeError {
  int number;
  // The place written after " at address ": two 16-bit numbers that identify the raising call
  // site (a hash of its file name and its line), stable from build to build.
  std::uint16_t segment;
  std::uint16_t offset;
  // What the system said, for standard error once the screen report is written: the file's name
  // and the reason ("CRAPS.DAT: Permission denied"); empty when the number says it all. The
  // screen report never shows it.
  std::string detail = {};

  // "Illegal function call at address 1A2B:0040"
  std::string report_line() const;
};

// Ctrl+Break answered by a tone instead of read_key: the "*Break*" stop.
struct BreakStop {};

[[noreturn]] void raise_error(int number,
                              std::source_location where = std::source_location::current());
[[noreturn]] void raise_error(int number, std::string detail,
                              std::source_location where = std::source_location::current());

}  // namespace felt
