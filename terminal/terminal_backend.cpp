// The real terminal through ncursesw (drawing only: keys are read as raw bytes and decoded here).
// Waits block in ppoll with the handled signals let through, so they cost no CPU and a signal
// always ends the wait it interrupts.
#include "terminal/terminal_backend.h"

#include <curses.h>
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

#include "console/cell_changes.h"
#include "console/cp437.h"
#include "console/key_decoder.h"
#include "console/window_size.h"
#include "terminal/terminal_type.h"

namespace felt {
namespace {

using std::chrono::milliseconds;

// How long a partial sequence (a lone ESC above all) may wait for its next byte. Terminals send a
// whole key sequence in one write, so anything slower is a person pressing Esc.
constexpr milliseconds kSequenceWait{40};

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to curses' (black, red,
// green, yellow, blue, magenta, cyan, white).
constexpr short kPcToCurses[8] = {
    COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
    COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE,
};

// Pair numbers: grey on black comes out as 0, hence the XOR with 7; the renderer draws it with a
// pair of its own (grey_pair_) where the terminal has one to spare.
short pair_of(int foreground, int background, int stride) {
  return static_cast<short>(background * stride + (foreground ^ 7));
}

// Line drawing for terminals without UTF-8: curses' alternate character set has single lines
// only, so double lines are drawn single; anything else falls back to plain ASCII.
chtype acs_glyph(std::uint8_t code) {
  switch (code) {
    case 179: case 186: return ACS_VLINE;
    case 196: case 205: return ACS_HLINE;
    case 218: case 201: case 213: case 214: return ACS_ULCORNER;
    case 191: case 187: case 183: case 184: return ACS_URCORNER;
    case 192: case 200: case 211: case 212: return ACS_LLCORNER;
    case 217: case 188: case 189: case 190: return ACS_LRCORNER;
    case 195: case 204: case 198: case 199: return ACS_LTEE;
    case 180: case 185: case 181: case 182: return ACS_RTEE;
    case 194: case 203: case 209: case 210: return ACS_TTEE;
    case 193: case 202: case 207: case 208: return ACS_BTEE;
    case 197: case 206: case 215: case 216: return ACS_PLUS;
    case 176: case 177: case 178: return ACS_CKBOARD;
    case 219: return ACS_BLOCK;
    case 4: return ACS_DIAMOND;
    case 7: case 249: case 250: return ACS_BULLET;
    case 24: case 30: return ACS_UARROW;
    case 25: case 31: return ACS_DARROW;
    case 16: case 26: return ACS_RARROW;
    case 17: case 27: return ACS_LARROW;
    case 156: return ACS_STERLING;
    case 227: return ACS_PI;
    case 241: return ACS_PLMINUS;
    case 242: return ACS_GEQUAL;
    case 243: return ACS_LEQUAL;
    case 248: return ACS_DEGREE;
    default: return 0;
  }
}

// What ending the program puts on the terminal, as endwin would: plain colours, the cursor on the
// last line and shown, the alternate screen left. Prepared here, written by a signal handler.
std::string restore_sequence() {
  std::string out;
  const auto add = [&out](const char* text) {
    if (text != nullptr && text != reinterpret_cast<char*>(-1)) out += text;
  };
  add(tigetstr("sgr0"));
  add(tigetstr("op"));
  if (const char* move = tigetstr("cup"); move != nullptr && move != reinterpret_cast<char*>(-1)) {
    add(tiparm(move, LINES > 0 ? LINES - 1 : 0, 0));
  }
  add(tigetstr("cnorm"));
  add(tigetstr("rmcup"));
  return out;
}

}  // namespace

TerminalBackend::TerminalBackend(const SoundSetting& sound) {
  std::setlocale(LC_ALL, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  // Refused before anything reaches the terminal: a type that cannot move the cursor would
  // get the whole table on one line.
  std::optional<std::string> unusable = unusable_terminal_type(STDOUT_FILENO);
  if (!unusable && tcgetattr(STDIN_FILENO, &modes_found_) != 0) {
    unusable = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
  }
  if (unusable) {
    signals_.uninstall();
    throw std::runtime_error(*unusable);
  }
  // From here on the terminal may be changed: a termination puts the settings back at least.
  SignalHandling::arm_terminal_restore(STDIN_FILENO, modes_found_, STDOUT_FILENO, "");
  use_tioctl(TRUE);  // the window's real size, not stale LINES/COLUMNS variables
  term_ = newterm(nullptr, stdout, stdin);
  if (term_ == nullptr) {
    SignalHandling::disarm_terminal_restore();
    signals_.uninstall();
    throw std::runtime_error("cannot set up the terminal");
  }
  active_ = true;
  raw();                 // Ctrl+C, Ctrl+Z, Ctrl+S ... arrive as keys
  noecho();
  nonl();
  keypad(stdscr, FALSE);  // sequences are decoded here, in every variant, not from terminfo
  typeahead(-1);          // never cut a refresh short because a key is waiting
  leaveok(stdscr, TRUE);
  curs_set(0);
  arm_emergency_restore();

  if (has_colors()) {
    start_color();
    const bool sixteen = COLORS >= 16 && COLOR_PAIRS >= 128;
    const int pairs = sixteen ? 128 : 64;
    // Pair 0 is what ncurses falls back to after every attribute change and at the end of every
    // refresh. As grey on black that fallback costs a full reset and both colours again (over
    // 20 bytes each time); as the terminal's own colours, with grey on black a pair of its own,
    // only a short colour reset. Terminals with no pair to spare keep grey on black as pair 0.
    if (COLOR_PAIRS > pairs && use_default_colors() == OK) {
      grey_pair_ = static_cast<short>(pairs);
      init_pair(grey_pair_, COLOR_WHITE, COLOR_BLACK);
      // Cleared cells are grey on black too, so a blank of the table needs no bytes.
      bkgdset(' ' | COLOR_PAIR(grey_pair_));
    } else {
      assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    }
    if (sixteen || COLOR_PAIRS >= 64) {
      palette_ = sixteen ? Palette::sixteen : Palette::eight_bold;
      const int shades = sixteen ? 16 : 8;
      for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < shades; ++fg) {
          const short pair = pair_of(fg, bg, shades);
          if (pair == 0) continue;
          const short fg_colour = static_cast<short>(kPcToCurses[fg & 7] + (fg >= 8 ? 8 : 0));
          init_pair(pair, fg_colour, kPcToCurses[bg]);
        }
      }
    }
  }
  erase();
  refresh();
  // Many terminals open one row short: ask once to grow. Those that honour the request answer
  // with a resize (SIGWINCH), the others ignore it and the notice says what to do.
  if (const std::string request = resize_request(COLS, LINES); !request.empty()) {
    std::fflush(stdout);
    (void)!write(STDOUT_FILENO, request.data(), request.size());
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
    curs_set(1);
    endwin();
    delscreen(term_);
    term_ = nullptr;
    std::fflush(stdout);
    SignalHandling::disarm_terminal_restore();  // only now: endwin itself may be interrupted
  }
  signals_.uninstall();
}

