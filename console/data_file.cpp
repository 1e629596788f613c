// The statistics files: numbered slots over POSIX file descriptors, text kept in 128-byte
// records, the end-of-file mark 26, and the reader's field syntax. An output file never touches
// its target until it is closed complete: it is written to a temporary file beside the target
// (created with O_EXCL), then flushed, fsynced and renamed over the target. Any failure removes
// the temporary file, so the previous statistics stay exactly as they were. System errors are
// mapped to the run-time error numbers here; the report itself belongs to the console.
#include "console/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

#include "console/error.h"
#include "console/number_format.h"

namespace felt {
namespace {

constexpr int kRecordSize = 128;
constexpr int kMaxField = 255;
constexpr std::uint8_t kEndMark = 26;
constexpr int kEnd = -1;  // what the reader sees at the mark or the physical end

// What the system error says about the disk, for a failing write, sync or rename.
int write_error_number(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:  // the file-size limit: as far as the file can grow, the disk is full
      return kDiskFull;
    case EROFS:
    case EACCES:
    case EPERM:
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

// A temporary output file that cannot be made: a protected or full disk as such, anything else
// (no such directory, no descriptors left, a name too long) as "Too many files".
int create_error_number(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EROFS:
    case EACCES:
    case EPERM:
    case EIO:
      return write_error_number(err);
    default:
      return kTooManyFiles;
  }
}

int read_error_number(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
    case EISDIR:
    case EACCES:
    case EPERM:
    case ENAMETOOLONG:
    case ELOOP:
      return kFileNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    default:
      return write_error_number(err);
  }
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

void close_quietly(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Reads up to `size` bytes, as many as the file has; -1 with errno on failure.
ssize_t read_fully(int fd, std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

// 0 on success, otherwise errno.
int write_fully(int fd, const std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// The bytes of a file before its first end-of-file mark; 0 on success, otherwise errno.
int read_text_before_mark(const std::string& name, std::string& text) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  std::array<std::uint8_t, kRecordSize> chunk{};
  for (;;) {
    const ssize_t n = read_fully(fd, chunk.data(), chunk.size());
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      return err;
    }
    for (ssize_t i = 0; i < n; ++i) {
      const auto byte = chunk[static_cast<std::size_t>(i)];
      if (byte == kEndMark) {
        ::close(fd);
        return 0;
      }
      text += static_cast<char>(byte);
    }
    if (n < kRecordSize) break;
  }
  ::close(fd);
  return 0;
}

}  // namespace

struct DataFiles::Slot {
  bool output = false;
  int fd = -1;
  std::string target;     // output: the file that the finished output replaces
  std::string temporary;  // output: where it is written meanwhile
  // The current record. Output: `fill` bytes waiting; the rest stays zero, so the last record
  // is padded with zeros after the mark. Input: `fill` bytes read, `position` the next one.
  std::array<std::uint8_t, kRecordSize> record{};
  std::size_t fill = 0;
  std::size_t position = 0;
  bool at_end = false;  // input: the mark or the physical end has been reached
};

DataFiles::DataFiles() = default;

DataFiles::~DataFiles() { abandon_files(); }

// Drops an unfinished output file: the target is not touched.
void DataFiles::discard_output(Slot& s) {
  close_quietly(s.fd);
  if (!s.temporary.empty()) ::unlink(s.temporary.c_str());
  s.temporary.clear();
}

DataFiles::Slot& DataFiles::slot(int file_number) {
  if (file_number < 1 || file_number > 127 || !slots_[file_number]) raise_error(kBadFileNumber);
  return *slots_[file_number];
}

void DataFiles::open_data_file(std::string_view mode, int file_number, std::string_view name) {
  const char letter = mode.empty() ? '\0' : static_cast<char>(mode[0] & ~0x20);
  if (letter != 'I' && letter != 'O' && letter != 'R' && letter != 'A') raise_error(kBadFileMode);
  if (file_number < 1 || file_number > 127) raise_error(kBadFileNumber);
  if (slots_[file_number]) raise_error(kFileAlreadyOpen);

  auto opened = std::make_unique<Slot>();
  Slot& s = *opened;
  s.target = std::string(name);
  if (letter == 'I' || letter == 'R') {
    // R (record access) is not used by the games; it reads like I.
    s.fd = ::open(s.target.c_str(), O_RDONLY | O_CLOEXEC);
    if (s.fd < 0) raise_error(read_error_number(errno));
    struct stat info {};
    if (::fstat(s.fd, &info) != 0 || S_ISDIR(info.st_mode)) {
      close_quietly(s.fd);
      raise_error(kFileNotFound);
    }
    try {
      fill_record(s);  // the first record is read at once
    } catch (...) {
      close_quietly(s.fd);
      throw;
    }
    slots_[file_number] = std::move(opened);
    return;
  }

  s.output = true;
  const std::string base = base_of(s.target);
  struct stat old {};
  const bool exists = ::stat(s.target.c_str(), &old) == 0;
  if (base.empty() || base == "." || base == ".." || (exists && S_ISDIR(old.st_mode))) {
    raise_error(kTooManyFiles);
  }
  // A unique name beside the target, so that the final rename stays on one file system.
  const std::string prefix = directory_of(s.target) + "/." + base + "." +
                             std::to_string(::getpid()) + "." + std::to_string(file_number) + ".";
  for (int attempt = 0; s.fd < 0; ++attempt) {
    s.temporary = prefix + std::to_string(attempt) + ".tmp";
    s.fd = ::open(s.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (s.fd < 0 && (errno != EEXIST || attempt >= 1000)) {
      const int err = errno;
      s.temporary.clear();
      raise_error(create_error_number(err));
    }
  }
  if (exists) ::fchmod(s.fd, old.st_mode & 07777);  // the new file keeps the old permissions
  slots_[file_number] = std::move(opened);

  if (letter == 'A' && exists) {
    // Append: the old text up to its end-of-file mark comes first, then the new fields.
    std::string old_text;
    const int err = read_text_before_mark(s.target, old_text);
    if (err != 0) {
      discard_output(s);
      slots_[file_number].reset();
      raise_error(read_error_number(err));
    }
    write_item(file_number, old_text);
  }
}

// --- writing ---

void DataFiles::fail_output(int file_number, int err) {
  discard_output(*slots_[file_number]);
  slots_[file_number].reset();
  raise_error(write_error_number(err));
}

void DataFiles::write_record(int file_number) {
  Slot& s = *slots_[file_number];
  const int err = write_fully(s.fd, s.record.data(), s.record.size());
  if (err != 0) fail_output(file_number, err);
  s.record.fill(0);
  s.fill = 0;
}

void DataFiles::put_byte(int file_number, std::uint8_t byte) {
  Slot& s = *slots_[file_number];
  s.record[s.fill++] = byte;
  if (s.fill == s.record.size()) write_record(file_number);
}

void DataFiles::write_item(int file_number, std::string_view text) {
  if (!slot(file_number).output) raise_error(kBadFileMode);
  for (char c : text) put_byte(file_number, static_cast<std::uint8_t>(c));
}

void DataFiles::write_item(int file_number, Int16 v) {
  write_item(file_number, number_to_text(v) + " ");
}
void DataFiles::write_item(int file_number, Single v) {
  write_item(file_number, number_to_text(v) + " ");
}
void DataFiles::write_item(int file_number, Double v) {
  write_item(file_number, number_to_text(v) + " ");
}
void DataFiles::write_line_end(int file_number) { write_item(file_number, "\r\n"); }

void DataFiles::finish_output(int file_number) {
  Slot& s = *slots_[file_number];
  put_byte(file_number, kEndMark);
  if (s.fill > 0) write_record(file_number);  // the rest of the record is zeros
  if (::fsync(s.fd) != 0) fail_output(file_number, errno);
  const int fd = s.fd;
  s.fd = -1;
  if (::close(fd) != 0 && errno != EINTR) fail_output(file_number, errno);
  if (::rename(s.temporary.c_str(), s.target.c_str()) != 0) fail_output(file_number, errno);
  s.temporary.clear();
  // Make the rename itself durable; a directory that cannot be synced is no reason to fail.
  const int dir = ::open(directory_of(s.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    const bool failed = ::fsync(dir) != 0 && errno == EIO;
    ::close(dir);
    if (failed) {
      slots_[file_number].reset();
      raise_error(kDiskMediaError);
    }
  }
  slots_[file_number].reset();
}

// --- reading ---

void DataFiles::fill_record(Slot& s) {
  const ssize_t n = read_fully(s.fd, s.record.data(), s.record.size());
  if (n < 0) raise_error(write_error_number(errno));
  s.fill = static_cast<std::size_t>(n);
  s.position = 0;
  if (n == 0) s.at_end = true;
}

int DataFiles::peek_byte(Slot& s) {
  for (;;) {
    if (s.at_end) return kEnd;
    if (s.position == s.fill) {
      fill_record(s);
      continue;
    }
    const std::uint8_t byte = s.record[s.position];
    if (byte == 0) {  // zeros (padding of a short record, say) are not text
      ++s.position;
      continue;
    }
    if (byte == kEndMark) {
      s.at_end = true;  // nothing after the mark is ever read
      return kEnd;
    }
    return byte;
  }
}

std::string DataFiles::read_raw_field(int file_number, bool numeric) {
  Slot& s = slot(file_number);
  if (s.output) raise_error(kBadFileMode);
  auto skip_blanks = [&] {
    while (peek_byte(s) == ' ') ++s.position;
  };

  skip_blanks();
  int c = peek_byte(s);
  if (c == kEnd) raise_error(kInputPastEnd);
  std::string field;
  if (!numeric && c == '"') {
    ++s.position;
    while (field.size() < kMaxField) {
      c = peek_byte(s);
      if (c == kEnd) break;
      ++s.position;
      if (c == '"') break;
      field += static_cast<char>(c);
    }
  } else {
    while (field.size() < kMaxField) {
      c = peek_byte(s);
      if (c == kEnd || c == ',' || c == '\r' || (numeric && c == ' ')) break;
      ++s.position;
      if (c != '\n') field += static_cast<char>(c);
    }
    if (!numeric) {
      const auto first = field.find_first_not_of(' ');
      const auto last = field.find_last_not_of(' ');
      field = first == std::string::npos ? "" : field.substr(first, last - first + 1);
    }
  }

  // The separator after the field: blanks, then one comma or one line end.
  skip_blanks();
  c = peek_byte(s);
  if (c == ',') {
    ++s.position;
  } else if (c == '\r') {
    ++s.position;
    if (peek_byte(s) == '\n') ++s.position;
  }
  return field;
}

void DataFiles::read_field(int file_number, Int16& target) {
  target = text_to_integer(read_raw_field(file_number, true));
}
void DataFiles::read_field(int file_number, Single& target) {
  target = text_to_single(read_raw_field(file_number, true));
}
void DataFiles::read_field(int file_number, Double& target) {
  target = text_to_double(read_raw_field(file_number, true));
}
void DataFiles::read_field(int file_number, std::string& target) {
  target = read_raw_field(file_number, false);
}

// --- closing ---

void DataFiles::close_files() {
  // Every file is closed even when one fails; the first failure is reported after.
  bool failed = false;
  RunTimeError first{};
  for (int n = 1; n < 128; ++n) {
    if (!slots_[n]) continue;
    if (!slots_[n]->output) {
      close_quietly(slots_[n]->fd);
      slots_[n].reset();
      continue;
    }
    try {
      finish_output(n);
    } catch (const RunTimeError& e) {
      if (!failed) first = e;
      failed = true;
    }
  }
  if (failed) throw first;
}

void DataFiles::abandon_files() {
  for (auto& s : slots_) {
    if (!s) continue;
    if (s->output) {
      discard_output(*s);
    } else {
      close_quietly(s->fd);
    }
    s.reset();
  }
}

}  // namespace felt
