/*
 * Pins down the byte format of the wire messages in both directions: screens and changes to them,
 * cursor moves, key presses, narration and tones. Most tests run a table of cases, each holding an
 * input and the exact bytes or result expected. Screen changes are also checked by replaying them
 * into a ShadowScreen, which must end up equal to the frame they were made from. Malformed input
 * is tried on the decoding side, where a bad message must be refused whole.
 */
#include "wire/messages.h"

#include <gtest/gtest.h>

#include <random>

namespace felt::wire {
namespace {

using namespace std::string_literals;

Frame blank_frame() {
  Frame f;
  f.fill(Cell{32, 0x07});
  return f;
}

// One run header and its cells, as the bytes the page reads.
std::string run(int row, int column, const std::vector<Cell>& cells) {
  // Three header bytes, then a code and attribute pair per cell. The count is taken from the list,
  // so an empty list gives a run of no cells, which the malformed cases use.
  std::string out{static_cast<char>(row), static_cast<char>(column),
                  static_cast<char>(cells.size())};
  for (const Cell c : cells) {
    out += static_cast<char>(c.code);
    out += static_cast<char>(c.attr);
  }
  return out;
}

TEST(WebWire, ChangesAreTheChangedRunsOfEachRow) {
  const Cell x{'x', 0x1E}, blank{32, 0x07}, blue_blank{32, 0x17};
  struct Case {
    const char* name;
    std::vector<std::pair<int, Cell>> changed;  // cell index, new cell
    std::string runs;
  };
  // A run header costs three bytes and a cell two. Taking in one unchanged cell (2 bytes) is
  // therefore cheaper than a new header, while two (4 bytes) are not. Cell indexes count along
  // rows of 80: 79 is row 0 column 79, 80 is row 1 column 0, and 1999 is 24 * 80 + 79.
  const Case kCases[] = {
      {"one cell", {{5, x}}, run(0, 5, {x})},
      {"a blank's new colour is sent", {{5, blue_blank}}, run(0, 5, {blue_blank})},
      {"one unchanged cell between is taken in", {{5, x}, {7, x}}, run(0, 5, {x, blank, x})},
      {"two unchanged cells between split the run", {{5, x}, {8, x}},
       run(0, 5, {x}) + run(0, 8, {x})},
      {"a run stops at the row's end", {{79, x}, {80, x}}, run(0, 79, {x}) + run(1, 0, {x})},
      {"the last cell of the screen", {{1999, x}}, run(24, 79, {x})},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Frame shown = blank_frame();
    Frame wanted = shown;
    for (const auto& [i, cell] : c.changed) wanted[i] = cell;
    const Cursor cursor{3, 4, false};
    // The same cursor goes in twice, so only the cells can cause the message; its position is sent
    // all the same.
    const std::optional<std::string> message = encode_changes(shown, wanted, cursor, cursor);
    ASSERT_TRUE(message);
    // The length is given because the literal holds a zero byte, at which the plain constructor
    // would stop.
    EXPECT_EQ(*message, std::string("C\x03\x04\x00", 4) + c.runs);
  }
}

TEST(WebWire, NothingChangedIsNoMessageButACursorMoveIsOne) {
  const Frame f = blank_frame();
  EXPECT_FALSE(encode_changes(f, f, {1, 2, false}, {1, 2, false}));
  // 0x18 is row 24, 0x4F column 79, and the last byte 1 means visible. No runs follow, since the
  // frames are equal.
  EXPECT_EQ(encode_changes(f, f, {1, 2, false}, {24, 79, true}), std::string("C\x18\x4F\x01"));
}

TEST(WebWire, TheServersCopyFollowsScreensAndChanges) {
  // The fixed seed gives the same frames on each run, so a failing step number can be reproduced.
  std::mt19937 random(7);
  Frame a = blank_frame();
  ShadowScreen shadow;
  // A whole screen has to come first: a fresh copy refuses changes.
  ASSERT_TRUE(shadow.apply(encode_screen(a, {0, 0, false})));
  ASSERT_EQ(encode_screen(a, {0, 0, false}).size(), kScreenSize);
  Cursor cursor{};
  for (int step = 0; step < 200; ++step) {
    Frame b = a;
    const int changes = static_cast<int>(random() % 40);
    for (int k = 0; k < changes; ++k) {
      b[random() % b.size()] = {static_cast<std::uint8_t>(random()),
                                static_cast<std::uint8_t>(random())};
    }
    const Cursor next{static_cast<std::uint8_t>(random() % 25),
                      static_cast<std::uint8_t>(random() % 80), false};
    // A step may draw no changes and the same cursor, and then there is no message. The
    // comparisons below still run, as the copy must already be right.
    if (const auto message = encode_changes(a, b, cursor, next)) {
      ASSERT_TRUE(shadow.apply(*message)) << step;
    }
    ASSERT_EQ(shadow.cells, b) << step;
    ASSERT_EQ(shadow.cursor, next) << step;
    a = b;
    cursor = next;
  }
}

// A malformed message from a table is dropped whole: the copy the spectators get stays right.
TEST(WebWire, MalformedScreenMessagesLeaveTheCopyAsItWas) {
  const std::string header("C\x00\x00\x00", 4);
  struct Case {
    const char* name;
    std::string message;
  };
  // The shortened run is 3 + 2 * 2 = 7 bytes cut to 6, so its last cell lacks an attribute. In the
  // case of a good run before a bad one, the good run must not be applied either. Rows count from
  // 0, so 25 is the first one off the screen.
  const Case kCases[] = {
      {"run past the row's end", header + run(0, 79, {{'a', 7}, {'b', 7}})},
      {"run of no cells", header + std::string("\x00\x00\x00", 3)},
      {"cells cut short", header + run(0, 0, {{'a', 7}, {'b', 7}}).substr(0, 6)},
      {"row 26", header + run(25, 0, {{'a', 7}})},
      {"good run then a bad one", header + run(0, 0, {{'a', 7}}) + run(30, 0, {{'a', 7}})},
      {"cursor off the screen", std::string("C\x19\x00\x00", 4)},
      {"cursor visibility 2", std::string("C\x00\x00\x02", 4)},
      {"short screen", "S" + std::string(100, '\0')},
      {"empty", ""},
  };
  const Frame f = blank_frame();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ShadowScreen shadow;
    // The cursor starts at 2, 2 because the bad messages mostly carry 0, 0: a cursor taken from a
    // refused message would show.
    ASSERT_TRUE(shadow.apply(encode_screen(f, {2, 2, false})));
    EXPECT_FALSE(shadow.apply(c.message));
    EXPECT_EQ(shadow.cells, f);
    EXPECT_EQ(shadow.cursor, (Cursor{2, 2, false}));
  }
  ShadowScreen fresh;
  EXPECT_FALSE(fresh.apply(header + run(0, 0, {{'a', 7}})));  // changes before any screen
  EXPECT_FALSE(fresh.valid);
}

TEST(WebWire, KeysAreOneToSixteenPairsAfterK) {
  struct Case {
    std::string message;
    std::optional<std::vector<KeyEvent>> keys;
  };
  // "K" and 34 bytes make 17 pairs, one too many; its first 33 bytes are "K" and exactly 16 pairs,
  // the longest message accepted.
  const std::string seventeen = "K" + std::string(34, 'a');
  const Case kCases[] = {
      {"Kc\x00"s, std::vector<KeyEvent>{{'c', 0}}},
      {"K\x00\x44\x0d\x1c"s, std::vector<KeyEvent>{key::f(10), key::kReturn}},
      {seventeen.substr(0, 33), std::vector<KeyEvent>(16, KeyEvent{'a', 'a'})},
      {seventeen, std::nullopt},
      {"K", std::nullopt},
      {"Ka", std::nullopt},
      {"Kaaa", std::nullopt},
      {"Xaa", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.message));
    EXPECT_EQ(decode_keys(c.message), c.keys);
  }
  EXPECT_EQ(encode_keys({key::kShiftTab, key::ctrl('a')}), "K\x00\x0f\x01\x00"s);
}

