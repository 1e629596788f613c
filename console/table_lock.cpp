// The table lock: flock on a hidden file beside the statistics file. The query takes a shared lock
// for an instant; a table starting in that very instant would see its exclusive lock refused, so
// a refusal is tried again a few times over a few tens of milliseconds before it counts: a real
// holder keeps the lock for its whole run, a query lets go at once.
#include "console/table_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace felt {

namespace {

constexpr int kAttempts = 5;
constexpr std::chrono::milliseconds kRetryAfter{10};

// Read-write (created when missing) where this user may write; read-only where the lock file
// exists but belongs to another user: flock needs no write access.
int open_lock_file(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  }
  return fd;
}

}  // namespace

std::filesystem::path lock_file_for(const std::filesystem::path& statistics_file) {
  return statistics_file.parent_path() / ("." + statistics_file.filename().string() + ".lock");
}

TableLock::TableLock(const std::filesystem::path& statistics_file) {
  fd_ = open_lock_file(lock_file_for(statistics_file));
  if (fd_ < 0) {
    error_ = errno;
    return;
  }
  for (int attempt = 1;; ++attempt) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      state_ = State::held;
      return;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) break;  // a file system without locks: nothing to guard with
    if (attempt == kAttempts) {
      state_ = State::busy;
      break;
    }
    std::this_thread::sleep_for(kRetryAfter);
  }
  if (state_ != State::busy) error_ = errno;
  ::close(fd_);
  fd_ = -1;
}

TableLock::~TableLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the only descriptor lets the lock go
}

bool table_running(const std::filesystem::path& statistics_file) {
  const int fd = ::open(lock_file_for(statistics_file).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;  // never locked here, or nothing we may look at
  int result;
  do {
    result = ::flock(fd, LOCK_SH | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  const bool held = result != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // also lets go of the shared lock
  return held;
}

}  // namespace felt
