// The 80 x 25 cell model: character code and attribute per cell, cursor, current colours and the
// function-key line. It does no I/O; the writer operations below are the only way cells change,
// and a back end renders the cells. Rows and columns are 1-based as the games address them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace felt {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;

struct Cell {
  std::uint8_t code = 32;
  std::uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

class Screen {
 public:
  Screen();

  // --- writer operations (argument refusals raise "Illegal function call") ---
  void move_cursor(int row, int column);
  void set_colors(int foreground);
  void set_colors(int foreground, int background);
  void clear_screen();
  // Fit rule, then every byte by the character output rule.
  void write_text(std::string_view text);
  // The fit rule alone, for an item of `length` columns about to be put byte by byte.
  void fit_item(std::size_t length);
  // Character output rule only (no fit rule): used by write_formatted, write_spaces ...
  void put_bytes(std::string_view bytes);
  // The leading bytes that are plain characters landing before column 80, put at once: the
  // common case of the output rule. Returns how many were put; the byte after them (a control,
  // or one for column 80) is left for put_byte.
  std::size_t put_characters(std::string_view bytes);
  void put_byte(std::uint8_t c) {
    // Codes 30 and up are always characters: the common case, kept inline for speed.
    if (c >= 30 && column_ < kColumns) {
      Cell& cell = cells_[row_ - 1][column_ - 1];
      if (cell.code != c || cell.attr != attr_) {
        cell = Cell{c, attr_};
        ++generation_;
      }
      ++column_;
      return;
    }
    put_control_or_last_column(c);
  }
  void write_spaces(int n);
  void tab_to_column(int n);
  void end_line();
  void show_key_line(bool on);
  void set_key_text(int n, std::string_view text);
  // Where the hidden hardware cursor waits: on the item being entered, so that a screen reader
  // or braille display that follows the cursor lands there. Row 0 takes it away. Nothing visible
  // changes; the writing cursor above is another thing.
  void park_cursor(int row, int column);

  // --- reading the model (back ends, tests) ---
  const Cell& cell(int row, int column) const { return cells_[row - 1][column - 1]; }
  // The row's character codes as bytes (code page 437, not UTF-8).
  std::string row_text(int row) const;
  // The row's attributes as one byte each.
  std::string row_attrs(int row) const;
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  std::uint8_t attribute() const { return attr_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  bool key_line_shown() const { return key_line_shown_; }
  const std::string& key_text(int n) const { return key_texts_[n - 1]; }
  // 0 when the hidden cursor has no place of its own.
  int parked_row() const { return parked_row_; }
  int parked_column() const { return parked_column_; }
  // Bumped on every change of a cell, so a renderer can skip an unchanged frame.
  std::uint64_t generation() const { return generation_; }

  // Beep requests made by writing code 7; the console drains them into the sound queue.
  int take_pending_beeps() { int n = pending_beeps_; pending_beeps_ = 0; return n; }

 private:
  // put_byte for the controls and for a character in column 80 (which moves to a new line).
  void put_control_or_last_column(std::uint8_t c);
  void new_line();
  void scroll_up();
  void draw_key_line();
  void set_cell(int row, int column, std::uint8_t code, std::uint8_t attr);
  // `count` blanks in the current attribute from the cursor on; they must end before column 80.
  void put_blanks(int count);

  std::array<std::array<Cell, kColumns>, kRows> cells_{};
  // The cursor is always on a cell (1..25, 1..80): a character written in column 80 moves it to
  // the next line at once, so a layout that touches column 80 of row 24 or 25 scrolls.
  int row_ = 1;
  int column_ = 1;
  int foreground_ = 7;   // 0..31, 16..31 blinking
  int background_ = 0;   // 0..15, bit 3 never reaches a cell
  std::uint8_t attr_ = 0x07;
  // Row 25 belongs to the key line and never scrolls, so it survives every new line below it.
  bool key_line_shown_ = false;
  std::array<std::string, 10> key_texts_{};
  std::uint64_t generation_ = 0;
  int pending_beeps_ = 0;
  int parked_row_ = 0;
  int parked_column_ = 0;
};

}  // namespace felt
