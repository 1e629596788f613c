// The ranges a loaded "KENO.DAT" is held to. The file is text anyone can edit, and some of its
// numbers are used as indices or loop bounds (the spots and the last draw on the board, the spot
// count as the number of slots compared in a draw, the spot count and hits in the payout table),
// so every field is brought inside the values the game itself writes before anything reads it.
// Each value the game writes is kept as it is, so a file the game wrote loads and saves again byte
// for byte the same. Anything else becomes the nearest legal value or the neutral one, whichever
// keeps the table playable without paying money nobody won:
//
//   field                    kept                                 otherwise
//   scores_saved             0, 13 (at 0 only the header is read)  13: a yes/no, any number but 0
//   the five house figures   any the file layer reads             (out of range: Overflow, 6)
//   bet_amount               0..20, on a card that holds spots    0 (no bet)
//   last_win                 0..25000                             0
//   bank                     any
//   spots                    1..80, each number once, from slot 1  dropped; the rest move up
//   spot_count               the number of spots kept             recounted
//   hits                     0..15                                0
//   last_draw                1..80; 0 before the first game       0
//   player_name              four characters, none below 32       cut or filled up with blanks;
//                                                                 a control code becomes a blank
//
// A number held twice on one card would be caught twice in a draw and paid as two hits; a bet on a
// card without spots would be collected every game and never paid.
#include "keno/state.h"

namespace felt::keno {

namespace {

constexpr std::size_t kNameLength = 4;
constexpr char kBlank = ' ';

Int16 or_zero(Int16 v, int low, int high) { return v >= low && v <= high ? v : Int16(0); }

void bring_card_into_range(Card& card) {
  card.bet_amount = or_zero(card.bet_amount, 0, kHouseLimit);
  card.last_win = or_zero(card.last_win, 0, kPayoutCap);
  card.hits = or_zero(card.hits, 0, kSlots);

  // Files saved while a card could hold a spot count without spots must not make a card claim
  // spots it does not hold: keep the valid spots in order and count them.
  std::array<Int16, kSlots + 1> kept{};
  std::array<bool, kNumbers + 1> held{};
  int count = 0;
  for (int s = 1; s <= kSlots; ++s) {
    const int n = card.spots[s];
    if (n < 1 || n > kNumbers || held[n]) continue;
    held[n] = true;
    kept[++count] = static_cast<Int16>(n);
  }
  card.spots = kept;
  card.spot_count = static_cast<Int16>(count);
  if (count == 0) card.bet_amount = 0;

  // The card line has room for four characters of name; a control code would move the cursor
  // or clear the screen when the line is drawn.
  card.player_name.resize(kNameLength, kBlank);
  for (char& c : card.player_name)
    if (static_cast<unsigned char>(c) < 32) c = kBlank;
}

}  // namespace

void bring_into_range(KenoGame& game) {
  for (int c = 1; c <= kCards; ++c) bring_card_into_range(game.cards[c]);
  for (int i = 1; i <= kDrawn; ++i) game.last_draw[i] = or_zero(game.last_draw[i], 1, kNumbers);
}

}  // namespace felt::keno
