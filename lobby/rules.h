// "Rules and odds": pages that tell the players what every bet of the two tables pays and what it
// returns on average. The figures are worked out from the tables' own code (craps/odds.h,
// keno/odds.h) when the pages are opened; only the wording of the rules is written here.
#pragma once

#include <array>
#include <vector>

#include "craps/odds.h"
#include "keno/odds.h"
#include "lobby/page.h"

namespace felt {

class Console;

std::vector<Page> rules_pages(const craps::CrapsOdds& craps,
                              const std::array<keno::SpotCountOdds, keno::kSlots + 1>& keno);

// Draws page `index` (0-based) of `pages`, with its number and the keys on row 25.
void draw_rules_page(Console& con, const std::vector<Page>& pages, int index);

// Works out the odds (a moment's work, with a notice on the screen meanwhile), then pages
// through them until Esc.
void show_rules(Console& con);

}  // namespace felt