// Every field of a narration line survives the trip, and the bytes are the ones the page reads.
TEST(WebWire, NarrationLinesRoundTrip) {
  using U = NarrationLine::Urgency;
  using D = NarrationLine::Detail;
  struct Case {
    NarrationLine line;
    std::string bytes;
  };
  // The second byte adds up flags: 1 for interrupt, 2 for full detail, 4 for standing, so 7 is all
  // three. The third is the seat, with 0xff for -1. Some literals are split because a hex escape
  // would otherwise swallow a following letter such as A or C.
  const Case kCases[] = {
      {{"Player A, amount?", U::interrupt, D::brief, 0, false}, "N\x01\x00Player A, amount?"s},
      {{"Roll 7: four and three.", U::queue, D::brief, -1, false},
       "N\x00\xffRoll 7: four and three."s},
      {{"Alice wins 10 on don\xe2\x80\x99t pass.", U::queue, D::full, 7, false},
       "N\x02\x07" "Alice wins 10 on don\xe2\x80\x99t pass."s},
      {{"Card O: bank 1,000, bet 5.", U::queue, D::brief, 14, true},
       "N\x04\x0e" "Card O: bank 1,000, bet 5."s},
      {{"", U::interrupt, D::full, 3, true}, "N\x07\x03"s},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line.text);
    const std::string message = encode_narration(c.line);
    EXPECT_EQ(message, c.bytes);
    const std::optional<NarrationLine> back = decode_narration(message);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->text, c.line.text);
    EXPECT_EQ(back->urgency, c.line.urgency);
    EXPECT_EQ(back->detail, c.line.detail);
    EXPECT_EQ(back->seat, c.line.seat);
    EXPECT_EQ(back->standing, c.line.standing);
  }
}

