// Summaries of ended sessions; see session_summary.h.
#include "statistics/session_summary.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

namespace felt::journal {
namespace {

using detail::DiceTally;
using detail::DrawTally;
using detail::MoneyTally;
using detail::PlayerTally;
using detail::PlayTally;
using detail::Scope;

// The layout of a summary row. A reader only takes summaries of its own layout; a program with
// another layout works the session out again and replaces the row. Layout 2: the money's
// stake_squares square the stakes one roll or game decides together (layout 1 squared each
// stake apart, too small a band for crowded spots), with the outcomes counted, and the order
// tests' sums kept.
constexpr int kLayout = 2;

// The series is stored as the doubles' bytes.
static_assert(std::endian::native == std::endian::little, "summaries store little-endian doubles");

// Asks SQLite's own catalogue, which can be read in any database, because preparing a query on a
// missing statistics_session would fail. Without the table, sources() leaves the whole range to
// the rows, and stored_plays() and stored_series() return nothing.
bool has_summaries(Database& db) {
  Statement s = db.prepare(
      "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'statistics_session'");
  return s.step();
}

// The summaries (alias c) that stand for a whole session of the range; ?1 as in_range binds it.
// Since a time: a session whose every roll or game is since then (one without any is left to its
// rows, which cost nothing).
std::string covered(const Range& range) {
  // The layout test is in every case, so a row of another layout never counts as covering its
  // session; sources() then lists that session among those to read from the rows.
  const std::string layout = "c.layout = " + std::to_string(kLayout);
  switch (range.kind) {
    case Range::Kind::all_time: return layout;
    case Range::Kind::session: return layout + " AND c.session_id = ?1";
    // Journal times compare as text. A session whose first play was at 08:00 is not covered by a
    // range since 09:00, even if it went on until noon: its summary cannot be split. The "" of a
    // session without plays sorts before any time.
    case Range::Kind::since: return layout + " AND c.first_at >= ?1";
  }
  return layout;
}

template <std::size_t N>
std::string counts_text(const std::array<std::int64_t, N>& counts) {
  // Blanks stand only between numbers, so {3, 0, 12} becomes "3 0 12". A leading blank would stop
  // add_counts() at once, because from_chars does not skip white space.
  std::string text;
  for (std::size_t i = 0; i < N; ++i) text += (i ? " " : "") + std::to_string(counts[i]);
  return text;
}

// A stored list of counts; a damaged one reads as far as it goes.
template <std::size_t N>
void add_counts(std::string_view text, std::array<std::int64_t, N>& counts) {
  const char* p = text.data();
  const char* end = p + text.size();
  for (std::size_t i = 0; i < N && p < end; ++i) {
    std::int64_t n = 0;
    const auto [next, ec] = std::from_chars(p, end, n);
    // What was added before the unreadable part stays, and the remaining counts are left as they
    // were. Nothing is reported to the caller.
    if (ec != std::errc()) return;
    counts[i] += n;
    p = next;
    while (p < end && *p == ' ') ++p;
  }
}

// The order tests' sums of the dice, then of the draws: eight whole numbers.
std::array<std::int64_t, 8> order_counts(const DiceTally& dice, const DrawTally& draws) {
  // The positions are part of the stored layout: 0 to 3 are the dice, 4 to 7 the draws, and
  // add_orders() takes them apart by the same places. Changing the order here alone would mix up
  // the sums of rows already stored.
  const detail::OrderTally& a = dice.order;
  const detail::OrderTally& b = draws.order;
  return {a.pairs, a.changes, a.serial_pairs, a.serial_sum,
          b.pairs, b.changes, b.serial_pairs, b.serial_sum};
}

void add_orders(std::string_view text, detail::OrderTally& dice, detail::OrderTally& draws) {
  // Starts at zeros, so a text that is cut short adds 0 for the sums it lacks.
  std::array<std::int64_t, 8> c{};
  add_counts(text, c);
  dice.add({c[0], c[1], c[2], c[3]});
  draws.add({c[4], c[5], c[6], c[7]});
}

std::string series_bytes(const std::vector<double>& series) {
  std::string bytes(series.size() * sizeof(double), '\0');
  // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
  // Three doubles make 24 bytes.
  if (!series.empty()) std::memcpy(bytes.data(), series.data(), bytes.size());
  return bytes;
}

// The time of the session's first roll or game ("" for none), whichever table it says it is.
std::string first_play_at(Database& db, std::int64_t session) {
  // min() over a table without the session's plays is NULL, and the outer min() ignores it, so the
  // time comes from whichever table has plays. With none in either, coalesce turns the NULL into
  // "".
  Statement s = db.prepare(
      "SELECT coalesce(min(at), '') FROM (SELECT min(at) AS at FROM roll WHERE session_id = ?1"
      " UNION ALL SELECT min(at) FROM draw WHERE session_id = ?1)");
  s.bind(1, session);
  return s.step() ? s.text(0) : std::string();
}

// Deletes and inserts in several statements and begins no transaction itself: it relies on the one
// summarise_session() holds, so that a failure halfway leaves no partial summary.
void store(Database& db, std::int64_t session, const std::string& first_at, const PlayTally& play,
           const MoneyTally& money, const DiceTally& dice, const DrawTally& draws,
           const PlayerTally& players, const std::vector<double>& series) {
  db.prepare("DELETE FROM statistics_session WHERE session_id = ?1").bind(1, session).run();
  Statement row = db.prepare(
      "INSERT INTO statistics_session (session_id, layout, first_at, plays, money_bet,"
      " house_result, rolls, totals, faces1, faces2, points_made, points_set, longest_hand, games,"
      " numbers, series, orders) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  // Fills parameters 1 to 15 in the order of the column list; the series and the orders follow by
  // number as 16 and 17. A new column has to be added at the same place in the list, the values
  // and the binds.
  row.bind_all(session, kLayout, first_at, play.plays, play.money_bet, play.house, dice.rolls,
               counts_text(dice.totals), counts_text(dice.faces[0]), counts_text(dice.faces[1]),
               dice.points_made, dice.points_set, dice.longest_hand, draws.games,
               counts_text(draws.numbers));
  row.bind_blob(16, series_bytes(series));
  // The text is a temporary that lives until the end of this full expression. With run() in the
  // same expression, the view is still valid when the row is written.
  row.bind(17, std::string_view(counts_text(order_counts(dice, draws)))).run();
  Statement m = db.prepare(
      "INSERT INTO statistics_money (session_id, table_name, spot, stake, money_bet, decisions,"
      " stake_squares, house_result, outcomes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  // Craps money is kept per spot alone, so the stake column gets 0 and stored_money() ignores it.
  // Keno is kept per pair, whose two parts go into spot and stake.
  for (const auto& [spot, b] : money.craps)
    m.bind_all(session, std::string_view("craps"), spot, 0, b.bet, b.decisions, b.stake_squares,
               b.house, b.outcomes)
        .run();
  for (const auto& [key, b] : money.keno)
    m.bind_all(session, std::string_view("keno"), key.first, key.second, b.bet, b.decisions,
               b.stake_squares, b.house, b.outcomes)
        .run();
  Statement p = db.prepare(
      "INSERT INTO statistics_player (session_id, table_name, name, plays, money_bet, net_result)"
      " VALUES (?, ?, ?, ?, ?, ?)");
  // The set of sessions is not stored: each row carries its session's id, from which
  // stored_players() builds the set again.
  for (const auto& [key, sums] : players.by_name)
    p.bind_all(session, key.first, key.second, sums.plays, sums.bet, sums.net).run();
}

}  // namespace

// True only when a summary was written and committed. False covers a caller's open transaction, a
// session that is unknown, unfinished or already summarised in this layout, and a database that is
// busy, locked or read-only; other SQLite errors are thrown.
bool summarise_session(Database& db, std::int64_t session) {
  // Inside a caller's transaction: not ours to begin, nor to roll back on a failure.
  if (sqlite3_get_autocommit(db.handle()) == 0) return false;
  // Deferred: what is read below is one snapshot, and the first write fails (SQLITE_BUSY) if
  // anything was committed since it was taken, so a summary never mixes two states of the rows.
  db.exec("BEGIN");
  try {
    Statement s = db.prepare(
        "SELECT s.table_name, s.ended_at IS NOT NULL, EXISTS (SELECT 1 FROM statistics_session c"
        " WHERE c.session_id = s.id AND c.layout = ?2) FROM session s WHERE s.id = ?1");
    s.bind(1, session).bind(2, kLayout);
    if (!s.step() || s.integer(1) == 0 || s.integer(2) != 0) {
      db.exec("ROLLBACK");
      return false;
    }
    const bool craps = s.text(0) == "craps";
    const Range range = Range::one_session(session);
    const Scope scope(range);
    // The tallies are worked out from the rows, never from stored summaries, and all within the
    // transaction begun above, so they describe the same state of the session.
    const PlayTally play = detail::play_rows(db, range, session, craps);
    const MoneyTally money = detail::money_rows(db, scope);
    const DiceTally dice = detail::dice_rows(db, scope);
    const DrawTally draws = detail::draw_rows(db, scope);
    const PlayerTally players = detail::player_rows(db, scope);
    const std::vector<double> series = detail::series_rows(db, session);
    store(db, session, first_play_at(db, session), play, money, dice, draws, players, series);
    db.exec("COMMIT");
    return true;
  } catch (const SqliteError& e) {
    // Called directly with its result ignored: SQLite may already have rolled back by itself, and
    // an error from this second ROLLBACK must not hide the one being handled.
    sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    // These say that the summary cannot be written now, not that the journal is damaged. The
    // session stays without one, so a later summarise_ended_sessions() finds it again.
    if (e.code() == SQLITE_BUSY || e.code() == SQLITE_LOCKED || e.code() == SQLITE_READONLY)
      return false;
    throw;
  }
}

void summarise_as_sessions_end(Journal& journal, std::int64_t most_plays) {
  journal.after_session_end([most_plays](Database& db, std::int64_t session) {
    // Counted no further than the limit: a long session is not walked through to find it long.
    Statement s = db.prepare(
        "SELECT (SELECT count(*) FROM (SELECT 1 FROM roll WHERE session_id = ?1 LIMIT ?2))"
        " + (SELECT count(*) FROM (SELECT 1 FROM draw WHERE session_id = ?1 LIMIT ?2))");
    // One more than the limit is enough to tell: with a limit of 1000 the count of a table stops
    // at 1001, so a session of 1000 plays is summarised and a longer one is left.
    s.bind(1, session).bind(2, most_plays + 1);
    if (s.step() && s.integer(0) <= most_plays) summarise_session(db, session);
  });
}

std::size_t summarise_ended_sessions(Database& db, const SummaryReport& progress) {
  std::vector<std::pair<std::int64_t, bool>> waiting;  // (session, craps)
  {
    // The ids are gathered in full before any work starts, because summarise_session() writes to
    // the very table this query tests.
    Statement s = db.prepare(
        "SELECT s.id, s.table_name = 'craps' FROM session s WHERE s.ended_at IS NOT NULL AND"
        " NOT EXISTS (SELECT 1 FROM statistics_session c WHERE c.session_id = s.id AND"
        " c.layout = ?1) ORDER BY s.id");
    s.bind(1, kLayout);
    while (s.step()) waiting.emplace_back(s.integer(0), s.integer(1) != 0);
  }
  std::size_t stored = 0;
  for (std::size_t i = 0; i < waiting.size(); ++i) {
    const auto [session, craps] = waiting[i];
    // The plays are counted only for a caller that wants reports, and each report comes before its
    // session is worked on: the first has index 0.
    if (progress) {
      Statement count = db.prepare(std::string("SELECT count(*) FROM ") + (craps ? "roll" : "draw") +
                                   " WHERE session_id = ?1");
      count.bind(1, session);
      count.step();
      progress({i, waiting.size(), session, count.integer(0)});
    }
    // A session that could not be stored is passed over and the rest go on, so the result may be
    // lower than the number waiting.
    if (summarise_session(db, session)) ++stored;
  }
  return stored;
}

}  // namespace felt::journal

namespace felt::journal::detail {

// Splits the range so that no session is counted twice: the stored_ functions take those with a
// covering summary, and rest names the others, to be read row by row. Without summary tables,
// stored stays false and rest is the whole range.
Sources sources(Database& db, const Range& range) {
  Sources from{range, false, Scope(range)};
  if (!has_summaries(db)) return from;
  from.stored = true;
  const bool one = range.kind == Range::Kind::session;
  Statement s = ranged(db,
                       std::string("SELECT s.id FROM session s WHERE ") + (one ? "s.id = ?1 AND " : "") +
                           "NOT EXISTS (SELECT 1 FROM statistics_session c WHERE c.session_id = s.id"
                           " AND " + covered(range) + ") ORDER BY s.id",
                       range);
  std::vector<std::int64_t> rest;
  while (s.step()) rest.push_back(s.integer(0));
  if (!one) {
    // If none of, say, 40 sessions is covered, the scope keeps no list, and readers such as
    // player_rows() can go through whole tables. Stored stays true, but the summary queries then
    // find nothing to add.
    Statement all = db.prepare("SELECT count(*) FROM session");
    all.step();
    // Every session to be read: no list to read them by.
    if (static_cast<std::int64_t>(rest.size()) == all.integer(0)) return from;
  }
  from.rest = Scope(range, std::move(rest));
  return from;
}

MoneyTally stored_money(Database& db, const Sources& from) {
  MoneyTally t;
  if (!from.stored) return t;
  Statement s = ranged(db,
                       "SELECT m.table_name = 'craps', m.spot, m.stake, sum(m.money_bet),"
                       " sum(m.decisions), sum(m.stake_squares), sum(m.house_result),"
                       " sum(m.outcomes)"
                       " FROM statistics_money m JOIN statistics_session c ON c.session_id ="
                       " m.session_id WHERE " +
                           covered(from.range) + " GROUP BY 1, 2, 3",
                       from.range);
  while (s.step()) {
    // Built by position, so the fields of BetMoney and the sums in the query must stay in the same
    // order.
    const BetMoney b{s.real(3), s.integer(4), s.real(5), s.real(6), s.integer(7)};
    const int spot = static_cast<int>(s.integer(1));
    if (s.integer(0) != 0) t.craps[spot].add(b);
    else t.keno[{spot, static_cast<int>(s.integer(2))}].add(b);
  }
  return t;
}

DiceTally stored_dice(Database& db, const Sources& from) {
  DiceTally t;
  if (!from.stored) return t;
  Statement s = ranged(db,
                       "SELECT c.session_id, c.rolls, c.totals, c.faces1, c.faces2, c.points_made,"
                       " c.points_set, c.longest_hand, c.orders FROM statistics_session c"
                       " WHERE c.rolls > 0"
                       " AND " +
                           covered(from.range) + " ORDER BY c.session_id",
                       from.range);
  // Merged session by session and not summed in SQL: the counts are lists held as text, and the
  // longest hand has to keep the id of the session it came from.
  while (s.step()) {
    DiceTally one;
    one.rolls = s.integer(1);
    add_counts(s.text(2), one.totals);
    add_counts(s.text(3), one.faces[0]);
    add_counts(s.text(4), one.faces[1]);
    one.points_made = s.integer(5);
    one.points_set = s.integer(6);
    one.longest_hand = s.integer(7);
    one.longest_hand_session = s.integer(0);
    // The orders text holds the sums of both games. Only the dice half is wanted here; the draws'
    // half goes into a tally that is dropped, and stored_draws() does the reverse.
    detail::OrderTally unused;
    add_orders(s.text(8), one.order, unused);
    t.add(one);
  }
  return t;
}

DrawTally stored_draws(Database& db, const Sources& from) {
  DrawTally t;
  if (!from.stored) return t;
  Statement s = ranged(db,
                       "SELECT c.games, c.numbers, c.orders FROM statistics_session c"
                       " WHERE c.games > 0 AND " +
                           covered(from.range),
                       from.range);
  while (s.step()) {
    t.games += s.integer(0);
    add_counts(s.text(1), t.numbers);
    detail::OrderTally unused;
    add_orders(s.text(2), unused, t.order);
  }
  return t;
}

PlayerTally stored_players(Database& db, const Sources& from) {
  PlayerTally t;
  if (!from.stored) return t;
  Statement s = ranged(db,
                       "SELECT p.table_name, p.name, p.session_id, p.plays, p.money_bet,"
                       " p.net_result FROM statistics_player p JOIN statistics_session c"
                       " ON c.session_id = p.session_id WHERE " + covered(from.range),
                       from.range);
  while (s.step()) {
    // The key is table and name together, so one name at both craps and keno keeps two separate
    // sums. A name's rows from several sessions add up in one entry.
    PlayerSums& sums = t.by_name[{s.text(0), s.text(1)}];
    sums.sessions.insert(s.integer(2));
    sums.plays += s.integer(3);
    sums.bet += s.real(4);
    sums.net += s.real(5);
  }
  return t;
}

std::optional<PlayTally> stored_plays(Database& db, const Range& range, std::int64_t session) {
  if (!has_summaries(db)) return std::nullopt;
  Statement s = ranged(db,
                       "SELECT c.plays, c.money_bet, c.house_result FROM statistics_session c"
                       " WHERE c.session_id = ?2 AND " + covered(range),
                       range);
  // The session is ?2 because covered() keeps ?1 for the range's own value. Nothing is returned
  // when a range since some time begins after the session's first play, even though a summary
  // exists.
  s.bind(2, session);
  if (!s.step()) return std::nullopt;
  return PlayTally{s.integer(0), s.real(1), s.real(2)};
}

std::optional<std::vector<double>> stored_series(Database& db, std::int64_t session) {
  if (!has_summaries(db)) return std::nullopt;
  Statement s = db.prepare(
      "SELECT series FROM statistics_session WHERE session_id = ?1 AND layout = ?2");
  s.bind(1, session).bind(2, kLayout);
  if (!s.step()) return std::nullopt;
  const std::string bytes = s.blob(0);
  // The division drops an incomplete double at the end: 20 bytes give 2 values, and the copy takes
  // 16 bytes, the size of the vector and not of the blob. An empty series is still a stored one,
  // unlike the nullopt for no summary.
  std::vector<double> series(bytes.size() / sizeof(double));
  if (!series.empty()) std::memcpy(series.data(), bytes.data(), series.size() * sizeof(double));
  return series;
}

}  // namespace felt::journal::detail
