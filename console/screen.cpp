// The cell model's writer: the character output rule, new line and scrolling, the fit rule, and
// the function-key line on row 25. Everything here is pure state; rendering the cells, sounding
// the beeps that code 7 asks for and reading keys belong to the console and its back end.
//
// Two rules shape the layouts the games draw and must hold exactly:
//  - only rows 1 to 24 scroll. Row 25 is the key line's row; a new line from row 24 or 25 moves
//    rows 1 to 24 up and leaves row 25 alone, so the key line (or whatever a game put there)
//    survives scrolling.
//  - writing a character in column 80 moves the cursor to the next line at once (there is no
//    "pending wrap" state). That is why a character in column 80 of row 24 or 25 scrolls, and why
//    the games clear row 25 with 79 blanks rather than 80.
#include "console/screen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#include "console/error.h"
#include "console/text_codes.h"

namespace felt {

namespace {

constexpr std::uint8_t kBlank = 32;
// A carriage return inside a key text would move the cursor; the key line shows code 27 instead.
constexpr std::uint8_t kReturnGlyph = 27;

constexpr int kScrollRows = 24;       // rows 1..24 scroll; row 25 never does
constexpr int kKeyLineRow = 25;
constexpr int kKeyFieldWidth = 8;     // ten fields of eight columns fill the row
constexpr int kKeyLabelShown = 6;     // characters of each key text shown in its field
constexpr std::size_t kKeyTextMax = 15;
constexpr std::uint8_t kKeyLabelAttr = 0x70;         // black on white
constexpr std::uint8_t kKeyLabelAttrInverse = 0x07;  // white on black, on a coloured background

// The row's cells are read and written four at a time as 64-bit words, a code in the low byte
// of each cell's pair.
static_assert(sizeof(Cell) == 2 && offsetof(Cell, code) == 0 && offsetof(Cell, attr) == 1);
static_assert(std::endian::native == std::endian::little);

// A row's worth of blanks, the codes put_blanks writes.
constexpr std::array<char, kColumns> kBlanks = [] {
  std::array<char, kColumns> blanks{};
  blanks.fill(' ');
  return blanks;
}();

// How many of the bytes, from the first, are characters (codes 30 and up): eight at a time.
std::size_t leading_characters(std::string_view bytes) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  std::size_t n = 0;
  for (; n + 8 <= bytes.size(); n += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + n, 8);
    // The high bit of each byte below 30, exact for the first such byte (the borrow of a
    // subtraction only runs from a byte that is itself below 30); bytes from 128 up never show.
    const std::uint64_t below = (word - kOnes * 30) & ~word & (kOnes * 0x80);
    if (below != 0) return n + static_cast<std::size_t>(std::countr_zero(below) / 8);
  }
  while (n < bytes.size() && static_cast<std::uint8_t>(bytes[n]) >= 30) ++n;
  return n;
}

// Four codes spread into four cells of attribute 0: each code in the low byte of its pair.
std::uint64_t four_cells(std::uint32_t codes) {
  std::uint64_t x = codes;
  x = (x | (x << 16)) & 0x0000FFFF0000FFFFULL;
  return (x | (x << 8)) & 0x00FF00FF00FF00FFULL;
}

// Writes `n` cells of these codes in `attr` from `cells` on; true when any of them changed.
bool write_cells(Cell* cells, const char* codes, std::size_t n, std::uint8_t attr) {
  auto* const out = reinterpret_cast<unsigned char*>(cells);
  const std::uint64_t attrs = 0x0100010001000100ULL * attr;
  std::uint64_t changed = 0;
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    std::uint32_t four = 0;
    std::memcpy(&four, codes + i, 4);
    const std::uint64_t next = four_cells(four) | attrs;
    std::uint64_t before = 0;
    std::memcpy(&before, out + 2 * i, 8);
    changed |= before ^ next;
    std::memcpy(out + 2 * i, &next, 8);
  }
  for (; i < n; ++i) {
    const auto code = static_cast<std::uint8_t>(codes[i]);
    changed |= static_cast<std::uint64_t>(cells[i].code != code || cells[i].attr != attr);
    cells[i] = Cell{code, attr};
  }
  return changed != 0;
}

}  // namespace

Screen::Screen() { clear_screen(); }

void Screen::set_cell(int row, int column, std::uint8_t code, std::uint8_t attr) {
  Cell& c = cells_[row - 1][column - 1];
  if (c.code != code || c.attr != attr) {
    c = Cell{code, attr};
    ++generation_;
  }
}

void Screen::move_cursor(int row, int column) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) raise_error(kIllegalFunctionCall);
  if (row == kKeyLineRow && key_line_shown_) raise_error(kIllegalFunctionCall);
  row_ = row;
  column_ = column;
}

void Screen::park_cursor(int row, int column) {
  if (row < 0 || row > kRows || column < 0 || column > kColumns) raise_error(kIllegalFunctionCall);
  if (row == 0) column = 0;
  if (row == parked_row_ && column == parked_column_) return;
  parked_row_ = row;
  parked_column_ = column;
  ++generation_;  // a renderer that skips unchanged frames must still move the cursor
}

void Screen::set_colors(int foreground) { set_colors(foreground, background_); }

void Screen::set_colors(int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
    raise_error(kIllegalFunctionCall);
  }
  foreground_ = foreground;
  background_ = background;
  attr_ = static_cast<std::uint8_t>((foreground & 0x0F) | ((background & 0x07) << 4) |
                                    ((foreground & 0x10) << 3));
}

void Screen::clear_screen() {
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) set_cell(r, c, kBlank, attr_);
  }
  draw_key_line();
  row_ = 1;
  column_ = 1;
}

void Screen::write_text(std::string_view text) {
  fit_item(text.size());
  put_bytes(text);
}

