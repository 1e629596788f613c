// Error numbers, their messages, and the raise that every console service uses when it cannot do
// its job. The place in a report is derived from the raising call site so that the same fault
// always reports the same address, whatever directory the program was built in.
#include "console/error.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

namespace felt {

namespace {

constexpr std::array<std::pair<int, std::string_view>, 14> kMessages{{
    {kIllegalFunctionCall, "Illegal function call"},
    {kOverflow, "Overflow"},
    {kOutOfMemory, "Out of memory"},
    {kDivisionByZero, "Division by zero"},
    {kBadFileNumber, "Bad file number"},
    {kFileNotFound, "File not found"},
    {kBadFileMode, "Bad file mode"},
    {kFileAlreadyOpen, "File already open"},
    {kDiskFull, "Disk full"},
    {kInputPastEnd, "Input past end"},
    {kTooManyFiles, "Too many files"},
    {kDiskWriteProtect, "Disk Write Protect"},
    {kDiskNotReady, "Disk not Ready"},
    {kDiskMediaError, "Disk Media Error"},
}};

// Only the base name is hashed: the full path depends on where the tree was checked out.
std::string_view base_name(std::string_view path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// FNV-1a (32 bits), folded to 16 bits by xor of the halves.
std::uint16_t place_segment(std::string_view file) {
  std::uint32_t h = 2166136261u;
  for (char c : file) {
    h ^= static_cast<std::uint8_t>(c);
    h *= 16777619u;
  }
  return static_cast<std::uint16_t>((h >> 16) ^ (h & 0xFFFF));
}

}  // namespace

bool is_run_time_error(int status) {
  return std::any_of(kMessages.begin(), kMessages.end(),
                     [status](const auto& entry) { return entry.first == status; });
}

std::string_view error_message(int number) {
  for (const auto& [n, message] : kMessages) {
    if (n == number) return message;
  }
  return "Unprintable error";
}

std::string RunTimeError::report_line() const {
  char place[16];
  std::snprintf(place, sizeof place, "%04X:%04X", segment, offset);
  return std::string(error_message(number)) + " at address " + place;
}

void raise_error(int number, std::source_location where) {
  raise_error(number, std::string(), where);
}

void raise_error(int number, std::string detail, std::source_location where) {
  throw RunTimeError{number, place_segment(base_name(where.file_name())),
                     static_cast<std::uint16_t>(where.line()), std::move(detail)};
}

}  // namespace felt
