// The statistics files: numbered slots over POSIX file descriptors, text kept in 128-byte
// records, the end-of-file mark 26, and the reader's field syntax. An output file never touches
// its target until it is closed complete: it is written to a temporary file beside the target
// (created with O_EXCL, mode 0600 until it has the old file's owner, group and mode), then
// flushed, fsynced and renamed over the target. A target that is a symbolic link is followed, so
// the link stays and its file gets the new text. Any failure removes the temporary file, so the
// previous statistics stay exactly as they were. When the directory cannot take a temporary file
// but the file itself may be written, the file is rewritten in place instead, with a copy of the
// old bytes kept under $TMPDIR until the new ones are safe. System errors are mapped to run-time
// error numbers in data_file_system; the report itself belongs to the console.
#include "console/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/data_file_system.h"
#include "console/error.h"
#include "console/number_format.h"

namespace felt {
namespace {

constexpr int kRecordSize = 128;
constexpr int kMaxField = 255;
constexpr std::uint8_t kEndMark = 26;
constexpr int kEnd = -1;  // what the reader sees at the mark or the physical end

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
  int err = 0;
  const int fd = open_regular(name, O_RDONLY, err);
  if (fd < 0) return err;
  std::array<std::uint8_t, kRecordSize> chunk{};
  for (;;) {
    const ssize_t n = read_fully(fd, chunk.data(), chunk.size());
    if (n < 0) {
      err = errno;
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

// Every byte of an open file; 0 on success, otherwise errno.
int read_all(int fd, std::string& bytes) {
  std::array<std::uint8_t, 4096> chunk{};
  for (;;) {
    const ssize_t n = read_fully(fd, chunk.data(), chunk.size());
    if (n < 0) return errno;
    bytes.append(reinterpret_cast<const char*>(chunk.data()), static_cast<std::size_t>(n));
    if (static_cast<std::size_t>(n) < chunk.size()) return 0;
  }
}

// Replaces the whole content of an open file with `bytes`, durably; 0 on success, otherwise errno.
int rewrite_from_start(int fd, const std::string& bytes) {
  if (::lseek(fd, 0, SEEK_SET) != 0) return errno;
  const int err =
      write_fully(fd, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  if (err != 0) return err;
  if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) return errno;
  if (::fsync(fd) != 0) return errno;
  return 0;
}

// 0 when a save may replace the file, otherwise why not. Root may write any file, so for root
// the mode bits decide: a file its owner made read-only stays as it is.
int write_refusal(const std::string& file, const struct stat& info) {
  if (::geteuid() == 0) {
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ? kReadOnlyFile : 0;
  }
  return ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// The new file takes the place of the old one: same owner and group where the process may set
// them (only root may give a file away; the group may still be one of ours), then the old mode.
// The owner comes first, because a change of owner clears the set-id bits.
void keep_owner_and_mode(int fd, const struct stat& old) {
  // When neither may be set, the file is the saving user's, as any file they create.
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
    (void)!::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  }
  ::fchmod(fd, old.st_mode & 07777);
}

// Moves the finished temporary file to its target; an exclusive move fails when the target name
// exists by now, whatever it is. 0 on success, otherwise errno.
int move_into_place(const std::string& from, const std::string& to, bool exclusive) {
  if (!exclusive) return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  // A file system without the exclusive rename: a hard link fails on an existing name as well.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

std::string backup_directory() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

}  // namespace

struct DataFiles::Slot {
  bool output = false;
  int fd = -1;
  std::string name;       // as the program gave it, for the reason on standard error
  std::string target;     // output: the file that the finished output replaces (links followed)
  std::string temporary;  // output: where it is written meanwhile
  bool exclusive = false;  // output: the target name must not exist, not even when closing
  // Output rewritten in place (the directory takes no temporary file): the whole new text waits
  // in `pending` until closing; `old_bytes` and the copy at `backup` bring the old file back if
  // the rewrite fails.
  bool in_place = false;
  bool in_memory = false;  // kept in `pending` only (open_memory_output)
  std::string pending;
  std::string old_bytes;
  std::string backup;
  // The current record. Output: `fill` bytes waiting; the rest stays zero, so the last record
  // is padded with zeros after the mark. Input: `fill` bytes read, `position` the next one.
  std::array<std::uint8_t, kRecordSize> record{};
  std::size_t fill = 0;
  std::size_t position = 0;
  bool at_end = false;  // input: the mark or the physical end has been reached
  int fields = 0;       // input: fields begun so far, so that a failed read can say which one
};

namespace {

// Where a read failed, for standard error: "CRAPS.DAT, field 12: " and the reason.
std::string field_reason(const std::string& name, int field, const std::string& reason) {
  return name + ", field " + std::to_string(field) + ": " + reason;
}

// A number too large for its field, as the file has it (cut, should it be very long).
std::string out_of_range(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  std::string shown = first == std::string::npos ? "" : text.substr(first, 20);
  if (first != std::string::npos && text.size() - first > shown.size()) shown += "...";
  return "\"" + shown + "\" is out of range for this field";
}

}  // namespace

bool data_file_absent(std::string_view name) { return path_absent(std::string(name)); }

DataFiles::DataFiles() = default;

DataFiles::~DataFiles() { abandon_files(); }

// Drops an unfinished output file: the target is not touched.
void DataFiles::discard_output(Slot& s) {
  close_quietly(s.fd);
  if (!s.temporary.empty()) ::unlink(s.temporary.c_str());
  s.temporary.clear();
  if (!s.backup.empty()) ::unlink(s.backup.c_str());  // the target was not written yet
  s.backup.clear();
}

DataFiles::Slot& DataFiles::slot(int file_number) {
  if (file_number < 1 || file_number > 127 || !slots_[file_number]) raise_error(kBadFileNumber);
  return *slots_[file_number];
}

void DataFiles::open_data_file(std::string_view mode, int file_number, std::string_view name) {
  const char letter = mode.empty() ? '\0' : static_cast<char>(mode[0] & ~0x20);
  if (letter != 'I' && letter != 'O' && letter != 'R' && letter != 'A') raise_error(kBadFileMode);
  check_free(file_number);
  if (letter == 'I' || letter == 'R') {
    // R (record access) is not used by the games; it reads like I.
    open_input(file_number, std::string(name));
  } else {
    open_output(file_number, std::string(name), letter == 'A', false);
  }
}

void DataFiles::create_data_file(int file_number, std::string_view name) {
  check_free(file_number);
  open_output(file_number, std::string(name), false, true);
}

void DataFiles::check_free(int file_number) const {
  if (file_number < 1 || file_number > 127) raise_error(kBadFileNumber);
  if (slots_[file_number]) raise_error(kFileAlreadyOpen);
}

void DataFiles::open_input(int file_number, const std::string& name) {
  // Start-up is when a save cut short last time is noticed: its temporary file goes.
  std::string resolved;
  if (resolve_links(name, resolved) == 0) remove_stale_temporaries(resolved);

  auto opened = std::make_unique<Slot>();
  Slot& s = *opened;
  s.name = name;
  int err = 0;
  s.fd = open_regular(name, O_RDONLY, err);
  if (s.fd < 0) {
    const bool dangling = err == ENOENT && !path_absent(name);
    raise_error(read_error_number(err), dangling ? name + ": a symbolic link to a missing file"
                                                 : reason_text(name, err));
  }
  try {
    fill_record(s);  // the first record is read at once
  } catch (...) {
    close_quietly(s.fd);
    throw;
  }
  slots_[file_number] = std::move(opened);
}

void DataFiles::open_output(int file_number, const std::string& name, bool append,
                            bool exclusive) {
  auto opened = std::make_unique<Slot>();
  Slot& s = *opened;
  s.output = true;
  s.name = name;
  s.exclusive = exclusive;
  const std::string base = base_of(name);
  if (base.empty() || base == "." || base == "..") {
    raise_error(kTooManyFiles, reason_text(name, EISDIR));
  }
  if (exclusive) {
    if (!path_absent(name)) raise_error(kTooManyFiles, reason_text(name, EEXIST));
    s.target = name;
  } else if (const int err = resolve_links(name, s.target); err != 0) {
    raise_error(create_error_number(err), reason_text(name, err));
  }
  struct stat old {};
  const bool exists = ::stat(s.target.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) {
    raise_error(kTooManyFiles, reason_text(name, kNotRegular));
  }
  if (exists) {
    if (const int refusal = write_refusal(s.target, old); refusal != 0) {
      raise_error(write_error_number(refusal), reason_text(name, refusal));
    }
  }
  remove_stale_temporaries(s.target);

  // A unique name beside the target, so that the final rename stays on one file system. Only
  // its owner may read it until it has the old file's owner and mode; a new file stays so (the
  // players' money is no one else's business).
  for (int attempt = 0; s.fd < 0; ++attempt) {
    s.temporary = temporary_name(s.target, file_number, attempt);
    s.fd = ::open(s.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (s.fd >= 0 || (errno == EEXIST && attempt < 1000)) continue;
    const int err = errno;
    s.temporary.clear();
    if (exists && (err == EACCES || err == EPERM || err == EROFS)) {
      open_in_place(s, err);
      break;
    }
    raise_error(create_error_number(err), reason_text(name, err) + " (in its directory)");
  }
  if (exists && !s.in_place) keep_owner_and_mode(s.fd, old);
  slots_[file_number] = std::move(opened);

  if (append && exists) {
    // Append: the old text up to its end-of-file mark comes first, then the new fields.
    std::string old_text;
    const int err = read_text_before_mark(s.target, old_text);
    if (err != 0) {
      discard_output(s);
      slots_[file_number].reset();
      raise_error(read_error_number(err), reason_text(name, err));
    }
    write_item(file_number, old_text);
  }
}

void DataFiles::open_in_place(Slot& s, int create_err) {
  const std::string why = reason_text(s.name, create_err) + " (in its directory)";
  int err = 0;
  s.fd = open_regular(s.target, O_RDWR, err);
  if (s.fd < 0) raise_error(create_error_number(create_err), why);
  err = read_all(s.fd, s.old_bytes);
  if (err != 0) {
    close_quietly(s.fd);
    raise_error(read_error_number(err), reason_text(s.name, err));
  }
  // The copy of the old bytes is safely on disk before the file itself is touched.
  const std::string dir = backup_directory();
  std::string copy = dir + "/felt-" + base_of(s.target) + "-XXXXXX";
  const int fd = ::mkostemp(copy.data(), O_CLOEXEC);
  err = fd < 0 ? errno : 0;
  if (fd >= 0) {
    err = write_fully(fd, reinterpret_cast<const std::uint8_t*>(s.old_bytes.data()),
                      s.old_bytes.size());
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
    if (err != 0) ::unlink(copy.c_str());
  }
  if (err != 0) {
    close_quietly(s.fd);
    raise_error(create_error_number(create_err),
                why + ", and no copy of it can be kept in " + dir + ": " + std::strerror(err));
  }
  s.backup = copy;
  s.in_place = true;
}

void DataFiles::open_memory_output(int file_number) {
  check_free(file_number);
  auto opened = std::make_unique<Slot>();
  opened->output = true;
  opened->in_memory = true;
  opened->name = "(memory)";
  slots_[file_number] = std::move(opened);
}

std::string DataFiles::take_memory_output(int file_number) {
  Slot& s = slot(file_number);
  if (!s.in_memory) raise_error(kBadFileMode);
  put_byte(file_number, kEndMark);
  if (s.fill > 0) write_record(file_number);
  std::string image = std::move(s.pending);
  slots_[file_number].reset();
  return image;
}

std::optional<std::string> image_text(std::string_view image) {
  if (image.empty() || image.size() % kRecordSize != 0) return std::nullopt;
  const std::size_t mark = image.find_last_not_of('\0');
  if (mark == std::string_view::npos || static_cast<std::uint8_t>(image[mark]) != kEndMark ||
      image.size() - mark > kRecordSize) {
    return std::nullopt;
  }
  return std::string(image.substr(0, mark));
}

// --- writing ---

void DataFiles::fail_output(int file_number, int err, int number) {
  const std::string detail = reason_text(slots_[file_number]->name, err);
  discard_output(*slots_[file_number]);
  slots_[file_number].reset();
  raise_error(number != 0 ? number : write_error_number(err), detail);
}

void DataFiles::write_record(int file_number) {
  Slot& s = *slots_[file_number];
  if (s.in_place || s.in_memory) {
    s.pending.append(reinterpret_cast<const char*>(s.record.data()), s.record.size());
  } else if (const int err = write_fully(s.fd, s.record.data(), s.record.size()); err != 0) {
    fail_output(file_number, err);
  }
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
  if (s.in_place) {
    finish_in_place(file_number);
    return;
  }
  if (::fsync(s.fd) != 0) fail_output(file_number, errno);
  const int fd = s.fd;
  s.fd = -1;
  if (::close(fd) != 0 && errno != EINTR) fail_output(file_number, errno);
  if (const int err = move_into_place(s.temporary, s.target, s.exclusive); err != 0) {
    // A name that appeared meanwhile is one the output may not replace, as when opening.
    fail_output(file_number, err, err == EEXIST ? create_error_number(err) : 0);
  }
  s.temporary.clear();
  // Make the rename itself durable; a directory that cannot be synced is no reason to fail.
  const int dir = ::open(directory_of(s.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    const bool failed = ::fsync(dir) != 0 && errno == EIO;
    ::close(dir);
    if (failed) {
      const std::string detail = reason_text(s.name, EIO);
      slots_[file_number].reset();
      raise_error(kDiskMediaError, detail);
    }
  }
  slots_[file_number].reset();
}

void DataFiles::finish_in_place(int file_number) {
  Slot& s = *slots_[file_number];
  const int err = rewrite_from_start(s.fd, s.pending);
  if (err == 0) {
    const int fd = s.fd;
    s.fd = -1;
    if (::close(fd) != 0 && errno != EINTR) fail_output(file_number, errno);
    discard_output(s);  // the copy of the old bytes is no longer needed
    slots_[file_number].reset();
    return;
  }
  // The old bytes go back; only when even that fails does the copy stay, and the reason says
  // where it is.
  std::string detail = reason_text(s.name, err);
  if (rewrite_from_start(s.fd, s.old_bytes) != 0) {
    detail += "; the previous file is kept in " + s.backup;
    s.backup.clear();
  }
  discard_output(s);
  slots_[file_number].reset();
  raise_error(write_error_number(err), detail);
}

// --- reading ---

void DataFiles::fill_record(Slot& s) {
  const ssize_t n = read_fully(s.fd, s.record.data(), s.record.size());
  if (n < 0) {
    const int err = errno;
    raise_error(write_error_number(err), s.fields == 0
                                             ? reason_text(s.name, err)
                                             : field_reason(s.name, s.fields, std::strerror(err)));
  }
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

  ++s.fields;
  skip_blanks();
  int c = peek_byte(s);
  if (c == kEnd) {
    raise_error(kInputPastEnd, field_reason(s.name, s.fields, "the file ends before this field"));
  }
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

template <class Number>
Number DataFiles::read_number(int file_number, Number (*convert)(std::string_view)) {
  const std::string text = read_raw_field(file_number, true);
  try {
    return convert(text);
  } catch (RunTimeError& e) {
    const Slot& s = *slots_[file_number];
    if (e.number == kOverflow) e.detail = field_reason(s.name, s.fields, out_of_range(text));
    throw;
  }
}

void DataFiles::read_field(int file_number, Int16& target) {
  target = read_number(file_number, text_to_integer);
}
void DataFiles::read_field(int file_number, Single& target) {
  target = read_number(file_number, text_to_single);
}
void DataFiles::read_field(int file_number, Double& target) {
  target = read_number(file_number, text_to_double);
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
    if (!slots_[n]->output || slots_[n]->in_memory) {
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