void Screen::fit_item(std::size_t length) {
  // An item that does not fit on the rest of the line starts on a fresh one, unless it already
  // starts a line: a text longer than a line simply runs on.
  const std::size_t room = static_cast<std::size_t>(kColumns + 1 - column_);
  if (length > room && column_ != 1) new_line();
}

void Screen::put_bytes(std::string_view bytes) {
  while (!bytes.empty()) {
    bytes.remove_prefix(put_characters(bytes));
    if (bytes.empty()) return;
    put_byte(static_cast<std::uint8_t>(bytes.front()));
    bytes.remove_prefix(1);
  }
}

std::size_t Screen::put_characters(std::string_view bytes) {
  // Up to column 79: a character in column 80 moves the cursor to a new line, put_byte's work.
  const std::size_t room = static_cast<std::size_t>(kColumns - column_);
  if (bytes.size() == 1 && room > 0) {
    // One character (a letter, a marker, a die's pip row): most calls, so without the loops.
    const auto c = static_cast<std::uint8_t>(bytes.front());
    if (c < 30) return 0;
    Cell& cell = cells_[row_ - 1][column_ - 1];
    if (cell.code != c || cell.attr != attr_) {
      cell = Cell{c, attr_};
      ++generation_;
    }
    ++column_;
    return 1;
  }
  const std::size_t n = leading_characters(bytes.substr(0, room));
  if (write_cells(&cells_[row_ - 1][column_ - 1], bytes.data(), n, attr_)) ++generation_;
  column_ += static_cast<int>(n);
  return n;
}

void Screen::put_blanks(int count) {
  if (write_cells(&cells_[row_ - 1][column_ - 1], kBlanks.data(), static_cast<std::size_t>(count),
                  attr_)) {
    ++generation_;
  }
  column_ += count;
}

void Screen::put_control_or_last_column(std::uint8_t c) {
  switch (c) {
    case control::kBell:
      ++pending_beeps_;
      return;
    case control::kCarriageReturn:
    case control::kLineFeed:
      new_line();
      return;
    case control::kFormFeed:
      clear_screen();
      return;
    case control::kCursorLeft:
      if (column_ > 1) {
        --column_;
      } else if (row_ > 1) {
        --row_;
        column_ = kColumns;
      }
      return;
    case control::kCursorRight:
      if (++column_ > kColumns) new_line();
      return;
    case control::kTab:
      do {
        put_byte(kBlank);
      } while ((column_ - 1) % 8 != 0);
      return;
    default:
      set_cell(row_, column_, c, attr_);
      if (++column_ > kColumns) new_line();
      return;
  }
}

void Screen::new_line() {
  if (row_ < kScrollRows) {
    ++row_;
  } else {
    scroll_up();
    row_ = kScrollRows;
  }
  column_ = 1;
}

void Screen::scroll_up() {
  for (int r = 1; r < kScrollRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) {
      const Cell& below = cells_[r][c - 1];
      set_cell(r, c, below.code, below.attr);
    }
  }
  for (int c = 1; c <= kColumns; ++c) set_cell(kScrollRows, c, kBlank, attr_);
}

void Screen::write_spaces(int n) {
  int count = std::max(n, 0) % kColumns;
  while (count > 0) {
    // Blanks up to column 79 at once; one in column 80 goes through put_byte's new line.
    const int run = std::min(count, kColumns - column_);
    put_blanks(run);
    count -= run;
    if (count > 0) {
      put_byte(kBlank);
      --count;
    }
  }
}

void Screen::tab_to_column(int n) {
  const int target = (std::max(n, 1) - 1) % kColumns + 1;
  if (column_ > target) end_line();
  // The target is at most column 80, so the blanks before it never reach column 80.
  if (column_ < target) put_blanks(target - column_);
}

void Screen::end_line() { new_line(); }

void Screen::show_key_line(bool on) {
  if (on == key_line_shown_) return;
  key_line_shown_ = on;
  draw_key_line();
}

void Screen::set_key_text(int n, std::string_view text) {
  if (n < 1 || n > 10) raise_error(kIllegalFunctionCall);
  key_texts_[n - 1] = std::string(text.substr(0, kKeyTextMax));
  draw_key_line();
}

void Screen::draw_key_line() {
  if (!key_line_shown_) {
    for (int c = 1; c <= kColumns; ++c) set_cell(kKeyLineRow, c, 0, attr_);
    return;
  }
  const std::uint8_t label_attr = background_ == 0 ? kKeyLabelAttr : kKeyLabelAttrInverse;
  for (int key = 0; key < 10; ++key) {
    const int first = key * kKeyFieldWidth + 1;
    const std::string& text = key_texts_[key];
    set_cell(kKeyLineRow, first, static_cast<std::uint8_t>('0' + (key + 1) % 10), attr_);
    int column = first + 1;
    for (std::size_t i = 0; i < text.size() && i < static_cast<std::size_t>(kKeyLabelShown); ++i) {
      std::uint8_t code = static_cast<std::uint8_t>(text[i]);
      if (code == control::kCarriageReturn) code = kReturnGlyph;
      set_cell(kKeyLineRow, column++, code, label_attr);
    }
    for (; column < first + kKeyFieldWidth; ++column) set_cell(kKeyLineRow, column, kBlank, attr_);
  }
}

std::string Screen::row_text(int row) const {
  std::string s(kColumns, ' ');
  for (int c = 0; c < kColumns; ++c) s[c] = static_cast<char>(cells_[row - 1][c].code);
  return s;
}

std::string Screen::row_attrs(int row) const {
  std::string s(kColumns, ' ');
  for (int c = 0; c < kColumns; ++c) s[c] = static_cast<char>(cells_[row - 1][c].attr);
  return s;
}

}  // namespace felt
