// read_key's rules: break first, then a key text being delivered, then one waiting key as one
// character or as code 0 and its scan code.
#include "console/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/screen.h"
#include "testing/headless_backend.h"

namespace felt {
namespace {

// The braces make a two-character string whose first character is NUL. Built from a C string
// literal, it would end at that NUL and come out empty.
std::string two(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

class ReadKey : public ::testing::Test {
 protected:
  // False with a zero timeout makes this a plain poll; the scripted-key test passes true and 200
  // ms to get a waiting read instead.
  std::string poll() { return keyboard.read_key(backend, screen, false, std::chrono::milliseconds{0}); }
  // Polls until nothing is left, collecting what arrives.
  std::vector<std::string> drain() {
    std::vector<std::string> keys;
    // Empty means no key. A code 0 answer has length two, so it does not end the loop early.
    for (std::string k = poll(); !k.empty(); k = poll()) keys.push_back(k);
    return keys;
  }

  HeadlessBackend backend;
  Screen screen;
  Keyboard keyboard;
};

TEST_F(ReadKey, NothingWaitingIsEmptyAtOnce) { EXPECT_EQ(poll(), ""); }

TEST_F(ReadKey, KeysAsTheGamesSeeThem) {
  struct Case {
    const char* what;
    KeyEvent key;
    std::string expected;
  };
  // Ctrl with a letter gives the letter's place in the alphabet, in either case: Z is 26, "\x1A",
  // and m is 13, the same character as Return. Function keys count up from 59, so F10 is 59 + 9 =
  // 68.
  const Case cases[] = {
      {"letter as typed", key::ch('a'), "a"},
      {"digit", key::ch('7'), "7"},
      {"Return", key::kReturn, "\r"},
      {"Ctrl+M is Return", key::ctrl('m'), "\r"},
      {"Esc", key::kEsc, "\x1B"},
      {"Backspace", key::kBackspace, "\b"},
      {"Ctrl+H is Backspace", key::ctrl('h'), "\b"},
      {"Tab", key::kTab, "\t"},
      {"Ctrl+I is Tab", key::ctrl('i'), "\t"},
      {"space", key::kSpace, " "},
      {"Ctrl+A", key::ctrl('a'), "\x01"},
      {"Ctrl+Z", key::ctrl('Z'), "\x1A"},
      {"Ctrl+C", key::ctrl('c'), "\x03"},
      {"F1 without text", key::f(1), two(59)},
      {"F10 without text", key::f(10), two(68)},
      {"Shift+Tab", key::kShiftTab, two(15)},
      {"up", key::kUp, two(72)},
      {"down", key::kDown, two(80)},
      {"left", key::kLeft, two(75)},
      {"right", key::kRight, two(77)},
      {"Home", key::kHome, two(71)},
      {"End", key::kEnd, two(79)},
      {"PgUp", key::kPageUp, two(73)},
      {"PgDn", key::kPageDown, two(81)},
      {"code 0 with an unusual scan code", KeyEvent{0, 3}, two(3)},
  };
  // The cases share one keyboard and backend, so the second poll also shows that nothing is left
  // over to spoil the next case.
  for (const Case& c : cases) {
    backend.type_ahead(c.key);
    EXPECT_EQ(poll(), c.expected) << c.what;
    EXPECT_EQ(poll(), "") << c.what << ": one key gives one answer";
  }
}

TEST_F(ReadKey, FunctionKeyTextIsDeliveredOneCharacterPerCall) {
  screen.set_key_text(1, "AB");
  screen.set_key_text(10, "Q\r");
  backend.type_ahead(key::f(1));
  backend.type_ahead(key::ch('x'));
  backend.type_ahead(key::f(10));
  backend.type_ahead(key::f(2));  // no text: its code as usual
  EXPECT_EQ(drain(), (std::vector<std::string>{"A", "B", "x", "Q", "\r", two(60)}));
}

TEST_F(ReadKey, KeyTextIsReadWhenTheKeyArrives) {
  screen.set_key_text(3, "OLD");
  backend.type_ahead(key::f(3));
  EXPECT_EQ(poll(), "O");
  // "LD" is still undelivered here and must survive the change; "NEW" would only show on a later
  // F3.
  screen.set_key_text(3, "NEW");
  EXPECT_EQ(poll(), "L");
  EXPECT_EQ(poll(), "D");
}

TEST_F(ReadKey, BreakComesFirstAndDropsPendingKeyText) {
  screen.set_key_text(1, "ABC");
  backend.type_ahead(key::f(1));
  backend.type_ahead(key::ch('x'));
  EXPECT_EQ(poll(), "A");
  // "BC" is still pending and x still waits in the backend. The break discards the first but not
  // the second, so the drain below finds just x.
  keyboard.request_break();
  EXPECT_TRUE(keyboard.break_pending());
  EXPECT_EQ(poll(), "\x03");
  EXPECT_FALSE(keyboard.break_pending()) << "answered once";
  EXPECT_EQ(drain(), (std::vector<std::string>{"x"}));
}

TEST_F(ReadKey, BreakFromOutsideBecomesTheBreakRequest) {
  backend.type_ahead(key::ch('x'));
  // The break arrives after x yet is answered before it.
  backend.press_break();
  EXPECT_EQ(poll(), "\x03");
  EXPECT_EQ(poll(), "x");
  EXPECT_EQ(poll(), "");
}

TEST_F(ReadKey, ScriptedKeysOnlyReachWaits) {
  // The plain poll must leave the scripted key in place, because the waiting read then has to
  // return it.
  backend.script(key::ch('s'));
  EXPECT_EQ(poll(), "") << "a plain poll never types a scripted key";
  EXPECT_EQ(keyboard.read_key(backend, screen, true, std::chrono::milliseconds{200}), "s");
}

}  // namespace
}  // namespace felt
