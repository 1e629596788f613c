// Gathering a range's figures; see statistics_figures.h.
#include "lobby/statistics_figures.h"

namespace felt {

// Collects one range's figures from the journal's queries, part by part. figures_for sets the
// range and its name, gather_part fills one part and marks it, so that a second call asks nothing,
// and gather_statistics looks up a one-session range's session and then runs the parts in order.
std::string range_name(const journal::Range& range) {
  switch (range.kind) {
    case journal::Range::Kind::session: return "session " + std::to_string(range.session);
    case journal::Range::Kind::since: return "today";
    case journal::Range::Kind::all_time: break;
  }
  return "all time";
}

StatisticsFigures figures_for(const journal::Range& range) {
  StatisticsFigures f;
  f.range = range;
  f.range_name = range_name(range);
  f.series_over_plays = range.kind == journal::Range::Kind::session;
  return f;
}

void gather_part(journal::Database& db, int part, StatisticsFigures& f) {
  // at() throws for a part outside 0 to 4. The mark is set only after the queries, so one that
  // throws leaves its part to be asked for again.
  bool& done = f.gathered.at(static_cast<std::size_t>(part));
  if (done) return;
  const journal::Range& range = f.range;
  switch (part) {
    case 0: {
      const journal::Range all = journal::Range::all_time();
      // How many first, with no session's figures worked out for it.
      const std::int64_t total = journal::sessions(db, all, 0, 0).total;
      f.sessions = journal::sessions(db, all, 0, total).sessions;
      break;
    }
    case 1: f.bets = journal::bets_against_odds(db, range); break;
    case 2:
      f.dice = journal::dice(db, range);
      f.draws = journal::draws(db, range);
      break;
    case 3: f.players = journal::players(db, range); break;
    // gathered[2] stays unset when the dice are fetched here, because that part's draws are still
    // missing.
    case 4:
      // The dice histogram is drawn from part 3's dice.
      if (!f.gathered[2]) f.dice = journal::dice(db, range);
      f.result_series = f.series_over_plays
                            ? journal::session_result_series(db, range.session, kChartPoints)
                            : journal::sessions_result_series(db, range);
      break;
  }
  done = true;
}

StatisticsFigures gather_statistics(journal::Database& db, const journal::Range& range,
                                    bool with_session_list) {
  StatisticsFigures f = figures_for(range);
  if (range.kind == journal::Range::Kind::session) {
    std::vector<journal::SessionFigures> one = journal::sessions(db, range, 0, 1).sessions;
    if (!one.empty()) f.session = std::move(one.front());
  }
  // Starting at 1 leaves gathered[0] false, and the sessions part then stands as its one empty
  // page.
  for (int part = with_session_list ? 0 : 1; part < 5; ++part) gather_part(db, part, f);
  return f;
}

}  // namespace felt
