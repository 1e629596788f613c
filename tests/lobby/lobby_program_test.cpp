// The lobby program end to end in scripted mode: keys piped in, each program started in the
// place of the one before and reading on where it left off, the last screen read back from
// standard output. Runs in a temporary directory, at pace 0 and without sound.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/files.h"
#include "testing/process.h"

namespace felt::test {
namespace {

class LobbyProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = make_temp_dir("lobby-e2e");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { fs::remove_all(dir); }

  // The lobby with `keys` on standard input, in `dir`.
  Outcome run(const std::string& keys) {
    return run_child(launch(fs::path(FELT_BIN_DIR) / "lobby", dir, keys));
  }

  fs::path dir;
};

TEST_F(LobbyProgram, QuitEndsWithStatusZeroAndABlankScreen) {
  const Outcome r = run("q");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.screen.find_first_not_of(" \n"), std::string::npos) << r.screen;
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(LobbyProgram, StartsANewCrapsTableOnItsFreshFile) {
  const Outcome r = run("c");
  EXPECT_EQ(r.status, 0);  // the script ran out at the table's betting wait
  EXPECT_NE(r.screen.find("GAME # 1 Next"), std::string::npos) << r.screen;
  std::string fresh = std::string(" 0  0  0  0 ") + '\x1A';
  fresh.resize(128, '\0');
  EXPECT_EQ(read_file(dir / "CRAPS.DAT"), fresh);
}

// Round the circle: lobby, a table, its end question (F10), back to the lobby, quit.
TEST_F(LobbyProgram, ATableEndsBackInTheLobby) {
  struct Case {
    const char* keys;
    const char* file;
    const char* first_field;  // what the table's save wrote first
  };
  const Case kCases[] = {
      {"k\x1b[21~yq", "KENO.DAT", " 13 "},
      {"c\x1b[21~nq", "CRAPS.DAT", " 0 "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    const Outcome r = run(c.keys);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.screen.find_first_not_of(" \n"), std::string::npos) << r.screen;
    EXPECT_EQ(read_file(dir / c.file).rfind(c.first_field, 0), 0u);
    fs::remove(dir / c.file);
  }
}

}  // namespace
}  // namespace felt::test
