// The lobby's page kit: every book of pages the lobby shows (rules and odds, statistics,
// cash-out, a seat's history) is a list of pages of coloured rows, laid out, drawn and turned
// here. A page only supplies its title and rows; the title bar with "Page n of m", the key bar
// on row 25 and the keys that turn the pages are the same for all of them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace felt {

class Console;

// A run of text in one colour (foreground on black).
struct PageRun {
  int colour;
  std::string text;
};

// A screen row as runs written from column 1; an empty row stays blank.
using PageRow = std::vector<PageRun>;

// One screen: a title for the top bar, and rows 2 to 24.
struct Page {
  std::string title;
  std::vector<PageRow> rows;  // rows[0] is screen row 2
  // The page read aloud, a sentence each; none: its rows' text, read as sentences.
  std::vector<std::string> spoken = {};
};

// Rows 2 to 24 carry the page; row 1 is the title bar and row 25 the key bar.
inline constexpr int kPageFirstRow = 2, kPageLastRow = 24;
inline constexpr int kPageRows = kPageLastRow - kPageFirstRow + 1;

// The keys of a book that only turns its pages.
inline constexpr std::string_view kPageKeys =
    " \x1B \x1A PgUp PgDn  turn the page     Home End  first, last page     Esc  lobby ";

// ---- laying out ---------------------------------------------------------------------------------

// A whole row of white text.
PageRow plain_row(std::string_view text);
// A single line across the screen, under a page's column heads.
PageRow rule_row();

// A page of `rows`, then blank rows down to `notes` at the foot of the screen (row 24 last).
// Throws std::logic_error when they do not fit together: a row would be lost.
Page page_with_notes(std::string title, std::vector<PageRow> rows,
                     const std::vector<std::string>& notes);

// A list longer than a page: each page has the same head, then up to `per_page` of the list's
// rows, then the notes at its foot.
struct PagedList {
  std::string title;
  std::vector<PageRow> head;
  std::vector<PageRow> rows;
  int per_page = 0;  // 0: as many as fit between the head and the notes
  std::vector<std::string> notes;
  // The one row under the head of the one page an empty list has; none: no page at all.
  std::optional<PageRow> when_empty;
};
// Throws std::logic_error when `per_page` rows do not fit between the head and the notes.
std::vector<Page> list_pages(PagedList list);

// Numbers the titles of a part of several pages: "4 Players (2 of 3)"; one page keeps its title.
void number_titles(std::vector<Page>& pages);

// ---- drawing and turning ------------------------------------------------------------------------

// Draws page `index` (0-based) of `pages`: `book` and the page's title in the title bar with the
// page's number, its rows, and `key_bar` on row 25 (cut at column 79, which keeps row 25 from
// scrolling the screen).
void draw_page(Console& con, std::string_view book, const std::vector<Page>& pages, int index,
               std::string_view key_bar = kPageKeys);

// How a key turns the pages: the cursor keys, PgUp and PgDn a page either way, space and Return
// forward, Home and End to the first and the last page. None for any other key.
enum class PageTurn { previous, next, first, last };
std::optional<PageTurn> page_turn(const std::string& pressed);
// The page `turn` leads to from `index`, within 0 to `last`.
int turned_page(PageTurn turn, int index, int last);

// True for the keys that close a book: Esc, and Break.
bool closes_book(const std::string& pressed);

// ---- reading aloud ------------------------------------------------------------------------------

// The key that reads a page to a player who cannot see it: R (no book uses it; the key bars
// stay as they are, and the narration says it when a book opens).
bool reads_page(const std::string& pressed);

// A page as the sentences a narration says: its own spoken ones, or else each row's text with
// the gaps between its columns as commas and the screen's line-drawing left out.
std::vector<std::string> page_sentences(const Page& page);

// Narrates page `index` of `pages` in full: where it is ("Rules and odds, page 2 of 8: ..."),
// cutting off whatever was being said, then its sentences in turn.
void narrate_page(Console& con, std::string_view book, const std::vector<Page>& pages, int index);

// Narrates only where the player is, as a page is turned to; `opening` adds how to hear it all.
void narrate_page_heading(Console& con, std::string_view book, const std::vector<Page>& pages,
                          int index, bool opening);

// Shows `pages` from the first until Esc, turning them with the keys above and reading one aloud
// with R; a key that does neither (the first page's PgUp, the last page's PgDn, any other key)
// beeps. Leaves the screen for the caller to redraw.
void page_through(Console& con, const std::vector<Page>& pages, std::string_view book,
                  std::string_view key_bar = kPageKeys);

}  // namespace felt
