// What the narrators say for the tables' events: bet entry's prompts, marker moves and refusals
// played through the real entry routines on a headless table; each kind of roll and payment from
// the real roll core; and when a roll or a game is said against the animation that shows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "craps/craps.h"
#include "craps/roll_core.h"
#include "keno/keno.h"
#include "narration/craps_narrator.h"
#include "narration/keno_narrator.h"
#include "testing/files.h"
#include "testing/headless_backend.h"

namespace felt::narration {
namespace {

using Lines = std::vector<std::string>;

// A line as the cases write it: "! " for a line that interrupts, "= " for a seat's standing,
// "+ " for the other lines of full detail.
std::string described(const NarrationLine& l) {
  std::string mark = l.urgency == NarrationLine::Urgency::interrupt ? "! " : "";
  // A standing is marked "= " whatever its detail, so "+ " appears only on full-detail lines that
  // are not standings. The interrupt mark comes first and can precede either.
  if (l.standing) mark += "= ";
  else if (l.detail == NarrationLine::Detail::full) mark += "+ ";
  return mark + l.text;
}

// Gives the lines in the order they were spoken, starting at index `from`, so a whole conversation
// can be compared at once.
Lines said(const HeadlessBackend& backend, std::size_t from = 0) {
  Lines lines;
  for (std::size_t i = from; i < backend.narrated().size(); ++i) {
    lines.push_back(described(backend.narrated()[i].line));
  }
  return lines;
}

// Runs `body` until it waits for a key the script does not hold.
template <class Body>
void until_wait(Body body) {
  // Running out of keys is a normal end here, and other exceptions still fail the test. A body
  // that returns by itself ends just as quietly, so the callers check what was said, and often the
  // keys left, to tell how far it got.
  try {
    body();
  } catch (const ScriptEnded&) {
  }
}

struct Table : ::testing::Test {
  // Members are built in this order, and con is built on backend, so backend must stay above it.
  test::ScratchDirectory dir{"narration"};
  HeadlessBackend backend;
  Console con{backend, Pacing{0}};
};

using CrapsEntry = Table;

// Each case builds its own backend, console, narrator and game, so nothing said or bet in one
// reaches the next. The full list of lines is compared: an extra, missing or reordered line fails.
TEST_F(CrapsEntry, PromptsMarkerMovesRefusalsAndTheBetAreSaidInOrder) {
  using craps::CrapsGame;
  struct Case {
    const char* name;
    // A plain function pointer, so a setup lambda can't capture; it works only on the game it is
    // given.
    void (*setup)(CrapsGame&);
    std::vector<KeyEvent> keys;
    Lines expected;
  };
  const auto none = [](CrapsGame&) {};
  // Turns typed text into key events, with '\r' as the Return key. Keys that have no character,
  // such as F5 or Home, are added with join.
  const auto k = [](std::string_view text) {
    std::vector<KeyEvent> keys;
    for (const char c : text) keys.push_back(c == '\r' ? key::kReturn : KeyEvent{std::uint8_t(c), 0});
    return keys;
  };
  const auto join = [](std::vector<KeyEvent> a, std::vector<KeyEvent> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Keys and lines can be followed side by side. In "600\r20\r\r" the 600 is refused, 20 answers
  // the repeated question, and the last Return places it where the marker starts, on the field.
  // With "100\r\r" the amount passes the general limit of 500 and is cut only when placed, because
  // the field takes 50.
  const Case kCases[] = {
      {"an amount, a jump to the pass line, placed", none, join(k("10\r"), {key::f(5), key::kReturn}),
       {"! Player A, amount?", "! Player A, spot? Marker on Bet on the Field, limit fifty.",
        "! Marker on Pass Line, limit fifty.", "Player A bets 10 on the pass line.",
        "= Player A: bank 0; bet 10 on the pass line."}},
      {"a box spot: its own limit and its label without the sign", none,
       join(k("200\r"), {key::kHome, key::kRight, key::kReturn}),
       {"! Player A, amount?", "! Player A, spot? Marker on Bet on the Field, limit fifty.",
        "! Marker on Come Bet, limit fifty.", "! Marker on Box 4 to come, limit five hundred.",
        "Player A bets 200 on box 4 to come.", "= Player A: bank 0; bet 200 on box 4 to come."}},
      // The prompt after a refusal waits for it, or speech would cut the reason off.
      {"more than 500 asks again", none, k("600\r20\r\r"),
       {"! Player A, amount?", "! Refused: more than 500. Amount?",
        "Player A, spot? Marker on Bet on the Field, limit fifty.", "Player A bets 20 on the field.",
        "= Player A: bank 0; bet 20 on the field."}},
      {"over the spot's house limit is cut", none, k("100\r\r"),
       {"! Player A, amount?", "! Player A, spot? Marker on Bet on the Field, limit fifty.",
        "! Over the house limit: cut to 50.", "Player A bets 50 on the field.",
        "= Player A: bank 0; bet 50 on the field."}},
      {"the pass line with a point on is illegal; Esc leaves no bet",
       [](CrapsGame& g) { g.point = 6; }, join(k("10\r"), {key::f(5), key::kReturn, key::kEsc}),
       {"! Player A, amount?", "! Player A, spot? Marker on Bet on the Field, limit fifty.",
        "! Marker on Pass Line, limit fifty.", "! Refused: illegal bet.",
        "Player A, spot? Marker on Pass Line, limit fifty.", "Player A has no bet.",
        "= Player A: bank 0; no bet."}},
      {"a hardway that has seen a roll is locked",
       [](CrapsGame& g) {
         // Sets up a seat whose stake of 10 is already off the bank. The flag is cleared after the
         // bet is stored, so the bet stands as one that has been through a roll. No keys are
         // scripted: the refusal must come before any question.
         g.players[1].bet_amount = 10;
         g.players[1].bank = -10;
         craps::store_bet(g, 1, craps::Spot::hard_four);
         g.players[1].placed_since_roll = false;
       },
       {}, {"! Refused: Player A's bet is locked in."}},
      {"a named player is called by name",
       [](CrapsGame& g) { g.player_name[1] = "Alice "; }, k("5\r\r"),
       {"! Alice, amount?", "! Alice, spot? Marker on Bet on the Field, limit fifty.",
        "Alice bets 5 on the field.", "= Alice: bank 0; bet 5 on the field."}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HeadlessBackend b;
    Console console{b, Pacing{0}};
    CrapsNarrator narrator(console);
    CrapsGame game;
    c.setup(game);
    // The narrator is attached after setup, so only the entry itself can be heard.
    game.events = &narrator;
    b.script(std::initializer_list<KeyEvent>{});
    for (const KeyEvent key : c.keys) b.script(key);
    // Most cases return once the bet is made or given up; until_wait also lets a case end at a
    // question it has no key for, so that the comparison below shows where it stopped.
    until_wait([&] { craps::enter_bet(game, console, 1); });
    EXPECT_EQ(said(b), c.expected);
    // Shows that the entry took every scripted key. One that ended early would leave some behind.
    EXPECT_EQ(b.keys_left(), 0u);
  }
}

// Enters the same bet three times, each time with more keys: none stops at the amount, "10\r"
// stops at the spot, and "10\r\r" completes it. The parked position is read at each stop.
TEST_F(CrapsEntry, ParksTheHiddenCursorOnTheItemEnteredAndTakesItAwayAfter) {
  craps::CrapsGame game;
  CrapsNarrator narrator(con);
  game.events = &narrator;
  until_wait([&] { craps::enter_bet(game, con, 2); });
  EXPECT_EQ(con.screen().parked_row(), 18);  // player B's line, the amount's field
  EXPECT_EQ(con.screen().parked_column(), 35);

  // The amount is now answered, so the script runs out while the marker waits on the field.
  backend.script_text("10\r");
  until_wait([&] { craps::enter_bet(game, con, 2); });
  const int field = craps::number(craps::Spot::field);
  // The column is a fraction, so half is added before the cast to get the nearest whole one: 12.6
  // becomes 13, where a bare cast would give 12.
  EXPECT_EQ(con.screen().parked_row(), craps::spot_row[field]);  // on the marker
  EXPECT_EQ(con.screen().parked_column(),
            static_cast<int>(craps::spot_column[field] + 0.5f));

  backend.script_text("10\r\r");
  // Called without until_wait on purpose: the entry must finish with these keys, and a further
  // wait would throw and fail the test.
  craps::enter_bet(game, con, 2);
  // Row 0 means that the cursor is parked nowhere.
  EXPECT_EQ(con.screen().parked_row(), 0);
}

// Each kind of roll and payment, from the real roll core: the roll's sentence for everyone, the
// money for the seat's own.
TEST(CrapsRoll, EachDecisionAndPaymentIsSaidAsTheOutcomeHasIt) {
  using craps::Spot;
  struct Case {
    int point;
    Spot spot;
    Single amount;
    Int16 die1, die2;
    std::string roll;
    std::string money;
  };
  // The win spoken is what remains after commission. On place6, 30 at 6 to 5 is 36, less 1.50
  // gives 34.50. On lay4, 20 at 1 to 2 is 10, less 1 gives 9; when it loses, the commission comes
  // on top of the 20. The field on two ones makes three steps, 10 paid, 20 won and 10 won, and all
  // three are spoken rather than a total.
  const Case kCases[] = {
      {0, Spot::pass_line, 10, 3, 4, "three and four, seven. Natural.",
       "Player A wins 10 on the pass line."},
      // The don't pass is barred on a 12: no money moves, nothing is said of it.
      {0, Spot::dont_pass, 10, 6, 6, "six and six, twelve. Craps.", ""},
      {0, Spot::dont_pass, 10, 1, 2, "one and two, three. Craps.", "Player A wins 10 on don't pass."},
      {0, Spot::field, 10, 1, 1, "one and one, two. Craps.",
       "Player A pays 10 and wins 20 and wins 10 on the field."},
      {0, Spot::field, 10, 2, 3, "two and three, five. The point is five.",
       "Player A loses 10 on the field."},
      {0, Spot::any_seven, 5, 5, 2, "five and two, seven. Natural.",
       "Player A pays 5 and wins 30 on any seven."},
      {6, Spot::pass_line, 10, 4, 2, "four and two, six. Point made.",
       "Player A wins 10 on the pass line."},
      {6, Spot::pass_line, 10, 4, 3, "four and three, seven. Seven out.",
       "Player A loses 10 on the pass line."},
      {6, Spot::place6, 30, 5, 1, "five and one, six. Point made.",
       "Player A wins 34.50 after 1.50 commission on box 6 to come."},
      {6, Spot::lay4, 20, 3, 4, "three and four, seven. Seven out.",
       "Player A wins 9 after 1 commission on box 4 don't come."},
      {6, Spot::lay4, 20, 3, 1, "three and one, four. The point is still six.",
       "Player A loses 20 plus 1 commission on box 4 don't come."},
      {6, Spot::hard_eight, 10, 4, 4, "four and four, eight. The point is still six.",
       "Player A wins 100 on hard eight."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.roll);
    craps::CrapsGame game;
    // The point is set directly, so each row needs just one roll to reach its decision.
    game.point = Int16(c.point);
    game.players[1].bet_amount = c.amount;
    craps::store_bet(game, 1, c.spot);
    if (craps::is_one_roll_spot(c.spot) || craps::is_hardway_spot(c.spot)) {
      // Cleared after the bet is stored, so the roll meets a bet that stood before it. The hard
      // eight row then expects a win of 100 with no stake paid first, while any seven still pays
      // its 5.
      game.players[1].placed_since_roll = false;
    }
    const craps::RollOutcome roll = craps::play_roll(game, c.die1, c.die2);
    const std::string text = roll_sentence(roll);
    // The sentence opens with a heading that ends in ": ", which the rows leave out; the 2 skips
    // the colon and the space.
    EXPECT_EQ(text.substr(text.find(": ") + 2), c.roll);
    // Calls the sentence functions directly, without a narrator, so only wording is tested here,
    // not timing. An empty text means that no money moved for the seat.
    EXPECT_EQ(money_sentence(game, 1, roll.players[1]), c.money);
  }
}

// The roll is said once the dice have stopped: after the last frame of the dice animation (its
// 60 Hz clicks and the closing 37 Hz tone), never between its frames.
TEST_F(CrapsEntry, ARollIsSaidAfterTheDiceHaveStoppedNeverDuringTheirFrames) {
  HeadlessBackend b;
  // Paced, unlike the other craps cases, because the moment of speaking is measured against the
  // tones of the animation.
  Console paced{b, Pacing{1}};
  craps::CrapsGame game;
  CrapsNarrator narrator(paced);
  game.events = &narrator;
  game.players[1].bet_amount = 10;
  craps::store_bet(game, 1, craps::Spot::field);
  // A single key starts the roll. The second wait below finds no key left, which ends the body
  // after the roll has had its chance to be spoken.
  b.script(key::kSpace);
  until_wait([&] {
    craps::betting_wait(game, paced);
    craps::betting_wait(game, paced);
  });
  const auto& tones = b.tones();
  // These starting values make a missing tone fail the check below: without a 60 Hz click
  // first_frame stays past the end, and without a 37 Hz tone last_frame stays 0.
  std::size_t first_frame = tones.size(), last_frame = 0;
  for (std::size_t i = 0; i < tones.size(); ++i) {
    // The speaker's divisor makes 60 Hz 60.001.
    if (std::lround(tones[i].hertz) == 60) first_frame = std::min(first_frame, i);
    if (std::lround(tones[i].hertz) == 37) last_frame = i;
  }
  ASSERT_LT(first_frame, last_frame) << "no dice animation was heard";
  bool roll_said = false;
  for (const RecordedNarration& n : b.narrated()) {
    SCOPED_TRACE(n.line.text);
    // tones_before counts the tones sounded before the line. If the frames are tones 10 to 30, a
    // count of 10 is still ahead of the first and 31 is past the last; 11 to 30 fall in between
    // and are refused.
    EXPECT_FALSE(n.tones_before > first_frame && n.tones_before <= last_frame);
    if (n.line.text.starts_with("Roll ")) {
      roll_said = true;
      EXPECT_GT(n.tones_before, last_frame);
    }
  }
  // The loop alone would pass if the roll were never spoken.
  EXPECT_TRUE(roll_said);
}

using KenoEntry = Table;

// After a refusal the same spot is asked again, so the count moves only with an accepted number:
// the second 17 is refused and "Spot 3?" returns. Esc ends the list and places the bet with the
// spots taken so far.
TEST_F(KenoEntry, PromptsSpotsRefusalsAndTheBetAreSaidInOrder) {
  struct Case {
    const char* name;
    std::string keys;  // Esc as \x1b
    Lines expected;
  };
  const Case kCases[] = {
      {"a bet and spots, one of them twice", "5\r3\r17\r17\r23\r\x1b",
       {"! Card C, amount? Limit 20.", "! Spot 1?", "! 3 taken. Spot 2?", "! 17 taken. Spot 3?",
        "! Refused: 17 is already a spot.", "Spot 3?", "! 23 taken. Spot 4?",
        "Card C bets 5 on 3, 17 and 23.", "= Card C: bank 0; bet 5 on 3 spots."}},
      {"over the house limit asks again", "25\r5\r7\r\x1b",
       {"! Card C, amount? Limit 20.", "! Refused: more than 20.", "Card C, amount? Limit 20.",
        "! Spot 1?", "! 7 taken. Spot 2?", "Card C bets 5 on 7.",
        "= Card C: bank 0; bet 5 on 1 spot."}},
      {"a number off the board", "5\r81\r0\r9\r\x1b",
       {"! Card C, amount? Limit 20.", "! Spot 1?", "! Refused: spots are 1 to 80.", "Spot 1?",
        "! Refused: spots are 1 to 80.", "Spot 1?", "! 9 taken. Spot 2?", "Card C bets 5 on 9.",
        "= Card C: bank 0; bet 5 on 1 spot."}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HeadlessBackend b;
    Console console{b, Pacing{0}};
    KenoNarrator narrator(console);
    keno::KenoGame game;
    game.cards[3].player_name = "Card";
    game.events = &narrator;
    for (const char ch : c.keys) {
      // Return and Esc have key events of their own; digits go in as plain characters.
      b.script(ch == '\r' ? key::kReturn : ch == '\x1b' ? key::kEsc : KeyEvent{std::uint8_t(ch), 0});
    }
    // Card 3 is the one spoken of as card C.
    until_wait([&] { keno::enter_bet(game, console, 3); });
    EXPECT_EQ(said(b), c.expected);
    EXPECT_EQ(b.keys_left(), 0u);
    EXPECT_EQ(console.screen().parked_row(), 0) << "the hidden cursor is taken away after";
  }
}

// A game is said at the betting wait after the board has shown it, never while the numbers are
// still being drawn on it one by one.
TEST_F(KenoEntry, AGameIsSaidOnceItsDrawHasBeenShown) {
  HeadlessBackend b;
  Console paced{b, Pacing{1}};
  keno::KenoGame game;
  KenoNarrator narrator(paced);
  game.events = &narrator;
  game.cards[3].bet_amount = 5;
  // Slots count from 1, so the only spot goes into slot 1 and spot_count must agree with it.
  game.cards[3].spots[1] = 7;
  game.cards[3].spot_count = 1;
  b.script(key::kSpace);
  // The first wait says the prompt and takes the space that plays the game. The second tells the
  // game, prompts again and then runs out of keys.
  until_wait([&] {
    keno::betting_wait(game, paced);
    keno::betting_wait(game, paced);
  });
  const std::size_t all_tones = b.tones().size();
  // Without tones, the comparison at the end would hold trivially, as 0 equals 0, and prove
  // nothing about the order.
  ASSERT_GT(all_tones, 20u) << "no draw was shown";
  const Lines lines = said(b);
  // Must stop the test on failure, because the lines are indexed below.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Bets: a card's letter, or space to play.");
  EXPECT_TRUE(lines[1].starts_with("Keno game 1: card C bet 5, caught ")) << lines[1];
  EXPECT_TRUE(lines[2].starts_with("+ Drawn: ")) << lines[2];
  EXPECT_TRUE(lines[3].starts_with("= Card C: bank ")) << lines[3];
  EXPECT_EQ(lines.back(), "Bets: a card's letter, or space to play.");
  // Starts at 1 because the first prompt comes before the draw. Each later line must have all the
  // tones behind it, so a line spoken between two drawn numbers would show a smaller count.
  for (std::size_t i = 1; i < b.narrated().size(); ++i) {
    EXPECT_EQ(b.narrated()[i].tones_before, all_tones) << lines[i];
  }
}

}  // namespace
}  // namespace felt::narration
