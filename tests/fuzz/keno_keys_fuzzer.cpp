// The keno table driven by arbitrary key streams on the headless console: no crash, no run-time
// error, and the table's invariants hold after every command.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "console/console.h"
#include "fuzz_keys.h"
#include "keno/keno.h"

namespace {

using felt::keno::KenoGame;

bool valid_name(const std::string& name) {
  if (name.size() != 4) return false;
  for (unsigned char c : name)
    if (c != ' ' && (c < 65 || c > 127)) return false;
  return true;
}

void check(const KenoGame& g) {
  for (int c = 1; c <= felt::keno::kCards; ++c) {
    const auto& card = g.cards[c];
    if (card.bet_amount < 0 || card.bet_amount > 20) std::abort();
    if (card.spot_count < 0 || card.spot_count > 15) std::abort();
    if (card.hits < 0 || card.hits > card.spot_count) std::abort();
    if (card.last_win < 0 || card.last_win > 25000) std::abort();
    int filled = 0;
    bool seen[81] = {};
    for (int s = 1; s <= 15; ++s) {
      const int n = card.spots[s];
      if (n < 0 || n > 80) std::abort();
      if (n == 0) continue;
      if (seen[n]) std::abort();
      seen[n] = true;
      ++filled;
    }
    if (filled != card.spot_count) std::abort();
    if (!std::isfinite(static_cast<double>(card.bank.value()))) std::abort();
    if (!valid_name(card.player_name)) std::abort();
  }
  for (int i = 1; i <= 20; ++i)
    if (g.last_draw[i] < 0 || g.last_draw[i] > 80) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  felt::fuzz::enter_scratch_directory("KENO.DAT", 6);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  felt::HeadlessBackend backend;
  felt::fuzz::script_bytes(backend, data, size);
  felt::Console con(backend, felt::Pacing{0});
  KenoGame game;
  try {
    felt::keno::start_up(game, con);
    for (;;) {
      felt::keno::betting_wait(game, con);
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
