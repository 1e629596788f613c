// The renderer's bytes, read back through a small terminal emulator of the sequences that
// terminfo gives for the usual terminal types (xterm, screen, the Linux console, a VT100): every
// frame must leave each cell looking as the console wants it, in the colours its attribute
// reaches the terminal as, and the cursor where it was parked. Then the choices that make the
// bytes few, each on a small case.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "terminal/renderer.h"
#include "terminal/terminfo_caps.h"

namespace felt {
namespace {

// A terminal as the renderer's sequences drive it: cursor, delayed wrap, SGR, the two character
// sets, erase (painting the background where the type has bce), repeat.
class Emulator {
 public:
  // Colours are -1 for the terminal's default, 0 to 7 for the plain ANSI colours and 8 to 15 for
  // the bright ones. A default Shown is also what a reset pen and a new screen hold.
  struct Shown {
    std::string glyph = " ";
    int fg = -1, bg = -1;
    bool bold = false, blink = false, reverse = false;
  };

  Emulator(int lines, int columns, bool bce)
      : lines_(lines), columns_(columns), bce_(bce),
        cells_(static_cast<std::size_t>(lines * columns)) {}

  // Feeds bytes; returns "" or what went wrong.
  std::string feed(const std::string& bytes) {
    // Each branch moves i past the bytes it used. A cut sequence, an unknown control or a step
    // that would scroll ends the feed with a reason, and whatever was handled before it stays
    // applied.
    for (std::size_t i = 0; i < bytes.size();) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1b) {
        if (i + 1 >= bytes.size()) return "a lone ESC";
        const char kind = bytes[i + 1];
        // '0' puts line drawing into the designated set and any other letter takes it out. Shift
        // out and shift in then choose which of the two sets print() reads.
        if (kind == '(' || kind == ')') {
          if (i + 2 >= bytes.size()) return "a cut charset designation";
          (kind == '(' ? g0_line_ : g1_line_) = bytes[i + 2] == '0';
          i += 3;
          continue;
        }
        if (kind == 'M') {  // reverse index: up a line
          if (row_ == 0) return "a reverse index on the first line scrolls";
          --row_;
          pending_ = false;
          i += 2;
          continue;
        }
        if (kind != '[') return "ESC " + std::string(1, kind) + " not known";
        std::size_t j = i + 2;
        bool priv = false;
        if (j < bytes.size() && bytes[j] == '?') {
          priv = true;
          ++j;
        }
        // The list starts with one 0, so a bare "CSI m" arrives as a reset. "20;60" becomes 20 and
        // 60, and `any` records that a digit was seen.
        std::vector<int> params(1, 0);
        bool any = false;
        for (; j < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[j])) ||
                                    bytes[j] == ';');
             ++j) {
          if (bytes[j] == ';') params.push_back(0);
          else params.back() = params.back() * 10 + (bytes[j] - '0'), any = true;
        }
        // A '$' before the final byte is stepped over, so a private request ending in "$p" reaches
        // csi() as 'p'.
        if (j < bytes.size() && bytes[j] == '$') ++j;
        if (j >= bytes.size()) return "a cut CSI";
        std::string why = csi(bytes[j], params, any, priv);
        if (!why.empty()) return why;
        i = j + 1;
        continue;
      }
      if (b == '\r') { column_ = 0; pending_ = false; ++i; continue; }
      if (b == '\n') {
        if (row_ + 1 >= lines_) return "a line feed on the last line scrolls";
        ++row_;
        pending_ = false;
        ++i;
        continue;
      }
      if (b == '\b') { if (column_ > 0) --column_; pending_ = false; ++i; continue; }
      if (b == 0x0e) { shifted_ = true; ++i; continue; }
      if (b == 0x0f) { shifted_ = false; ++i; continue; }
      if (b < 0x20) return "control " + std::to_string(b);
      // The lead byte gives the length of the UTF-8 character: 0x41 stands alone, 0xC4 starts two
      // bytes, 0xE2 three and 0xF0 four. The whole character fills one cell.
      std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      std::string why = print(bytes.substr(i, len));
      if (!why.empty()) return why;
      i += len;
    }
    return "";
  }

  const Shown& at(int row, int column) const { return cells_[row * columns_ + column]; }
  int row() const { return row_; }
  int column() const { return column_; }

 private:
  std::string print(const std::string& glyph) {
    // The wrap put off by the last column happens here, when another character really comes. That
    // is why the bottom right cell can be written without scrolling, while one more character is
    // an error.
    if (pending_) {
      if (row_ + 1 >= lines_) return "writing past the last cell scrolls";
      ++row_;
      column_ = 0;
      pending_ = false;
    }
    std::string shown = glyph;
    if (shifted_ ? g1_line_ : g0_line_) shown = "acs:" + glyph;
    // Kept without the "acs:" mark, because a repeat goes through print() again and is marked
    // there according to the set then in use.
    last_ = glyph;
    Shown& cell = cells_[row_ * columns_ + column_];
    cell = pen_;
    cell.glyph = shown;
    if (column_ + 1 == columns_) pending_ = true;
    else ++column_;
    return "";
  }

  // Blanks cells from `from` up to but not including `to`. With bce they take the pen's
  // background, without it the default one, so a renderer that erases to paint a colour on the
  // wrong type fails the comparison.
  void erase(int from, int to) {
    Shown blank;
    if (bce_) blank.bg = pen_.bg;
    for (int i = from; i < to; ++i) cells_[i] = blank;
  }

  std::string csi(char final, const std::vector<int>& p, bool any, bool priv) {
    // A count or position that is missing or zero means 1, as in "CSI C" for one step to the
    // right.
    const int n = any && p[0] > 0 ? p[0] : 1;
    if (priv) {
      const bool known = final == 'h' || final == 'l' || final == 'p' || final == 'c';
      return known ? "" : "?" + std::string(1, final);
    }
    // Moves, erases and repeats cancel a delayed wrap, but a colour change must not: the next
    // character still belongs on the following line.
    pending_ = pending_ && (final == 'm');
    switch (final) {
      case 'H': row_ = n - 1; column_ = (p.size() > 1 && p[1] > 0 ? p[1] : 1) - 1; break;
      case 'A': row_ -= n; break;
      case 'B': row_ += n; break;
      case 'C': column_ += n; break;
      case 'D': column_ -= n; break;
      case 'G': column_ = n - 1; break;
      case 'd': row_ = n - 1; break;
      case 'K': erase(row_ * columns_ + column_, (row_ + 1) * columns_); break;
      case 'J':
        if (p[0] == 2) erase(0, lines_ * columns_);
        else erase(row_ * columns_ + column_, lines_ * columns_);
        break;
      case 'b':
        // The count excludes the character already printed: "A" followed by "CSI 9 b" fills ten
        // cells. Each copy can wrap, or fail at the end of the screen.
        for (int k = 0; k < n; ++k) {
          if (std::string why = print(last_); !why.empty()) return why;
        }
        break;
      case 'm': sgr(p); break;
      case 't': break;  // window operations (xterm's smcup)
      case 'c': break;
      default: return "CSI " + std::string(1, final) + " not known";
    }
    // Relative moves are not clamped at the edges, so a move that leaves the screen is reported
    // instead of silently landing on a border cell.
    if (row_ < 0 || row_ >= lines_ || column_ < 0 || column_ >= columns_) return "cursor off";
    return "";
  }

  // Applies the parameters from left to right, so a 0 in front clears the pen before the later
  // ones set it. Bright foregrounds map 90 to 8 and 97 to 15.
  void sgr(const std::vector<int>& p) {
    for (const int a : p) {
      if (a == 0) pen_ = Shown{};
      else if (a == 1) pen_.bold = true;
      else if (a == 22) pen_.bold = false;
      else if (a == 5) pen_.blink = true;
      else if (a == 25) pen_.blink = false;
      else if (a == 7) pen_.reverse = true;
      else if (a == 27) pen_.reverse = false;
      else if (a >= 30 && a <= 37) pen_.fg = a - 30;
      else if (a >= 90 && a <= 97) pen_.fg = a - 82;
      else if (a == 39) pen_.fg = -1;
      else if (a >= 40 && a <= 47) pen_.bg = a - 40;
      else if (a == 49) pen_.bg = -1;
      else if (a == 10) g0_line_ = false;  // the Linux console's line drawing
      else if (a == 11) g0_line_ = true;
    }
  }

  int lines_, columns_;
  bool bce_;
  std::vector<Shown> cells_;
  int row_ = 0, column_ = 0;
  // Set when the last column has just been written: column_ stays there and the wrap waits for the
  // next character.
  bool pending_ = false;
  Shown pen_;
  bool g0_line_ = false, g1_line_ = false, shifted_ = false;
  std::string last_ = " ";
};

