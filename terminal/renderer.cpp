// Costs are compared as lengths of the very strings that would be sent: terminfo's strings differ
// enough between terminal types that counting them is simpler and safer than estimating them.
#include "terminal/renderer.h"

#include <algorithm>
#include <utility>

#include "console/cp437.h"

namespace felt {
namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to the terminal's (black,
// red, green, yellow, blue, magenta, cyan, white).
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Line drawing for terminals without UTF-8, as the VT100 line-drawing character that stands for
// each code: that set has single lines only, so double lines are drawn single. 0: none.
char line_drawing_char(std::uint8_t code) {
  switch (code) {
    case 179: case 186: return 'x';                      // vertical line
    case 196: case 205: return 'q';                      // horizontal line
    case 218: case 201: case 213: case 214: return 'l';  // upper left corner
    case 191: case 187: case 183: case 184: return 'k';  // upper right corner
    case 192: case 200: case 211: case 212: return 'm';  // lower left corner
    case 217: case 188: case 189: case 190: return 'j';  // lower right corner
    case 195: case 204: case 198: case 199: return 't';  // tee pointing right
    case 180: case 185: case 181: case 182: return 'u';  // tee pointing left
    case 194: case 203: case 209: case 210: return 'w';  // tee pointing down
    case 193: case 202: case 207: case 208: return 'v';  // tee pointing up
    case 197: case 206: case 215: case 216: return 'n';  // crossing
    case 176: case 177: case 178: return 'a';            // checker board
    case 219: return '0';                                // solid block
    case 4: return '`';                                  // diamond
    case 7: case 249: case 250: return '~';              // bullet
    case 24: case 30: return '-';                        // arrow up
    case 25: case 31: return '.';                        // arrow down
    case 16: case 26: return '+';                        // arrow right
    case 17: case 27: return ',';                        // arrow left
    case 156: return '}';                                // pound sterling
    case 227: return '{';                                // pi
    case 241: return 'g';                                // plus or minus
    case 242: return 'z';                                // greater or equal
    case 243: return 'y';                                // less or equal
    case 248: return 'f';                                // degree
    default: return 0;
  }
}

// What stands in for a line-drawing character the terminal's set lacks: the usual ASCII forms.
char line_drawing_fallback(char vt100) {
  switch (vt100) {
    case 'x': return '|';
    case 'q': return '-';
    case 'a': return ':';
    case '0': return '#';
    case '`': return '+';
    case '~': return 'o';
    case '-': return '^';
    case '.': return 'v';
    case '+': return '>';
    case ',': return '<';
    case '}': return 'f';
    case '{': return '*';
    case 'g': return '#';
    case 'z': return '>';
    case 'y': return '<';
    case 'f': return '\'';
    default: return '+';  // corners, tees and the crossing
  }
}

bool is_blank(Cell c) { return c.code == 0 || c.code == 32; }

void add_param(std::string& params, int value) {
  if (!params.empty()) params += ';';
  params += std::to_string(value);
}

}  // namespace

