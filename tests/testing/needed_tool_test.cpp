// FELT_TESTS_WITHOUT as the tests read it: a whole word names a group, whatever separates the
// words, so that a typo or a longer word never leaves a group out by accident.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "testing/needed_tool.h"

namespace felt::test {
namespace {

struct LeftOutCase {
  const char* name;
  const char* value;  // nullptr: not set
  const char* group;
  bool left_out;
};

class LeftOutOnRequest : public ::testing::TestWithParam<LeftOutCase> {
 protected:
  void TearDown() override { ::unsetenv("FELT_TESTS_WITHOUT"); }
};

TEST_P(LeftOutOnRequest, NamesWholeWords) {
  const LeftOutCase& c = GetParam();
  if (c.value) {
    ::setenv("FELT_TESTS_WITHOUT", c.value, 1);
  } else {
    ::unsetenv("FELT_TESTS_WITHOUT");
  }
  EXPECT_EQ(left_out_on_request(c.group), c.left_out) << '"' << (c.value ? c.value : "unset") << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Values, LeftOutOnRequest,
    ::testing::Values(LeftOutCase{"unset", nullptr, "browser", false},
                      LeftOutCase{"empty", "", "browser", false},
                      LeftOutCase{"alone", "browser", "browser", true},
                      LeftOutCase{"after_a_comma", "terminal,browser", "browser", true},
                      LeftOutCase{"between_blanks", " sound  browser ,", "browser", true},
                      LeftOutCase{"another_group", "terminal", "browser", false},
                      LeftOutCase{"a_longer_word", "browsers", "browser", false},
                      LeftOutCase{"a_part_of_the_word", "brow", "browser", false}),
    [](const ::testing::TestParamInfo<LeftOutCase>& row) { return std::string(row.param.name); });

TEST(MissingTool, NamesThePackageAndTheWayToLeaveTheGroupOut) {
  const std::string said = missing_tool("sound", "sox");
  EXPECT_NE(said.find("Debian package sox"), std::string::npos) << said;
  EXPECT_NE(said.find("FELT_TESTS_WITHOUT=sound"), std::string::npos) << said;
}

}  // namespace
}  // namespace felt::test
