// The table lock in one process: one holder at a time, a query that neither creates nor keeps
// anything, and the statistics file itself never touched. Other processes, crashes and the exec
// hand-over are tried with the real programs (tests/lobby/table_lock_test.cpp).
#include "console/table_lock.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>

namespace felt {
namespace {

namespace fs = std::filesystem;

TEST(TableLock, OneHolderAtATimeBesideAnUntouchedStatisticsFile) {
  std::string pattern = (fs::temp_directory_path() / "felt-lock-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  const fs::path stats = dir / "CRAPS.DAT";

  EXPECT_FALSE(table_running(stats));
  EXPECT_TRUE(fs::is_empty(dir)) << "asking creates nothing";
  {
    const TableLock first(stats);
    ASSERT_EQ(first.state(), TableLock::State::held);
    EXPECT_EQ(lock_file_for(stats), dir / ".CRAPS.DAT.lock");
    EXPECT_FALSE(fs::exists(stats)) << "a missing statistics file stays missing";
    EXPECT_TRUE(table_running(stats));
    const TableLock second(stats);
    EXPECT_EQ(second.state(), TableLock::State::busy);
    EXPECT_FALSE(table_running(dir / "KENO.DAT")) << "each game has its own lock";
  }
  EXPECT_FALSE(table_running(stats));

  std::ofstream(stats, std::ios::binary) << " 0  0  0  0 ";
  {
    const TableLock again(stats);
    EXPECT_EQ(again.state(), TableLock::State::held);
  }
  std::ifstream in(stats, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), " 0  0  0  0 ");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace felt