Renderer::Renderer(TerminfoCaps caps, bool utf8) : caps_(std::move(caps)), utf8_(utf8) {
  const bool colours = !caps_.setaf.empty() && !caps_.setab.empty();
  if (colours && caps_.colors >= 16 && caps_.pairs >= 128) palette_ = Palette::sixteen;
  else if (colours && caps_.colors >= 8 && caps_.pairs >= 64) palette_ = Palette::eight_bold;
  ansi_sgr_ = TerminfoCaps::param(caps_.setaf, 1) == "\x1b[31m" &&
              TerminfoCaps::param(caps_.setab, 1) == "\x1b[41m" &&
              (palette_ != Palette::sixteen || TerminfoCaps::param(caps_.setaf, 9) == "\x1b[91m");
  if (palette_ == Palette::mono) ansi_sgr_ = caps_.sgr0.find("\x1b[") != std::string::npos &&
                                             caps_.bold == "\x1b[1m";

  // The line-drawing set: pairs of (VT100 character, the terminal's character).
  std::array<char, 128> line_set{};
  if (!caps_.smacs.empty()) {
    for (std::size_t i = 0; i + 1 < caps_.acsc.size(); i += 2) {
      const auto vt100 = static_cast<unsigned char>(caps_.acsc[i]);
      if (vt100 < 128) line_set[vt100] = caps_.acsc[i + 1];
    }
  }
  for (int code = 0; code < 256; ++code) {
    Glyph& g = glyphs_[code];
    const auto c = static_cast<std::uint8_t>(code);
    if (utf8_) {
      g.bytes = cp437_to_utf8(c);
    } else if (const char vt100 = line_drawing_char(c); vt100 != 0) {
      const char mapped = line_set[static_cast<unsigned char>(vt100)];
      g.line_drawing = mapped != 0;
      g.bytes = std::string(1, mapped != 0 ? mapped : line_drawing_fallback(vt100));
    } else {
      g.bytes = std::string(1, cp437_to_ascii(c));
    }
    if (g.bytes.empty() || c == 0) g.bytes = " ";
  }
  // Most terminal types move the cursor with the plain ECMA-48 sequences: those are written here,
  // tiparm only for the others. Checked on sample places, as terminfo spells them in many ways.
  for (int m = 0; m <= static_cast<int>(Move::vpa); ++m) {
    const auto which = static_cast<Move>(m);
    plain_moves_[m] = true;
    for (const auto& [p1, p2] : {std::pair{4, 6}, std::pair{11, 0}, std::pair{1, 79}}) {
      if (TerminfoCaps::param(move_cap(which), p1, p2) != ecma48(which, p1, p2)) {
        plain_moves_[m] = false;
      }
    }
  }
  stale_.fill(true);
  if (utf8_) line_drawing_ = 0;  // never used: nothing to shift
}

const std::string& Renderer::move_cap(Move which) const {
  switch (which) {
    case Move::cup: return caps_.cup;
    case Move::cuf: return caps_.cuf;
    case Move::cub: return caps_.cub;
    case Move::cuu: return caps_.cuu;
    case Move::cud: return caps_.cud;
    case Move::hpa: return caps_.hpa;
    case Move::vpa: break;
  }
  return caps_.vpa;
}

std::string Renderer::ecma48(Move which, int p1, int p2) {
  switch (which) {
    case Move::cup: return "\x1b[" + std::to_string(p1 + 1) + ";" + std::to_string(p2 + 1) + "H";
    case Move::cuf: return "\x1b[" + std::to_string(p1) + "C";
    case Move::cub: return "\x1b[" + std::to_string(p1) + "D";
    case Move::cuu: return "\x1b[" + std::to_string(p1) + "A";
    case Move::cud: return "\x1b[" + std::to_string(p1) + "B";
    case Move::hpa: return "\x1b[" + std::to_string(p1 + 1) + "G";
    case Move::vpa: return "\x1b[" + std::to_string(p1 + 1) + "d";
  }
  return {};
}

const std::string& Renderer::param(Move which, int p1, int p2) const {
  const std::uint64_t key = static_cast<std::uint64_t>(which) << 48 |
                            static_cast<std::uint64_t>(static_cast<std::uint32_t>(p1)) << 24 |
                            static_cast<std::uint32_t>(p2);
  auto [at, added] = params_.try_emplace(key);
  if (added) {
    const bool plain = plain_moves_[static_cast<int>(which)];
    at->second = plain ? ecma48(which, p1, p2) : TerminfoCaps::param(move_cap(which), p1, p2);
  }
  return at->second;
}

void Renderer::resize(int lines, int columns) {
  if (lines == lines_ && columns == columns_) return;
  lines_ = lines;
  columns_ = columns;
  valid_ = false;
}

std::string Renderer::start_sequence() const {
  return caps_.smcup + caps_.enacs + caps_.civis;
}

std::string Renderer::end_sequence() const {
  return caps_.sgr0 + caps_.op + TerminfoCaps::param(caps_.cup, std::max(lines_ - 1, 0), 0) +
         caps_.cnorm + caps_.rmcup;
}

// --- colours and attributes ---

