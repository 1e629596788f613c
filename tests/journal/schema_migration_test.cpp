// Journals of every older version, made by that version's own steps and filled with a row of
// every kind, are brought up to date by a table opening them: every row keeps every column's
// value, the schema becomes exactly a new journal's (so nothing is left behind that the
// statistics' triggers would miss), and the rows written afterwards land in the new tables.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "journal/journal.h"
#include "journal/schema.h"
#include "journal/statistics_tables.h"
#include "testing/files.h"
#include "tests/journal/journal_fixture.h"

namespace felt::journal::test {
namespace {

namespace fs = std::filesystem;

// One row of each table the versions share, with amounts whose text forms are easy to lose: a
// cent, a negative fraction, a 56-bit figure a double cannot hold, and whole numbers.
constexpr const char* kRows = R"sql(
INSERT INTO session (id, table_name, started_at, ended_at, ended_how, end_detail, seed, pid)
  VALUES (1, 'craps', '2026-01-02T21:14:00.000Z', '2026-01-02T22:00:00.000Z', 'Y', NULL, 77, 99),
         (2, 'keno', '2026-01-03T21:14:00.000Z', NULL, NULL, NULL, 78, 98);
INSERT INTO seat VALUES (1, 1, 'ANN', 1000.01, '0xf.a00a3d70a3d70a4p+6', 5, 1, NULL),
                        (2, 3, 'BOB', -0.5, '-0x8p-4', 5, 3, '1 2 80');
INSERT INTO command (id, session_id, seq, at, kind, seat, amount, spot, spots, name, bank,
                     bank_exact)
  VALUES (1, 1, 1, '2026-01-02T21:15:00.000Z', 'bet', 1, 5, 1, NULL, 'ANN', 995.01,
          '0xf.8c0a3d70a3d70a4p+6');
INSERT INTO roll VALUES (1, 1, 2, '2026-01-02T21:16:00.000Z', 1, 6, 5, 11, 'natural', 0, 0, 1, 1,
                         0, -5, 1, 1, -5, '-0xap-1', 5, '0xap-1', 1, '0x8p-3');
INSERT INTO roll_outcome VALUES (1, 1, 1, 5, 5, 10, 0, 0, 1, 995.01, 1005.01),
                                (1, 2, 15, 2.5, 2.5, 0, 0.125, 1, 96, 7, 4.375);
INSERT INTO money_step VALUES (1, 1, 1, 'collected', 5, 0, 0, 0, 1),
                              (1, 1, 2, 'paid', 0, 0, 2, 10, 0),
                              (1, 2, 1, 'collected', 2.5, 0.125, 0, 0, 1);
INSERT INTO draw VALUES (1, 2, 1, '2026-01-03T21:15:00.000Z',
  '1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 80', 1, '0x8p-3', 72057594037927935,
  '0xf.fffffffffffffp+52', -3.1, '-0xc.6666666666668p-2', 0, '0x0p+0', 5, '0xap-1');
INSERT INTO card_outcome VALUES (1, 3, 5, 3, '1 2 80', 3, 42, -0.5, '-0x8p-4', 36.5,
                                 '0x9.2p+2');
)sql";

struct Column {
  std::string table;
  std::string name;
  bool operator<(const Column& o) const { return std::tie(table, name) < std::tie(o.table, o.name); }
};

// Every table's rows, each value as SQLite quotes it (its type and exact text), over the given
// tables and columns; in the order of their keys.
std::map<std::string, std::vector<std::string>> rows_of(Database& db,
                                                        const std::map<std::string,
                                                                       std::vector<std::string>>& columns) {
  std::map<std::string, std::vector<std::string>> out;
  for (const auto& [table, names] : columns) {
    std::string select = "SELECT ";
    for (std::size_t i = 0; i < names.size(); ++i)
      select += (i ? " || '|' || quote(" : "quote(") + names[i] + ")";
    select += " FROM " + table + " ORDER BY 1";
    Statement s = db.prepare(select);
    while (s.step()) out[table].push_back(s.text(0));
  }
  return out;
}

std::map<std::string, std::vector<std::string>> columns_of(Database& db) {
  std::map<std::string, std::vector<std::string>> out;
  Statement t = db.prepare(
      "SELECT m.name, p.name FROM sqlite_master m, pragma_table_info(m.name) p"
      " WHERE m.type = 'table' ORDER BY m.name, p.cid");
  while (t.step()) out[t.text(0)].push_back(t.text(1));
  return out;
}

// The schema's objects by kind, name and table, each table's columns, and which tables keep a
// rowid.
std::set<std::string> schema_of(Database& db) {
  std::set<std::string> out;
  Statement s = db.prepare(
      "SELECT type, name, tbl_name, instr(upper(coalesce(sql, '')), 'WITHOUT ROWID') > 0"
      " FROM sqlite_master");
  while (s.step())
    out.insert(s.text(0) + " " + s.text(1) + " on " + s.text(2) +
               (s.integer(3) != 0 ? " without rowid" : ""));
  for (const auto& [table, names] : columns_of(db))
    for (const std::string& name : names) out.insert("column " + table + "." + name);
  return out;
}

void no_fault(const std::string& line) { ADD_FAILURE() << line; }

TEST(SchemaMigration, EveryOlderVersionKeepsEveryRowAndEndsAsANewJournal) {
  felt::test::ScratchDirectory dir("migration");
  const fs::path fresh = dir.path() / "fresh.db";
  { Journal j(fresh, "craps", no_fault); }
  std::set<std::string> new_schema;
  {
    Database db(fresh);
    new_schema = schema_of(db);
  }
  struct Case {
    int version;
    bool statistics;  // the program of that version had opened it for the statistics
  };
  for (const Case c : {Case{1, false}, Case{2, false}, Case{3, false}, Case{3, true}}) {
    SCOPED_TRACE("version " + std::to_string(c.version) +
                 (c.statistics ? " with the statistics' tables" : ""));
    const fs::path file = dir.path() / ("v" + std::to_string(c.version) +
                                        (c.statistics ? "s" : "") + ".db");
    std::map<std::string, std::vector<std::string>> before_columns, before;
    {
      Database db(file);
      create_version(db, c.version);
      if (c.statistics) ensure_statistics_tables(db);
      db.exec(kRows);
      if (c.version >= 2)
        db.exec("INSERT INTO resume_point VALUES (1, 2, 1, '2026-01-02T21:16:00.000Z', x'00ff20')");
      before_columns = columns_of(db);
      before = rows_of(db, before_columns);
    }
    {
      Journal j(file, "keno", no_fault);
      ASSERT_TRUE(j.on());
    }
    Database db(file);
    EXPECT_EQ(query_integer(db, "PRAGMA user_version"), kSchemaVersion);
    EXPECT_EQ(rows_of(db, before_columns), before);
    EXPECT_EQ(schema_of(db), new_schema);
    EXPECT_EQ(query_text(db, "PRAGMA integrity_check"), "ok");
  }
}

// The statistics' triggers watch the rebuilt tables too: a row written later to an ended and
// summed-up session drops its summary, whichever table it lands in.
TEST(SchemaMigration, TheRebuiltTablesStillDropAStaleSummary) {
  felt::test::ScratchDirectory dir("migrated-triggers");
  const fs::path file = dir.path() / "v3.db";
  {
    Database db(file);
    create_version(db, 3);
    ensure_statistics_tables(db);
    db.exec(kRows);
  }
  { Journal j(file, "craps", no_fault); }
  Database db(file);
  const char* kSummary =
      "INSERT INTO statistics_session (session_id, layout, first_at, plays, money_bet,"
      " house_result, rolls, totals, faces1, faces2, points_made, points_set, longest_hand,"
      " games, numbers, series) VALUES (1, 2, '', 1, 5, -5, 1, '', '', '', 0, 0, 1, 0, '', x'')";
  const char* kWrites[] = {
      "INSERT INTO roll_outcome VALUES (1, 5, 4, 1, 1, 0, 0, 0, 0, 10, 9)",
      "INSERT INTO money_step VALUES (1, 5, 1, 'collected', 1, 0, 0, 0, 1)",
      "UPDATE roll_outcome SET paid = 11 WHERE roll_id = 1 AND seat = 1",
      "DELETE FROM money_step WHERE roll_id = 1 AND seat = 2",
  };
  for (const char* write : kWrites) {
    SCOPED_TRACE(write);
    db.exec(kSummary);
    db.exec(write);
    EXPECT_EQ(query_integer(db, "SELECT count(*) FROM statistics_session"), 0);
  }
}

}  // namespace
}  // namespace felt::journal::test
