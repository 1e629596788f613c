// "Rules and odds": pages that tell the players what every bet of the two tables pays and what it
// returns on average. The figures are worked out from the tables' own code (craps/odds.h,
// keno/odds.h) when the pages are opened; only the wording of the rules is written here.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "craps/odds.h"
#include "keno/odds.h"

namespace felt {

class Console;

// A run of text in one colour (foreground on black).
struct RulesText {
  int colour;
  std::string text;
};

// One screen: a title for the top bar, and rows 2 to 24, each a sequence of coloured runs
// written from column 1 (an empty row stays blank).
struct RulesPage {
  std::string title;
  std::vector<std::vector<RulesText>> rows;  // rows[0] is screen row 2
};

std::vector<RulesPage> rules_pages(const craps::CrapsOdds& craps,
                                   const std::array<keno::SpotCountOdds, keno::kSlots + 1>& keno);

// Draws page `index` (0-based) of `pages`, with its number and the keys on row 25.
void draw_rules_page(Console& con, const std::vector<RulesPage>& pages, int index);

// The same for any book of lobby pages: `book` names it in the title bar ("Statistics"),
// `key_bar` is row 25 (cut at column 79).
void draw_page(Console& con, std::string_view book, const std::vector<RulesPage>& pages, int index,
               std::string_view key_bar);

// Shows `pages` from the first until Esc: the cursor keys, PgUp, PgDn, space and Return turn the
// pages, Home and End go to the first and the last. Leaves the screen for the caller to redraw.
// `book` names the pages in the title bar.
void page_through(Console& con, const std::vector<RulesPage>& pages,
                  std::string_view book = "Rules and odds");

// Works out the odds (a moment's work, with a notice on the screen meanwhile), then page_through.
void show_rules(Console& con);

}  // namespace felt