Renderer::Pen Renderer::pen_for(Cell cell) const {
  const int fg = cell.attr & 0x0F;
  const int bg = (cell.attr >> 4) & 0x07;
  Pen p;
  p.blink = (cell.attr & 0x80) != 0;
  switch (palette_) {
    case Palette::sixteen:
      p.fg = kPcToAnsi[fg & 7] + (fg >= 8 ? 8 : 0);
      p.bg = kPcToAnsi[bg];
      break;
    case Palette::eight_bold:
      p.fg = kPcToAnsi[fg & 7];
      p.bg = kPcToAnsi[bg];
      p.bold = fg >= 8;
      break;
    case Palette::mono:
      p.reverse = bg != 0;
      p.bold = fg >= 8;
      break;
  }
  return p;
}

bool Renderer::pen_fits(Cell cell) const {
  if (!pen_known_) return false;
  const Pen want = pen_for(cell);
  if (is_blank(cell)) return pen_.bg == want.bg && pen_.reverse == want.reverse;
  return pen_ == want;
}

std::string Renderer::sgr_change(const Pen& from, const Pen& to) const {
  if (from == to) return {};
  if (ansi_sgr_) {
    std::string params;
    if (from.bold != to.bold) add_param(params, to.bold ? 1 : 22);
    if (from.blink != to.blink) add_param(params, to.blink ? 5 : 25);
    if (from.reverse != to.reverse) add_param(params, to.reverse ? 7 : 27);
    if (from.fg != to.fg) add_param(params, to.fg < 0 ? 39 : to.fg < 8 ? 30 + to.fg : 82 + to.fg);
    if (from.bg != to.bg) add_param(params, to.bg < 0 ? 49 : 40 + to.bg);
    return "\x1b[" + params + "m";
  }
  // Terminfo has no string that turns one attribute off: that takes a reset.
  if ((from.bold && !to.bold) || (from.blink && !to.blink) || (from.reverse && !to.reverse) ||
      (from.fg >= 0 && to.fg < 0) || (from.bg >= 0 && to.bg < 0)) {
    return sgr_from_reset(to);
  }
  std::string out;
  if (to.bold && !from.bold) out += caps_.bold;
  if (to.blink && !from.blink) out += caps_.blink;
  if (to.reverse && !from.reverse) out += caps_.rev;
  if (to.fg != from.fg) out += TerminfoCaps::param(caps_.setaf, to.fg);
  if (to.bg != from.bg) out += TerminfoCaps::param(caps_.setab, to.bg);
  return out;
}

std::string Renderer::sgr_from_reset(const Pen& to) const {
  if (ansi_sgr_) {
    std::string params = "0";
    if (to.bold) add_param(params, 1);
    if (to.blink) add_param(params, 5);
    if (to.reverse) add_param(params, 7);
    if (to.fg >= 0) add_param(params, to.fg < 8 ? 30 + to.fg : 82 + to.fg);
    if (to.bg >= 0) add_param(params, 40 + to.bg);
    return params == "0" ? std::string("\x1b[m") : "\x1b[" + params + "m";
  }
  std::string out = caps_.sgr0;
  if (to.bold) out += caps_.bold;
  if (to.blink) out += caps_.blink;
  if (to.reverse) out += caps_.rev;
  if (to.fg >= 0) out += TerminfoCaps::param(caps_.setaf, to.fg);
  if (to.bg >= 0) out += TerminfoCaps::param(caps_.setab, to.bg);
  return out;
}

void Renderer::set_pen(Cell cell) {
  if (pen_fits(cell)) return;
  Pen want = pen_for(cell);
  std::string best = sgr_from_reset(want);
  Pen after = want;
  if (pen_known_) {
    // A blank keeps whatever foreground and attributes are on: only its background shows.
    Pen kept = want;
    if (is_blank(cell)) {
      kept = pen_;
      kept.bg = want.bg;
      kept.reverse = want.reverse;
      Pen reset_blank;
      reset_blank.bg = want.bg;
      reset_blank.reverse = want.reverse;
      if (std::string s = sgr_from_reset(reset_blank); s.size() < best.size()) {
        best = std::move(s);
        after = reset_blank;
      }
    }
    if (std::string s = sgr_change(pen_, kept); s.size() <= best.size()) {
      best = std::move(s);
      after = kept;
    }
  }
  if (!utf8_ && resets_character_set(best)) line_drawing_ = -1;
  out_ += best;
  pen_ = after;
  pen_known_ = true;
}