// A type that cannot be loaded fails the test but still returns default capabilities, so the
// caller goes on.
TerminfoCaps caps_of(const char* term) {
  const std::optional<TerminfoCaps> caps = load_terminfo_caps(term, -1);
  EXPECT_TRUE(caps.has_value()) << term;
  return caps.value_or(TerminfoCaps{});
}

// How a cell should look on a terminal of the palette: glyph aside, the terminal's colours.
Emulator::Shown look_of(Cell cell, Palette palette) {
  // The PC attribute has blue in bit 0 and red in bit 2, ANSI the other way round. With sixteen
  // colours, 0x1E has foreground 14, which becomes 3 + 8 = 11, and background 1, which becomes 4.
  constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const int fg = cell.attr & 0x0F, bg = (cell.attr >> 4) & 7;
  Emulator::Shown s;
  s.blink = (cell.attr & 0x80) != 0;
  if (palette == Palette::sixteen) {
    s.fg = kPcToAnsi[fg & 7] + (fg >= 8 ? 8 : 0);
    s.bg = kPcToAnsi[bg];
  } else if (palette == Palette::eight_bold) {
    s.fg = kPcToAnsi[fg & 7];
    s.bg = kPcToAnsi[bg];
    s.bold = fg >= 8;
  } else {
    // The colours stay at -1 here: every background but black looks the same, as reverse video.
    s.reverse = bg != 0;
    s.bold = fg >= 8;
  }
  return s;
}

