// A small journal written row by row for the tests of what the lobby reads from it: sessions,
// seats, commands, rolls and draws with chosen figures, so that each expected figure can be
// worked out by hand from the fixture rather than by the code under test.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "journal/exact_number.h"
#include "journal/schema.h"
#include "journal/sqlite_db.h"

namespace felt::journal::test {

// The three to-date totals a roll or game leaves.
struct ToDate {
  // Held as Double because roll and draw store each total twice, once rounded to a REAL and once
  // as exact text. Tests fill this by position, so the order bet, profit, count matters.
  Double bet, profit, count;
};

// Inserts rows with plain SQL over one connection that stays open as long as the builder lives. A
// session comes first, then its events by the id it returned, then outcomes by the id of their
// roll or draw. Figures are stored as given and not checked against each other.
class JournalBuilder {
 public:
  // The schema has to exist before the first insert is prepared, so it is created here.
  explicit JournalBuilder(const std::filesystem::path& file) : db_(file) {
    create_or_migrate(db_);
  }

  // A session of `table`; `ended_how` none leaves it unfinished.
  std::int64_t session(const std::string& table, std::optional<std::string> ended_how,
                       const std::string& started_at = "2026-12-17T20:00:00.000Z") {
    Statement s = db_.prepare(
        "INSERT INTO session (table_name, started_at, ended_at, ended_how, seed, pid)"
        " VALUES (?, ?, ?, ?, 1, 1)");
    // bind_all fills the first two parameters; the two that may be null are bound by number below.
    s.bind_all(table, started_at);
    // The end time and the way it ended are set together or left null together. The time is fixed,
    // and the reset undo test expects to read exactly it back.
    if (ended_how) s.bind(3, std::string_view("2026-12-17T21:14:00.000Z")).bind(4, *ended_how);
    else s.bind_null(3).bind_null(4);
    s.run();
    // Numbering starts again with each session, so a session's events must be added before the
    // next session is begun; added later, they would repeat or jump numbers.
    seq_ = 0;
    return db_.last_insert_id();
  }

  void seat(std::int64_t session, int seat, const std::string& name, double bank) {
    db_.prepare(
           "INSERT INTO seat (session_id, seat, name, bank, bank_exact, bet_amount, bet_spot)"
           " VALUES (?, ?, ?, ?, ?, 0, 0)")
        .bind_all(session, seat, name, bank, exact_text(Double::from_long_double(bank)))
        .run();
  }

  // Without a seat, the seat, name and bank columns are null and the name and bank passed in are
  // ignored.
  void command(std::int64_t session, const std::string& kind, std::optional<int> seat = {},
               const std::string& name = "", double bank = 0) {
    Statement s = db_.prepare(
        "INSERT INTO command (session_id, seq, at, kind, seat, name, bank, bank_exact)"
        " VALUES (?, ?, '2026-12-17T20:30:00.000Z', ?, ?, ?, ?, ?)");
    // Incremented before use, so the first event of a session gets seq 1.
    s.bind_all(session, ++seq_, kind);
    if (seat) {
      s.bind(4, *seat).bind(5, name).bind(6, bank);
      s.bind(7, exact_text(Double::from_long_double(bank)));
    } else {
      s.bind_null(4).bind_null(5).bind_null(6).bind_null(7);
    }
    s.run();
  }

  // A craps roll; its id, for outcomes.
  std::int64_t roll(std::int64_t session, int die1, int die2, int point_before,
                    const ToDate& after = {}) {
    // Only the total is worked out here: dice 3 and 4 give 7. The columns that are not parameters
    // keep fixed values whatever the dice show, so a point made, for example, does not appear in
    // point_after.
    db_.prepare(
           "INSERT INTO roll (session_id, seq, at, roll_number, die1, die2, total, shooter,"
           " point_before, point_after, new_shooter_before, new_shooter_after, dice_passed,"
           " house_pl_today, rolls_today, roll_tally, house_profit_to_date,"
           " house_profit_to_date_exact, total_bet_to_date, total_bet_to_date_exact,"
           " rolls_to_date, rolls_to_date_exact) VALUES (?, ?, '2026-12-17T20:31:00.000Z', 1,"
           " ?, ?, ?, 'no_decision', ?, 0, 0, 0, 0, 0, 0, 0, ?, ?, ?, ?, ?, ?)")
        .bind_all(session, ++seq_, die1, die2, die1 + die2, point_before,
                  double(after.profit.value()), exact_text(after.profit),
                  double(after.bet.value()), exact_text(after.bet), double(after.count.value()),
                  exact_text(after.count))
        .run();
    return db_.last_insert_id();
  }

  // Takes the id that roll returned. The bank after is the caller's figure, not derived from the
  // bank before and the money collected and paid; commission and taken_down stay 0.
  void roll_outcome(std::int64_t roll, int seat, int spot, double stake, double collected,
                    double paid, double bank_before, double bank_after) {
    db_.prepare(
           "INSERT INTO roll_outcome (roll_id, seat, spot, stake, collected, paid, commission,"
           " taken_down, bet_after, bank_before, bank_after)"
           " VALUES (?, ?, ?, ?, ?, ?, 0, 0, ?, ?, ?)")
        .bind_all(roll, seat, spot, stake, collected, paid, spot, bank_before, bank_after)
        .run();
  }

  // A keno game; its id, for outcomes.
  std::int64_t draw(std::int64_t session, const ToDate& after = {}) {
    // Today's figures are zero in both forms. The numbers drawn are 1 to 20 in every game, so a
    // card on 1, 2 and 21 has two hits.
    const std::string zero = exact_text(Double(0));
    db_.prepare(
           "INSERT INTO draw (session_id, seq, at, numbers, games_today, games_today_exact,"
           " games_to_date, games_to_date_exact, house_pl_today, house_pl_today_exact,"
           " house_profit_to_date, house_profit_to_date_exact, total_bet_to_date,"
           " total_bet_to_date_exact) VALUES (?, ?, '2026-12-17T20:31:00.000Z',"
           " '1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20', 0, ?, ?, ?, 0, ?, ?, ?, ?, ?)")
        .bind_all(session, ++seq_, zero, double(after.count.value()), exact_text(after.count),
                  zero, double(after.profit.value()), exact_text(after.profit),
                  double(after.bet.value()), exact_text(after.bet))
        .run();
    return db_.last_insert_id();
  }

  // The hits are stored as passed and not counted against the numbers drawn, so a test has to keep
  // the two in step itself.
  void card_outcome(std::int64_t draw, int card, int stake, const std::string& spots, int hits,
                    int paid, double bank_before, double bank_after) {
    db_.prepare(
           "INSERT INTO card_outcome (draw_id, card, stake, spot_count, spots, hits, paid,"
           " bank_before, bank_before_exact, bank_after, bank_after_exact)"
           " VALUES (?, ?, ?, 0, ?, ?, ?, ?, '', ?, '')")
        .bind_all(draw, card, stake, spots, hits, paid, bank_before, bank_after)
        .run();
  }

  // For changes the builder has no method for, such as setting another schema version.
  Database& db() { return db_; }

 private:
  Database db_;
  // The last number given in the current session. Commands, rolls and draws share it, which puts
  // events of different tables in one order.
  std::int64_t seq_ = 0;
};

}  // namespace felt::journal::test
