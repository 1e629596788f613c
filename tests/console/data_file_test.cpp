// Statistics files byte for byte: what the writer puts on disk, what the reader accepts, the
// errors, and saves that leave the previous file alone when they fail.
#include "console/data_file.h"

#include <dirent.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "console/error.h"
#include "console/number_format.h"

namespace felt {
namespace {

using namespace std::string_literals;

template <class F>
int error_number_of(F&& f) {
  try {
    f();
  } catch (const RunTimeError& e) {
    return e.number;
  }
  return 0;
}

// The end-of-file mark and the zeros after it up to the end of a record of `size` bytes.
std::string closed(const std::string& text) {
  std::string out = text + "\x1a"s;
  out.resize((out.size() + 127) / 128 * 128, '\0');
  return out;
}

class DataFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "felt_data_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    ::chmod(dir_.c_str(), 0700);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // Everything in the directory goes, whatever it is.
  void clear() const {
    for (const auto& name : entries()) std::filesystem::remove_all(path(name));
  }

  std::string path(const std::string& name = "STATS.DAT") const { return dir_ + "/" + name; }

  std::string bytes(const std::string& name = "STATS.DAT") const {
    std::ifstream in(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  void put(const std::string& content, const std::string& name = "STATS.DAT") const {
    std::ofstream(path(name), std::ios::binary) << content;
  }

  // Every name in the directory, hidden ones (a forgotten temporary file) included.
  std::set<std::string> entries() const {
    std::set<std::string> out;
    if (DIR* d = ::opendir(dir_.c_str())) {
      while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") out.insert(name);
      }
      ::closedir(d);
    }
    return out;
  }

  std::string dir_;
  DataFiles files_;
};

// --- the writer ---

TEST_F(DataFileTest, NumbersGetTheirSignPositionAndOneBlank) {
  files_.open_data_file("O", 1, path());
  files_.write_fields(1, false, Int16{5}, Single{1234.5F}, Int16{-3});
  files_.close_files();
  EXPECT_EQ(bytes(), closed(" 5  1234.5 -3 "));

  Int16 a = 0;
  Single b = 0;
  Int16 c = 0;
  files_.open_data_file("I", 1, path());
  files_.read_fields(1, a, b, c);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 1234.5F);
  EXPECT_EQ(c, -3);
}

TEST_F(DataFileTest, TwoQuotedNamesAreEightBytes) {
  files_.open_data_file("O", 1, path());
  files_.write_fields(1, false, "\"ab\"", "\"cd\"");
  files_.close_files();
  EXPECT_EQ(bytes().substr(0, 9), "\"ab\"\"cd\"\x1a");

  std::string first;
  std::string second;
  files_.open_data_file("I", 1, path());
  files_.read_fields(1, first, second);
  EXPECT_EQ(first, "ab");
  EXPECT_EQ(second, "cd");
}

TEST_F(DataFileTest, OneLineOfTwoThousandBytesReadsBackFieldByField) {
  files_.open_data_file("O", 1, path());
  for (int v = 100; v < 500; ++v) files_.write_fields(1, false, Int16(v));  // " 100 " ...
  files_.close_files();
  const std::string file = bytes();
  ASSERT_EQ(file.size(), 2048U);
  EXPECT_EQ(file.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(file[2000], '\x1a');

  files_.open_data_file("I", 1, path());
  for (int v = 100; v < 500; ++v) {
    Int16 got = 0;
    files_.read_fields(1, got);
    ASSERT_EQ(got, v);
  }
  Int16 past = 0;
  EXPECT_EQ(error_number_of([&] { files_.read_fields(1, past); }), kInputPastEnd);
}

TEST_F(DataFileTest, RecordsAreWrittenWhole) {
  struct Case {
    std::size_t text_bytes;
    std::size_t file_bytes;
  };
  const Case cases[] = {{0, 128}, {127, 128}, {128, 256}, {300, 384}};
  for (const auto& c : cases) {
    files_.open_data_file("O", 1, path());
    files_.write_fields(1, false, std::string(c.text_bytes, 'x'));
    files_.close_files();
    const std::string file = bytes();
    ASSERT_EQ(file.size(), c.file_bytes) << c.text_bytes << " bytes";
    EXPECT_EQ(file[c.text_bytes], '\x1a');
    EXPECT_EQ(file.find_first_not_of('\0', c.text_bytes + 1), std::string::npos);
  }
}

TEST_F(DataFileTest, LineEndsAndEveryKindRoundTrip) {
  const Double total = text_to_double("123456789.12");
  files_.open_data_file("O", 1, path());
  files_.write_fields(1, true, Int16{-32768}, Single{0.1F}, total);
  files_.write_fields(1, true, "\"BOB   \"", "\"\"", Single{-1.2E-07F});
  files_.close_files();
  const std::string written = bytes();
  EXPECT_EQ(written,
            closed("-32768  .1  123456789.12 \r\n\"BOB   \"\"\"-1.2E-07 \r\n"));

  Int16 i = 0;
  Single s = 0;
  Double d;
  std::string name;
  std::string empty = "x";
  Single tiny = 0;
  files_.open_data_file("I", 1, path());
  files_.read_fields(1, i, s, d, name, empty, tiny);
  files_.close_files();
  EXPECT_EQ(i, -32768);
  EXPECT_EQ(s, 0.1F);
  EXPECT_EQ(d, total);
  EXPECT_EQ(name, "BOB   ");
  EXPECT_EQ(empty, "");
  EXPECT_EQ(tiny, -1.2E-07F);

  // What was read, written again, gives the same bytes.
  files_.open_data_file("O", 1, path());
  files_.write_fields(1, true, i, s, d);
  files_.write_fields(1, true, "\"" + name + "\"", "\"" + empty + "\"", tiny);
  files_.close_files();
  EXPECT_EQ(bytes(), written);
}

// --- the reader's field syntax ---

struct Read {
  bool text;             // read into a text, else into a single
  std::string expected;  // the text, or the free form of the number
};

struct SyntaxCase {
  const char* what;
  std::string file;
  std::vector<Read> reads;  // after these, the next read is "Input past end"
};

TEST_F(DataFileTest, FieldSyntax) {
  auto n = [](const char* free_form) { return Read{false, free_form}; };
  auto t = [](const std::string& text) { return Read{true, text}; };
  const SyntaxCase cases[] = {
      {"comma and line end end numbers", "1,2\r\n3", {n(" 1"), n(" 2"), n(" 3")}},
      {"blanks around a comma", "1 , 2", {n(" 1"), n(" 2")}},
      {"an empty line is a zero", " 5 \r\n\r\n\x1a", {n(" 5"), n(" 0")}},
      {"two commas hold an empty field", "1,,2", {n(" 1"), n(" 0"), n(" 2")}},
      {"text after a number is ignored", "12abc 7", {n(" 12"), n(" 7")}},
      {"line feeds inside a number are ignored", "1\n2 3", {n(" 12"), n(" 3")}},
      {"zero bytes are ignored", "\0\0 1\0\0"s "2\0 3"s, {n(" 12"), n(" 3")}},
      {"physical end without a mark", "7", {n(" 7")}},
      {"blanks then the mark", "   \x1a", {}},
      {"nothing after the mark is read", " 1 \x1a 2 3", {n(" 1")}},
      {"a CR without LF", "1\r2", {n(" 1"), n(" 2")}},
      {"quoted texts keep commas and line ends", "\"a,b\r\nc\"\"d\"", {t("a,b\r\nc"), t("d")}},
      {"a line end before a quoted text", "\"a\"\r\n\"b\"", {t("a"), t("b")}},
      {"unquoted texts are trimmed", "  hello world  ,x\r\n", {t("hello world"), t("x")}},
      {"unquoted texts drop line feeds", "ab\ncd,e", {t("abcd"), t("e")}},
      {"an unquoted text keeps its quotes after the start", "a\"b\"", {t("a\"b\"")}},
      {"a quoted text ended by the mark", "\"abc\x1a\"", {t("abc")}},
      {"a quote is a number's end of nothing", "\"5\"", {n(" 0")}},
      {"an empty line is an empty text", "\r\nx", {t(""), t("x")}},
      {"a field holds 255 bytes", std::string(300, 'a'),
       {t(std::string(255, 'a')), t(std::string(45, 'a'))}},
      {"a number of 255 bytes", std::string(254, '0') + "12", {n(" 1"), n(" 2")}},
      {"a quoted field of 255 bytes", "\"" + std::string(256, 'q') + "\"",
       {t(std::string(255, 'q')), t("q\"")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put(c.file);
    files_.open_data_file("I", 1, path());
    for (const auto& r : c.reads) {
      if (r.text) {
        std::string got;
        files_.read_fields(1, got);
        EXPECT_EQ(got, r.expected);
      } else {
        Single got = -1;
        files_.read_fields(1, got);
        EXPECT_EQ(number_to_text(got), r.expected);
      }
    }
    Single past = 0;
    EXPECT_EQ(error_number_of([&] { files_.read_fields(1, past); }), kInputPastEnd);
    files_.close_files();
  }
}

TEST_F(DataFileTest, TheMarkInALaterRecordEndsTheFile) {
  std::string file = std::string(127, ' ') + "9" + " 8 \x1a" + std::string(124, '7');
  put(file);
  Int16 first = 0;
  Int16 second = 0;
  files_.open_data_file("I", 1, path());
  files_.read_fields(1, first, second);
  EXPECT_EQ(first, 9);
  EXPECT_EQ(second, 8);
  EXPECT_EQ(error_number_of([&] { files_.read_fields(1, first); }), kInputPastEnd);
  // At the end it stays at the end.
  EXPECT_EQ(error_number_of([&] { files_.read_fields(1, first); }), kInputPastEnd);
}

// What a failed read tells standard error: the file and the number of the field it wanted.
TEST_F(DataFileTest, AFailedReadNamesTheFileAndTheField) {
  struct Case {
    const char* what;
    std::string file;
    int fields_read;  // Int16 fields read before the one that fails
    int number;
    std::string reason;  // after "STATS.DAT, field N: "
  };
  const Case cases[] = {
      {"an empty file", "", 0, kInputPastEnd, "the file ends before this field"},
      {"a short file", " 3  1 ", 2, kInputPastEnd, "the file ends before this field"},
      {"blanks and the mark", " 1 2 \r\n  \x1a 9", 2, kInputPastEnd,
       "the file ends before this field"},
      {"a number too large", " 1  40000 ", 1, kOverflow,
       "\"40000\" is out of range for this field"},
      {"a very long number is cut", " " + std::string(30, '9'), 0, kOverflow,
       "\"" + std::string(20, '9') + "...\" is out of range for this field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put(c.file);
    files_.open_data_file("I", 1, path());
    Int16 value = 0;
    for (int i = 0; i < c.fields_read; ++i) files_.read_fields(1, value);
    try {
      files_.read_fields(1, value);
      ADD_FAILURE() << "no error";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number, c.number);
      EXPECT_EQ(e.detail,
                path() + ", field " + std::to_string(c.fields_read + 1) + ": " + c.reason);
    }
    files_.abandon_files();
  }
}

TEST_F(DataFileTest, FieldsAreCountedPerOpenedFile) {
  put(" 1  2 ", "A.DAT");
  put(" 7 ", "B.DAT");
  Int16 a = 0;
  Int16 b = 0;
  files_.open_data_file("I", 1, path("A.DAT"));
  files_.open_data_file("I", 2, path("B.DAT"));
  files_.read_fields(1, a, a);
  files_.read_fields(2, b);
  const auto detail_of = [&](int file_number) {
    try {
      files_.read_fields(file_number, a);
    } catch (const RunTimeError& e) {
      return e.detail;
    }
    return std::string("no error");
  };
  EXPECT_EQ(detail_of(2), path("B.DAT") + ", field 2: the file ends before this field");
  EXPECT_EQ(detail_of(1), path("A.DAT") + ", field 3: the file ends before this field");
  // Opened again, a file is counted from its first field again.
  files_.close_files();
  files_.open_data_file("I", 2, path("B.DAT"));
  files_.read_fields(2, b);
  EXPECT_EQ(detail_of(2), path("B.DAT") + ", field 2: the file ends before this field");
}

// --- errors ---

TEST_F(DataFileTest, ErrorNumbers) {
  put(" 40000 ", "BIG.DAT");
  put(" 1 ", "ONE.DAT");
  struct Case {
    const char* what;
    std::function<void(DataFiles&)> action;
    int expected;
  };
  const Case cases[] = {
      {"missing input", [&](DataFiles& f) { f.open_data_file("I", 1, path("NONE.DAT")); },
       kFileNotFound},
      {"a directory as input", [&](DataFiles& f) { f.open_data_file("I", 1, dir_); },
       kBadFileMode},
      {"mode letter", [&](DataFiles& f) { f.open_data_file("X", 1, path("ONE.DAT")); },
       kBadFileMode},
      {"empty mode", [&](DataFiles& f) { f.open_data_file("", 1, path("ONE.DAT")); },
       kBadFileMode},
      {"file number 0", [&](DataFiles& f) { f.open_data_file("I", 0, path("ONE.DAT")); },
       kBadFileNumber},
      {"file number 128", [&](DataFiles& f) { f.open_data_file("I", 128, path("ONE.DAT")); },
       kBadFileNumber},
      {"read from a file not open",
       [&](DataFiles& f) {
         Int16 v = 0;
         f.read_fields(2, v);
       },
       kBadFileNumber},
      {"write to a file not open", [&](DataFiles& f) { f.write_fields(3, true, Int16{1}); },
       kBadFileNumber},
      {"write to file number -1", [&](DataFiles& f) { f.write_fields(-1, true, Int16{1}); },
       kBadFileNumber},
      {"open twice",
       [&](DataFiles& f) {
         f.open_data_file("I", 1, path("ONE.DAT"));
         f.open_data_file("O", 1, path("OTHER.DAT"));
       },
       kFileAlreadyOpen},
      {"read from an output file",
       [&](DataFiles& f) {
         f.open_data_file("O", 1, path("NEW.DAT"));
         Int16 v = 0;
         f.read_fields(1, v);
       },
       kBadFileMode},
      {"write to an input file",
       [&](DataFiles& f) {
         f.open_data_file("I", 1, path("ONE.DAT"));
         f.write_fields(1, false, Int16{1});
       },
       kBadFileMode},
      {"number too big for its target",
       [&](DataFiles& f) {
         f.open_data_file("I", 1, path("BIG.DAT"));
         Int16 v = 0;
         f.read_fields(1, v);
       },
       kOverflow},
      {"output in a missing directory",
       [&](DataFiles& f) { f.open_data_file("O", 1, path("NO/SUCH.DAT")); }, kTooManyFiles},
      {"output over a directory", [&](DataFiles& f) { f.open_data_file("O", 1, dir_); },
       kTooManyFiles},
  };
  for (const auto& c : cases) {
    DataFiles files;
    EXPECT_EQ(error_number_of([&] { c.action(files); }), c.expected) << c.what;
  }
  EXPECT_EQ(entries(), (std::set<std::string>{"BIG.DAT", "ONE.DAT"}));
}

TEST_F(DataFileTest, ModeIsItsFirstLetterInEitherCase) {
  put(" 1 \x1a");
  const char* input_modes[] = {"i", "Input", "R"};
  for (const char* mode : input_modes) {
    Int16 v = 0;
    files_.open_data_file(mode, 127, path());
    files_.read_fields(127, v);
    files_.close_files();
    EXPECT_EQ(v, 1) << mode;
  }
  files_.open_data_file("output", 2, path("NEW.DAT"));
  files_.write_fields(2, false, Int16{2});
  files_.close_files();
  EXPECT_EQ(bytes("NEW.DAT"), closed(" 2 "));
}

TEST_F(DataFileTest, AppendContinuesBeforeTheOldMark) {
  put(closed(" 1 \r\n"));
  files_.open_data_file("a", 1, path());
  files_.write_fields(1, true, Int16{2});
  files_.close_files();
  EXPECT_EQ(bytes(), closed(" 1 \r\n 2 \r\n"));

  files_.open_data_file("A", 1, path("FRESH.DAT"));  // no old file: starts empty
  files_.write_fields(1, false, Int16{3});
  files_.close_files();
  EXPECT_EQ(bytes("FRESH.DAT"), closed(" 3 "));
}

// --- saves that never destroy the previous file ---

TEST_F(DataFileTest, TheOldFileStaysUntilTheNewOneIsClosed) {
  const std::string old = closed(" 1  2  3 ");
  put(old);
  files_.open_data_file("O", 1, path());
  files_.write_fields(1, true, std::string(500, 'n'));
  EXPECT_EQ(bytes(), old);
  EXPECT_EQ(entries().size(), 2U);  // the target and the file being written
  files_.close_files();
  EXPECT_EQ(bytes(), closed(std::string(500, 'n') + "\r\n"));
  EXPECT_EQ(entries(), std::set<std::string>{"STATS.DAT"});
}

TEST_F(DataFileTest, AbandonedOutputLeavesTheOldFileAndNoTemporary) {
  const std::string old = closed(" 1  2  3 ");
  put(old);
  files_.open_data_file("O", 1, path());
  files_.open_data_file("O", 2, path("NEW.DAT"));
  files_.write_fields(1, true, Int16{9});
  files_.abandon_files();
  EXPECT_EQ(bytes(), old);
  EXPECT_EQ(entries(), std::set<std::string>{"STATS.DAT"});

  {
    DataFiles other;
    other.open_data_file("O", 1, path());
    other.write_fields(1, true, Int16{8});
  }  // destroyed without closing
  EXPECT_EQ(bytes(), old);
  EXPECT_EQ(entries(), std::set<std::string>{"STATS.DAT"});
}

// Writes `text` into a new STATS.DAT in a child process whose files may not grow beyond
// `limit` bytes; returns the child's exit status: the error number raised, or 0.
int save_under_file_size_limit(const std::string& target, rlim_t limit, std::size_t text) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG instead of killing us
    const rlimit small{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &small);
    int status = 0;
    try {
      DataFiles files;
      files.open_data_file("O", 1, target);
      files.write_fields(1, false, std::string(text, 's'));
      files.close_files();
    } catch (const RunTimeError& e) {
      status = e.number;
    }
    ::_exit(status);
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(DataFileTest, ASaveThatCannotBeWrittenKeepsTheOldFile) {
  struct Case {
    const char* what;
    rlim_t limit;
    std::size_t text_bytes;
  };
  const Case cases[] = {
      {"fails while writing the fields", 1024, 3000},
      {"fails on the last record at close", 256, 300},
      {"fails on the first record", 0, 100},
  };
  const std::string old = closed(" 1  2  3 ");
  for (const auto& c : cases) {
    put(old);
    EXPECT_EQ(save_under_file_size_limit(path(), c.limit, c.text_bytes), kDiskFull) << c.what;
    EXPECT_EQ(bytes(), old) << c.what;
    EXPECT_EQ(entries(), std::set<std::string>{"STATS.DAT"}) << c.what;
  }
  // The same save within the limit replaces the file.
  EXPECT_EQ(save_under_file_size_limit(path(), 384, 300), 0);
  EXPECT_EQ(bytes(), closed(std::string(300, 's')));
}

// --- files that are there but cannot be used, and what a save keeps ---

constexpr uid_t kNobody = 65534;  // a user without rights: permission bits do not stop root

// What a file operation in a child process came to.
struct ChildRun {
  int number = -1;      // the run-time error number raised, 0 for none, -1 for no exit of its own
  std::string detail;   // that error's detail
  bool hung = false;    // killed at the deadline
};

// Runs `action` in a child process that is killed at a deadline, so that an open which blocks
// fails the test instead of hanging it. With `without_rights`, a child of root first becomes the
// user nobody.
ChildRun in_child(const std::function<void()>& action, bool without_rights = false) {
  int out[2];
  if (::pipe(out) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    if (without_rights && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      ::_exit(120);
    }
    int number = 0;
    std::string detail;
    try {
      action();
    } catch (const RunTimeError& e) {
      number = e.number;
      detail = e.detail;
    }
    (void)!::write(out[1], detail.data(), detail.size());
    ::_exit(number);
  }
  ::close(out[1]);
  ChildRun run;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{out[0], POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) == 0) {
      run.hung = true;
      ::kill(child, SIGKILL);
      break;
    }
    char buffer[512];
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0 && !(n < 0 && errno == EINTR)) break;
    if (n > 0) run.detail.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  run.number = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The type and bytes a name shows without following links: what "left as it was" compares.
std::string what_is_at(const std::string& name) {
  struct stat info {};
  if (::lstat(name.c_str(), &info) != 0) return "nothing";
  if (S_ISLNK(info.st_mode)) {
    char target[512] = {};
    (void)!::readlink(name.c_str(), target, sizeof target - 1);
    return std::string("link to ") + target;
  }
  if (!S_ISREG(info.st_mode)) return "type " + std::to_string(info.st_mode & S_IFMT);
  std::ifstream in(name, std::ios::binary);
  return "file " + std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(DataFileTest, AFileThatIsThereButUnusableIsReportedAndLeftAsItWas) {
  ::chmod(dir_.c_str(), 0755);  // a child without rights must reach the file itself
  const std::string old = closed(" 1  2  3 ");
  const std::string target = path();
  struct Case {
    const char* what;
    const char* mode;
    std::function<void()> make;
    bool without_rights;
    int number;
    const char* reason;  // after the file's name in the detail
    bool absent;         // what the lobby's test for a missing file says
  };
  const Case cases[] = {
      // Only the first is missing: any other answer to the lobby would lose a file.
      {"nothing of that name", "I", [] {}, false, kFileNotFound, "No such file or directory",
       true},
      {"a link to a missing file", "I", [&] { ::symlink("MISSING.DAT", target.c_str()); }, false,
       kFileNotFound, "a symbolic link to a missing file", false},
      {"a file its reader may not read", "I",
       [&] {
         put(old);
         ::chmod(target.c_str(), 0200);
       },
       true, kDiskWriteProtect, "Permission denied", false},
      // Names that lead to no file at all: nothing to read, and opening a FIFO would wait.
      {"a link loop", "I",
       [&] {
         ::symlink("LOOP.DAT", target.c_str());
         ::symlink("STATS.DAT", path("LOOP.DAT").c_str());
       },
       false, kBadFileMode, "Too many levels of symbolic links", false},
      {"a directory", "I", [&] { ::mkdir(target.c_str(), 0755); }, false, kBadFileMode,
       "not a regular file", false},
      {"a FIFO", "I", [&] { ::mkfifo(target.c_str(), 0644); }, false, kBadFileMode,
       "not a regular file", false},
      // A save neither waits on them nor puts a file in their place.
      {"a FIFO to write", "O", [&] { ::mkfifo(target.c_str(), 0644); }, false, kTooManyFiles,
       "not a regular file", false},
      {"a FIFO to append to", "A", [&] { ::mkfifo(target.c_str(), 0644); }, false, kTooManyFiles,
       "not a regular file", false},
      {"a link loop to write", "O",
       [&] {
         ::symlink("LOOP.DAT", target.c_str());
         ::symlink("STATS.DAT", path("LOOP.DAT").c_str());
       },
       false, kTooManyFiles, "Too many levels of symbolic links", false},
      // Read-only by its mode: root could write it, but its owner said no.
      {"a read-only file to write", "O",
       [&] {
         put(old);
         ::chmod(target.c_str(), 0444);
       },
       false, kDiskWriteProtect, "read-only file", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear();
    c.make();
    const std::string before = what_is_at(target);
    const std::set<std::string> names = entries();
    EXPECT_EQ(data_file_absent(target), c.absent);

    const ChildRun run = in_child(
        [&] {
          DataFiles files;
          files.open_data_file(c.mode, 1, target);
          files.write_fields(1, false, Int16{9});
          files.close_files();
        },
        c.without_rights);
    EXPECT_FALSE(run.hung) << "the open waited";
    EXPECT_EQ(run.number, c.number);
    EXPECT_EQ(run.detail, target + ": " + c.reason);
    EXPECT_EQ(what_is_at(target), before);
    EXPECT_EQ(entries(), names) << "nothing is left beside it";
  }
}

TEST_F(DataFileTest, ACreatedFileNeverTakesTheNameOfOneThatIsThere) {
  const std::string target = path();
  struct Case {
    const char* what;
    std::function<void()> before_open;
    std::function<void()> before_close;
    int number;
    std::string left;  // what_is_at the name afterwards
  };
  const Case cases[] = {
      {"nothing there", [] {}, [] {}, 0, "file " + closed(" 9 ")},
      {"a link to a missing file", [&] { ::symlink("MISSING.DAT", target.c_str()); }, [] {},
       kTooManyFiles, "link to MISSING.DAT"},
      {"a file that appears while it is written", [] {}, [&] { put("theirs"); }, kTooManyFiles,
       "file theirs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear();
    c.before_open();
    const int number = error_number_of([&] {
      files_.create_data_file(1, target);
      files_.write_fields(1, false, Int16{9});
      c.before_close();
      files_.close_files();
    });
    files_.abandon_files();
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(what_is_at(target), c.left);
    EXPECT_EQ(entries(), std::set<std::string>{"STATS.DAT"});
  }
}

TEST_F(DataFileTest, TemporaryFilesOfEndedSavesAreRemoved) {
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  ::waitpid(ended, nullptr, 0);  // its id now names no process
  const std::string dead = std::to_string(ended);
  const std::string alive = std::to_string(::getppid());
  const std::vector<std::string> stale = {".STATS.DAT." + dead + ".1.0.tmp",
                                          ".STATS.DAT." + dead + ".7.12.tmp"};
  const std::set<std::string> kept = {
      "STATS.DAT",
      ".STATS.DAT." + alive + ".1.0.tmp",    // its save may still be running
      ".OTHER.DAT." + dead + ".1.0.tmp",     // another file's
      "STATS.DAT." + dead + ".1.0.tmp",      // not hidden: not one of ours
      ".STATS.DAT." + dead + ".1.tmp",       // a part short
      ".STATS.DAT." + dead + ".1.0.tmp.bak"  // more after it
  };
  for (const char* mode : {"I", "O"}) {  // start-up and save
    SCOPED_TRACE(mode);
    clear();
    for (const auto& name : stale) put("half a save", name);
    for (const auto& name : kept) put(closed(" 1 "), name);
    files_.open_data_file(mode, 1, path());
    files_.close_files();
    EXPECT_EQ(entries(), kept);
  }
}

TEST_F(DataFileTest, ASaveKeepsTheOwnerGroupAndModeOfTheFileItReplaces) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  put(closed(" 1 "));
  ASSERT_EQ(::chown(path().c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod(path().c_str(), 0640), 0);
  files_.open_data_file("O", 1, path());
  files_.write_fields(1, false, Int16{2});
  files_.close_files();
  struct stat info {};
  ASSERT_EQ(::stat(path().c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, kNobody);
  EXPECT_EQ(info.st_gid, kNobody);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(bytes(), closed(" 2 "));
}

// The players' money is no one else's business: a new file is its owner's alone, whatever the
// umask lets through, while a file that is there keeps the mode its owner gave it.
TEST_F(DataFileTest, ANewFileIsItsOwnersAloneAndAnOldOneKeepsItsMode) {
  const mode_t mask = ::umask(022);
  files_.open_data_file("O", 1, path("NEW.DAT"));
  files_.close_files();
  put(closed(" 1 "));
  ::chmod(path().c_str(), 0644);
  files_.open_data_file("O", 1, path());
  files_.write_fields(1, false, Int16{2});
  files_.close_files();
  ::umask(mask);
  struct stat info {};
  ASSERT_EQ(::stat(path("NEW.DAT").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  ASSERT_EQ(::stat(path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST_F(DataFileTest, ASaveThroughALinkWritesTheFileItLeadsTo) {
  const std::string sub = path("sub");
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // name, what it holds
    std::string file;  // where the text ends up
    bool existed;
  };
  const Case cases[] = {
      {"a link beside it", {{"STATS.DAT", "REAL.DAT"}}, "REAL.DAT", true},
      {"a chain into another directory",
       {{"STATS.DAT", "sub/ONE.DAT"}, {"sub/ONE.DAT", "TWO.DAT"}}, "sub/TWO.DAT", true},
      {"an absolute link", {{"STATS.DAT", sub + "/TWO.DAT"}}, "sub/TWO.DAT", true},
      {"a link to a file not there yet", {{"STATS.DAT", "REAL.DAT"}}, "REAL.DAT", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear();
    ::mkdir(sub.c_str(), 0755);
    for (const auto& [name, to] : c.links) ::symlink(to.c_str(), path(name).c_str());
    if (c.existed) put(closed(" 1 "), c.file);
    files_.open_data_file("O", 1, path());
    files_.write_fields(1, false, Int16{2});
    files_.close_files();
    for (const auto& [name, to] : c.links) EXPECT_EQ(what_is_at(path(name)), "link to " + to);
    EXPECT_EQ(bytes(c.file), closed(" 2 "));
    std::set<std::string> names = entries();
    for (const auto& e : std::filesystem::directory_iterator(sub)) {
      names.insert("sub/" + e.path().filename().string());
    }
    std::set<std::string> expected = {"STATS.DAT", "sub", c.file};
    for (const auto& link : c.links) expected.insert(link.first);
    EXPECT_EQ(names, expected) << "no temporary file is left";
  }
}

// A directory that takes no new file, as for a user whose file sits in someone else's
// directory: a file that may be written is rewritten in place, with its old bytes safe in a copy
// elsewhere until the new ones are on disk.
TEST_F(DataFileTest, AFileInAProtectedDirectoryIsRewrittenInPlace) {
  const bool root = ::geteuid() == 0;
  std::string copies = ::testing::TempDir() + "felt_copies_XXXXXX";
  ASSERT_NE(::mkdtemp(copies.data()), nullptr);
  ::chmod(copies.c_str(), 0777);
  const std::string old = closed(" 1  2  3 ");
  const std::string text(300, 'n');
  struct Case {
    const char* what;
    bool file;      // there is a file
    bool writable;  // for the saving user
    rlim_t limit;   // how far a file may grow
    int number;
    bool saved;
  };
  const Case cases[] = {
      {"a file it may write", true, true, RLIM_INFINITY, 0, true},
      {"a disk that fills during the rewrite", true, true, 256, kDiskFull, false},
      {"a file it may not write", true, false, RLIM_INFINITY, kDiskWriteProtect, false},
      {"no file", false, false, RLIM_INFINITY, kDiskWriteProtect, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::chmod(dir_.c_str(), 0755);
    clear();
    if (c.file) {
      put(old);
      // As root the save runs as nobody: a file of nobody's is writable, root's is not.
      if (root && c.writable) {
        ASSERT_EQ(::chown(path().c_str(), kNobody, kNobody), 0);
      }
      ::chmod(path().c_str(), c.writable || root ? 0644 : 0444);
    }
    ::chmod(dir_.c_str(), root ? 0755 : 0555);  // nobody may not write root's directory
    const ChildRun run = in_child(
        [&] {
          ::setenv("TMPDIR", copies.c_str(), 1);
          ::signal(SIGXFSZ, SIG_IGN);
          const rlimit limit{c.limit, c.limit};
          ::setrlimit(RLIMIT_FSIZE, &limit);
          DataFiles files;
          files.open_data_file("O", 1, path());
          files.write_fields(1, false, text);
          files.close_files();
        },
        true);
    EXPECT_EQ(run.number, c.number) << run.detail;
    if (c.file) {
      EXPECT_EQ(bytes(), c.saved ? closed(text) : old);
    }
    EXPECT_EQ(entries(), c.file ? std::set<std::string>{"STATS.DAT"} : std::set<std::string>{});
    EXPECT_TRUE(std::filesystem::is_empty(copies)) << "the copy of the old bytes is removed";
  }
  std::filesystem::remove_all(copies);
}

// --- any bytes at all ---

// Reads fields of random kinds until the end; every read must give a value or one of the
// reader's errors.
void read_to_the_end(DataFiles& files, std::mt19937& random) {
  for (int reads = 0; reads < 2000; ++reads) {
    const int kind = static_cast<int>(random() % 4);
    try {
      Int16 i = 0;
      Single s = 0;
      Double d;
      std::string t;
      switch (kind) {
        case 0: files.read_fields(1, i); break;
        case 1: files.read_fields(1, s); break;
        case 2: files.read_fields(1, d); break;
        default:
          files.read_fields(1, t);
          ASSERT_LE(t.size(), 255U);
      }
    } catch (const RunTimeError& e) {
      if (e.number == kInputPastEnd) return;
      ASSERT_EQ(e.number, kOverflow);
    }
  }
  FAIL() << "the reader never reached the end";
}

TEST_F(DataFileTest, RandomAndTruncatedBytesEndInAValueOrAnError) {
  std::mt19937 random(20261217);
  // Bytes weighted towards the ones the syntax cares about.
  const std::string alphabet = " ,\r\n\"\x1a\0.+-eEdD0123456789x\t"s;
  for (int round = 0; round < 400; ++round) {
    std::string file(random() % 700, '\0');
    for (auto& byte : file) {
      byte = (random() % 2 == 0) ? alphabet[random() % alphabet.size()]
                                 : static_cast<char>(random() % 256);
    }
    put(file);
    DataFiles files;
    files.open_data_file("I", 1, path());
    read_to_the_end(files, random);
  }

  // A real statistics file cut at every length.
  files_.open_data_file("O", 1, path("FULL.DAT"));
  files_.write_fields(1, true, Int16{-7}, Single{1234.5F}, text_to_double("1E+30"));
  files_.write_fields(1, true, "\"HOUSE \"", "plain, text", Single{-1.2E-07F});
  files_.close_files();
  const std::string full = bytes("FULL.DAT");
  for (std::size_t length = 0; length <= full.size(); ++length) {
    put(full.substr(0, length));
    DataFiles files;
    files.open_data_file("I", 1, path());
    read_to_the_end(files, random);
  }
}

}  // namespace
}  // namespace felt
