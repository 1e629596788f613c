// The environment the next program starts with: the user's own, with only what this run hands
// over in the hand-over variables.
#include "console/hand_over.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace felt {
namespace {

TEST(HandOverEnvironment, CarriesOnlyWhatThisRunHandsOver) {
  const std::vector<std::string> current = {
      "HOME=/home/op",
      "FELT_JOURNAL_REPORT=craps: journal off: an older fault",
      "FELT_SOUND_RECORDING=5:old.wav",
      "FELT_JOURNAL_REPORTS=not ours",  // a longer name is another variable
      "FELT_SOUND=wav:sound.wav",
  };
  struct Case {
    const char* name;
    HandOver hand_over;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"nothing to hand over: the old values do not go on",
       {},
       {"HOME=/home/op", "FELT_JOURNAL_REPORTS=not ours", "FELT_SOUND=wav:sound.wav"}},
      {"both",
       {"keno: journal off: felt.db: disk full", "-:sound.wav"},
       {"HOME=/home/op", "FELT_JOURNAL_REPORTS=not ours", "FELT_SOUND=wav:sound.wav",
        "FELT_JOURNAL_REPORT=keno: journal off: felt.db: disk full",
        "FELT_SOUND_RECORDING=-:sound.wav"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hand_over_environment(c.hand_over, current), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace felt
