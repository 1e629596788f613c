// Times the table's exit after F10 Y at the end of a long session, the journal's part of it, for
// bench/run:
//
//   exit_timing JOURNAL [ROLLS]
//
// A session of ROLLS rolls (a million by default) of eight players is written to JOURNAL (a new
// file) by the craps recorder, fed by the game's own roll core instead of scripted keys: the same
// rows a scripted evening writes (its bets as commands, each roll with its outcomes, money steps
// and resume point), without drawing its screens. Then the way out is recorded, the session ended
// and the journal closed, as the table does between the operator's Y and the hand-over to the
// lobby. Prints one line per figure, a name and a value:
//   recording         seconds for the rolls (durable commits, as the table makes them)
//   exit              seconds from F10 Y to the journal closed
//   summing up        seconds to sum the session up from its rows, what the exit once waited for
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "craps/craps.h"
#include "craps/roll_core.h"
#include "journal/craps_recorder.h"
#include "journal/journal.h"
#include "statistics/session_summary.h"

namespace {

namespace j = felt::journal;
using felt::Int16;
using felt::Single;
using felt::craps::Spot;

constexpr long kRollsPerRound = 40;  // rolls between two rounds of new bets, as the soak's keys

double seconds_of(const std::function<void()>& work) {
  const auto t0 = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Eight players who bet again every round where the table lets them: the line on a come-out, the
// come while a point is on, the place bets and the field at any time; stakes 5 to 49.
void place_bets(felt::craps::CrapsGame& game, j::CrapsRecorder& recorder, long round) {
  for (int p = 1; p <= felt::craps::kPlayers; ++p) {
    felt::craps::PlayerRecord& r = game.players[static_cast<std::size_t>(p)];
    if (felt::craps::is_spot(r.bet_code)) continue;
    constexpr Spot kChoices[] = {Spot::pass_line, Spot::come, Spot::place6, Spot::field};
    Spot spot = kChoices[(round * 3 + p) % 4];
    if (felt::craps::is_line_spot(spot) && game.point != 0) spot = Spot::place6;
    if (spot == Spot::come && game.point == 0) spot = Spot::field;
    r.bet_amount = static_cast<Single>(5 + (round * 7 + p * 11) % 45);
    felt::craps::store_bet(game, p, spot);
    recorder.on_bet(game, p);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fputs("usage: exit_timing JOURNAL [ROLLS]\n", stderr);
    return 2;
  }
  const long rolls = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 1'000'000;
  bool faulted = false;
  auto report = [&](const std::string& line) {
    faulted = true;
    std::fprintf(stderr, "exit_timing: %s\n", line.c_str());
  };
  double exit = 0;
  double recording = 0;
  {
    std::optional<j::Journal> journal;
    journal.emplace(std::filesystem::path(argv[1]), "craps", report);
    j::summarise_as_sessions_end(*journal);  // as the programs do
    j::CrapsRecorder recorder(*journal);
    felt::craps::CrapsGame game;
    for (int p = 1; p <= felt::craps::kPlayers; ++p)
      game.players[static_cast<std::size_t>(p)].bank = 1'000'000;
    recorder.on_start(game, 1);
    unsigned seed = 12345;
    auto die = [&seed] {
      seed = seed * 1103515245u + 12345u;  // any fixed sequence: the dice need not be fair here
      return static_cast<Int16>((seed >> 16) % 6 + 1);
    };
    recording = seconds_of([&] {
      for (long i = 0; i < rolls; ++i) {
        if (i % kRollsPerRound == 0) place_bets(game, recorder, i / kRollsPerRound);
        const Int16 d1 = die();
        const Int16 d2 = die();
        recorder.on_roll(game, felt::craps::play_roll(game, d1, d2));
      }
    });
    const auto t0 = std::chrono::steady_clock::now();
    recorder.on_end(game, felt::craps::TableEnd::keep_scores);
    recorder.on_saved(game);
    // The journal closes (its log checkpointed) as the run unwinds to the hand-over.
    journal.reset();
    exit = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  if (faulted) return 1;
  j::Database db(std::filesystem::path(argv[1]), j::Database::Access::write_existing);
  const double summing = seconds_of([&] {
    db.exec("DELETE FROM statistics_session");
    j::summarise_ended_sessions(db);
  });
  std::printf("recording %.6f\nexit %.6f\nsumming up %.6f\n", recording, exit, summing);
  return 0;
}
