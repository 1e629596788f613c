// The keys of a long craps evening for the journal soak: eight players bet on spots that change
// every few dozen rolls (every kind of spot in turn, amounts 5 to 49), and the shooter rolls
// ROLLS times. Written to standard output, for the craps program's scripted mode:
//
//   soak_keys 1000000 > keys && FELT_PACE=0 craps < keys
//
// The same keys drive the soak test (a short run) and bench/run (a million rolls), so that both
// measure the journal under one load. A bet the rules refuse at that moment (a line bet while a
// point is on) escapes its entry and the player keeps what he had.
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kPlayers = 8;
constexpr int kSpots = 29;
constexpr long kRollsPerRound = 40;  // rolls between two rounds of new bets

// The numeric keypad's keys, which the marker reads in scripted mode: 7 jumps to the first
// spot, 6 steps to the next.
void bet(std::string& keys, int player, int amount, int spot) {
  keys += static_cast<char>('a' + player);
  keys += std::to_string(amount);
  keys += "\r7";
  keys.append(static_cast<std::size_t>(spot - 1), '6');
  keys += "\r\x1b";
}

}  // namespace

int main(int argc, char** argv) {
  const long rolls = argc == 2 ? std::strtol(argv[1], nullptr, 10) : 0;
  if (rolls <= 0) {
    std::fputs("usage: soak_keys ROLLS\n", stderr);
    return 2;
  }
  std::string keys;
  for (long round = 0; round * kRollsPerRound < rolls; ++round) {
    for (int p = 0; p < kPlayers; ++p) {
      const long spot = (round * 3 + p * 4) % kSpots + 1;
      const long amount = 5 + (round * 7 + p * 11) % 45;
      bet(keys, p, static_cast<int>(amount), static_cast<int>(spot));
    }
    const long n = std::min(kRollsPerRound, rolls - round * kRollsPerRound);
    keys.append(static_cast<std::size_t>(n), ' ');
    if (keys.size() > (1u << 20)) {
      std::fwrite(keys.data(), 1, keys.size(), stdout);
      keys.clear();
    }
  }
  std::fwrite(keys.data(), 1, keys.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
