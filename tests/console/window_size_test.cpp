// The small-window notice and the resize request, as texts of the window's size.
#include "console/window_size.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace felt {
namespace {

TEST(ResizeRequest, AsksOnlyForWhatIsMissing) {
  struct Case {
    int columns, rows;
    std::string expected;
  };
  const Case cases[] = {
      {80, 24, "\x1b[8;25;80t"},   // one row short, the common case
      {100, 20, "\x1b[8;25;100t"},  // wide enough: the width is kept
      {60, 40, "\x1b[8;40;80t"},   // tall enough: the height is kept
      {1, 1, "\x1b[8;25;80t"},
      {80, 25, ""},                // large enough: nothing is asked
      {200, 60, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resize_request(c.columns, c.rows), c.expected) << c.columns << " x " << c.rows;
  }
}

// The words of the notice, whatever the lines they were wrapped to.
std::vector<std::string> words_of(const std::vector<std::string>& lines) {
  std::vector<std::string> words;
  for (const std::string& line : lines) {
    std::size_t start = 0;
    while ((start = line.find_first_not_of(' ', start)) != std::string::npos) {
      const std::size_t end = line.find(' ', start);
      words.push_back(line.substr(start, end - start));
      start = end;
    }
  }
  return words;
}

TEST(SmallWindowNotice, NamesBothSizesAndTheWaysOut) {
  const std::vector<std::string> expected = {
      "felt needs a terminal of at least 80 x 25 characters; this one is 80 x 24.",
      "",
      "Make the window larger or its font smaller, or run \"resize -s 25 80\" in it",
      "before starting felt.",
      "",
      "The game goes on as soon as it fits.",
  };
  EXPECT_EQ(small_window_notice(80, 24), expected);
}

TEST(SmallWindowNotice, WrapsToNarrowWindowsWithoutLosingWords) {
  const std::size_t all_words = words_of(small_window_notice(80, 24)).size();
  for (const int columns : {79, 60, 40, 20}) {
    SCOPED_TRACE(columns);
    const std::vector<std::string> lines = small_window_notice(columns, 10);
    for (const std::string& line : lines) EXPECT_LE(static_cast<int>(line.size()), columns);
    EXPECT_EQ(words_of(lines).size(), all_words);
    // The command is never split across lines.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
      return line.find("\"resize -s 25 80\"") != std::string::npos;
    }));
  }
  // A word longer than the window is cut rather than overflowing it.
  for (const std::string& line : small_window_notice(3, 2)) EXPECT_LE(line.size(), 3u);
}

}  // namespace
}  // namespace felt
