// Times the summing up of the journal's sessions (what a table does once as it ends a session),
// every statistics page's figures and the CSV export over one journal, each beside a plain
// count of the roll table measured in the same run (bench/run turns them into ratios):
//
//   statistics_timing JOURNAL EXPORT_DIR
//
// Prints one line per figure: its name and the best wall time of a few runs, in seconds. The
// first line is the reference.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "statistics/csv_export.h"
#include "statistics/session_summary.h"
#include "statistics/statistics.h"

namespace {

using felt::journal::Database;
namespace j = felt::journal;

constexpr int kRuns = 3;  // the best of a few: anything else on the machine only slows one down

double best_seconds(const std::function<void()>& work) {
  double best = 1e300;
  for (int i = 0; i < kRuns; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: statistics_timing JOURNAL EXPORT_DIR\n", stderr);
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is measured
  std::optional<Database> db = j::open_for_statistics(argv[1]);
  if (!db) {
    std::fprintf(stderr, "statistics_timing: no journal in %s\n", argv[1]);
    return 1;
  }
  std::int64_t newest = 0, sink = 0;
  {
    Database& d = *db;
    j::Statement s = d.prepare("SELECT max(id) FROM session");
    if (s.step()) newest = s.integer(0);
  }
  auto row = [](const char* name, double seconds) { std::printf("%s %.6f\n", name, seconds); };
  row("reference: SELECT count(*) FROM roll", best_seconds([&] {
        j::Statement s = db->prepare("SELECT count(*) FROM roll");
        s.step();
        sink += s.integer(0);
      }));
  {
    // Summed up again from the rows each time; the journal is the bench's own scratch copy.
    Database writable(argv[1], Database::Access::write_existing);
    row("summing up every session (once, as each ends)", best_seconds([&] {
          writable.exec("DELETE FROM statistics_session");
          sink += static_cast<std::int64_t>(j::summarise_ended_sessions(writable));
        }));
  }
  row("opening the journal for statistics", best_seconds([&] {
        sink += j::open_for_statistics(argv[1]).has_value() ? 1 : 0;
      }));
  const j::Range all = j::Range::all_time();
  const j::Range session = j::Range::one_session(newest);
  const j::Range today = j::Range::today();
  row("sessions page (20 newest)", best_seconds([&] { sink += j::sessions(*db, all, 0, 20).total; }));
  row("sessions page, today", best_seconds([&] { sink += j::sessions(*db, today, 0, 20).total; }));
  row("bets against their odds, all time", best_seconds([&] { sink += static_cast<std::int64_t>(j::bets_against_odds(*db, all).size()); }));
  row("bets against their odds, one session", best_seconds([&] { sink += static_cast<std::int64_t>(j::bets_against_odds(*db, session).size()); }));
  row("dice, all time", best_seconds([&] { sink += j::dice(*db, all).rolls; }));
  row("draws, all time", best_seconds([&] { sink += j::draws(*db, all).games; }));
  row("players, all time", best_seconds([&] { sink += static_cast<std::int64_t>(j::players(*db, all).size()); }));
  row("chart: one session's rolls (78 points)", best_seconds([&] { sink += static_cast<std::int64_t>(j::session_result_series(*db, newest, 78).size()); }));
  row("chart: over sessions", best_seconds([&] { sink += static_cast<std::int64_t>(j::sessions_result_series(*db, all).size()); }));
  row("CSV export (five files)", best_seconds([&] {
        const auto files = j::export_csv(argv[1], argv[2]);
        sink += files ? static_cast<std::int64_t>(files->size()) : 0;
      }));
  std::uintmax_t bytes = 0;
  for (const auto& e : std::filesystem::directory_iterator(argv[2]))
    if (e.is_regular_file()) bytes += e.file_size();
  std::printf("export bytes %ju\n", bytes);
  return sink == 0 ? 1 : 0;  // the figures were used, so none was optimised away
}
