// The keno rows of the journal; see keno_recorder.h and the schema in schema.cpp.
#include "journal/keno_recorder.h"

#include "journal/exact_number.h"
#include "journal/resume_point.h"
#include "journal/session_start.h"
#include "keno/draw_core.h"
#include "keno/keno.h"
#include "keno/state.h"

namespace felt::journal {
namespace {

using keno::KenoGame;

// The session table stores these exact spellings, so a new way out needs both a constant in
// `ending` and a case here.
std::string_view end_text(keno::TableEnd how) {
  switch (how) {
    case keno::TableEnd::keep_scores: return ending::keep_scores;
    case keno::TableEnd::totals_only: return ending::totals_only;
    case keno::TableEnd::reset: return ending::reset;
  }
  // Reached only by a value that no case names; without a default label a compiler can warn when
  // an enumerator is left out.
  return "?";
}

// Numbers 1..count of a 1-based array, blank-separated.
template <class Array>
std::string number_list(const Array& numbers, int count) {
  // Slot 0 is skipped: slots 1 to 3 holding 7, 12 and 30 with a count of 3 give "7 12 30". A count
  // of 0 gives an empty string, not NULL.
  std::string out;
  for (int i = 1; i <= count; ++i) {
    if (i > 1) out += ' ';
    out += std::to_string(numbers[static_cast<std::size_t>(i)]);
  }
  return out;
}

// One card as a command; returns its place in the session.
std::int64_t insert_command(Journal& j, std::string_view kind, const KenoGame& game, int c) {
  const keno::Card& card = game.cards[static_cast<std::size_t>(c)];
  // The number is taken once and returned, so that the caller can file the resume point under the
  // same place as the command row.
  const std::int64_t seq = j.next_seq();
  // The values are bound by position: the eleven arguments must keep the order of the column list.
  // The bank goes in twice, as a double for arithmetic and as exact text.
  j.statement(
       "INSERT INTO command (session_id, seq, at, kind, seat, amount, spot, spots, name, bank,"
       " bank_exact) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
      .bind_all(j.session(), seq, now_text(), kind, c, int(card.bet_amount),
                int(card.spot_count), number_list(card.spots, card.spot_count), card.player_name,
                double(card.bank.value()), exact_text(card.bank))
      .run();
  return seq;
}

// The resume point after a command: see craps_recorder.cpp.
void record_command_resume_point(Journal& j, std::int64_t seq, const KenoGame& game) {
  record_resume_point(j, seq, static_cast<std::int64_t>(game.games_to_date.value()),
                      keno::kept_scores_image(game));
}

}  // namespace

void KenoRecorder::on_start(const KenoGame& game, Int16 seed) {
  journal_.transaction([&](Journal& j) {
    // The session begins before any seat row, because those rows carry the id that j.session()
    // then returns. An empty path passes no starting file.
    j.begin_session(seed, statistics_file_.empty()
                              ? std::nullopt
                              : std::optional(starting_file(statistics_file_, game.games_to_date)));
    // Every card gets a row, even one without a bet. The name stored here holds for the seat until
    // a command carries another.
    for (int c = 1; c <= keno::kCards; ++c) {
      const keno::Card& card = game.cards[static_cast<std::size_t>(c)];
      j.statement(
           "INSERT INTO seat (session_id, seat, name, bank, bank_exact, bet_amount, bet_spot,"
           " spots) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
          .bind_all(j.session(), c, card.player_name, double(card.bank.value()),
                    exact_text(card.bank), int(card.bet_amount), int(card.spot_count),
                    number_list(card.spots, card.spot_count))
          .run();
    }
  });
}

void KenoRecorder::on_bet(const KenoGame& game, int card) {
  journal_.transaction([&](Journal& j) {
    // The command is inserted first, as the inner call, and its number then keys the resume point.
    // Both share one transaction, so neither is committed without the other.
    record_command_resume_point(j, insert_command(j, "bet", game, card), game);
  });
}

void KenoRecorder::on_name(const KenoGame& game, int card) {
  journal_.transaction([&](Journal& j) {
    record_command_resume_point(j, insert_command(j, "name", game, card), game);
  });
}

void KenoRecorder::on_cancel(const KenoGame& game, int card) {
  journal_.transaction([&](Journal& j) {
    // The row is written from the card before clearing, so it still shows the leaver's name, bet
    // and bank.
    const std::int64_t seq = insert_command(j, "cancel", game, card);
    // Told before the card is cleared: the image is of the game as the cancel leaves it.
    KenoGame after = game;
    // Only the copy is cleared; the table's own game is const here.
    keno::clear_card(after, card);
    record_command_resume_point(j, seq, after);
  });
}

void KenoRecorder::on_draw(const KenoGame& game, const keno::DrawOutcome& draw) {
  journal_.transaction([&](Journal& j) {
    const std::int64_t seq = j.next_seq();
    j.statement(
         "INSERT INTO draw (session_id, seq, at, numbers, games_today, games_today_exact,"
         " games_to_date, games_to_date_exact, house_pl_today, house_pl_today_exact,"
         " house_profit_to_date, house_profit_to_date_exact, total_bet_to_date,"
         " total_bet_to_date_exact) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind_all(j.session(), seq, now_text(), number_list(draw.numbers, keno::kDrawn),
                  double(draw.games_today.value()), exact_text(draw.games_today),
                  double(draw.games_to_date.value()), exact_text(draw.games_to_date),
                  double(draw.house_pl_today.value()), exact_text(draw.house_pl_today),
                  double(draw.house_profit_to_date.value()),
                  exact_text(draw.house_profit_to_date), double(draw.total_bet_to_date.value()),
                  exact_text(draw.total_bet_to_date))
        .run();
    // Read before the loop: each card_outcome insert would replace the connection's last row id,
    // and the outcomes must all point to the draw.
    const std::int64_t draw_id = j.db().last_insert_id();
    for (int c = 1; c <= keno::kCards; ++c) {
      const keno::CardOutcome& o = draw.cards[static_cast<std::size_t>(c)];
      // A card that took no part gets no row. All three tests are needed: a stake of 5 that pays 5
      // may leave the bank unchanged, yet it was played.
      if (o.stake == 0 && o.paid == 0 && o.bank_before == o.bank_after) continue;
      j.statement(
           "INSERT INTO card_outcome (draw_id, card, stake, spot_count, spots, hits, paid,"
           " bank_before, bank_before_exact, bank_after, bank_after_exact)"
           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
          .bind_all(draw_id, c, int(o.stake), int(o.spot_count),
                    number_list(o.spots, o.spot_count), int(o.hits), int(o.paid),
                    double(o.bank_before.value()), exact_text(o.bank_before),
                    double(o.bank_after.value()), exact_text(o.bank_after))
          .run();
    }
    // Filed under the draw's own number and in its transaction, so the resume point and the game's
    // rows are committed together or not at all.
    record_resume_point(j, seq, static_cast<std::int64_t>(draw.games_to_date.value()),
                        keno::kept_scores_image(game));
  });
}

// Must come before on_saved, which ends the session with the text recorded here.
void KenoRecorder::on_end(const KenoGame&, keno::TableEnd how) {
  journal_.record_way_out(end_text(how));
}

void KenoRecorder::on_saved(const KenoGame&) { journal_.end_way_out(); }

}  // namespace felt::journal
