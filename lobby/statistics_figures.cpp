// Gathering a range's figures; see statistics_figures.h.
#include "lobby/statistics_figures.h"

namespace felt {

std::string range_name(const journal::Range& range) {
  switch (range.kind) {
    case journal::Range::Kind::session: return "session " + std::to_string(range.session);
    case journal::Range::Kind::since: return "today";
    case journal::Range::Kind::all_time: break;
  }
  return "all time";
}

StatisticsFigures gather_statistics(journal::Database& db, const journal::Range& range,
                                    bool with_session_list) {
  StatisticsFigures f;
  f.range = range;
  f.range_name = range_name(range);
  if (with_session_list) {
    const journal::Range all = journal::Range::all_time();
    const std::int64_t total = journal::sessions(db, all, 0, 1).total;
    f.sessions = journal::sessions(db, all, 0, total).sessions;
  }
  if (range.kind == journal::Range::Kind::session) {
    std::vector<journal::SessionFigures> one = journal::sessions(db, range, 0, 1).sessions;
    if (!one.empty()) f.session = std::move(one.front());
  }
  f.bets = journal::bets_against_odds(db, range);
  f.dice = journal::dice(db, range);
  f.draws = journal::draws(db, range);
  f.players = journal::players(db, range);
  f.series_over_plays = range.kind == journal::Range::Kind::session;
  f.result_series = f.series_over_plays
                        ? journal::session_result_series(db, range.session, kChartPoints)
                        : journal::sessions_result_series(db, range);
  return f;
}

}  // namespace felt
