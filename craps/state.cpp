// "CRAPS.DAT": one line of free-form numbers and quoted names, no line end. The three to-date
// totals are always read; everything else only when the file says the day's play was saved.
// Also what keeps the file able to hold the game: the roll-history helpers that keep a long hand
// inside its 100 entries, the travelled come bets' points carried through the history, and the
// stakes beside no bet dropped.
#include "craps/state.h"

#include <algorithm>

#include "console/console.h"

namespace felt::craps {
namespace {

constexpr int kFile = 1;
constexpr std::string_view kFileName = "CRAPS.DAT";

}  // namespace

int history_at(const CrapsGame& game, int index) {
  if (index < 1 || index > kHistory) return kNoRoll;
  return game.roll_history[static_cast<std::size_t>(index)];
}

void make_room_for_roll(CrapsGame& game) {
  while (game.shooter_rolls >= kHistory) {
    std::array<bool, kHistory + 1> referenced{};
    for (int p = 1; p <= kPlayers; ++p) {
      const int k = game.players[p].come_roll;
      if (k >= 1 && k <= kHistory) referenced[static_cast<std::size_t>(k)] = true;
    }
    // At most eight entries are referenced, so one of the hundred is always free.
    int drop = 1;
    while (referenced[static_cast<std::size_t>(drop)]) ++drop;
    std::copy(game.roll_history.begin() + drop + 1, game.roll_history.end(),
              game.roll_history.begin() + drop);
    game.roll_history[kHistory] = kNoRoll;
    for (int p = 1; p <= kPlayers; ++p) {
      int& k = game.players[p].come_roll;
      if (k > drop) k -= 1;
    }
    game.shooter_rolls = static_cast<Int16>(game.shooter_rolls - 1);
  }
}

void anchor_come_points(CrapsGame& game) {
  auto& history = game.roll_history;
  // Any come bet's entry, also that of a bet still waiting for its first roll.
  auto in_use = [&](int slot, int except) {
    for (int q = 1; q <= kPlayers; ++q)
      if (q != except && is_come_spot(spot_of(game.players[q])) &&
          game.players[q].come_roll == slot)
        return true;
    return false;
  };
  for (int p = 1; p <= kPlayers; ++p) {
    PlayerRecord& r = game.players[p];
    if (!is_come_spot(spot_of(r)) || r.come_point == kNoRoll) continue;
    const int slot = r.come_roll;
    if (slot >= 1 && slot <= kHistory && history[slot] == r.come_point) continue;
    // The bet's own entry has been overwritten by a later shooter: re-home it in an entry past the
    // current shooter's rolls, which nothing else reads. A shooter who has filled the history
    // leaves none; then an entry no come bet refers to gives way (nothing reads the old totals
    // of the hand).
    auto take = [&](int s) {
      if (in_use(s, p) && history[s] != r.come_point) return false;
      history[s] = r.come_point;
      r.come_roll = s;
      return true;
    };
    bool done = false;
    for (int s = kHistory; !done && s > game.shooter_rolls && s >= 1; --s) done = take(s);
    for (int s = 1; !done && s <= kHistory; ++s) done = take(s);
  }
}

void restore_come_points(CrapsGame& game) {
  for (int p = 1; p <= kPlayers; ++p) {
    PlayerRecord& r = game.players[p];
    r.come_point = kNoRoll;
    if (!is_come_spot(spot_of(r)) || r.placed_since_roll) continue;
    const int point = history_at(game, r.come_roll);
    if (is_point_number(point)) r.come_point = point;
  }
}

void drop_stakes_without_bet(CrapsGame& game) {
  for (int p = 1; p <= kPlayers; ++p) {
    PlayerRecord& r = game.players[p];
    if (spot_of(r) == Spot::none) r.bet_amount = 0;
  }
}

void load_state(CrapsGame& game, Console& con) {
  con.open_data_file("I", kFile, kFileName);
  con.read_field_list(kFile, header_fields(game));
  if (game.scores_saved) {
    for_each_group_after_header([&](const auto& fields) { con.read_field_list(kFile, fields); },
                                game);
  }
  con.close_files();
  // Before anything reads the fields: the file may have been edited by hand.
  bring_into_range(game);
  restore_come_points(game);  // travelled come bets' points, kept in memory only
}

namespace {

// Every field of the file, to an output already open as kFile.
void write_state(const CrapsGame& game, DataFiles& files) {
  // A travelled come bet's point must be readable from the history the file keeps. The entries
  // are anchored in a copy: saving leaves the game in memory as it was.
  CrapsGame file = game;
  anchor_come_points(file);
  files.write_field_list(kFile, false, header_fields(file));
  for_each_group_after_header(
      [&](const auto& fields) { files.write_field_list(kFile, false, fields); }, file);
}

}  // namespace

void save_state(const CrapsGame& game, Console& con) {
  con.open_data_file("O", kFile, kFileName);
  write_state(game, con.files());
  con.close_files();
}

std::string kept_scores_image(const CrapsGame& game) {
  CrapsGame kept = game;
  kept.scores_saved = true;  // what Y at the end question does before saving
  DataFiles files;
  files.open_memory_output(kFile);
  write_state(kept, files);
  return files.take_memory_output(kFile);
}

}  // namespace felt::craps
