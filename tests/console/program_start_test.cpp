// Finding the program start_program names, in temporary directories of our own making.
#include "console/program_start.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace felt {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Runs find_program against a small directory tree that each test builds for itself. SetUp makes
// the tree and enters its work directory, make puts files into it, and find looks a name up with
// own as the program's own directory and the given text as the path variable. The current
// directory belongs to the whole process, so TearDown has to put it back for the tests that
// follow.
class FindProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep trees apart when several test processes run at once.
    root = fs::temp_directory_path() /
           ("felt-find-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    for (const char* d : {"own", "path1", "path2", "work"}) fs::create_directories(root / d);
    old_cwd = fs::current_path();
    fs::current_path(root / "work");
  }
  void TearDown() override {
    // Leave the tree before removing it, or the process would stand in a deleted directory and the
    // next SetUp could not read its current path.
    fs::current_path(old_cwd);
    fs::remove_all(root);
  }

  fs::path make(const std::string& relative, bool executable = true) {
    const fs::path p = root / relative;
    // The unnamed stream closes at the end of this statement, so the file is complete before its
    // mode is set.
    std::ofstream(p) << "#!/bin/sh\n";
    ::chmod(p.c_str(), executable ? 0755 : 0644);
    return p;
  }
  std::optional<fs::path> find(std::string_view name, std::string_view path_variable) {
    return find_program(name, root / "own", path_variable);
  }

  fs::path root, old_cwd;
};

TEST_F(FindProgram, MatchesTheNameWithoutRegardToCase) {
  const fs::path lobby = make("own/lobby");
  EXPECT_EQ(find("LOBBY", ""), lobby);
  EXPECT_EQ(find("Lobby", ""), lobby);
  // The other direction: a lower-case request finds an upper-case file.
  const fs::path keno = make("own/KENO");
  EXPECT_EQ(find("keno", ""), keno);
}

TEST_F(FindProgram, AnExtensionIsLookedForAsGiven) {
  const fs::path with = make("own/tool.exe");
  make("own/menu");
  EXPECT_EQ(find("TOOL.EXE", ""), with);
  EXPECT_EQ(find("TOOL", ""), std::nullopt);      // a bare name is a bare Linux program
  EXPECT_EQ(find("MENU.EXE", ""), std::nullopt);  // and an extension is part of the name
}

TEST_F(FindProgram, ADriveLetterIsIgnored) {
  const fs::path lobby = make("own/lobby");
  EXPECT_EQ(find("C:LOBBY", ""), lobby);
}

TEST_F(FindProgram, OwnDirectoryFirstThenPathInOrder) {
  const std::string path = (root / "path1").string() + ":" + (root / "path2").string();
  // Made from last place to first, so each new file has to win over a match that was already
  // found.
  const fs::path second = make("path2/lobby");
  EXPECT_EQ(find("LOBBY", path), second);
  const fs::path first = make("path1/lobby");
  EXPECT_EQ(find("LOBBY", path), first);
  const fs::path own = make("own/lobby");
  EXPECT_EQ(find("LOBBY", path), own);
}

TEST_F(FindProgram, OnlyExecutableRegularFiles) {
  make("own/lobby", false);
  // Directories normally carry execute bits too, so checking permission alone would accept this
  // one.
  fs::create_directories(root / "path1" / "lobby");
  EXPECT_EQ(find("LOBBY", (root / "path1").string()), std::nullopt);
}

TEST_F(FindProgram, NotFoundAnywhere) {
  make("own/craps");
  EXPECT_EQ(find("LOBBY", (root / "path1").string()), std::nullopt);
  EXPECT_EQ(find("", ""), std::nullopt);
  // The path does lead from own to an executable file, so only the rule about names can refuse it.
  EXPECT_EQ(find("../own/craps", ""), std::nullopt);  // a name, never a path
}

TEST_F(FindProgram, TheCurrentDirectoryOnlyWhenPathNamesIt) {
  make("work/lobby");
  const std::string elsewhere = (root / "path1").string();
  EXPECT_EQ(find("LOBBY", elsewhere), std::nullopt);
  EXPECT_EQ(find("LOBBY", ""), std::nullopt);
  // An empty entry, or ".", names it; the result is a full path all the same.
  for (const std::string& path : {elsewhere + ":", ":" + elsewhere, elsewhere + "::x", "."s}) {
    SCOPED_TRACE(path);
    const auto found = find("LOBBY", path);
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(found->is_absolute());
    // Compares the files themselves, since the result may spell the same path differently.
    EXPECT_TRUE(fs::equivalent(*found, root / "work" / "lobby"));
  }
}

TEST(OwnDirectory, IsWhereTheRunningProgramLives) {
  EXPECT_TRUE(fs::equivalent(own_directory(), FELT_BIN_DIR));
}

}  // namespace
}  // namespace felt
