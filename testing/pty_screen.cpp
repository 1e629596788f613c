/*
 * Drives a program on a terminal through a helper process, reached over one socket. start launches
 * the helper and learns the program's pid; from then on typing, resizing and reading the screen
 * each become one question line passed through ask, which returns the answer's bytes for the
 * caller to parse. One question is finished before the next begins, and lost_ shuts the
 * conversation for good once an answer fails. Without an answer the readers return empty or
 * default-like values, so the waits built on them simply run to their limit.
 */
#include "testing/pty_screen.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace felt::test {
namespace {

// The helper's longest answer is a screen of cells: far below this, even on a loaded machine.
constexpr int kAnswerMilliseconds = 60'000;

std::vector<std::string> split(const std::string& text, char separator) {
  // Starting with one part keeps empty fields: two separators in a row give an empty part, and an
  // empty text gives one empty part. styled needs this for a cell whose last field is empty.
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == separator) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

// Reads exactly `n` bytes unless the helper goes quiet past the deadline or away.
bool read_exactly(int fd, std::string& out, std::size_t n,
                  std::chrono::steady_clock::time_point deadline) {
  char buffer[65536];
  while (out.size() < n) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    // An interrupted poll is tried again with the time left worked out anew, so signals cannot
    // stretch the deadline.
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    // Never asks for more than is missing: extra bytes taken here would be lost to the next read.
    const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, n - out.size()));
    if (got <= 0) return false;
    out.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

}  // namespace

std::string hex_of(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  // As hex, a new line among the keys becomes "0a" and cannot end the question line early. The
  // unsigned type keeps bytes from 0x80 up from giving a negative index.
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

StyledCell expected_style(unsigned attr) {
  constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  // Bits 0-3 are the foreground, 4-6 the background and 7 the blink. For 0x1E the foreground is
  // 14, bright, so 90 + kPcToAnsi[6] = 93; the background is 1, so 40 + 4 = 44, without blink.
  const unsigned fg = attr & 0x0F;
  StyledCell s;
  s.foreground = (fg >= 8 ? 90 : 30) + kPcToAnsi[fg & 7];
  s.background = 40 + kPcToAnsi[(attr >> 4) & 7];
  s.blink = (attr & 0x80) != 0;
  return s;
}

std::string pyte_python() {
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    if (run_shell(std::string(python) + " -c 'import pyte' 2>/dev/null").status == 0) return python;
  }
  return "";
}

std::string pty_helper() { return FELT_PTY_HELPER; }

PtyScreen::PtyScreen(const fs::path& dir) : dir_(dir) {}

PtyScreen::~PtyScreen() {
  // The end of its questions ends the helper, which ends the program's process group first.
  if (helper_end_ >= 0) ::shutdown(helper_end_, SHUT_WR);
  if (helper_ > 0) {
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    int raw = 0;
    // Polled rather than waited for, so that a helper that does not end costs at most about kWait
    // before it is killed.
    while (::waitpid(helper_, &raw, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(helper_, SIGKILL);
        // The negative number addresses the program's whole process group, which a killed helper
        // can no longer end itself.
        if (pid_ > 0) ::kill(-pid_, SIGKILL);
        ::waitpid(helper_, &raw, 0);
        break;
      }
      std::this_thread::sleep_for(10ms);
    }
  }
  if (helper_end_ >= 0) ::close(helper_end_);
}

