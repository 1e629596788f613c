// What every page drawn in the Rules and odds pages' style must keep to, for the tests of each
// book of pages (the rules, the statistics).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lobby/page.h"

namespace felt::test {

// A row's text as written, its runs one after the other.
inline std::string joined(const PageRow& row) {
  std::string text;
  for (const PageRun& run : row) text += run.text;
  return text;
}

// Text cut off at the edge would be lost silently: every row must fit as written, and row 24
// must keep out of column 80 (a character there scrolls the screen).
inline void expect_fits_the_screen(const Page& page) {
  ASSERT_LE(page.rows.size(), 23u) << page.title;
  EXPECT_LE(page.title.size(), 50u) << page.title;
  for (std::size_t i = 0; i < page.rows.size(); ++i)
    EXPECT_LE(joined(page.rows[i]).size(), i + 1 == 23 ? 79u : 80u) << page.title << ", row " << i + 2;
}

}  // namespace felt::test
