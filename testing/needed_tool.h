// Some tests need a tool from a Debian package (packages.txt lists them by group: terminal,
// browser, sound, manual, spreadsheet). Such a test fails when its tool is missing and names the package,
// so that a machine without it never passes by skipping; FELT_TESTS_WITHOUT naming the group
// leaves the tests out on purpose instead, and then they are skipped.
#pragma once

#include <string>
#include <string_view>

namespace felt::test {

// Whether FELT_TESTS_WITHOUT (words separated by blanks or commas) names `group`.
bool left_out_on_request(std::string_view group);

// What a test whose tool is missing says.
std::string missing_tool(std::string_view group, std::string_view package);

}  // namespace felt::test

// In a test or a fixture's SetUp: goes on when `present`, else skips (the group left out on
// request) or fails, naming the package. A macro, since both leave the calling function.
#define FELT_NEEDS_TOOL(present, group, package)                                   \
  do {                                                                             \
    if (!(present)) {                                                              \
      if (::felt::test::left_out_on_request(group))                                \
        GTEST_SKIP() << "left out on request: FELT_TESTS_WITHOUT names " << group; \
      FAIL() << ::felt::test::missing_tool(group, package);                        \
    }                                                                              \
  } while (false)
