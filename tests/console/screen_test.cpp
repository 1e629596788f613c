// The cell model on its own: output rule, wrap, scroll, fit rule, refusals, colours, key line.
#include "console/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "testing/error_number.h"

namespace felt {
namespace {

using test::error_number;

// Drives a fresh Screen for each case through its writing, cursor, colour and key line calls, then
// reads back the cells, attributes and cursor. Most tests walk a table whose first field names the
// case in a failure message. The later tests lean on the rule the earlier ones fix for put_byte:
// the last test replays put_bytes, write_spaces and tab_to_column one byte at a time on a second
// Screen and expects the same outcome. Byte strings with control or high codes are built from
// their numbers by the helper here.
std::string bytes(std::initializer_list<int> codes) {
  std::string s;
  for (int c : codes) s += static_cast<char>(c);
  return s;
}

// Every row r of rows 1..25 gets the letter 'A' + r - 1 in column 1, so a scroll shows.
void mark_rows(Screen& s) {
  for (int r = 1; r <= kRows; ++r) {
    s.move_cursor(r, 1);
    // Row 1 gets 'A' and row 25 gets 'Y'. Writing in column 1 never wraps, so marking rows 24 and
    // 25 does not itself scroll the screen.
    s.put_byte(static_cast<std::uint8_t>('A' + r - 1));
  }
}

TEST(Screen, InitialStateIsClearedWhiteOnBlack) {
  Screen s;
  EXPECT_EQ(s.cursor_row(), 1);
  EXPECT_EQ(s.cursor_column(), 1);
  EXPECT_EQ(s.attribute(), 0x07);
  EXPECT_FALSE(s.key_line_shown());
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(s.key_text(n), "");
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(s.row_text(r), std::string(80, ' ')) << "row " << r;
  // Row 25 is the hidden key line: code 0, which shows as a blank.
  EXPECT_EQ(s.row_text(25), std::string(80, '\0'));
  // The attribute is 07 on row 25 as well; only its codes differ from the other rows.
  for (int r = 1; r <= kRows; ++r) EXPECT_EQ(s.row_attrs(r), std::string(80, '\x07'));
}

// One step of the output rule: where the cursor starts, what is written, and where the cursor must
// end.
struct MoveCase {
  const char* what;
  int row, column;   // cursor before
  std::string out;   // bytes put by the output rule
  int end_row, end_column;
};

TEST(Screen, OutputRuleMovesTheCursor) {
  // A tab from column 8 writes one blank and stops at 9, while from 9 it writes eight and stops at
  // 17. From 77 the four blanks fill columns 77 to 80, and the last one wraps to the next row.
  const MoveCase cases[] = {
      // cursor left (29)
      {"left mid-row", 3, 10, bytes({29}), 3, 9},
      {"left at column 1 goes up to 80", 5, 1, bytes({29}), 4, 80},
      {"left at home does nothing", 1, 1, bytes({29}), 1, 1},
      // cursor right (28)
      {"right mid-row", 3, 5, bytes({28}), 3, 6},
      {"right past 80 is a new line", 3, 80, bytes({28}), 4, 1},
      // new line (13, 10)
      {"return", 3, 5, bytes({13}), 4, 1},
      {"line feed", 3, 5, bytes({10}), 4, 1},
      {"return on row 24 stays on 24", 24, 5, bytes({13}), 24, 1},
      {"return on row 25 goes to 24", 25, 5, bytes({13}), 24, 1},
      // tab (9): blanks up to the next column 8k+1, at least one
      {"tab from column 1", 3, 1, bytes({9}), 3, 9},
      {"tab from column 8", 3, 8, bytes({9}), 3, 9},
      {"tab from column 9", 3, 9, bytes({9}), 3, 17},
      {"tab from column 77 wraps", 3, 77, bytes({9}), 4, 1},
      // bell (7) and form feed (12)
      {"bell does not move", 3, 5, bytes({7}), 3, 5},
      {"form feed homes", 9, 9, bytes({12}), 1, 1},
      // written characters
      {"character advances", 3, 5, "x", 3, 6},
      {"character in column 80 wraps", 3, 80, "x", 4, 1},
      {"character in 80 of row 24 scrolls", 24, 80, "x", 24, 1},
      {"character in 80 of row 25 scrolls", 25, 80, "x", 24, 1},
      {"code 0 is written, not a control", 3, 5, bytes({0}), 3, 6},
      {"code 27 is written, not a control", 3, 5, bytes({27}), 3, 6},
  };
  for (const MoveCase& c : cases) {
    Screen s;
    s.move_cursor(c.row, c.column);
    s.put_bytes(c.out);
    EXPECT_EQ(s.cursor_row(), c.end_row) << c.what;
    EXPECT_EQ(s.cursor_column(), c.end_column) << c.what;
  }
}

TEST(Screen, ControlCodesWriteNothing) {
  // Form feed (12) is left out because it clears the whole screen;
  // FormFeedClearsInCurrentAttribute covers it.
  for (int code : {7, 9, 10, 13, 28, 29}) {
    Screen s;
    // Yellow on blue gives attribute 1E. A blank written by mistake has the same code as the
    // cleared cell, so only the changed attribute would give it away.
    s.set_colors(14, 1);
    s.move_cursor(10, 40);
    s.put_byte(static_cast<std::uint8_t>(code));
    const Cell& here = s.cell(10, 40);
    if (code == 9) {
      // From column 40 the tab writes one blank (column 41 is a tab stop), in the current
      // attribute.
      EXPECT_EQ(s.row_attrs(10).substr(39, 2), "\x1E\x07");
    } else {
      EXPECT_EQ(here, (Cell{32, 0x07})) << "code " << code;
    }
  }
}

TEST(Screen, WrittenCharacterTakesCurrentAttribute) {
  Screen s;
  s.set_colors(12, 1);
  s.move_cursor(2, 3);
  // Codes 1, 179 and 255 are all plain characters. The two high ones also show that a byte above
  // 127 comes back as the same code after passing through char.
  s.put_bytes(bytes({1, 179, 255}));
  EXPECT_EQ(s.cell(2, 3), (Cell{1, 0x1C}));
  EXPECT_EQ(s.cell(2, 4), (Cell{179, 0x1C}));
  EXPECT_EQ(s.cell(2, 5), (Cell{255, 0x1C}));
}

TEST(Screen, BackspaceBlankBackspaceErasesTypedCharacter) {
  Screen s;
  s.move_cursor(5, 10);
  s.put_byte('7');
  // The typed 7 leaves the cursor in column 11. Code 29 steps back to 10, the blank overwrites the
  // digit and moves to 11 again, and the second 29 returns to 10.
  s.put_bytes(bytes({29, ' ', 29}));
  EXPECT_EQ(s.cell(5, 10).code, ' ');
  EXPECT_EQ(s.cursor_row(), 5);
  EXPECT_EQ(s.cursor_column(), 10);
}

TEST(Screen, CharacterInColumn80OfRows1To23ChangesNothingElse) {
  Screen s;
  mark_rows(s);
  // Row 23 is the last row where a wrap still has a row to go to without scrolling.
  s.move_cursor(23, 80);
  s.put_byte('z');
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(s.cell(r, 1).code, 'A' + r - 1) << "row " << r;
  EXPECT_EQ(s.cell(23, 80).code, 'z');
}

TEST(Screen, ScrollMovesRows1To24AndLeavesRow25) {
  // A wrap from row 24 and one from row 25 both scroll rows 1 to 24 and leave the cursor on row
  // 24.
  for (int from_row : {24, 25}) {
    Screen s;
    mark_rows(s);
    s.set_colors(7, 4);  // scrolled-in blanks show the current background
    s.move_cursor(from_row, 80);
    s.put_byte('z');
    for (int r = 1; r <= 23; ++r) {
      // After one scroll row r holds the letter that row r + 1 had, so row 1 shows 'B' and row 23
      // shows 'X'.
      EXPECT_EQ(s.cell(r, 1).code, 'A' + r) << "from row " << from_row << ", row " << r;
    }
    EXPECT_EQ(s.row_text(24), std::string(80, ' ')) << from_row;
    EXPECT_EQ(s.row_attrs(24), std::string(80, '\x47')) << from_row;
    EXPECT_EQ(s.cell(25, 1).code, 'Y') << "row 25 never scrolls";
    // The written character scrolled up with its row on 24, stayed put on 25.
    const int written_row = from_row == 24 ? 23 : 25;
    EXPECT_EQ(s.cell(written_row, 80).code, 'z') << from_row;
    EXPECT_EQ(s.cursor_row(), 24);
    EXPECT_EQ(s.cursor_column(), 1);
  }
}

// A text for write_text, with the cell its first byte must reach and the cursor afterwards. The
// first cell tells whether the text was moved to a new line before writing.
struct FitCase {
  const char* what;
  int row, column;
  std::string text;
  int first_row, first_column;  // where the text's first byte lands
  int end_row, end_column;
};

TEST(Screen, WriteTextFitRule) {
  // Ten bytes from column 71 end exactly in column 80 and stay; from 72 they would need column 81,
  // so a new line comes first. From column 1 a new line would gain nothing, so 239 bytes run on
  // from there as 80 + 80 + 79 and end at row 18, column 80.
  const FitCase cases[] = {
      {"does not fit: new line first", 3, 75, "0123456789", 4, 1, 4, 11},
      {"fits exactly to column 80", 3, 71, "0123456789", 3, 71, 4, 1},
      {"one column short", 3, 72, "0123456789", 4, 1, 4, 11},
      {"long text from column 1 is not moved", 16, 1, std::string(239, 'x'), 16, 1, 18, 80},
      {"long text elsewhere starts a line, then runs on", 3, 2, std::string(81, 'x'), 4, 1, 5, 2},
      {"empty text never moves", 3, 80, "", 3, 80, 3, 80},
      {"single character in column 80", 3, 80, "x", 3, 80, 4, 1},
      {"on row 24 the new line scrolls", 24, 75, "0123456789", 24, 1, 24, 11},
  };
  for (const FitCase& c : cases) {
    Screen s;
    s.move_cursor(c.row, c.column);
    s.write_text(c.text);
    EXPECT_EQ(s.cursor_row(), c.end_row) << c.what;
    EXPECT_EQ(s.cursor_column(), c.end_column) << c.what;
    // An empty text has no first byte to look for; its case checks the cursor alone.
    if (!c.text.empty()) {
      EXPECT_EQ(s.cell(c.first_row, c.first_column).code, static_cast<std::uint8_t>(c.text[0]))
          << c.what;
      // A blank to the left shows that the text starts at this cell and not earlier.
      if (c.first_column > 1) {
        EXPECT_EQ(s.cell(c.first_row, c.first_column - 1).code, ' ') << c.what;
      }
    }
  }
}

TEST(Screen, LongTextFillsFollowingRows) {
  Screen s;
  s.move_cursor(16, 1);
  s.write_text(std::string(239, '#'));
  EXPECT_EQ(s.row_text(16), std::string(80, '#'));
  EXPECT_EQ(s.row_text(17), std::string(80, '#'));
  // 239 is 80 + 80 + 79, so the last cell of row 18 keeps its blank.
  EXPECT_EQ(s.row_text(18), std::string(79, '#') + ' ');
}

TEST(Screen, PutBytesHasNoFitRule) {
  Screen s;
  s.move_cursor(3, 75);
  s.put_bytes("0123456789");
  // Columns 75 to 80 take six bytes and the other four go on in the next row. write_text would
  // have moved all ten to row 4.
  EXPECT_EQ(s.row_text(3).substr(74), "012345");
  EXPECT_EQ(s.row_text(4).substr(0, 4), "6789");
}

// A count for write_spaces and the cursor it must leave behind.
struct SpacesCase {
  const char* what;
  int row, column, n;
  int end_row, end_column;
};

TEST(Screen, WriteSpacesCountsModulo80) {
  // Only the remainder after division by 80 is written: 81 gives one blank and 80 gives none. Five
  // from column 78 fill 78 to 80 and then columns 1 and 2 of the next row, which leaves the cursor
  // in column 3.
  const SpacesCase cases[] = {
      {"79 from column 1 of row 25 scrolls nothing", 25, 1, 79, 25, 80},
      {"80 writes nothing", 10, 5, 80, 10, 5},
      {"81 writes one", 10, 5, 81, 10, 6},
      {"negative counts as 0", 10, 5, -3, 10, 5},
      {"wraps by the output rule", 10, 78, 5, 11, 3},
  };
  for (const SpacesCase& c : cases) {
    Screen s;
    mark_rows(s);
    s.move_cursor(c.row, c.column);
    s.write_spaces(c.n);
    EXPECT_EQ(s.cursor_row(), c.end_row) << c.what;
    EXPECT_EQ(s.cursor_column(), c.end_column) << c.what;
    // One scroll would bring the 'B' of row 2 up here.
    EXPECT_EQ(s.cell(1, 1).code, 'A') << c.what << ": nothing scrolled";
  }
}

TEST(Screen, WriteSpaces79ClearsRow25ButColumn80) {
  Screen s;
  s.move_cursor(25, 1);
  // 79 characters stop with the cursor in column 80, just short of the wrap that would scroll the
  // screen.
  s.put_bytes(std::string(79, 'q'));
  s.set_colors(7, 0);
  s.move_cursor(25, 1);
  s.write_spaces(79);
  // Column 80 was never written, so it still holds the code 0 of the hidden key line.
  EXPECT_EQ(s.row_text(25), std::string(79, ' ') + '\0');
}

// A start column on row 5, the column asked for, and the cursor that tab_to_column must leave.
struct TabCase {
  const char* what;
  int column, n;
  int end_row, end_column;
};

TEST(Screen, TabToColumn) {
  // Columns over 80 come back into 1 to 80, so 90 means 10 and 81 means 1. Since 81 means column
  // 1, it lies behind a cursor in column 5 and costs a new line, as -7 does; 0 from column 1 is
  // already there and does not move.
  const TabCase cases[] = {
      {"forward on the same row", 10, 30, 5, 30},
      {"already there", 30, 30, 5, 30},
      {"behind the cursor: new line, then blanks", 35, 30, 6, 30},
      {"n below 1 counts as 1", 5, -7, 6, 1},
      {"n of 0 counts as 1", 1, 0, 5, 1},
      {"n over 80 wraps modulo 80", 5, 90, 5, 10},
      {"n of 81 is column 1", 5, 81, 6, 1},
      {"column 80 reachable", 1, 80, 5, 80},
  };
  for (const TabCase& c : cases) {
    Screen s;
    s.move_cursor(5, 1);
    s.put_bytes(std::string(80, 'x'));  // row 5 full, cursor now on row 6
    s.move_cursor(5, c.column);
    s.tab_to_column(c.n);
    EXPECT_EQ(s.cursor_row(), c.end_row) << c.what;
    EXPECT_EQ(s.cursor_column(), c.end_column) << c.what;
  }
}

TEST(Screen, TabToColumnBehindCursorWrites29Blanks) {
  Screen s;
  s.move_cursor(6, 1);
  s.put_bytes(std::string(80, 'x'));
  // Column 30 lies behind column 35, so the tab goes to row 6 and blanks columns 1 to 29. The x in
  // column 30 and those after it must survive.
  s.move_cursor(5, 35);
  s.tab_to_column(30);
  EXPECT_EQ(s.row_text(6), std::string(29, ' ') + std::string(51, 'x'));
}

TEST(Screen, EndLineIsNewLine) {
  Screen s;
  s.move_cursor(12, 40);
  s.end_line();
  EXPECT_EQ(s.cursor_row(), 13);
  EXPECT_EQ(s.cursor_column(), 1);
}

// Colours as the caller gives them, with the attribute byte that cells must get.
struct ColourCase {
  int foreground, background;
  std::uint8_t attr;
};

TEST(Screen, SetColorsDerivesAttribute) {
  // The low four bits of the foreground are kept, the low three of the background go into bits 4
  // to 6, and foreground 16 and up sets the blink bit 80 hex. For 20 on 12 that is 04 + 40 + 80 =
  // C4.
  const ColourCase cases[] = {
      {7, 0, 0x07},
      {16, 2, 0xA0},   // black on green, blinking
      {31, 0, 0x8F},   // bright white blinking on black
      {14, 1, 0x1E},
      {0, 7, 0x70},
      {7, 9, 0x17},    // background bit 3 never reaches the cell
      {15, 15, 0x7F},
      {20, 12, 0xC4},
  };
  for (const ColourCase& c : cases) {
    Screen s;
    s.set_colors(c.foreground, c.background);
    EXPECT_EQ(s.attribute(), c.attr) << c.foreground << "," << c.background;
    // The colours read back as they were set, including the background bit that the attribute
    // drops.
    EXPECT_EQ(s.foreground(), c.foreground);
    EXPECT_EQ(s.background(), c.background);
  }
}

TEST(Screen, SetColorsForegroundOnlyKeepsBackground) {
  Screen s;
  s.set_colors(7, 3);
  // 18 is blinking colour 2, so with the kept background 3 the byte is 02 + 30 + 80 = B2.
  s.set_colors(18);
  EXPECT_EQ(s.background(), 3);
  EXPECT_EQ(s.attribute(), 0xB2);
}

TEST(Screen, RefusedArgumentsAreIllegalFunctionCall) {
  struct Refusal {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing and get the Screen as
    // their argument.
    void (*call)(Screen&);
  };
  const Refusal refusals[] = {
      {"move_cursor(0, 1)", [](Screen& s) { s.move_cursor(0, 1); }},
      {"move_cursor(26, 1)", [](Screen& s) { s.move_cursor(26, 1); }},
      {"move_cursor(1, 0)", [](Screen& s) { s.move_cursor(1, 0); }},
      {"move_cursor(1, 81)", [](Screen& s) { s.move_cursor(1, 81); }},
      {"move_cursor(25, 1) with key line",
       [](Screen& s) {
         // Row 25 is closed to the cursor only while the key line is shown; AcceptedLimits moves
         // there with it hidden.
         s.show_key_line(true);
         s.move_cursor(25, 1);
       }},
      {"set_colors(32, 0)", [](Screen& s) { s.set_colors(32, 0); }},
      {"set_colors(-1, 0)", [](Screen& s) { s.set_colors(-1, 0); }},
      {"set_colors(7, 16)", [](Screen& s) { s.set_colors(7, 16); }},
      {"set_colors(7, -1)", [](Screen& s) { s.set_colors(7, -1); }},
      {"set_colors(32)", [](Screen& s) { s.set_colors(32); }},
      {"set_key_text(0)", [](Screen& s) { s.set_key_text(0, "x"); }},
      {"set_key_text(11)", [](Screen& s) { s.set_key_text(11, "x"); }},
  };
  for (const Refusal& r : refusals) {
    Screen s;
    // A position other than home, so that a refused call which still moved or reset the cursor
    // would be noticed.
    s.move_cursor(3, 4);
    EXPECT_EQ(error_number([&] { r.call(s); }), kIllegalFunctionCall) << r.what;
    // A refused call changes nothing.
    EXPECT_EQ(s.cursor_row(), 3) << r.what;
    EXPECT_EQ(s.cursor_column(), 4) << r.what;
    EXPECT_EQ(s.attribute(), 0x07) << r.what;
  }
}

// The largest and smallest arguments that must pass, next to the refusals above. Here error_number
// gives 0 when the call raises no error.
TEST(Screen, AcceptedLimits) {
  Screen s;
  EXPECT_EQ(error_number([&] { s.move_cursor(25, 1); }), 0);
  EXPECT_EQ(error_number([&] { s.move_cursor(25, 80); }), 0);
  EXPECT_EQ(error_number([&] { s.set_colors(31, 15); }), 0);
  EXPECT_EQ(error_number([&] { s.set_colors(0, 0); }), 0);
  EXPECT_EQ(error_number([&] { s.set_key_text(10, ""); }), 0);
}

TEST(Screen, ClearScreenUsesCurrentAttributeAndHomes) {
  Screen s;
  mark_rows(s);
  s.set_colors(14, 1);
  // Away from home, so the return to row 1, column 1 can be seen.
  s.move_cursor(7, 7);
  s.clear_screen();
  EXPECT_EQ(s.cursor_row(), 1);
  EXPECT_EQ(s.cursor_column(), 1);
  for (int r = 1; r <= 24; ++r) {
    EXPECT_EQ(s.row_text(r), std::string(80, ' ')) << r;
    EXPECT_EQ(s.row_attrs(r), std::string(80, '\x1E')) << r;
  }
  EXPECT_EQ(s.row_text(25), std::string(80, '\0'));
  // The hidden key line keeps code 0 but takes the current attribute like the rest of the screen.
  EXPECT_EQ(s.row_attrs(25), std::string(80, '\x1E'));
}

TEST(Screen, ClearScreenRedrawsShownKeyLine) {
  Screen s;
  s.set_key_text(3, "GO");
  s.show_key_line(true);
  s.clear_screen();
  // Each key has eight columns, so the field of key 3 starts at offset 2 * 8 = 16.
  EXPECT_EQ(s.row_text(25).substr(16, 8), "3GO     ");
}

TEST(Screen, KeyLineFields) {
  Screen s;
  s.set_key_text(1, "LIST ");
  // The return at the end of a key text is drawn as code 27, not carried out as a new line.
  s.set_key_text(2, "RUN\r");
  s.set_key_text(10, "ABCDEFGHIJKLMNOPQRS");
  s.move_cursor(4, 9);
  s.show_key_line(true);
  // A field is the key's digit, up to six characters of its text, and blanks up to eight columns.
  // Key 10 is shown as 0, and of its text only ABCDEF fits.
  const std::string expected = std::string("1LIST   ") + "2RUN" + '\x1B' + "   " + "3       " +
                               "4       " + "5       " + "6       " + "7       " + "8       " +
                               "9       " + "0ABCDEF ";
  EXPECT_EQ(s.row_text(25), expected);
  const std::string attrs = s.row_attrs(25);
  // Number and padding in the current attribute, the text black on white.
  EXPECT_EQ(attrs.substr(0, 8), "\x07\x70\x70\x70\x70\x70\x07\x07");
  EXPECT_EQ(attrs.substr(16, 8), std::string(8, '\x07'));
  EXPECT_EQ(attrs.substr(72, 8), "\x07\x70\x70\x70\x70\x70\x70\x07");
  EXPECT_EQ(s.key_text(10), "ABCDEFGHIJKLMNO") << "key texts keep 15 characters";
  EXPECT_EQ(s.cursor_row(), 4);
  EXPECT_EQ(s.cursor_column(), 9);
}

TEST(Screen, KeyLineTextWhiteOnBlackOverColouredBackground) {
  Screen s;
  s.set_colors(14, 1);
  s.set_key_text(1, "AB");
  s.show_key_line(true);
  // On a background other than black the text turns white on black, 07, while digit and padding
  // keep the current 1E.
  EXPECT_EQ(s.row_attrs(25).substr(0, 4), "\x1E\x07\x07\x1E");
}

TEST(Screen, KeyLineRedrawnOnlyWhenFlagChanges) {
  Screen s;
  s.show_key_line(true);
  s.set_colors(7, 2);
  s.show_key_line(true);  // no change: row 25 keeps the old attribute
  EXPECT_EQ(s.cell(25, 1).attr, 0x07);
  // Hiding does change the flag, so row 25 is rewritten with code 0, now in the attribute 27 of
  // colour 7 on 2.
  s.show_key_line(false);
  EXPECT_EQ(s.row_text(25), std::string(80, '\0'));
  EXPECT_EQ(s.row_attrs(25), std::string(80, '\x27'));
}

TEST(Screen, SetKeyTextRedrawsRow25) {
  Screen s;
  s.show_key_line(true);
  s.set_key_text(5, "HELP");
  // Key 5 starts at offset 4 * 8 = 32. The new text shows at once because the key line is already
  // on.
  EXPECT_EQ(s.row_text(25).substr(32, 8), "5HELP   ");
}

TEST(Screen, BellIsCountedForTheSpeaker) {
  Screen s;
  s.write_text(bytes({7, 'a', 7}));
  // Taking the count also resets it, so the second call gives 0 and no bell is sounded twice.
  EXPECT_EQ(s.take_pending_beeps(), 2);
  EXPECT_EQ(s.take_pending_beeps(), 0);
  // The bell before it took no cell, so the letter lands in column 1.
  EXPECT_EQ(s.cell(1, 1).code, 'a');
}

TEST(Screen, FormFeedClearsInCurrentAttribute) {
  Screen s;
  s.write_text("abc");
  s.set_colors(0, 7);
  s.put_byte(12);
  EXPECT_EQ(s.cell(1, 1), (Cell{32, 0x70}));
}

TEST(Screen, GenerationMovesOnlyWhenCellsChange) {
  Screen s;
  const auto g0 = s.generation();
  s.move_cursor(3, 3);
  s.set_colors(2, 0);
  // Moving the cursor or choosing colours leaves the cells alone, so the number must stay exactly
  // the same.
  EXPECT_EQ(s.generation(), g0);
  s.put_byte('x');
  // Only growth is required; how far one write moves the number is left open.
  EXPECT_GT(s.generation(), g0);
}

// The row-at-once writing (put_bytes, write_spaces, tab_to_column) against the output rule byte
// by byte: the same cells and cursor from every starting column that matters (the first, around
// the 8-byte steps, the last before 80, 80 itself), on a scrolling row and the key line's, for
// texts that hold controls, high codes and the boundaries of the 8-byte scan.
TEST(Screen, RowAtOnceWritingMatchesTheOutputRuleByteByByte) {
  const std::string texts[] = {
      "",
      "x",
      "abcdefg",
      "abcdefgh",
      "abcdefghi",
      std::string(79, 'w'),
      std::string(81, 'q'),
      std::string("ab\acd", 5),       // a bell in the middle
      std::string("\x1d\x1c\x1e\x1f"),  // the cursor keys and codes 30, 31
      std::string("abcdefg\x1dhijklmn\x1copqr"),  // the cursor keys inside 8-byte steps
      std::string("\x1e\x1f\x1e\x1f\x1e\x1f\x1e\x1fz"),  // 30 and 31 fill a step: characters
      std::string("1234567\r89"),     // a return inside the first 8 bytes
      std::string("12345678\t9"),     // a tab just after them
      std::string("\xC4\xC4\xDA\xFF\x80\x7F !"),  // high codes are characters
      std::string("\x02\x02\x02"),      // a die's pips: below 30, written as they are
      std::string("abc\x0c" "def"),      // a form feed clears the screen
  };
  // From column 73 eight bytes just reach column 80, and from 76 they cross it. Together with the
  // texts this puts wraps and controls at different places within a step.
  const int columns[] = {1, 2, 8, 9, 10, 72, 73, 76, 79, 80};
  for (int row : {1, 24, 25}) {
    for (int column : columns) {
      for (const std::string& text : texts) {
        Screen fast;
        Screen rule;
        // Both screens get the same start, so a later difference can only come from the way the
        // text was written.
        for (Screen* s : {&fast, &rule}) {
          s->write_text("some earlier text to overwrite");  // cells that change, and some not
          s->set_colors(14, 1);
          s->move_cursor(row, column);
        }
        fast.put_bytes(text);
        // The cast keeps codes above 127 from turning negative where char is signed.
        for (char b : text) rule.put_byte(static_cast<std::uint8_t>(b));
        const std::string where = "row " + std::to_string(row) + " column " +
                                  std::to_string(column) + " text of " +
                                  std::to_string(text.size());
        for (int r = 1; r <= kRows; ++r) {
          // ASSERT stops at the first row that differs, since one early slip would otherwise
          // report many rows for every case.
          ASSERT_EQ(fast.row_text(r), rule.row_text(r)) << where << ", row " << r;
          ASSERT_EQ(fast.row_attrs(r), rule.row_attrs(r)) << where << ", row " << r;
        }
        EXPECT_EQ(fast.cursor_row(), rule.cursor_row()) << where;
        EXPECT_EQ(fast.cursor_column(), rule.cursor_column()) << where;
        EXPECT_EQ(fast.take_pending_beeps(), rule.take_pending_beeps()) << where;
      }
      for (int n : {0, 1, 7, 8, 9, 59, 79, 80, 81, 200, -3}) {
        Screen fast;
        Screen rule;
        for (Screen* s : {&fast, &rule}) {
          s->set_colors(2, 0);
          s->move_cursor(row, column);
        }
        fast.write_spaces(n);
        // The reference spells out the count rule: 200 writes 40 blanks, while 80 and -3 write
        // none.
        for (int i = 0; i < std::max(n, 0) % kColumns; ++i) rule.put_byte(' ');
        const std::string where =
            "row " + std::to_string(row) + " column " + std::to_string(column) + " spaces " +
            std::to_string(n);
        for (int r = 1; r <= kRows; ++r) {
          ASSERT_EQ(fast.row_attrs(r), rule.row_attrs(r)) << where << ", row " << r;
          ASSERT_EQ(fast.row_text(r), rule.row_text(r)) << where << ", row " << r;
        }
        EXPECT_EQ(fast.cursor_row(), rule.cursor_row()) << where;
        EXPECT_EQ(fast.cursor_column(), rule.cursor_column()) << where;
      }
      // The targets lie within 1 to 80, so the reference needs no wrapping or lower limit of its
      // own. They cover a column behind the cursor, the same one and the next.
      for (int target : {1, column, std::min(column + 1, kColumns), 30, kColumns}) {
        Screen fast;
        Screen rule;
        for (Screen* s : {&fast, &rule}) s->move_cursor(row, column);
        fast.tab_to_column(target);
        // The reference takes a new line if the target is behind, then writes blanks until it is
        // reached. It stops on arriving in column 80 without writing there, so it never wraps past
        // its target.
        if (rule.cursor_column() > target) rule.end_line();
        while (rule.cursor_column() < target) rule.put_byte(' ');
        // The blanks of a tab all fall in the row where the cursor ends, so that row's attributes
        // are compared.
        EXPECT_EQ(fast.row_attrs(rule.cursor_row()), rule.row_attrs(rule.cursor_row()));
        EXPECT_EQ(fast.cursor_row(), rule.cursor_row()) << "tab to " << target;
        EXPECT_EQ(fast.cursor_column(), rule.cursor_column()) << "tab to " << target;
      }
    }
  }
}

}  // namespace
}  // namespace felt
