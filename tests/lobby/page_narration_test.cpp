// The lobby's pages read aloud on request: R narrates the page shown as sentences (where it is
// first, cutting off what was being said, then each sentence in turn), opening a book and turning
// its pages says where the player is, and the screen stays exactly as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "lobby/cashout.h"
#include "lobby/cashout_page.h"
#include "lobby/page.h"
#include "lobby/rules.h"
#include "testing/headless_backend.h"

namespace felt {
namespace {

// Keeps each narrated line in the order it was said. The tests that turn pages script their keys
// first, run a book of pages on a Console over this backend until Esc leaves it, and then compare
// the kept lines; the sentence rules are checked apart from that, on bare pages.
class NarratedBackend : public HeadlessBackend {
 public:
  void narrate(const NarrationLine& line) override { lines.push_back(line); }
  // Drops the urgency, so that wording and order compare in one expectation; a test of what
  // interrupts must read lines itself.
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const NarrationLine& l : lines) out.push_back(l.text);
    return out;
  }
  std::vector<NarrationLine> lines;
};

TEST(PageSentences, RowsReadAsSentences) {
  struct Case {
    const char* what;
    std::vector<PageRow> rows;
    std::vector<std::string> expected;
  };
  // Two spaces are already a column gap: "21:05  craps" gives "21:05, craps", while the single
  // spaces in "1 to 1" stay. In the two-row cases the second row begins in lower case where the
  // rows join, and with a capital where they stay apart.
  const Case kCases[] = {
      {"columns apart become commas", {plain_row(" Pass Line      1 to 1     $50")},
       {"Pass Line, 1 to 1, $50."}},
      {"a label's colon needs no comma", {plain_row(" Wins:  come-out 7 11")},
       {"Wins: come-out 7 11."}},
      {"runs of colour join", {{{1, " Rolls "}, {2, "1,204"}}}, {"Rolls 1,204."}},
      {"a sentence keeps its own stop", {plain_row("The 5% is of the stake.")},
       {"The 5% is of the stake."}},
      {"a sentence wrapped onto the next row is one",
       {plain_row("Come bets are taken"), plain_row("only while a point is on.")},
       {"Come bets are taken only while a point is on."}},
      {"a rule says nothing", {rule_row()}, {}},
      {"nor does a blank row", {PageRow{}}, {}},
      {"a new sentence on the next row stays apart",
       {plain_row("Pays 1 to 1"), plain_row("Limit $50")},
       {"Pays 1 to 1.", "Limit $50."}},
      {"the screen's glyphs are left out", {plain_row("\x10 12 Mar 21:05  craps \xB3 41 rolls")},
       {"12 Mar 21:05, craps, 41 rolls."}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // The title "t" is in no expected list: page_sentences gives the body alone, and the heading
    // is said separately.
    EXPECT_EQ(page_sentences(Page{"t", c.rows}), c.expected);
  }
  // A page that says what it shows in its own words is read in those.
  EXPECT_EQ(page_sentences(Page{"t", {plain_row("A  1")}, {"Seat A has 1."}}),
            std::vector<std::string>{"Seat A has 1."});
}

// The first page of the rules, read aloud: its heading interrupts, the rest queues.
TEST(PageNarration, RulesPageReadOnR) {
  NarratedBackend backend;
  Console con{backend, Pacing{0}};
  // Both keys must be queued before show_rules starts reading, and Esc must come last, since it
  // ends the book.
  backend.script({key::ch('r'), key::kEsc});
  show_rules(con);
  const std::string opened =
      "Rules and odds, page 1 of 8: Craps: pass line, come and place bets. Press R to hear the "
      "page.";
  // The match is exact, so rewording the first rules page or changing the number of pages means
  // changing this list. The last line's sum: $10 at 6 to 5 wins $12, less 5% of the stake, $0.50,
  // leaves $11.50.
  const std::vector<std::string> expected = {
      opened,
      "Rules and odds, page 1 of 8: Craps: pass line, come and place bets.",
      "Bet, Wins on / loses on, Pays / stays, Limit.",
      "Pass Line, Wins: come-out 7 11, then the point 1 to 1, $50.",
      "Loses: come-out 2 3 12, then 7, always.",
      "Come Bet, Wins: 7 11 first, then its number, 1 to 1, $50.",
      "Loses: 2 3 12 first, then 7, until decided.",
      "Box # 4 to come, Wins: 4, 2 to 1 less 5%, $500.",
      "Loses: 7, of stake; stays *.",
      "Box # 5 to come, Wins: 5, 3 to 2 less 5%, $500.",
      "Loses: 7, of stake; stays *.",
      "Box # 6 to come, Wins: 6, 6 to 5 less 5%, $500.",
      "Loses: 7, of stake; stays *.",
      "Box # 8 to come, Wins: 8, 6 to 5 less 5%, $500.",
      "Loses: 7, of stake; stays *.",
      "Box # 9 to come, Wins: 9, 3 to 2 less 5%, $500.",
      "Loses: 7, of stake; stays *.",
      "Box #10 to come, Wins: 10, 2 to 1 less 5%, $500.",
      "Loses: 7, of stake; stays *.",
      "Pass Line is taken only on a come-out roll and stays up. Come bets are taken only while a "
      "point is on: the roll after one is made is its own come-out.",
      "Box bets work on every roll, the come-out too. * A box bet stays up after a win, but one "
      "won on the number that makes the point comes down.",
      "The 5% is of the stake, taken from the win: $10 on the 6 wins $11.50.",
  };
  EXPECT_EQ(backend.texts(), expected);
  // The expectation above does not stop the test, so this guards the indexing below; with fewer
  // than three lines the loop would also check nothing.
  ASSERT_GE(backend.lines.size(), 3u);
  using enum NarrationLine::Urgency;
  EXPECT_EQ(backend.lines[0].urgency, interrupt);
  EXPECT_EQ(backend.lines[1].urgency, interrupt);
  // Body sentences must queue, or each would cut off the one before it.
  for (std::size_t i = 2; i < backend.lines.size(); ++i) EXPECT_EQ(backend.lines[i].urgency, queue);
  EXPECT_TRUE(backend.tones().empty()) << "R is a page key: no beep";
}

TEST(PageNarration, TurningAPageSaysWhereThePlayerIs) {
  NarratedBackend backend;
  Console con{backend, Pacing{0}};
  const std::vector<Page> pages = {Page{"One", {plain_row("first")}},
                                   Page{"Two", {plain_row("second")}}};
  backend.script({key::kPageDown, key::ch('R'), key::kEsc});
  page_through(con, pages, "Book");
  // Page two's heading comes twice, once for the turn and once for R, and only the opening line
  // carries the hint about R. The extra parentheses keep the commas in the braces from splitting
  // the macro's arguments.
  EXPECT_EQ(backend.texts(), (std::vector<std::string>{
                                 "Book, page 1 of 2: One. Press R to hear the page.",
                                 "Book, page 2 of 2: Two.",
                                 "Book, page 2 of 2: Two.",
                                 "second.",
                             }));
}

TEST(PageNarration, CashOutReadsEachSeatsMoney) {
  journal::TableCashout craps;
  craps.table = "craps";
  craps.session = 3;
  craps.started_at = "2026-03-12 20:05:00";
  craps.ended_how = "normal";
  // One seat for each outcome: up, down, even, and a nameless one with money left. The spaces
  // padding "Alice   " must not be heard, and only a seat whose last field is set gets a "Left
  // with" sentence.
  craps.seats = {{1, "Alice   ", 100, 120, std::nullopt},
                 {2, "Bob", 100, 90.5, std::nullopt},
                 {3, "Carol", 50, 50, std::nullopt},
                 {4, "", 0, 0, 35.25}};
  // Balances the seats: Alice's 20.00 up less Bob's 9.50 down is 10.50, which the house lost.
  craps.house = -10.5;
  NarratedBackend backend;
  Console con{backend, Pacing{0}};
  backend.script({key::ch('r'), key::kEsc});
  page_through(con, cashout_pages({craps}), "Cash-out");
  const std::vector<std::string> said = backend.texts();
  // Eight lines: the opening, the heading, the session, four seats and the house. Stopping here
  // keeps the indexing below in range.
  ASSERT_EQ(said.size(), 8u) << ::testing::PrintToString(said);
  EXPECT_EQ(said[1], "Cash-out, page 1 of 1: the last session of each table.");
  // A match at position 0 tests only how the sentence starts, so the wording of the start time is
  // left open.
  EXPECT_EQ(said[2].rfind("Craps, session 3, started ", 0), 0u) << said[2];
  EXPECT_EQ(std::vector<std::string>(said.begin() + 3, said.end()),
            (std::vector<std::string>{
                "Seat A, Alice: started with 100.00, has 120.00, up 20.00.",
                "Seat B, Bob: started with 100.00, has 90.50, down 9.50.",
                "Seat C, Carol: started with 50.00, has 50.00, even.",
                "Seat D: started with 0.00, has 0.00, even. Left with 35.25.",
                "The house: down 10.50.",
            }));
}

}  // namespace
}  // namespace felt