bool Renderer::resets_character_set(const std::string& sgr) const {
  // terminfo's sgr0 often holds the shift back to the plain set; where the line-drawing set is
  // itself chosen by an SGR, a reset within one may undo it.
  if (!ansi_sgr_) return !caps_.sgr0.empty() && sgr.rfind(caps_.sgr0, 0) == 0;
  return caps_.smacs.rfind("\x1b[", 0) == 0 &&
         (sgr.rfind("\x1b[0", 0) == 0 || sgr == "\x1b[m");
}

void Renderer::set_line_drawing(bool on) {
  if (line_drawing_ == (on ? 1 : 0)) return;
  out_ += on ? caps_.smacs : caps_.rmacs;
  line_drawing_ = on ? 1 : 0;
}

bool Renderer::blank_shows_default(Cell cell) const {
  // Whether a cleared cell (in the terminal's own colours) looks like `cell`: only without
  // colours, where a black background is the terminal's own.
  return palette_ == Palette::mono && is_blank(cell) && ((cell.attr >> 4) & 0x07) == 0;
}

// --- cursor movement ---

std::string Renderer::vertical(int from, int to) const {
  if (from == to) return {};
  const int n = std::abs(to - from);
  const std::string& one = to > from ? caps_.cud1 : caps_.cuu1;
  const Move many = to > from ? Move::cud : Move::cuu;
  std::string best;
  bool found = false;
  const auto consider = [&](std::string s) {
    if (!s.empty() && (!found || s.size() < best.size())) {
      best = std::move(s);
      found = true;
    }
  };
  if (!one.empty() && n * one.size() <= 16) {
    std::string s;
    for (int i = 0; i < n; ++i) s += one;
    consider(std::move(s));
  }
  consider(param(many, n));
  consider(param(Move::vpa, to));
  return found ? best : std::string(1, '\0');  // no way: a marker longer than nothing
}

bool Renderer::reprint(int row, int to, std::string& out) const {
  if (wanted_ == nullptr || !valid_) return false;
  const int screen_row = row - top_;
  if (screen_row < 0 || screen_row >= kRows || column_ < left_ || to > left_ + kColumns) {
    return false;
  }
  for (int c = column_; c < to; ++c) {
    const int i = screen_row * kColumns + (c - left_);
    const Cell cell = (*wanted_)[i];
    const Glyph& g = glyphs_[cell.code];
    if (stale_[i] || !looks_same(shown_[i], cell, palette_ == Palette::mono) || !pen_fits(cell) ||
        line_drawing_ != (g.line_drawing ? 1 : 0)) {
      return false;
    }
    out += g.bytes;
  }
  return true;
}

std::string Renderer::horizontal(int row, int from, int to) const {
  if (from == to) return {};
  const int n = std::abs(to - from);
  std::string best;
  bool found = false;
  const auto consider = [&](std::string s) {
    if (!s.empty() && (!found || s.size() < best.size())) {
      best = std::move(s);
      found = true;
    }
  };
  const std::string& one = to > from ? caps_.cuf1 : caps_.cub1;
  if (!one.empty() && n * one.size() <= 16) {
    std::string s;
    for (int i = 0; i < n; ++i) s += one;
    consider(std::move(s));
  }
  consider(param(to > from ? Move::cuf : Move::cub, n));
  consider(param(Move::hpa, to));
  if (to > from && row == row_ && from == column_) {
    if (std::string s; reprint(row, to, s)) consider(std::move(s));
  }
  if (!caps_.cr.empty() && to < from) {
    if (to == 0) consider(caps_.cr);
    else consider(caps_.cr + param(Move::cuf, to));
  }
  return found ? best : std::string(1, '\0');
}

