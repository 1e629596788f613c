// The real terminal through the renderer over terminfo (drawing only: keys are read as raw bytes
// and decoded here). Waits block in ppoll with the handled signals let through, so they cost no
// CPU and a signal always ends the wait it interrupts.
#include "terminal/terminal_backend.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "console/key_decoder.h"
#include "console/window_size.h"
#include "terminal/terminal_replies.h"
#include "terminal/terminal_type.h"
#include "terminal/terminfo_caps.h"

namespace felt {
namespace {

using std::chrono::milliseconds;

// How long a partial sequence (a lone ESC above all) may wait for its next byte. Terminals send a
// whole key sequence in one write, so anything slower is a person pressing Esc.
constexpr milliseconds kSequenceWait{40};

// How long frames look for the answer to the synchronized-output question before any key is
// read. Nothing ever waits for it: frames go unwrapped until it comes, and an answer that comes
// later, with the keys, still turns synchronized output on.
constexpr milliseconds kSyncLookout{2000};

// The modes a full-screen program needs: keys one byte at a time as typed (Ctrl+C, Ctrl+Z,
// Ctrl+S ... arrive as keys), no echo, and a line feed that moves down only, as the renderer
// counts it.
termios drawing_modes(termios modes) {
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG | IEXTEN | ECHO | ECHONL);
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON | BRKINT | PARMRK | ICRNL | INLCR | IGNCR);
  modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR | OCRNL | ONLRET);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

}  // namespace

TerminalBackend::TerminalBackend(const SoundSetting& sound) {
  std::setlocale(LC_ALL, "");
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  // Refused before anything reaches the terminal: a type that cannot move the cursor would
  // get the whole table on one line.
  std::optional<std::string> unusable = unusable_terminal_type(STDOUT_FILENO);
  std::optional<TerminfoCaps> caps;
  if (!unusable) caps = load_terminfo_caps(std::getenv("TERM"), STDOUT_FILENO);
  if (!unusable && !caps) unusable = "cannot set up the terminal";
  if (!unusable && tcgetattr(STDIN_FILENO, &modes_found_) != 0) {
    unusable = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
  }
  if (unusable) {
    signals_.uninstall();
    throw std::runtime_error(*unusable);
  }
  renderer_.emplace(std::move(*caps), utf8);
  read_window_size();
  // From here on the terminal may be changed: a termination puts it back.
  arm_emergency_restore();
  const termios modes = drawing_modes(modes_found_);
  if (tcsetattr(STDIN_FILENO, TCSADRAIN, &modes) != 0) {
    const std::string why = std::string("cannot set the terminal's modes: ") + std::strerror(errno);
    SignalHandling::disarm_terminal_restore();
    signals_.uninstall();
    throw std::runtime_error(why);
  }
  active_ = true;
  std::string start = renderer_->start_sequence();
  // The question goes before the first frame clears the screen: a terminal that does not know it
  // may show some of it. The Linux console has no such mode: asking it would only show a stray
  // letter for a moment.
  if (const char* term = std::getenv("TERM");
      term != nullptr && std::strncmp(term, "linux", 5) != 0) {
    start += kSyncQuery;
    sync_ = Sync::asked;
    sync_asked_ = Clock::now();
  }
  send(start);

  // Many terminals open one row short: ask once to grow. Those that honour the request answer
  // with a resize (SIGWINCH), the others ignore it and the notice says what to do.
  if (const std::string request = resize_request(renderer_->columns(), renderer_->lines());
      !request.empty()) {
    send(request);
  }

  // After the signal set-up, so its threads (if any) inherit the blocked signal mask.
  try {
    audio_ = make_audio_output(sound);
  } catch (...) {
    restore();  // the destructor does not run for a constructor that throws
    throw;
  }
  input_settled_ = Clock::now();
}

TerminalBackend::~TerminalBackend() { restore(); }

void TerminalBackend::restore() {
  if (audio_) audio_->stop();
  if (active_) {
    active_ = false;
    send(renderer_->end_sequence());
    tcsetattr(STDIN_FILENO, TCSADRAIN, &modes_found_);
    SignalHandling::disarm_terminal_restore();  // only now: the restore itself may be interrupted
  }
  signals_.uninstall();
}

void TerminalBackend::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      pollfd pfd{STDOUT_FILENO, POLLOUT, 0};
      poll(&pfd, 1, 100);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // the terminal has gone: the next read ends the program as a hang-up
    }
  }
}

void TerminalBackend::read_window_size() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    renderer_->resize(size.ws_row, size.ws_col);
  }
}

