// Reading and writing "KENO.DAT". Field order and kinds follow the file as the game has always
// written it; only the line ends and the closing end-of-file mark shape the text, and the reader
// does not depend on them. The field syntax itself belongs to the console's data files.
#include "keno/state.h"

#include "console/console.h"

namespace felt::keno {

namespace {

constexpr int kFile = 1;
constexpr std::string_view kFileName = "KENO.DAT";

}  // namespace

int held_spots(const Card& card) {
  int count = 0;
  while (count < kSlots && card.spots[count + 1] != 0) ++count;
  return count;
}

void load_keno_file(KenoGame& game, Console& con) {
  con.open_data_file("I", kFile, kFileName);
  con.read_fields(kFile, game.scores_saved, game.house_pl_today, game.house_profit_to_date,
                  game.games_today, game.games_to_date, game.total_bet_to_date);
  if (game.scores_saved == 0) {
    con.close_files();
    game.games_today = 0;
    game.house_pl_today = 0;
    return;
  }
  for (int c = 1; c <= kCards; ++c) {
    Card& card = game.cards[c];
    con.read_fields(kFile, card.bet_amount, card.last_win, card.bank, card.spot_count, card.hits);
  }
  for (int c = 1; c <= kCards; ++c) {
    for (int s = 1; s <= kSlots; ++s) con.read_fields(kFile, game.cards[c].spots[s]);
  }
  for (int i = 1; i <= kDrawn; ++i) con.read_fields(kFile, game.last_draw[i]);
  for (int c = 1; c <= kCards; ++c) con.read_fields(kFile, game.cards[c].player_name);
  con.close_files();
  // Before anything reads the fields: the file may have been edited by hand.
  bring_into_range(game);
}

void save_keno_file(const KenoGame& game, Console& con) {
  con.open_data_file("O", kFile, kFileName);
  con.write_fields(kFile, false, game.scores_saved, game.house_pl_today, game.house_profit_to_date,
                   game.games_today, game.games_to_date, game.total_bet_to_date);
  for (int c = 1; c <= kCards; ++c) {
    const Card& card = game.cards[c];
    con.write_fields(kFile, true, card.bet_amount, card.last_win, card.bank, card.spot_count,
                     card.hits);
  }
  for (int c = 1; c <= kCards; ++c) {
    for (int s = 1; s <= kSlots; ++s) con.write_fields(kFile, false, game.cards[c].spots[s]);
  }
  for (int i = 1; i <= kDrawn; ++i) con.write_fields(kFile, false, game.last_draw[i]);
  for (int c = 1; c <= kCards; ++c) {
    con.write_fields(kFile, false, "\"" + game.cards[c].player_name + "\"");
  }
  con.close_files();
}

}  // namespace felt::keno
