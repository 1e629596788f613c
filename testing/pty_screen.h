// Driving a real program in a real pseudo-terminal and reading back what a person there would see.
// The terminal and its emulator live in testing/pty_screen.py (pyte): the helper reads the
// terminal all the while, so the program never waits on the test, and answers questions on a pipe.
// Every wait polls with a deadline, and every answer has one too, so a broken program or helper
// fails a test instead of hanging it. The helper, the program and anything it started end with
// the object.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/files.h"
#include "testing/process.h"

namespace felt::test {

// One cell as the terminal shows it: its glyph and the SGR state it was drawn in, as numbers
// (30-37/90-97 foreground, 40-47 background, 39/49 the terminal's defaults).
struct StyledCell {
  std::string glyph;
  int foreground = 39;
  int background = 49;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

// The SGR numbers a PC attribute byte should reach the terminal as (the PC colour order black,
// blue, green, cyan, red, magenta, brown, grey is not the terminal's).
StyledCell expected_style(unsigned attr);

// The terminal's modes a program must give back: the alternate screen, the cursor, the colours.
struct TerminalState {
  bool alternate = false;
  bool cursor_visible = true;
  bool colours_default = true;
  int cursor_row = 0;  // where the cursor is, from 1
  int cursor_column = 0;
};

// The bytes as the helper takes them: two lower-case hex digits each.
std::string hex_of(const std::string& bytes);

// A Python that has pyte (Debian's python3-pyte lives beside the system interpreter), or "".
std::string pyte_python();
// The helper script itself, for a test that runs it directly.
std::string pty_helper();

class PtyScreen {
 public:
  struct Options {
    int columns = 80;
    int rows = 25;
    std::string locale = "C.UTF-8";  // a test machine may have none set (and then no UTF-8)
    std::string term = "xterm-256color";
    bool answers_sync = false;  // the terminal says it has synchronized output when asked
  };

  // The program will run in `dir`.
  explicit PtyScreen(const fs::path& dir);
  ~PtyScreen();
  PtyScreen(const PtyScreen&) = delete;
  PtyScreen& operator=(const PtyScreen&) = delete;

  // Runs `command` (what may follow sh's `exec`: a program and its arguments, or `sh -c ...`)
  // on a terminal of its own, with the test's environment and the options' locale and TERM. Its
  // process id is pid(): the shell's, which the exec hands to the command.
  bool start(const std::string& command, const Options& options);
  bool start(const std::string& command) { return start(command, Options{}); }

  // Bytes typed at the terminal; false once the terminal has gone.
  bool type(const std::string& bytes) const;
  // A key by its name, as an xterm sends it: "F1".."F12", "Home", "End", "Up", "Down", "Left",
  // "Right", "BTab", "BSpace", "Enter", "Escape", "Tab", "C-a".."C-z", or one character. The
  // cursor keys follow the mode the program asked for. False for a name the helper does not know.
  bool press(const std::string& key) const;
  bool resize(int columns, int rows) const;
  bool signal(int number) const;

  // The rows without trailing blanks, each ending in a new line.
  std::string screen() const;
  // Row `n` from 1, "" beyond the screen.
  std::string row(int n) const;
  // Every cell with the colours it shows in.
  std::vector<std::vector<StyledCell>> styled() const;
  // The lines scrolled or cleared off the normal screen, then the screen: what the person can
  // still read after the program has gone.
  std::string history() const;
  TerminalState state() const;
  // Every byte the program sent to the terminal.
  std::string raw() const;

  pid_t pid() const { return pid_; }
  bool dead() const { return exit_status() != -1; }
  // The exit status once the command has ended (128 + N after signal N), else -1.
  int exit_status() const;

  // Polls until `ready` holds; false after the deadline.
  template <class Ready>
  bool wait_for(Ready ready, std::chrono::milliseconds limit = kWait) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (ready()) return true;
      std::this_thread::sleep_for(30ms);
    }
    return ready();
  }
  bool wait_for_text(const std::string& text) const;
  bool wait_for_history(const std::string& text) const;
  bool wait_for_row(int n, const std::string& start) const;

  // Generous: a loaded machine of two cores runs several of these at once.
  static constexpr std::chrono::seconds kWait{30};

 private:
  // One question to the helper and its answer; none when the helper does not answer in time.
  std::optional<std::string> ask(const std::string& question) const;

  fs::path dir_;
  pid_t helper_ = -1;
  pid_t pid_ = -1;
  int helper_end_ = -1;  // questions go out and answers come back on one socket
  mutable bool lost_ = false;  // an answer did not come: the conversation is out of step
};

}  // namespace felt::test
