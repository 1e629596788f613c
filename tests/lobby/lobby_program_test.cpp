// The lobby program end to end in scripted mode: keys piped in, each program started in the
// place of the one before and reading on where it left off, the last screen read back from
// standard output. Runs in a temporary directory, at pace 0 and without sound.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace felt {
namespace {

namespace fs = std::filesystem;

struct ProgramRun {
  int status = -1;
  std::string screen;
};

std::string read_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class LobbyProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "felt-lobby-e2e-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  // The lobby with `keys` on standard input, in `dir`.
  ProgramRun run(const std::string& keys) {
    const fs::path script = dir / "keys";
    std::ofstream(script, std::ios::binary) << keys;
    const std::string command = "cd '" + dir.string() +
                                "' && FELT_PACE=0 FELT_SOUND=off '" FELT_BIN_DIR "/lobby' < keys";
    ProgramRun result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      result.screen.append(buffer, n);
    }
    const int raw = pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    fs::remove(script);
    return result;
  }

  fs::path dir;
};

TEST_F(LobbyProgram, QuitEndsWithStatusZeroAndABlankScreen) {
  const ProgramRun r = run("q");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.screen.find_first_not_of(" \n"), std::string::npos) << r.screen;
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(LobbyProgram, StartsANewCrapsTableOnItsFreshFile) {
  const ProgramRun r = run("c");
  EXPECT_EQ(r.status, 0);  // the script ran out at the table's betting wait
  EXPECT_NE(r.screen.find("GAME # 1 Next"), std::string::npos) << r.screen;
  std::string fresh = std::string(" 0  0  0  0 ") + '\x1A';
  fresh.resize(128, '\0');
  EXPECT_EQ(read_bytes(dir / "CRAPS.DAT"), fresh);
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
    const ProgramRun r = run(c.keys);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.screen.find_first_not_of(" \n"), std::string::npos) << r.screen;
    EXPECT_EQ(read_bytes(dir / c.file).rfind(c.first_field, 0), 0u);
    fs::remove(dir / c.file);
  }
}

}  // namespace
}  // namespace felt