void TerminalBackend::arm_emergency_restore() {
  SignalHandling::arm_terminal_restore(STDIN_FILENO, modes_found_, STDOUT_FILENO,
                                       renderer_->end_sequence());
}

void TerminalBackend::handle_signals() {
  MachineBackend::handle_signals();
  if (SignalHandling::take_resize() && active_) {
    read_window_size();
    arm_emergency_restore();  // the last line has moved
    renderer_->invalidate();
    notice_stale_ = true;
    draw();
  }
}

void TerminalBackend::present(const Screen& screen) {
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) wanted_[(r - 1) * kColumns + (c - 1)] = screen.cell(r, c);
  }
  park_row_ = screen.parked_row();
  park_column_ = screen.parked_column();
  handle_signals();
  // The answer to the synchronized-output question may be in by now; a look costs one poll. A
  // terminal gone away is left to the next wait for a key to find.
  if (sync_ == Sync::asked && Clock::now() - sync_asked_ < kSyncLookout) read_available(false);
  draw();
}

void TerminalBackend::draw() {
  if (!active_) return;
  if (renderer_->lines() < kRows || renderer_->columns() < kColumns) {
    // Once per size: the frames that come meanwhile change nothing on the terminal.
    if (!too_small_ || notice_stale_) {
      send(renderer_->notice(small_window_notice(renderer_->columns(), renderer_->lines())));
    }
    too_small_ = true;
    notice_stale_ = false;
    return;
  }
  too_small_ = false;
  std::string bytes = renderer_->frame(wanted_, park_row_, park_column_);
  if (bytes.empty()) return;
  if (sync_ == Sync::on) {
    bytes.insert(0, kSyncBegin);
    bytes += kSyncEnd;
  }
  send(bytes);
}

void TerminalBackend::read_available(bool may_end) {
  pollfd pfd{STDIN_FILENO, POLLIN, 0};
  if (poll(&pfd, 1, 0) <= 0) return;
  char bytes[256];
  const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
  if (n > 0) {
    input_.append(bytes, static_cast<std::size_t>(n));
    input_settled_ = Clock::now() + kSequenceWait;
    take_replies();
  } else if (may_end && (n == 0 || (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)))) {
    // The terminal has gone away: end as a hang-up would.
    restore();
    throw ProgramEnd{128 + SIGHUP};
  }
}

void TerminalBackend::take_replies() {
  for (std::size_t at = input_.find("\x1b[?"); at != std::string::npos;
       at = input_.find("\x1b[?", at)) {
    const TerminalReply reply = match_terminal_reply(std::string_view(input_).substr(at));
    if (reply.kind == ReplyKind::none || reply.kind == ReplyKind::need_more) {
      ++at;  // keys, or an answer still coming (taken once it is whole)
      continue;
    }
    if (sync_supported(reply)) {
      sync_ = Sync::on;
    } else if (sync_ == Sync::asked) {
      // The device attributes come after the mode's state: with no state before them, the
      // terminal does not know the mode.
      sync_ = Sync::off;
    }
    input_.erase(at, reply.length);
  }
}

std::optional<KeyEvent> TerminalBackend::next_key() {
  while (!input_.empty()) {
    const bool settled = Clock::now() >= input_settled_;
    // The start of an answer is held back until the rest comes, or until it never will.
    if (!settled && match_terminal_reply(input_).kind == ReplyKind::need_more) return std::nullopt;
    const DecodeResult r = decode_key(input_, settled);
    if (r.status == DecodeStatus::need_more) return std::nullopt;
    input_.erase(0, std::max<std::size_t>(r.length, 1));
    if (r.status == DecodeStatus::complete) return r.key;
  }
  return std::nullopt;
}

std::optional<KeyEvent> TerminalBackend::poll_key(bool, milliseconds timeout) {
  const TimePoint give_up = Clock::now() + timeout;
  for (;;) {
    handle_signals();
    if (!too_small_) {
      read_available();
      if (auto key = next_key()) return key;
    }
    // While the window is too small keys stay unread, so only signals end the wait.
    TimePoint until = give_up;
    if (!too_small_ && !input_.empty()) until = std::min(until, input_settled_);
    const TimePoint now = Clock::now();
    if (now >= give_up) return std::nullopt;
    if (until > now && !signals_.wait_for_input(too_small_ ? -1 : STDIN_FILENO, until - now) &&
        Clock::now() < until) {
      // A signal: a resize is redrawn now, a break request is the console's to look at.
      handle_signals();
      return std::nullopt;
    }
  }
}

}  // namespace felt
