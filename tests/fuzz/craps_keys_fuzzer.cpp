// The craps table driven by arbitrary key streams on the headless console: no crash, no run-time
// error, and the table's invariants hold after every command.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "console/console.h"
#include "craps/craps.h"
#include "fuzz_keys.h"

namespace {

using felt::craps::CrapsGame;

bool valid_name(const std::string& name) {
  if (name.size() != 6) return false;
  for (unsigned char c : name)
    if (c != ' ' && (c < 65 || c > 127)) return false;
  return true;
}

void check(const CrapsGame& g) {
  const int p = g.point;
  if (!(p == 0 || p == 4 || p == 5 || p == 6 || p == 8 || p == 9 || p == 10)) std::abort();
  if (g.shooter_rolls < 0 || g.shooter_passes < 0) std::abort();
  if (g.dice_total != 0 && (g.dice_total < 2 || g.dice_total > 12)) std::abort();
  for (int i = 1; i <= felt::craps::kPlayers; ++i) {
    const auto& r = g.players[i];
    const int code = felt::craps::number(r.bet_code);
    if (!(code == 0 || code == felt::craps::kTakenDownCode || (code >= 1 && code <= 29)))
      std::abort();
    if (r.bet_amount < 0 || r.bet_amount > 500 || r.bet_amount != std::floor(r.bet_amount))
      std::abort();
    if (!std::isfinite(r.bank)) std::abort();
    if (!valid_name(g.player_name[i])) std::abort();
  }
  if (!std::isfinite(static_cast<double>(g.house_profit_to_date.value()))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  felt::fuzz::enter_scratch_directory("CRAPS.DAT", 4);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  felt::HeadlessBackend backend;
  felt::fuzz::script_bytes(backend, data, size);
  felt::Console con(backend, felt::Pacing{0});
  CrapsGame game;
  try {
    felt::craps::start_up(game, con);
    for (;;) {
      felt::craps::betting_wait(game, con);
      check(game);
    }
  } catch (const felt::ScriptEnded&) {
    // The keys ran out inside a command: the machine was switched off mid-entry, nothing is
    // saved, so the half-done state is not checked.
  } catch (const felt::ProgramStarted&) {
    check(game);  // the table was left through the end question: this state was saved
  }
  return 0;
}
