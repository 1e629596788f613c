// A seat's history of a session as the lobby's history page reads it, against a small journal
// written row by row.
#include "statistics/seat_history.h"
#include "../journal/journal_builder.h"
#include "../journal/journal_fixture.h"

namespace felt::journal::test {
namespace {

// Writes one craps and one keno session through JournalBuilder, then reads them back with
// list_sessions and read_seat_history. The builder's block ends before the first read, so only the
// file and the two session ids carry over. Seat 2 is followed through a win, a roll without a bet
// and a loss, and the keno card through one game.
TEST(SeatHistory, EachRollWithTheSeatsBetAndOutcome) {
  ScratchDirectory dir;
  const fs::path file = dir.path() / "felt.db";
  std::int64_t craps = 0, keno = 0;
  {
    JournalBuilder j(file);
    craps = j.session("craps", "Y");
    j.seat(craps, 1, "Player", 0);
    j.seat(craps, 2, "Player", 100);
    j.command(craps, "name", 2, "Fred  ", 100);
    const std::int64_t first = j.roll(craps, 3, 4, 0);
    // The bank follows the amounts: 100 plus 5 paid is 105 here, and 105 less the 10 collected on
    // the third roll is 95.
    j.roll_outcome(first, 2, 20, 5, 0, 5, 100, 105);   // pass line won
    j.roll_outcome(first, 1, 15, 2, 2, 0, 0, -2);      // another seat's field bet lost
    j.roll(craps, 2, 2, 0);                             // B had nothing on
    const std::int64_t third = j.roll(craps, 6, 5, 4);
    j.roll_outcome(third, 2, 15, 10, 10, 0, 105, 95);  // field lost
    keno = j.session("keno", std::nullopt);
    j.seat(keno, 3, "Card", 50);
    const std::int64_t game = j.draw(keno, {Double(0), Double(0), Double(77)});
    j.card_outcome(game, 3, 5, "11 22 33", 2, 12, 50, 57);
  }

  const std::vector<SessionEntry> sessions = list_sessions(file);
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_EQ(sessions[0].table, "craps");
  EXPECT_EQ(sessions[0].plays, 3);
  EXPECT_EQ(sessions[1].ended_how, "");
  EXPECT_EQ(sessions[1].plays, 1);

  const SeatHistory b = read_seat_history(file, craps, 2);
  // The name comes from the name command, not the seat's "Player", and keeps its trailing blanks.
  EXPECT_EQ(b.name, "Fred  ");
  ASSERT_EQ(b.rows.size(), 3u);
  EXPECT_EQ(b.rows[0].number, 1);
  EXPECT_EQ(b.rows[0].total, 7);
  ASSERT_TRUE(b.rows[0].seat);
  EXPECT_EQ(b.rows[0].seat->spot, 20);
  EXPECT_EQ(b.rows[0].seat->paid, 5);
  EXPECT_EQ(b.rows[0].seat->bank_after, 105);
  // A roll on which the seat had no outcome still takes a row, with seat left empty, so the rows
  // stay in step with the rolls.
  EXPECT_FALSE(b.rows[1].seat);
  EXPECT_EQ(b.rows[2].point_before, 4);
  ASSERT_TRUE(b.rows[2].seat);
  EXPECT_EQ(b.rows[2].seat->collected, 10);
  EXPECT_EQ(b.rows[2].seat->bank_after, 95);

  const SeatHistory card = read_seat_history(file, keno, 3);
  EXPECT_EQ(card.name, "Card");
  ASSERT_EQ(card.rows.size(), 1u);
  EXPECT_EQ(card.rows[0].game, 77);
  ASSERT_TRUE(card.rows[0].seat);
  EXPECT_EQ(card.rows[0].seat->spots, "11 22 33");
  EXPECT_EQ(card.rows[0].seat->hits, 2);
  EXPECT_EQ(card.rows[0].seat->paid, 12);
  EXPECT_EQ(card.rows[0].seat->bank_after, 57);
}

}  // namespace
}  // namespace felt::journal::test
