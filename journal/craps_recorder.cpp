// The craps rows of the journal; see craps_recorder.h and the schema in schema.cpp.
#include "journal/craps_recorder.h"

#include "craps/craps.h"
#include "craps/roll_outcome.h"
#include "craps/state.h"
#include "journal/exact_number.h"
#include "journal/resume_point.h"
#include "journal/session_start.h"

namespace felt::journal {
namespace {

using craps::CrapsGame;

// Gives the text stored in the shooter column of a roll row. A value outside the listed outcomes
// becomes "?", so the row is still written instead of the roll being lost.
std::string_view shooter_text(craps::ShooterOutcome o) {
  switch (o) {
    case craps::ShooterOutcome::natural: return "natural";
    case craps::ShooterOutcome::craps: return "craps";
    case craps::ShooterOutcome::point_set: return "point_set";
    case craps::ShooterOutcome::point_made: return "point_made";
    case craps::ShooterOutcome::seven_out: return "seven_out";
    case craps::ShooterOutcome::no_decision: return "no_decision";
  }
  return "?";
}

// The result serves twice: as the kind of the command row that on_end writes, and as ended_how in
// the session row once on_saved closes it. The ending constants are the vocabulary that
// Journal::end_session compares against.
std::string_view end_text(craps::TableEnd how) {
  switch (how) {
    case craps::TableEnd::keep_scores: return ending::keep_scores;
    case craps::TableEnd::totals_only: return ending::totals_only;
    case craps::TableEnd::reset: return ending::reset;
  }
  return "?";
}

// One seat's bank and bet as a command; returns its place in the session.
std::int64_t insert_command(Journal& j, std::string_view kind, const CrapsGame& game,
                            int player) {
  // Seats are numbered from 1 and index the arrays directly, with no shift by one.
  const craps::PlayerRecord& r = game.players[static_cast<std::size_t>(player)];
  // Commands and rolls draw from one counter, which begin_session resets, so seq orders both kinds
  // of row within a session.
  const std::int64_t seq = j.next_seq();
  // Whatever the kind, the row takes the seat's whole state as game holds it now, so the caller
  // must pass the game before any clearing it wants recorded.
  j.statement(
       "INSERT INTO command (session_id, seq, at, kind, seat, amount, spot, name, bank,"
       " bank_exact) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
      .bind_all(j.session(), seq, now_text(), kind, player, double(r.bet_amount),
                static_cast<int>(r.bet_code), game.player_name[static_cast<std::size_t>(player)],
                double(r.bank), exact_text(Double(r.bank)))
      .run();
  return seq;
}

}  // namespace

void CrapsRecorder::on_start(const CrapsGame& game, Int16 seed) {
  // The session and its seats are committed together. An exception in here rolls both back and
  // turns the journal off; with the journal already off, the body is not run at all.
  journal_.transaction([&](Journal& j) {
    // This comes first because it sets the session id that the seat rows below refer to. With no
    // statistics file, the digest and starting count are stored as NULL.
    j.begin_session(seed, statistics_file_.empty()
                              ? std::nullopt
                              : std::optional(starting_file(statistics_file_, game.rolls_to_date)));
    for (int p = 1; p <= craps::kPlayers; ++p) {
      const craps::PlayerRecord& r = game.players[static_cast<std::size_t>(p)];
      j.statement(
           "INSERT INTO seat (session_id, seat, name, bank, bank_exact, bet_amount, bet_spot)"
           " VALUES (?, ?, ?, ?, ?, ?, ?)")
          .bind_all(j.session(), p, game.player_name[static_cast<std::size_t>(p)],
                    double(r.bank), exact_text(Double(r.bank)), double(r.bet_amount),
                    static_cast<int>(r.bet_code))
          .run();
    }
  });
}

// A command changes what F10 then Y would save (a name, a bet, a seat emptied with its bank): the
// resume point moves with it, in the same transaction, so that a resume never brings back what
// the operator already changed (a cancelled player's bank paid out twice).
void CrapsRecorder::on_bet(const CrapsGame& game, int player) {
  journal_.transaction([&](Journal& j) {
    // The command is inserted while the arguments are evaluated, so its row exists before the
    // resume point that carries its seq is recorded.
    record_resume_point(j, insert_command(j, "bet", game, player),
                        static_cast<std::int64_t>(game.rolls_today),
                        craps::kept_scores_image(game));
  });
}

void CrapsRecorder::on_name(const CrapsGame& game, int player) {
  journal_.transaction([&](Journal& j) {
    record_resume_point(j, insert_command(j, "name", game, player),
                        static_cast<std::int64_t>(game.rolls_today),
                        craps::kept_scores_image(game));
  });
}

void CrapsRecorder::on_cancel(const CrapsGame& game, int player) {
  journal_.transaction([&](Journal& j) {
    // Taken from the uncleared game: a seat cancelled with a bank of 50 leaves 50 in its command
    // row, while the resume point holds the seat as clear_seat leaves it.
    const std::int64_t seq = insert_command(j, "cancel", game, player);
    // Told before the seat is cleared: the image is of the game as the cancel leaves it.
    craps::CrapsGame after = game;
    // Only the copy is cleared; the table's own game is const here and stays as it was.
    craps::clear_seat(after, player);
    record_resume_point(j, seq, static_cast<std::int64_t>(game.rolls_today),
                        craps::kept_scores_image(after));
  });
}

void CrapsRecorder::on_roll(const CrapsGame& game, const craps::RollOutcome& roll) {
  journal_.transaction([&](Journal& j) {
    const std::int64_t seq = j.next_seq();
    // Values are bound by position, so their order must follow the column list. Each to-date
    // figure takes two places, the REAL and then its exact text.
    j.statement(
         "INSERT INTO roll (session_id, seq, at, roll_number, die1, die2, total, shooter,"
         " point_before, point_after, new_shooter_before, new_shooter_after, dice_passed,"
         " house_pl_today, rolls_today, roll_tally, house_profit_to_date,"
         " house_profit_to_date_exact, total_bet_to_date, total_bet_to_date_exact,"
         " rolls_to_date, rolls_to_date_exact)"
         " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind_all(j.session(), seq, now_text(), int(roll.roll_number), int(roll.die1),
                  int(roll.die2), int(roll.total), shooter_text(roll.shooter),
                  int(roll.point_before), int(roll.point_after),
                  int(roll.new_shooter_due_before), int(roll.new_shooter_due_after),
                  int(roll.dice_passed), double(roll.house_pl_today), double(roll.rolls_today),
                  int(roll.roll_tally), double(roll.house_profit_to_date.value()),
                  exact_text(roll.house_profit_to_date),
                  double(roll.total_bet_to_date.value()), exact_text(roll.total_bet_to_date),
                  double(roll.rolls_to_date.value()), exact_text(roll.rolls_to_date))
        .run();
    // Read before the inserts below, each of which would replace the last insert id with its own.
    const std::int64_t roll_id = j.db().last_insert_id();

    for (int p = 1; p <= craps::kPlayers; ++p) {
      // A seat is skipped only when both tests hold: a bet that stands through the roll without a
      // money step still gets an outcome row, with zero totals.
      const craps::PlayerOutcome& o = roll.players[static_cast<std::size_t>(p)];
      // Nothing on the table, nothing moved.
      if (o.spot == craps::Spot::none && o.step_count == 0) continue;
      Single collected = 0, paid = 0, commission = 0;
      for (int k = 0; k < o.step_count; ++k) {
        const craps::MoneyStep& s = o.steps[static_cast<std::size_t>(k)];
        // A paid step adds its win but not its stake. Collecting 5, then paying 10 on a stake of 5
        // with commission 1, gives collected 5, paid 10 and commission 1.
        if (s.kind == craps::MoneyKind::collected) collected += s.stake; else paid += s.win;
        commission += s.commission;
        j.statement(
             "INSERT INTO money_step (roll_id, seat, step, kind, stake, commission, multiple,"
             " win, counted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .bind_all(roll_id, p, k + 1,
                      std::string_view(s.kind == craps::MoneyKind::collected ? "collected"
                                                                             : "paid"),
                      double(s.stake), double(s.commission), double(s.multiple), double(s.win),
                      int(s.counted))
            .run();
      }
      // Written after the steps because it stores their totals. The bet_after value is the only
      // one read from game, the others coming from the roll's outcome, so game must already stand
      // as the roll left it.
      j.statement(
           "INSERT INTO roll_outcome (roll_id, seat, spot, stake, collected, paid, commission,"
           " taken_down, bet_after, bank_before, bank_after)"
           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
          .bind_all(roll_id, p, craps::number(o.spot), double(o.stake), double(collected),
                    double(paid), double(commission), int(o.taken_down),
                    static_cast<int>(game.players[static_cast<std::size_t>(p)].bet_code),
                    double(o.bank_before), double(o.bank_after))
          .run();
    }
    // Shares the roll's seq and transaction: if this fails, the roll and its outcomes are rolled
    // back too, and no roll is kept without its resume point.
    record_resume_point(j, seq, static_cast<std::int64_t>(game.rolls_today),
                        craps::kept_scores_image(game));
  });
}

void CrapsRecorder::on_end(const CrapsGame&, craps::TableEnd how) {
  // Adds the command row and remembers the ending, but leaves the session open. The ending is
  // remembered even when the journal is off.
  journal_.record_way_out(end_text(how));
}

// Closes the session with the ending on_end left, so it must follow on_end; with no ending
// remembered, it does nothing.
void CrapsRecorder::on_saved(const CrapsGame&) { journal_.end_way_out(); }

}  // namespace felt::journal