// "" when the emulator shows `wanted`, centred, with the margin in the top left background.
std::string compare(const Emulator& term, const Frame& wanted, Palette palette, bool utf8,
                    int lines, int columns) {
  // On 30 lines by 100 columns a 25 by 80 frame starts at row 2, column 10. On 26 by 81 both
  // halves round down to 0, so there is no margin and the spare row and column are left unchecked.
  const int top = (lines - kRows) / 2, left = (columns - kColumns) / 2;
  const bool margins = top > 0 || left > 0;
  for (int r = 0; r < lines; ++r) {
    for (int c = 0; c < columns; ++c) {
      const bool inside = r >= top && r < top + kRows && c >= left && c < left + kColumns;
      if (!inside && !margins) continue;
      const Cell cell = inside ? wanted[(r - top) * kColumns + c - left]
                               : Cell{32, static_cast<std::uint8_t>((wanted[0].attr & 0x70) | 7)};
      const Emulator::Shown& got = term.at(r, c);
      const Emulator::Shown want = look_of(cell, palette);
      // Codes 0 and 32 both show as nothing but background. Foreground, bold and blink are
      // therefore not compared, which leaves the renderer free to write blanks with whatever pen
      // it has.
      const bool blank = cell.code == 0 || cell.code == 32;
      std::string where = "row " + std::to_string(r) + " column " + std::to_string(c);
      if (blank) {
        const bool ok = got.glyph == " " && got.reverse == want.reverse &&
                        (palette == Palette::mono || got.bg == want.bg);
        if (!ok) return where + ": blank expected, shows '" + got.glyph + "' on " +
                        std::to_string(got.bg);
        continue;
      }
      if (utf8 && got.glyph != cp437_to_utf8(cell.code)) {
        return where + ": glyph '" + got.glyph + "' for code " + std::to_string(cell.code);
      }
      // Without UTF-8: letters as they are, lines through the line-drawing set.
      const std::string plain(1, static_cast<char>(cell.code));
      // Glyphs are checked just for capitals and the horizontal line in this mode; other codes
      // still have their colours compared below.
      if (!utf8 && cell.code >= 'A' && cell.code <= 'Z' && got.glyph != plain) {
        return where + ": '" + got.glyph + "' for " + plain;
      }
      if (!utf8 && cell.code == 196 && got.glyph != "acs:q") {
        return where + ": '" + got.glyph + "' for a horizontal line";
      }
      if (got.fg != want.fg || got.bg != want.bg || got.bold != want.bold ||
          got.blink != want.blink || got.reverse != want.reverse) {
        return where + ": code " + std::to_string(cell.code) + " attribute " +
               std::to_string(cell.attr) + " in the wrong colours";
      }
    }
  }
  return "";
}