std::string Renderer::movement(int row, int column, bool writing) const {
  if (cursor_known_ && column_ < columns_ && row == row_ && column == column_) return {};
  if (cursor_known_ && column_ == columns_ && writing && row == row_ + 1 && column == 0) return {};
  // The common case first, without weighing every other way: a short hop along the row, where
  // writing the cells between again is no longer than the shortest forward move.
  if (cursor_known_ && row == row_ && column > column_ && column_ < columns_) {
    if (std::string again; reprint(row, column, again)) {
      const std::string& forward = param(Move::cuf, column - column_);
      if (forward.empty() || again.size() <= forward.size()) return again;
    }
  }
  std::string best = param(Move::cup, row, column);
  if (row == 0 && column == 0 && !caps_.home.empty() && caps_.home.size() < best.size()) {
    best = caps_.home;
  }
  if (!cursor_known_) return best;
  const auto consider = [&](const std::string& s) {
    if (s.find('\0') == std::string::npos && s.size() < best.size()) best = s;
  };
  if (column_ < columns_) {
    consider(vertical(row_, row) + (row == row_ ? horizontal(row, column_, column)
                                                : horizontal(-1, column_, column)));
  }
  // From the line's start: a carriage return also ends a pending wrap.
  if (!caps_.cr.empty()) {
    consider(caps_.cr + vertical(row_, row) +
             (column == 0 ? std::string() : param(Move::cuf, column)));
  }
  return best;
}

void Renderer::move_to(int row, int column, bool writing) {
  out_ += movement(row, column, writing);
  cursor_known_ = true;
  row_ = row;
  column_ = column;
}

// --- writing ---

void Renderer::put(const Glyph& glyph, int count) {
  set_line_drawing(glyph.line_drawing);
  std::string run;
  for (int i = 0; i < count; ++i) run += glyph.bytes;
  if (count > 1 && !glyph.line_drawing && !caps_.rep.empty()) {
    // The repeat string takes the character as its first parameter; ours may be several bytes
    // of UTF-8, so the string is made for a stand-in and the glyph put in its place.
    std::string repeat = TerminfoCaps::param(caps_.rep, 'X', count);
    if (repeat.size() > 1 && repeat[0] == 'X' && repeat.find('X', 1) == std::string::npos) {
      repeat.replace(0, 1, glyph.bytes);
      if (repeat.size() < run.size()) run = std::move(repeat);
    }
  }
  out_ += run;
  column_ += count;
  if (column_ >= columns_) {
    column_ = columns_;
    // Without the delayed wrap the cursor has gone to the next line (or the screen scrolled).
    if (!(caps_.am && caps_.xenl)) cursor_known_ = false;
  }
}

void Renderer::clear_all(const Frame& wanted) {
  const int background = margin_background_ >= 0 ? margin_background_ : (wanted[0].attr >> 4) & 7;
  const Cell blank{32, static_cast<std::uint8_t>(background << 4 | 0x07)};
  // Clearing paints the pen's background where the terminal erases in it (bce); elsewhere, and
  // without colours, the cleared cells are the terminal's own blanks.
  const bool paints = caps_.bce && palette_ != Palette::mono;
  if (paints) {
    set_pen(blank);
  } else if (!pen_known_ || !(pen_ == Pen{})) {
    out_ += sgr_from_reset(Pen{});
    if (!utf8_) line_drawing_ = -1;
    pen_ = Pen{};
    pen_known_ = true;
  }
  out_ += caps_.clear;
  cursor_known_ = true;
  row_ = column_ = 0;
  const Cell cleared = paints ? blank : Cell{32, 0x07};
  shown_.fill(cleared);
  for (int i = 0; i < kRows * kColumns; ++i) {
    stale_[i] = !paints && !blank_shows_default(shown_[i]);
  }
  valid_ = true;
  if (margin_background_ >= 0 && !paints && !blank_shows_default(blank)) paint_margins();
}

void Renderer::paint_margins() {
  const Cell blank{32, static_cast<std::uint8_t>(margin_background_ << 4 | 0x07)};
  for (int row = 0; row < lines_; ++row) {
    const bool beside = row >= top_ && row < top_ + kRows;
    const auto paint = [&](int from, int to) {
      if (from >= to) return;
      move_to(row, from, true);
      set_pen(blank);
      put(glyphs_[32], to - from);
    };
    if (beside) {
      paint(0, left_);
      paint(left_ + kColumns, columns_);
    } else {
      paint(0, columns_);
    }
  }
}