// What the encoder is given is made sendable rather than refused: the server would drop it.
TEST(WebWire, NarrationIsMadeSendable) {
  // The tab and the newline each become one space, so the text keeps its length.
  NarrationLine line{"Bet\trefused\n", NarrationLine::Urgency::queue,
                     NarrationLine::Detail::brief, 15, false};
  EXPECT_EQ(encode_narration(line), "N\x00\xff" "Bet refused "s);  // seat 15 is no seat
  // Cut at a character's start, never inside one: 2047 letters, then a two-byte character.
  line.text.assign(kMaxNarrationText - 1, 'a');
  line.text += "\xc3\xa9";
  line.text += "tail";
  line.seat = 2;
  const std::string cut = encode_narration(line);
  // After 2047 letters one byte is left, too little for the two-byte character, so the text ends
  // before it. The 3 is the header.
  EXPECT_EQ(cut.size(), 3 + kMaxNarrationText - 1);
  EXPECT_TRUE(decode_narration(cut));
}

TEST(WebWire, MalformedNarrationIsRefused) {
  struct Case {
    const char* name;
    std::string message;
  };
  // The decoder refuses what the encoder would mend. Flags stop at 4, so 8 is unknown; seats run
  // from 0 to 14, and only 0xff means none, not 0xfe. The UTF-8 cases include U+D800 (ed a0 80)
  // and U+110000 (f4 90 80 80), the first value past the range.
  const Case kCases[] = {
      {"header cut short", "N\x00"s},
      {"another kind", "M\x00\x00text"s},
      {"unknown flag", "N\x08\x00text"s},
      {"seat 15", "N\x00\x0ftext"s},
      {"seat 254", "N\x00\xfetext"s},
      {"a control byte", "N\x00\x00two\nlines"s},
      {"DEL", "N\x00\x00x\x7f"s},
      {"a lone continuation byte", "N\x00\x00\x80"s},
      {"a character cut short", "N\x00\x00\xe2\x82"s},
      {"an overlong slash", "N\x00\x00\xc0\xaf"s},
      {"a surrogate", "N\x00\x00\xed\xa0\x80"s},
      {"past U+10FFFF", "N\x00\x00\xf4\x90\x80\x80"s},
      {"too long", "N\x00\x00"s + std::string(kMaxNarrationText + 1, 'a')},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(decode_narration(c.message));
  }
}

TEST(WebWire, ToneIsLittleEndian) {
  // Each byte of the arguments differs, so a swapped or misplaced one would show. The fields take
  // 2, 4 and 4 bytes after the "T", lowest byte first.
  EXPECT_EQ(encode_tone(0x0102, 0x03040506, 0x0708090A),
            "T\x02\x01\x06\x05\x04\x03\x0A\x09\x08\x07"s);
}

}  // namespace
}  // namespace felt::wire
