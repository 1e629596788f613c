// The SQLite wrapper's ownership: statements prepared on a Database stay usable, and report the
// connection's own errors, after the Database has been moved away from the object they were
// prepared on (a Database returned from a function, or emplaced into an optional, moves).
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "journal/sqlite_db.h"

namespace felt::journal::test {
namespace {

std::vector<std::int64_t> values(Statement& select) {
  std::vector<std::int64_t> out;
  while (select.step()) out.push_back(select.integer(0));
  select.reset();
  return out;
}

TEST(SqliteDb, StatementsOutliveMovesOfTheirDatabase) {
  std::optional<Database> made(std::in_place, ":memory:");
  made->exec("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1), (2)");
  Statement select = made->prepare("SELECT v FROM t ORDER BY v");
  Statement insert = made->prepare("INSERT INTO t VALUES (?)");

  Database moved = std::move(*made);
  made.reset();  // the object the statements were prepared on is gone
  insert.bind(1, 3).run();
  EXPECT_EQ(values(select), (std::vector<std::int64_t>{1, 2, 3}));

  Database assigned(":memory:");
  assigned = std::move(moved);
  insert.bind(1, 4).run();
  EXPECT_EQ(values(select), (std::vector<std::int64_t>{1, 2, 3, 4}));

  // A failing call still throws with the connection's code and message.
  try {
    insert.bind(2, 5);
    ADD_FAILURE() << "binding a position the statement lacks did not throw";
  } catch (const SqliteError& e) {
    EXPECT_EQ(e.code(), SQLITE_RANGE);
    EXPECT_STREQ(e.what(), "column index out of range");
  }
}

}  // namespace
}  // namespace felt::journal::test
