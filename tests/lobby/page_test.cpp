// The page kit: a list cut into pages (none of its rows lost or shown twice, the head on every
// page, the notes at the foot), the layouts it refuses, the numbered titles, and the keys that
// turn a book's pages.
#include "lobby/page.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "console/console.h"
#include "page_fit.h"
#include "testing/headless_backend.h"

namespace felt {
namespace {

std::vector<PageRow> numbered_rows(int count) {
  std::vector<PageRow> rows;
  for (int i = 1; i <= count; ++i) rows.push_back(plain_row("row " + std::to_string(i)));
  return rows;
}

TEST(ListPages, EveryRowOnceInOrderUnderTheHeadAboveTheNotes) {
  struct Case {
    const char* what;
    int rows, head, per_page, notes;
    std::vector<int> per_page_shown;  // the list's rows on each page
  };
  const Case kCases[] = {
      {"one row", 1, 1, 5, 0, {1}},
      {"exactly one page", 5, 1, 5, 0, {5}},
      {"one row more than a page", 6, 1, 5, 0, {5, 1}},
      {"three pages, the last short", 12, 1, 5, 1, {5, 5, 2}},
      // As many as fit: 23 screen rows less a head of 4 and 2 notes.
      {"a full screen", 17, 4, 0, 2, {17}},
      {"a full screen and one", 18, 4, 0, 2, {17, 1}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    PagedList list{"List", {}, numbered_rows(c.rows), c.per_page, {}, std::nullopt};
    for (int i = 0; i < c.head; ++i) list.head.push_back(plain_row("head " + std::to_string(i)));
    for (int i = 0; i < c.notes; ++i) list.notes.push_back("note " + std::to_string(i));
    const std::vector<Page> pages = list_pages(list);
    ASSERT_EQ(pages.size(), c.per_page_shown.size());
    int next = 1;
    for (std::size_t p = 0; p < pages.size(); ++p) {
      const Page& page = pages[p];
      test::expect_fits_the_screen(page);
      ASSERT_EQ(page.rows.size(), static_cast<std::size_t>(kPageRows)) << "page " << p + 1;
      for (int i = 0; i < c.head; ++i)
        EXPECT_EQ(test::joined(page.rows[i]), "head " + std::to_string(i));
      for (int i = 0; i < c.per_page_shown[p]; ++i)
        EXPECT_EQ(test::joined(page.rows[c.head + i]), "row " + std::to_string(next++));
      // Blank below the list's rows, down to the notes on the last rows of the screen.
      for (int i = c.head + c.per_page_shown[p]; i < kPageRows - c.notes; ++i)
        EXPECT_TRUE(page.rows[i].empty()) << "page " << p + 1 << ", row " << i + 2;
      for (int i = 0; i < c.notes; ++i)
        EXPECT_EQ(test::joined(page.rows[kPageRows - c.notes + i]), "note " + std::to_string(i));
    }
    EXPECT_EQ(next, c.rows + 1) << "rows lost";
  }
}

TEST(ListPages, AnEmptyListHasItsOnePageOrNone) {
  PagedList list{"List", {plain_row("head")}, {}, 0, {"note"}, plain_row("Nothing yet.")};
  const std::vector<Page> said = list_pages(list);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(test::joined(said[0].rows[0]), "head");
  EXPECT_EQ(test::joined(said[0].rows[1]), "Nothing yet.");
  list.when_empty.reset();
  EXPECT_TRUE(list_pages(list).empty());
}

// A layout that would push rows off the screen is a fault in the page, not something to cut
// silently: the list's last row, or a note, would never be seen.
TEST(ListPages, RefusesRowsThatDoNotFitTheScreen) {
  const std::vector<PageRow> head(4, plain_row("head"));
  const std::vector<std::string> notes{"note", "note"};
  EXPECT_THROW(list_pages({"List", head, numbered_rows(3), 18, notes, std::nullopt}),
               std::logic_error);
  EXPECT_THROW(list_pages({"List",
                           std::vector<PageRow>(23, plain_row("head")),
                           numbered_rows(1),
                           0,
                           {},
                           std::nullopt}),
               std::logic_error);
  EXPECT_NO_THROW(list_pages({"List", head, numbered_rows(3), 17, notes, std::nullopt}));
  EXPECT_THROW(page_with_notes("Page", numbered_rows(22), notes), std::logic_error);
  EXPECT_EQ(page_with_notes("Page", numbered_rows(21), notes).rows.size(), 23u);
}

TEST(ListPages, TitlesNumberedOnlyWhenThereAreSeveral) {
  std::vector<Page> one{{"4 Players", {}}};
  number_titles(one);
  EXPECT_EQ(one[0].title, "4 Players");
  std::vector<Page> three(3, Page{"4 Players", {}});
  number_titles(three);
  EXPECT_EQ(three[0].title, "4 Players (1 of 3)");
  EXPECT_EQ(three[2].title, "4 Players (3 of 3)");
}

// The keys on a short book; the rules pages' own test turns a long one.
TEST(PageThrough, KeysTurnWithinTheBook) {
  struct Case {
    const char* what;
    int pages;
    std::vector<KeyEvent> keys;  // Esc is added at the end
    int shown;                   // when Esc leaves
    std::size_t beeps;
  };
  const Case kCases[] = {
      {"a single page: no key turns it",
       1,
       {key::kPageDown, key::kSpace, key::kEnd, key::kUp},
       1,
       4},
      {"past the last page", 3, {key::kEnd, key::kPageDown, key::kReturn}, 3, 2},
      {"before the first", 3, {key::kHome, key::kPageUp, key::kLeft}, 1, 3},
      {"there and back", 3, {key::kDown, key::kRight, key::kUp}, 2, 0},
      {"Home from the last", 3, {key::kEnd, key::kHome}, 1, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    HeadlessBackend backend;
    Console con{backend, Pacing{0}};
    std::vector<Page> pages;
    for (int p = 1; p <= c.pages; ++p)
      pages.push_back(page_with_notes("Part " + std::to_string(p), {plain_row("text")}, {}));
    for (const KeyEvent& k : c.keys) backend.script(k);
    backend.script(key::kEsc);
    page_through(con, pages, "Book", " Esc  lobby ");
    EXPECT_EQ(backend.keys_left(), 0u);
    const std::string bar = con.screen().row_text(1);
    EXPECT_EQ(bar.rfind(" Book \xB3 Part " + std::to_string(c.shown), 0), 0u) << bar;
    EXPECT_NE(bar.find("Page " + std::to_string(c.shown) + " of " + std::to_string(c.pages)),
              std::string::npos)
        << bar;
    EXPECT_EQ(con.screen().row_text(25).substr(0, 12), " Esc  lobby ");
    EXPECT_EQ(backend.tones().size(), c.beeps);
  }
}

}  // namespace
}  // namespace felt
