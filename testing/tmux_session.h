// Driving a real program in a real pseudo-terminal: a tmux server of its own (one socket per
// session, killed on destruction) with an 80 x 25 window and no status line. Every wait polls
// with a deadline, so a broken program fails a test instead of hanging it.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/files.h"
#include "testing/process.h"

namespace felt::test {

// The SGR parameters of the escape sequences right before `text` in a captured row.
inline std::set<std::string> styles_before(const std::string& row, const std::string& text) {
  std::set<std::string> styles;
  std::size_t end = row.find(text);
  if (end == std::string::npos) return styles;
  while (end > 0 && row[end - 1] == 'm') {
    const std::size_t start = row.rfind("\x1b[", end - 1);
    if (start == std::string::npos) break;
    std::istringstream params(row.substr(start + 2, end - 1 - (start + 2)));
    for (std::string p; std::getline(params, p, ';');) styles.insert(p);
    end = start;
  }
  return styles;
}

// One cell of a captured screen (capture-pane -e -N): its glyph and the SGR state it was drawn
// in, as numbers (30-37/90-97 foreground, 40-47 background, 39/49 the defaults).
struct StyledCell {
  std::string glyph;
  int foreground = 39;
  int background = 49;
  bool blink = false;
};

inline std::vector<std::vector<StyledCell>> parse_styled(const std::string& capture) {
  std::vector<std::vector<StyledCell>> rows(1);
  StyledCell state;
  for (std::size_t i = 0; i < capture.size();) {
    const unsigned char c = static_cast<unsigned char>(capture[i]);
    if (c == '\n') {
      rows.emplace_back();
      ++i;
    } else if (c == 0x1b && i + 1 < capture.size() && capture[i + 1] == '[') {
      const std::size_t end = capture.find('m', i);
      if (end == std::string::npos) break;
      std::istringstream params(capture.substr(i + 2, end - i - 2));
      std::vector<int> codes;
      for (std::string p; std::getline(params, p, ';');) codes.push_back(p.empty() ? 0 : std::stoi(p));
      if (codes.empty()) codes.push_back(0);
      for (std::size_t k = 0; k < codes.size(); ++k) {
        const int n = codes[k];
        if (n == 0) state = StyledCell{};
        else if (n == 5) state.blink = true;
        else if (n == 25) state.blink = false;
        else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97) || n == 39) state.foreground = n;
        else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107) || n == 49) state.background = n;
        else if (n == 38 || n == 48) k += 2;  // 256-colour forms: not expected here
      }
      i = end + 1;
    } else {
      std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      StyledCell cell = state;
      cell.glyph = capture.substr(i, length);
      rows.back().push_back(cell);
      i += length;
    }
  }
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

// The SGR numbers a PC attribute byte should reach the terminal as (the PC colour order black,
// blue, green, cyan, red, magenta, brown, grey is not the terminal's).
inline StyledCell expected_style(unsigned attr) {
  constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const unsigned fg = attr & 0x0F;
  StyledCell s;
  s.foreground = (fg >= 8 ? 90 : 30) + kPcToAnsi[fg & 7];
  s.background = 40 + kPcToAnsi[(attr >> 4) & 7];
  s.blink = (attr & 0x80) != 0;
  return s;
}

class TmuxSession {
 public:
  explicit TmuxSession(const fs::path& dir) : dir_(dir) {
    // Unique per test: the directory name is.
    socket_ = "felt-test-" + dir_.filename().string();
    std::ofstream conf(dir_ / "tmux.conf");
    conf << "set -g status off\n"
            "set -g remain-on-exit on\n"
            "set -g default-terminal tmux-256color\n"
            "set -g escape-time 0\n";
  }
  ~TmuxSession() { tmux("kill-server"); }

  // Runs `program` in a window of `columns` x `rows`, in `dir` as its current
  // directory. Its process id and exit status go to files ("pid", "status"): tmux's own pane
  // status is not always collected. The locale is set, since a test machine may have none (and
  // then no UTF-8).
  bool start(const std::string& program, const std::string& locale = "C.UTF-8",
             int columns = 80, int rows = 25) {
    const std::string inner = "echo $$ > pid; LC_ALL=" + locale + " exec " + program;
    const std::string command = "sh -c " + quoted(inner) + "; echo $? > status.tmp; " +
                                "mv status.tmp status";
    return tmux("new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
                " -s felt -c " + quoted(dir_.string()) + " " +
                quoted(command)).status == 0;
  }
  ShellRun tmux(const std::string& args) const {
    return run_shell("tmux -L " + socket_ + " -f " + quoted((dir_ / "tmux.conf").string()) +
                     " " + args + " 2>/dev/null");
  }
  void send(const std::string& keys) const { tmux("send-keys -t felt " + keys); }
  std::string screen(bool colours = false) const {
    return tmux(std::string("capture-pane -p -t felt") + (colours ? " -e" : "")).out;
  }
  // Every cell with the colours it shows in.
  std::vector<std::vector<StyledCell>> styled() const;
  // The screen with the lines scrolled off it, as the person can still read them.
  std::string history() const { return tmux("capture-pane -p -S - -t felt").out; }
  std::string row(int n) const {
    const std::vector<std::string> rows = lines_of(screen());
    return n - 1 < static_cast<int>(rows.size()) ? rows[n - 1] : std::string();
  }
  std::string format(const std::string& f) const {
    std::string out = tmux("display-message -p -t felt " + quoted(f)).out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  bool dead() const { return exit_status() != -1; }
  int exit_status() const { return number_in(dir_ / "status"); }
  std::string pid() const { return std::to_string(number_in(dir_ / "pid")); }

  // Polls until `ready` holds; false after the deadline.
  template <class Ready>
  bool wait_for(Ready ready, std::chrono::milliseconds limit = 10s) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (ready()) return true;
      std::this_thread::sleep_for(30ms);
    }
    return ready();
  }
  bool wait_for_text(const std::string& text) const {
    return wait_for([&] { return screen().find(text) != std::string::npos; });
  }
  bool wait_for_history(const std::string& text) const {
    return wait_for([&] { return history().find(text) != std::string::npos; });
  }
  bool wait_for_row(int n, const std::string& text) const {
    return wait_for([&] { return row(n).rfind(text, 0) == 0; });
  }

 private:
  fs::path dir_;
  std::string socket_;
};

inline std::vector<std::vector<StyledCell>> TmuxSession::styled() const {
  return parse_styled(tmux("capture-pane -p -e -N -t felt").out);
}

}  // namespace felt::test
