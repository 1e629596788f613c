// Naming a card's player with Ctrl+letter: the keys a name takes, Backspace, the fifth character,
// Esc, and the prompt.
#include "tests/keno/keno_fixture.h"

namespace felt::keno::test {
namespace {

using NamePlayer = KenoTest;

TEST_F(NamePlayer, KeysMakeTheName) {
  struct Case {
    const char* what;
    std::vector<KeyEvent> keys;  // after Ctrl+C
    std::string name;
    int beeps;
  };
  const auto text = [](std::string_view s) {
    std::vector<KeyEvent> out;
    for (char c : s) out.push_back(key::ch(c));
    return out;
  };
  const auto cat = [](std::vector<KeyEvent> a, std::vector<KeyEvent> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {"short names are filled with blanks", text("Al\r"), "Al  ", 0},
      {"an empty name is four blanks", text("\r"), "    ", 0},
      {"a fifth character ends the entry", text("ABCDE"), "ABCD", 0},
      {"digits, blanks and punctuation below A are ignored", text("J0 3.!o\r"), "Jo  ", 1},
      {"the characters from A to code 127 are taken", cat(text("[_~"), {KeyEvent{127, 0}, key::kReturn}),
       "[_~\x7f", 0},
      {"Backspace takes back a character", text("Ann\bdy\r"), "Andy", 0},
      {"Backspace on an empty name is ignored", text("\b\bBo\r"), "Bo  ", 0},
      {"extended keys are ignored", {key::ch('K'), key::f(1), key::kLeft, key::kReturn}, "K   ", 0},
      {"Esc keeps the old name", text("Zed\x1b"), "Old ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessBackend b;
    Console console(b, Pacing{0.0});
    KenoGame g;
    g.cards[3].player_name = "Old ";
    b.script(key::ctrl('c'));
    for (const KeyEvent& k : c.keys) b.script(k);
    try {
      for (;;) betting_wait(g, console);
    } catch (const ScriptEnded&) {
    }
    EXPECT_EQ(g.cards[3].player_name, c.name);
    int beeps = 0;
    for (const RecordedTone& t : b.tones()) beeps += std::lround(t.hertz) == 800;
    EXPECT_EQ(beeps, c.beeps);
    // Back at the betting wait, the card line shows the name.
    EXPECT_EQ(console.screen().row_text(22).substr(1, 6), c.name + " C");
    EXPECT_EQ(console.screen().row_text(17).substr(28, 24), " YOU MAY NOW PLACE BETS ");
  }
}

TEST_F(NamePlayer, ThePromptAndTheField) {
  start();
  backend.script({key::ctrl('k'), key::ch('M'), key::ch('a')});
  run_until_script_ends();  // waiting for the third character
  EXPECT_EQ(row(18, 28, 24), " ENTER NAME FOR PLAYER K");
  EXPECT_EQ(attr(18, 28), 0x20);
  EXPECT_EQ(row(25, 1, 79), std::string(79, ' '));
  EXPECT_EQ(attr(25, 1), 0x20);
  // Card K's name field: typed letters in light magenta over the blinking underscores.
  EXPECT_EQ(row(20, 54, 4), "Ma__");
  EXPECT_EQ(attr(20, 54), 0x0D);
  EXPECT_EQ(attr(20, 56), 0xF0);
}

}  // namespace
}  // namespace felt::keno::test
