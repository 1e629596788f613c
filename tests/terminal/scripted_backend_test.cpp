#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "terminal/scripted_backend.h"

namespace felt {
namespace {

using namespace std::chrono_literals;

// A pipe standing in for standard input.
class ScriptedBackendTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe(fds_), 0); }
  void TearDown() override {
    close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
  }
  void type(const std::string& bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void end_input() {
    close(fds_[1]);
    fds_[1] = -1;
  }

  int fds_[2] = {-1, -1};
};

TEST_F(ScriptedBackendTest, KeysAreTypedOnlyAtWaitsUntilTheScriptEnds) {
  ScriptedBackend backend(fds_[0]);
  type("a\x1b[1;2P\x1b[A\x1b");
  end_input();
  EXPECT_EQ(backend.poll_key(false, 0ms), std::nullopt);  // flush_keyboard discards nothing
  EXPECT_EQ(backend.poll_key(true, 1s), (KeyEvent{'a', 0}));
  EXPECT_EQ(backend.poll_key(true, 1s), (KeyEvent{0, 72}));  // the modified F1 is skipped
  EXPECT_EQ(backend.poll_key(true, 1s), (KeyEvent{27, 1}));  // ESC last in the input
  EXPECT_THROW(backend.poll_key(true, 1s), ScriptEnded);
}

TEST_F(ScriptedBackendTest, ReadsNoFurtherThanTheKeyItDelivers) {
  ScriptedBackend backend(fds_[0]);
  type("a\x1b[21~rest");
  EXPECT_EQ(backend.poll_key(true, 1s), (KeyEvent{'a', 0}));
  EXPECT_EQ(backend.poll_key(true, 1s), (KeyEvent{0, 68}));
  // What is left belongs to whatever program comes next.
  char left[8] = {};
  EXPECT_EQ(read(fds_[0], left, sizeof left), 4);
  EXPECT_EQ(std::string(left, 4), "rest");
}

// A key source that is not open is the end of the script, not a reason to wait again for ever.
TEST_F(ScriptedBackendTest, ClosedInputEndsTheScript) {
  const int closed = dup(fds_[0]);
  ASSERT_GE(closed, 0);
  close(closed);
  ScriptedBackend backend(closed);
  EXPECT_THROW(backend.poll_key(true, 1s), ScriptEnded);
}

TEST(ScriptedBackendFile, ReadsAheadButGivesBackWhatItDidNotUse) {
  char path[] = "/tmp/felt-script-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  unlink(path);
  const std::string script = "a\x1b[21~rest";
  ASSERT_EQ(write(fd, script.data(), script.size()), static_cast<ssize_t>(script.size()));
  ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
  {
    ScriptedBackend backend(fd);
    EXPECT_EQ(backend.poll_key(false, 0ms), std::nullopt);  // still only at waits
    EXPECT_EQ(backend.poll_key(true, 1s), (KeyEvent{'a', 0}));
    EXPECT_EQ(backend.poll_key(true, 1s), (KeyEvent{0, 68}));
    backend.restore();  // as before starting the next program
  }
  char left[8] = {};
  EXPECT_EQ(read(fd, left, sizeof left), 4);
  EXPECT_EQ(std::string(left, 4), "rest");
  close(fd);
}

TEST_F(ScriptedBackendTest, WaitWithoutInputEndsAtItsTimeout) {
  ScriptedBackend backend(fds_[0]);
  EXPECT_EQ(backend.poll_key(true, 20ms), std::nullopt);
}

TEST_F(ScriptedBackendTest, InterruptFromOutsideIsTakenOnceEvenWhileBusy) {
  ScriptedBackend backend(fds_[0]);
  // Raised while the program is not waiting: the signal stays blocked until asked for.
  ASSERT_EQ(raise(SIGINT), 0);
  EXPECT_TRUE(backend.take_break());
  EXPECT_FALSE(backend.take_break());
}

}  // namespace
}  // namespace felt