// A frame changed the way the tables change theirs: text in a colour, blanks in another, a
// background filled, the odd box line, a blinking word.
void scribble(Frame& f, std::mt19937& rng) {
  const int kind = static_cast<int>(rng() % 5);
  const int row = static_cast<int>(rng() % kRows);
  const int column = static_cast<int>(rng() % kColumns);
  // Background fills run up to 80 cells and the other kinds up to 12, so that both erasing and
  // short writes come up. The loop below cuts the run at the end of the row.
  const int length = 1 + static_cast<int>(rng() % (kind == 2 ? 80 : 12));
  // Bit 7 is the blink bit: kind 4 sets it on its whole run, the others keep it clear.
  const auto attr = static_cast<std::uint8_t>(kind == 4 ? 0x80 | (rng() & 0x7F) : rng() & 0x7F);
  for (int c = column; c < std::min(kColumns, column + length); ++c) {
    Cell& cell = f[row * kColumns + c];
    switch (kind) {
      case 0: cell = Cell{static_cast<std::uint8_t>('A' + rng() % 26), attr}; break;
      case 1: cell = Cell{32, attr}; break;
      case 2:
        cell = Cell{static_cast<std::uint8_t>(rng() % 2 ? 32 : 0),
                    static_cast<std::uint8_t>(attr & 0x70)};
        break;
      case 3:
        cell = Cell{static_cast<std::uint8_t>(rng() % 2 ? 196 : 179 + rng() % 40), attr};
        break;
      default: cell = Cell{static_cast<std::uint8_t>(rng() % 256), attr}; break;
    }
  }
}

TEST(Renderer, EveryFrameLeavesTheTerminalShowingIt) {
  struct Case {
    const char* term;
    bool utf8;
    int lines, columns;
  };
  const Case cases[] = {
      {"xterm-256color", true, 25, 80},   {"xterm-256color", true, 30, 100},
      {"xterm-256color", false, 25, 80},  {"xterm", true, 26, 81},
      {"screen-256color", false, 25, 80}, {"screen-256color", true, 31, 90},
      {"linux", true, 25, 80},            {"vt100", false, 25, 80},
      {"vt100", true, 27, 84},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.term) + (k.utf8 ? " UTF-8 " : " ASCII ") +
                 std::to_string(k.columns) + "x" + std::to_string(k.lines));
    const TerminfoCaps caps = caps_of(k.term);
    Renderer renderer(caps, k.utf8);
    renderer.resize(k.lines, k.columns);
    Emulator term(k.lines, k.columns, caps.bce);
    ASSERT_EQ(term.feed(renderer.start_sequence()), "");
    // A fixed seed gives the same frames on every run and for each terminal, so a reported step
    // can be reproduced.
    std::mt19937 rng(2026);
    Frame frame;
    frame.fill(Cell{32, 0x20});
    // Renderer and emulator both live through all the steps, so each frame is drawn over what the
    // earlier ones left, and a wrong belief about the screen or pen shows up later.
    for (int step = 0; step < 60; ++step) {
      const int changes = 1 + static_cast<int>(rng() % 8);
      for (int n = 0; n < changes; ++n) scribble(frame, rng);
      if (step == 30) frame[0].attr = 0x40;  // the margin's colour follows the top left cell
      // Every third step passes row 0, which asks for no parking, so the cursor's place is then
      // not checked.
      const int park_row = step % 3 == 0 ? 0 : 1 + static_cast<int>(rng() % kRows);
      const int park_column = 1 + static_cast<int>(rng() % kColumns);
      const std::string bytes = renderer.frame(frame, park_row, park_column);
      ASSERT_EQ(term.feed(bytes), "") << "step " << step;
      ASSERT_EQ(compare(term, frame, renderer.palette(), k.utf8, k.lines, k.columns), "")
          << "step " << step;
      if (park_row > 0) {
        // Parking counts from 1 within the frame, the emulator from 0 on the terminal. On 30 by
        // 100, parking at row 3, column 5 must give row 4, column 14.
        EXPECT_EQ(term.row(), (k.lines - kRows) / 2 + park_row - 1) << "step " << step;
        EXPECT_EQ(term.column(), (k.columns - kColumns) / 2 + park_column - 1) << "step " << step;
      }
    }
  }
}