bool PtyScreen::start(const std::string& command, const Options& options) {
  // helper_ stays set after a fork even if the helper never told a pid, so an object launches at
  // most one helper.
  if (helper_ > 0) return false;
  const std::string python = pyte_python();
  if (python.empty()) return false;
  // A socket rather than pipes: a helper gone away must fail a write, not raise SIGPIPE.
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
  std::vector<std::string> args = {python, pty_helper(), "--serve",
                                   std::to_string(options.rows), std::to_string(options.columns),
                                   "exec " + command};
  // The helper's terminal takes UTF-8 when the locale does.
  std::vector<std::string> env = {
      "TERM=" + options.term, "LC_ALL=" + options.locale,
      std::string("PTY_SCREEN_SYNC=") + (options.answers_sync ? "1" : "0")};
  // The test's own values of these three are left out: with a name present twice, which one wins
  // would depend on the reader.
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string name = std::string(*e).substr(0, std::string(*e).find('='));
    if (name != "TERM" && name != "LC_ALL" && name != "PTY_SCREEN_SYNC") env.emplace_back(*e);
  }
  // The arrays point into `args` and `env`, which must not change from here on. Building them
  // before the fork leaves the child only system calls to make.
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  helper_ = ::fork();
  if (helper_ == 0) {
    ::dup2(ends[1], 0);
    ::dup2(ends[1], 1);
    // Both socket ends are close-on-exec, so after the exec the helper has just the copies on 0
    // and 1. Its standard error remains the test's.
    if (::chdir(dir_.c_str()) != 0) ::_exit(120);
    ::execvpe(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(ends[1]);
  helper_end_ = ends[0];
  if (helper_ < 0) return false;
  // This first question also waits until the helper is up; no answer becomes -1 and start fails.
  pid_ = std::atoi(ask("pid").value_or("-1").c_str());
  return pid_ > 0;
}

std::optional<std::string> PtyScreen::ask(const std::string& question) const {
  // Past one answer that did not come, a late one would be taken for the next: ask no more.
  if (helper_end_ < 0 || lost_) return std::nullopt;
  // Set before the exchange and cleared only after a whole answer, so every early return below
  // leaves it set.
  lost_ = true;
  const std::string line = question + "\n";
  for (std::size_t sent = 0; sent < line.size();) {
    const ssize_t n =
        ::send(helper_end_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return std::nullopt;
    sent += static_cast<std::size_t>(n);
  }
  // The answer's length on a line of its own, then the answer.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMilliseconds);
  std::string length;
  // Read a byte at a time, so that nothing of the answer itself is taken along with its length.
  // For "12\n" strtoul stops at the new line and gives 12; "0\n" gives an empty answer, which
  // still counts as one.
  for (std::string c; length.empty() || length.back() != '\n'; length += c) {
    c.clear();
    if (!read_exactly(helper_end_, c, 1, deadline)) return std::nullopt;
  }
  std::string answer;
  if (!read_exactly(helper_end_, answer, std::strtoul(length.c_str(), nullptr, 10), deadline)) {
    return std::nullopt;
  }
  lost_ = false;
  return answer;
}

bool PtyScreen::type(const std::string& bytes) const {
  // An optional without a value is not equal to "", so a missing answer is false, just like an
  // answer with any text in it.
  return ask("keys " + hex_of(bytes)) == "";
}

bool PtyScreen::press(const std::string& key) const { return ask("key " + key) == ""; }

bool PtyScreen::resize(int columns, int rows) const {
  // The helper takes rows first, the reverse of the parameters here.
  return ask("resize " + std::to_string(rows) + " " + std::to_string(columns)) == "";
}

// Sent straight to the program, not through the helper, so it works even after an answer was lost.
bool PtyScreen::signal(int number) const { return pid_ > 0 && ::kill(pid_, number) == 0; }

std::string PtyScreen::screen() const { return ask("screen").value_or(""); }

std::string PtyScreen::row(int n) const {
  const std::vector<std::string> rows = lines_of(screen());
  return n >= 1 && n <= static_cast<int>(rows.size()) ? rows[n - 1] : std::string();
}

std::vector<std::vector<StyledCell>> PtyScreen::styled() const {
  std::vector<std::vector<StyledCell>> rows;
  for (const std::string& line : lines_of(ask("cells").value_or(""))) {
    // Each line adds a row even if it holds no cells, which keeps the index in step with the
    // screen.
    std::vector<StyledCell>& cells = rows.emplace_back();
    for (const std::string& field : split(line, '\x1e')) {
      const std::vector<std::string> parts = split(field, '\x1f');
      // An empty line splits into one field with a single part and is dropped here, leaving its
      // row empty.
      if (parts.size() != 4) continue;
      StyledCell cell;
      cell.glyph = parts[0];
      cell.foreground = std::atoi(parts[1].c_str());
      cell.background = std::atoi(parts[2].c_str());
      cell.bold = parts[3].find('b') != std::string::npos;
      cell.blink = parts[3].find('k') != std::string::npos;
      cell.reverse = parts[3].find('r') != std::string::npos;
      cells.push_back(cell);
    }
  }
  return rows;
}

std::string PtyScreen::history() const { return ask("history").value_or(""); }

TerminalState PtyScreen::state() const {
  const std::string s = ask("state").value_or("");
  TerminalState t;
  // Without an answer all three flags become false, also the two that TerminalState starts as
  // true; the cursor position stays 0, 0.
  t.alternate = s.find("alternate on") != std::string::npos;
  t.cursor_visible = s.find("cursor visible") != std::string::npos;
  t.colours_default = s.find("colours default") != std::string::npos;
  if (const std::size_t at = s.find("at "); at != std::string::npos) {
    std::sscanf(s.c_str() + at, "at %d %d", &t.cursor_row, &t.cursor_column);
  }
  return t;
}

std::string PtyScreen::raw() const { return ask("raw").value_or(""); }

int PtyScreen::exit_status() const {
  const std::string status = ask("status").value_or("");
  // No answer reads as -1, the same as a program still running, so dead() is then false.
  return status.empty() ? -1 : std::atoi(status.c_str());
}

bool PtyScreen::wait_for_text(const std::string& text) const {
  return wait_for([&] { return screen().find(text) != std::string::npos; });
}

bool PtyScreen::wait_for_history(const std::string& text) const {
  return wait_for([&] { return history().find(text) != std::string::npos; });
}

bool PtyScreen::wait_for_row(int n, const std::string& start) const {
  // rfind limited to position 0 tests only the beginning of the row. A row beyond the screen is
  // "", which only an empty `start` matches.
  return wait_for([&] { return row(n).rfind(start, 0) == 0; });
}

}  // namespace felt::test
