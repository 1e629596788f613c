// The renderer: turns the console's 80 x 25 cells into the fewest bytes for the terminal at hand,
// from its terminfo description. It keeps the frame the terminal shows and sends only the cells
// that look different, choosing for each the cheapest cursor movement (absolute, relative, CR,
// or writing unchanged cells over again), the shortest colour change (a reset only where that is
// shorter), erase-to-end-of-line and repeat where the terminal has them. It never ends a frame
// with a reset. Pure: it returns bytes and writes nothing, so tests can read what it would send.
// Reading keys, signals and the terminal's modes are the back end's.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "console/cell_changes.h"
#include "terminal/terminfo_caps.h"

namespace felt {

// How a PC attribute reaches the terminal: sixteen colours; eight, with bold for the bright
// foregrounds; or none, with reverse video for any background and bold for brightness.
enum class Palette { mono, eight_bold, sixteen };

class Renderer {
 public:
  // `utf8`: glyphs go as UTF-8; otherwise as ASCII, with lines through the terminal's
  // line-drawing set.
  Renderer(TerminfoCaps caps, bool utf8);

  Palette palette() const { return palette_; }

  // The window's size. The screen is centred in a larger one, with the cells around it in the
  // background of its top left cell. A change takes a full redraw.
  void resize(int lines, int columns);
  int lines() const { return lines_; }
  int columns() const { return columns_; }
  // The terminal shows something unknown: the next frame is drawn in full.
  void invalidate() { valid_ = false; }

  // The bytes that make the terminal show `wanted`, leaving the hidden cursor on the screen's
  // cell (park_row, park_column), counted from 1, or wherever it is when park_row is 0. Empty
  // when nothing would change.
  std::string frame(const Frame& wanted, int park_row, int park_column);

  // The window cleared, then `lines` from its top left (a window too small for the screen).
  std::string notice(const std::vector<std::string>& lines);

  // Taking the terminal over: the alternate screen, the line-drawing set ready, the cursor
  // hidden.
  std::string start_sequence() const;
  // Giving it back, as it was: plain colours, the cursor on the last line and shown, the
  // alternate screen left.
  std::string end_sequence() const;

 private:
  // A terminal's drawing state. Colours are the terminal's numbers, -1 its own default.
  struct Pen {
    int fg = -1;
    int bg = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    friend bool operator==(const Pen&, const Pen&) = default;
  };
  struct Glyph {
    std::string bytes;
    bool line_drawing = false;  // through the alternate character set
  };

  Pen pen_for(Cell cell) const;
  // Whether the current pen draws `cell` as it should look (a blank only needs its background).
  bool pen_fits(Cell cell) const;
  bool blank_shows_default(Cell cell) const;
  void set_pen(Cell cell);
  std::string sgr_change(const Pen& from, const Pen& to) const;
  std::string sgr_from_reset(const Pen& to) const;
  bool resets_character_set(const std::string& sgr) const;
  void set_line_drawing(bool on);
  // The cheapest way from the cursor to (row, column) of the window. `writing`: a glyph is
  // written there next, so a pending wrap to the next line's start costs nothing.
  std::string movement(int row, int column, bool writing) const;
  std::string vertical(int from, int to) const;
  std::string horizontal(int row, int from, int to) const;
  // Writing the screen's cells from the cursor up to `column` again, when the pen and the
  // character set already fit them all; "" when they do not.
  bool reprint(int row, int to, std::string& out) const;
  void move_to(int row, int column, bool writing);
  void put(const Glyph& glyph, int count);
  void clear_all(const Frame& wanted);
  void paint_margins();
  void draw_row(int row, const Frame& wanted);

  TerminfoCaps caps_;
  bool utf8_;
  Palette palette_ = Palette::mono;
  bool ansi_sgr_ = false;  // colours and attributes combine into one ECMA-48 SGR
  std::array<Glyph, 256> glyphs_;
  // The parameterised movements, each filled in once for each place or count asked for: tiparm
  // costs far more than a look-up, and a frame asks for the same few again and again.
  enum class Move { cup, cuf, cub, cuu, cud, hpa, vpa };
  const std::string& param(Move which, int p1, int p2 = 0) const;
  mutable std::unordered_map<std::uint64_t, std::string> params_;
  // The terminal's own string for a cursor movement.
  const std::string& move_cap(Move which) const;
  static std::string ecma48(Move which, int p1, int p2);
  std::array<bool, 7> plain_moves_{};  // by Move: the terminal's string is the ECMA-48 one

  int lines_ = 25;
  int columns_ = 80;
  int top_ = 0;  // the screen's offset in a larger window
  int left_ = 0;
  int margin_background_ = -1;  // the PC background around the screen, -1 while there is none

  Frame shown_{};      // what the terminal shows in the screen's area
  CellMask stale_{};   // cells whose look on the terminal is unknown
  bool valid_ = false;

  // The cursor. At the last column after a glyph it waits to wrap (xenl): row_ is its row and
  // column_ == columns_.
  bool cursor_known_ = false;
  int row_ = 0;
  int column_ = 0;
  bool pen_known_ = false;
  Pen pen_;
  int line_drawing_ = -1;  // the character set: 0 plain, 1 line drawing, -1 unknown

  const Frame* wanted_ = nullptr;  // the frame being drawn
  std::string out_;
};

}  // namespace felt