void TerminalBackend::arm_emergency_restore() {
  SignalHandling::arm_terminal_restore(STDIN_FILENO, modes_found_, STDOUT_FILENO,
                                       restore_sequence());
}

void TerminalBackend::handle_signals() {
  MachineBackend::handle_signals();
  if (SignalHandling::take_resize() && active_) {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
      resizeterm(size.ws_row, size.ws_col);
      arm_emergency_restore();  // the last line has moved
    }
    shown_valid_ = false;
    draw();
  }
}

void TerminalBackend::present(const Screen& screen) {
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) wanted_[(r - 1) * kColumns + (c - 1)] = screen.cell(r, c);
  }
  handle_signals();
  draw();
}

bool TerminalBackend::place_screen() {
  const int top = (LINES - kRows) / 2, left = (COLS - kColumns) / 2;
  // The cells around the screen take its background, read at its top left corner, so that the
  // table seems to fill the window.
  const int background = top > 0 || left > 0 ? (wanted_[0].attr >> 4) & 0x07 : -1;
  if (top == top_ && left == left_ && background == margin_background_) return true;
  top_ = top;
  left_ = left;
  margin_background_ = background;
  return false;
}

// Blanks in the margin's colour, written cell by cell: a window background (bkgdset) would be
// mixed into the screen's own cells as well.
void TerminalBackend::draw_margins() {
  if (margin_background_ < 0) return;
  unsigned attrs = A_NORMAL;
  short pair = 0;
  style_of(static_cast<std::uint8_t>(0x07 | (margin_background_ << 4)), attrs, pair);
  const chtype blank = ' ' | attrs | static_cast<chtype>(COLOR_PAIR(pair));
  for (int row = 0; row < LINES; ++row) {
    const bool beside = row >= top_ && row < top_ + kRows;
    for (int column = 0; column < COLS; ++column) {
      if (beside && column == left_) column += kColumns;
      if (column < COLS) mvaddch(row, column, blank);
    }
  }
}

