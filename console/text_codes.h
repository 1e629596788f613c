// The PC text screen's numbers by name: the sixteen colours that set_colors takes (a foreground
// of 16 and more blinks) and the control codes that the character output rule acts on instead of
// writing a glyph. The games move the cursor left by writing kCursorLeft, which writes nothing.
#pragma once

namespace felt {

namespace color {
inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;
inline constexpr int kGreen = 2;
inline constexpr int kCyan = 3;
inline constexpr int kRed = 4;
inline constexpr int kMagenta = 5;
inline constexpr int kBrown = 6;
inline constexpr int kWhite = 7;  // light grey
inline constexpr int kGrey = 8;
inline constexpr int kLightBlue = 9;
inline constexpr int kLightGreen = 10;
inline constexpr int kLightCyan = 11;
inline constexpr int kLightRed = 12;
inline constexpr int kLightMagenta = 13;
inline constexpr int kYellow = 14;
inline constexpr int kBrightWhite = 15;

// The foreground that shows `c` blinking (attribute bit 7).
constexpr int blinking(int c) { return c + 16; }
}  // namespace color

namespace control {
inline constexpr char kBell = 7;             // asks for a beep, writes nothing
inline constexpr char kTab = 9;              // blanks up to the next multiple of 8 columns
inline constexpr char kLineFeed = 10;        // a new line
inline constexpr char kFormFeed = 12;        // clears the screen
inline constexpr char kCarriageReturn = 13;  // a new line, as line feed
inline constexpr char kCursorRight = 28;     // one column right, to the next line after 80
inline constexpr char kCursorLeft = 29;      // one column left, to column 80 above from 1
}  // namespace control

}  // namespace felt