// From a screen of grey x's with the cursor parked at row 3, column 5, the bytes for one change:
// each the shortest of the ways open to an xterm.
TEST(Renderer, ChoosesTheShortestBytesForAChange) {
  struct Change {
    int row, column;  // from 1
    Cell cell;
    int count;  // cells from there on the same row
  };
  struct Case {
    const char* what;
    Change change;
    std::string bytes;
  };
  const Cell a{'A', 0x07};
  // The expected strings turn on byte counts. Three cells to the right, "xxx" takes three bytes
  // where "CSI 3 C" takes four; ten to the right, the move takes five. Likewise three blanks are
  // written out, while eight cost one blank and a four-byte repeat.
  const Case cases[] = {
      {"where the cursor is", {3, 5, a, 1}, "A"},
      {"three to the right: the x's between written again", {3, 8, a, 1}, "xxxA"},
      {"ten to the right", {3, 15, a, 1}, "\x1b[10CA"},
      {"one to the left", {3, 4, a, 1}, "\bA"},
      {"the line below", {4, 5, a, 1}, "\nA"},
      {"the next line's start", {4, 1, a, 1}, "\n\rA"},
      {"far away", {20, 60, a, 1}, "\x1b[20;60HA"},
      {"a bright foreground", {3, 5, Cell{'A', 0x0E}, 1}, "\x1b[93mA"},
      {"blinking", {3, 5, Cell{'A', 0x87}, 1}, "\x1b[5mA"},
      {"a run", {3, 5, a, 10}, "A\x1b[9b"},
      {"the rest of the row blank", {3, 5, Cell{' ', 0x07}, 76}, "\x1b[K"},
      {"three blanks in another background", {3, 5, Cell{' ', 0x10}, 3}, "\x1b[44m   "},
      {"eight blanks in another background", {3, 5, Cell{' ', 0x10}, 8}, "\x1b[44m \x1b[7b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new renderer for each case, so that no pen or cursor position carries over from the one
    // before.
    Renderer renderer(caps_of("xterm-256color"), true);
    Frame frame;
    frame.fill(Cell{'x', 0x07});
    // The first frame paints everything and parks the cursor at row 3, column 5, the starting
    // point that each expected string assumes.
    ASSERT_FALSE(renderer.frame(frame, 3, 5).empty());
    // Row 0 leaves the cursor alone, so an unchanged frame costs no bytes and the starting point
    // still holds.
    EXPECT_EQ(renderer.frame(frame, 0, 0), "") << "nothing changed";
    for (int k = 0; k < c.change.count; ++k) {
      // Row 3, column 5 is index 2 * 80 + 4 = 164. The run of 76 blanks from there ends exactly at
      // column 80.
      frame[(c.change.row - 1) * kColumns + c.change.column - 1 + k] = c.change.cell;
    }
    EXPECT_EQ(renderer.frame(frame, 0, 0), c.bytes);
  }
}

// A terminal without colours: the backgrounds as reverse video, bright as bold, and attributes
// turned off by a reset only where that is the shortest.
TEST(Renderer, WithoutColoursReversesTheBackground) {
  Renderer renderer(caps_of("vt100"), false);
  ASSERT_EQ(renderer.palette(), Palette::mono);
  Frame frame;
  frame.fill(Cell{'x', 0x07});
  ASSERT_FALSE(renderer.frame(frame, 3, 5).empty());
  // 0x1F is bright white on blue: without colours the bright half becomes bold (1) and the
  // background reverse (7).
  frame[2 * kColumns + 4] = Cell{'A', 0x1F};
  // Writing the A leaves the cursor at column 6, where it is to be parked, so no move follows.
  EXPECT_EQ(renderer.frame(frame, 3, 6), "\x1b[1;7mA");
  // This cell needs neither bold nor reverse. The reset drops both in three bytes, fewer than
  // turning each off by its own number.
  frame[2 * kColumns + 5] = Cell{'B', 0x07};
  EXPECT_EQ(renderer.frame(frame, 0, 0), "\x1b[mB");
}

}  // namespace
}  // namespace felt
