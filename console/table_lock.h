// A table's claim on its statistics file. Two tables of one game in one directory would both read
// the file at start and each write it back at the end, so the one that saved last would wipe out
// the other's totals. While a table runs it therefore holds an exclusive advisory lock (flock) on
// a lock file beside the statistics file, and a second table of the same game there is refused.
//
// The lock file is ".NAME.lock" (".CRAPS.DAT.lock" for CRAPS.DAT): hidden, its name says what it
// guards, and it is never the statistics file itself, which a save replaces by rename (a lock on
// it would stay with the old file). The lock file is left in place: removing it safely would take
// a re-check on every start, and an empty file costs nothing. The lock lives exactly as long as
// the open file: it goes when the table ends, when it execs the next program (the file is opened
// close-on-exec) and when the process dies, however it dies - no stale lock is ever left behind.
#pragma once

#include <filesystem>

namespace felt {

// The lock file that guards `statistics_file`, beside it.
std::filesystem::path lock_file_for(const std::filesystem::path& statistics_file);

class TableLock {
 public:
  enum class State {
    held,         // this run holds the table
    busy,         // another run holds it
    unavailable,  // no lock file can be made or opened there (a directory this user may not
                  // write): the table runs unguarded, since no save of its can replace the file
  };

  // Tries to take the table without waiting for another run to end.
  explicit TableLock(const std::filesystem::path& statistics_file);
  ~TableLock();
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;

  State state() const { return state_; }
  // The system error behind `unavailable`.
  int error() const { return error_; }

 private:
  int fd_ = -1;
  State state_ = State::unavailable;
  int error_ = 0;
};

// Whether some run (another process, or this one) now holds the table of `statistics_file`. It
// creates nothing, and keeps nothing: it never stands in the way of the table it asks about
// beyond an instant, and the answer may be stale by the time it is used (the table's own
// TableLock decides).
bool table_running(const std::filesystem::path& statistics_file);

}  // namespace felt