void TerminalBackend::draw() {
  if (!active_) return;
  if (LINES < kRows || COLS < kColumns) {
    draw_notice();
    return;
  }
  if (!place_screen()) shown_valid_ = false;
  if (too_small_ || !shown_valid_) {
    too_small_ = false;
    erase();  // also blanks whatever lies outside the 80 x 25 area
    draw_margins();
  }
  bool changed = false;
  CellMask to_draw;
  if (shown_valid_) to_draw = cells_to_draw(shown_, wanted_, palette_ == Palette::mono);
  else to_draw.fill(true);
  for (int i = 0; i < kRows * kColumns; ++i) {
    if (!to_draw[i]) continue;  // unchanged, or a change no one could see: the old cell stays
    draw_cell(i / kColumns, i % kColumns, wanted_[i]);
    shown_[i] = wanted_[i];
    changed = true;
  }
  const bool full = !shown_valid_;
  shown_valid_ = true;
  if (changed || full) refresh();
}

void TerminalBackend::style_of(std::uint8_t attr, unsigned& attrs, short& pair) const {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  attrs = (attr & 0x80) ? A_BLINK : A_NORMAL;
  pair = 0;
  switch (palette_) {
    case Palette::sixteen:
      pair = pair_of(fg, bg, 16);
      break;
    case Palette::eight_bold:
      pair = pair_of(fg & 7, bg, 8);
      if (fg >= 8) attrs |= A_BOLD;
      break;
    case Palette::mono:
      if (bg != 0) attrs |= A_REVERSE;
      if (fg >= 8) attrs |= A_BOLD;
      break;
  }
  if (pair == 0 && palette_ != Palette::mono) pair = grey_pair_;
}

void TerminalBackend::draw_cell(int row, int column, Cell cell) {
  unsigned attrs = A_NORMAL;
  short pair = 0;
  style_of(cell.attr, attrs, pair);
  row += top_;
  column += left_;
  if (utf8_) {
    const wchar_t glyph[2] = {static_cast<wchar_t>(kCp437[cell.code]), L'\0'};
    cchar_t cc;
    setcchar(&cc, glyph, attrs, pair, nullptr);
    mvadd_wch(row, column, &cc);  // the bottom-right cell reports ERR but is drawn
  } else {
    chtype glyph = acs_glyph(cell.code);
    if (glyph == 0) glyph = static_cast<unsigned char>(cp437_to_ascii(cell.code));
    mvaddch(row, column, glyph | attrs | COLOR_PAIR(pair));
  }
}

void TerminalBackend::draw_notice() {
  too_small_ = true;
  shown_valid_ = false;
  top_ = left_ = 0;
  margin_background_ = -1;
  erase();
  int row = 0;
  for (const std::string& line : small_window_notice(COLS, LINES)) {
    if (row >= LINES) break;
    mvaddnstr(row++, 0, line.c_str(), COLS);
  }
  refresh();
}

void TerminalBackend::read_available() {
  pollfd pfd{STDIN_FILENO, POLLIN, 0};
  if (poll(&pfd, 1, 0) <= 0) return;
  char bytes[256];
  const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
  if (n > 0) {
    input_.append(bytes, static_cast<std::size_t>(n));
    input_settled_ = Clock::now() + kSequenceWait;
  } else if (n == 0 || (pfd.revents & (POLLHUP | POLLERR | POLLNVAL))) {
    // The terminal has gone away: end as a hang-up would.
    restore();
    throw ProgramEnd{128 + SIGHUP};
  }
}

std::optional<KeyEvent> TerminalBackend::next_key() {
  while (!input_.empty()) {
    const bool settled = Clock::now() >= input_settled_;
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
