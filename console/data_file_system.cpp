// The system side of the statistics files: names to files, errno to run-time error numbers,
// reasons for standard error, and left-over temporary files.
//
// Which number a system error becomes. The numbers are the ones the console already raises, so
// a report always has a message; the reason itself goes to standard error.
//   opening or reading an input file:
//     ENOENT, ENOTDIR            53 File not found    nothing of that name (a dangling link
//                                                     too: the file it names is missing)
//     EACCES, EPERM, EROFS       70 Disk Write Protect the file is there but this user may not
//                                                     use it; never 53, or the lobby would
//                                                     create a fresh file over it
//     not a regular file, EISDIR,
//     ELOOP, ENAMETOOLONG        54 Bad file mode     a name that cannot be used as a data file
//                                                     (a FIFO would block, a directory has no
//                                                     text, a link loop leads nowhere)
//     EMFILE, ENFILE             67 Too many files
//     anything else              as for writing
//   writing, syncing, renaming:
//     ENOSPC, EDQUOT, EFBIG      61 Disk full
//     EROFS, EACCES, EPERM,
//     a read-only file           70 Disk Write Protect
//     ENXIO, ENODEV, ENOMEDIUM,
//     ETIMEDOUT                  71 Disk not Ready
//     anything else (EIO ...)    72 Disk Media Error
//   creating the temporary output file: as for writing when the disk is full or protected (or
//   EIO), otherwise 67 Too many files (no such directory, no descriptors, a name too long, a
//   directory or FIFO in the way, a name that exists when it must not).
#include "console/data_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "console/error.h"

namespace felt {
namespace {

constexpr int kMaxLinks = 40;  // as many links as the system itself follows in one name

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The process id in a temporary file name of `target`, or 0 when the name is not one.
long temporary_owner(std::string_view name, std::string_view prefix) {
  constexpr std::string_view kSuffix = ".tmp";
  if (name.size() <= prefix.size() + kSuffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(kSuffix)) {
    return 0;
  }
  std::string_view middle = name.substr(prefix.size());
  middle.remove_suffix(kSuffix.size());
  std::vector<std::string_view> parts;
  for (std::size_t from = 0;;) {
    const std::size_t dot = middle.find('.', from);
    parts.push_back(middle.substr(from, dot - from));
    if (dot == std::string_view::npos) break;
    from = dot + 1;
  }
  if (parts.size() != 3) return 0;
  for (std::string_view part : parts) {
    if (!all_digits(part)) return 0;
  }
  if (parts[0].size() > 9) return 0;  // no process has such an id
  long pid = 0;
  for (char c : parts[0]) pid = pid * 10 + (c - '0');
  return pid;
}

}  // namespace

int read_error_number(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return kFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return kDiskWriteProtect;
    case kNotRegular:
    case EISDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return kBadFileMode;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    default:
      return write_error_number(err);
  }
}

int write_error_number(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:  // the file-size limit: as far as the file can grow, the disk is full
      return kDiskFull;
    case EROFS:
    case EACCES:
    case EPERM:
    case kReadOnlyFile:
      return kDiskWriteProtect;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case ETIMEDOUT:
      return kDiskNotReady;
    default:
      return kDiskMediaError;
  }
}

int create_error_number(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EROFS:
    case EACCES:
    case EPERM:
    case EIO:
    case kReadOnlyFile:
      return write_error_number(err);
    default:
      return kTooManyFiles;
  }
}

std::string reason_text(const std::string& name, int err) {
  std::string reason;
  if (err == kNotRegular) {
    reason = "not a regular file";
  } else if (err == kReadOnlyFile) {
    reason = "read-only file";
  } else {
    reason = std::strerror(err);
  }
  return name + ": " + reason;
}

bool path_absent(const std::string& name) {
  struct stat info {};
  return ::lstat(name.c_str(), &info) != 0 && errno == ENOENT;
}

int resolve_links(const std::string& name, std::string& resolved) {
  std::string path = name;
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
      if (errno != ENOENT) return errno;
      resolved = path;  // the file a new save creates
      return 0;
    }
    if (!S_ISLNK(info.st_mode)) {
      resolved = path;
      return 0;
    }
    std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n < 0) return errno;
    if (static_cast<std::size_t>(n) >= link.size()) return ENAMETOOLONG;  // changed meanwhile
    link.resize(static_cast<std::size_t>(n));
    path = link.starts_with('/') ? link : directory_of(path) + "/" + link;
  }
  return ELOOP;
}

std::string directory_of(const std::string& name) {
  const auto slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

std::string base_of(const std::string& name) {
  const auto slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string temporary_name(const std::string& target, int file_number, int attempt) {
  return directory_of(target) + "/." + base_of(target) + "." + std::to_string(::getpid()) + "." +
         std::to_string(file_number) + "." + std::to_string(attempt) + ".tmp";
}

void remove_stale_temporaries(const std::string& target) {
  const std::string prefix = "." + base_of(target) + ".";
  DIR* dir = ::opendir(directory_of(target).c_str());
  if (dir == nullptr) return;  // an unreadable directory: nothing to tidy, and no reason to fail
  const long own = ::getpid();
  while (const dirent* entry = ::readdir(dir)) {
    const long pid = temporary_owner(entry->d_name, prefix);
    if (pid <= 0 || pid == own) continue;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

int open_regular(const std::string& name, int flags, int& err) {
  const int fd = ::open(name.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat info {};
  if (fd < 0) {
    err = errno;
    // A socket or a device answers the open itself (ENXIO ...): say what it is instead.
    if (::stat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) err = kNotRegular;
    return -1;
  }
  if (::fstat(fd, &info) != 0) {
    err = errno;
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    err = kNotRegular;
    ::close(fd);
    return -1;
  }
  // Regular files never wait; the flag is cleared so that reads and writes stay plain.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace felt