void Renderer::draw_row(int r, const Frame& wanted) {
  const bool mono = palette_ == Palette::mono;
  const int base = r * kColumns;
  const int row = top_ + r;
  const bool row_end_is_window_end = left_ + kColumns == columns_;
  std::array<bool, kColumns> changed{};
  int last_changed = -1;
  for (int c = 0; c < kColumns; ++c) {
    changed[c] = stale_[base + c] || !looks_same(shown_[base + c], wanted[base + c], mono);
    if (changed[c]) last_changed = c;
  }
  for (int c = 0; c <= last_changed;) {
    if (!changed[c]) {
      ++c;
      continue;
    }
    const Cell cell = wanted[base + c];
    move_to(row, left_ + c, true);
    set_pen(cell);

    // The rest of the row blank in this background: erase it, where erasing paints the pen's
    // background and leaves any margin beyond in its own colour.
    if (is_blank(cell) && !caps_.el.empty() &&
        last_changed - c + 1 > static_cast<int>(caps_.el.size())) {
      const bool erase_paints = mono ? !pen_.reverse : caps_.bce;
      const int bg = (cell.attr >> 4) & 7;
      bool rest_blank = erase_paints && (row_end_is_window_end || bg == margin_background_);
      for (int k = c; rest_blank && k < kColumns; ++k) {
        rest_blank = looks_same(wanted[base + k], cell, mono);
      }
      if (rest_blank) {
        out_ += caps_.el;
        for (int k = c; k < kColumns; ++k) {
          shown_[base + k] = wanted[base + k];
          stale_[base + k] = false;
        }
        break;
      }
    }

    // A run of cells that look alike, as far as the last of them that changed.
    int end = c + 1;
    int last = c;
    while (end < kColumns && wanted[base + end] == cell) {
      if (changed[end]) last = end;
      ++end;
    }
    if (is_blank(cell)) {
      // Blanks that look the same join the run too.
      end = last + 1;
      while (end < kColumns && is_blank(wanted[base + end]) && pen_fits(wanted[base + end])) {
        if (changed[end]) last = end;
        ++end;
      }
    }
    const int count = last - c + 1;
    put(glyphs_[is_blank(cell) ? 32 : cell.code], count);
    for (int k = c; k <= last; ++k) {
      shown_[base + k] = wanted[base + k];
      stale_[base + k] = false;
    }
    c = last + 1;
  }
}

std::string Renderer::frame(const Frame& wanted, int park_row, int park_column) {
  out_.clear();
  wanted_ = &wanted;
  const int top = std::max((lines_ - kRows) / 2, 0);
  const int left = std::max((columns_ - kColumns) / 2, 0);
  const int background = top > 0 || left > 0 ? (wanted[0].attr >> 4) & 0x07 : -1;
  if (top != top_ || left != left_ || background != margin_background_) {
    top_ = top;
    left_ = left;
    margin_background_ = background;
    valid_ = false;
  }
  if (!valid_) clear_all(wanted);
  for (int r = 0; r < kRows; ++r) draw_row(r, wanted);
  if (park_row > 0 && park_column > 0) move_to(top_ + park_row - 1, left_ + park_column - 1, false);
  wanted_ = nullptr;
  return std::move(out_);
}

std::string Renderer::notice(const std::vector<std::string>& lines) {
  out_.clear();
  if (!pen_known_ || !(pen_ == Pen{})) {
    out_ += sgr_from_reset(Pen{});
    pen_ = Pen{};
    pen_known_ = true;
  }
  set_line_drawing(false);
  out_ += caps_.clear;
  for (int row = 0; row < static_cast<int>(lines.size()) && row < lines_; ++row) {
    out_ += TerminfoCaps::param(caps_.cup, row, 0);
    out_ += lines[row].substr(0, static_cast<std::size_t>(std::max(columns_, 0)));
  }
  cursor_known_ = false;
  valid_ = false;
  return std::move(out_);
}

}  // namespace felt
