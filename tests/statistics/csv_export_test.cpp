// The CSV export read back: each file parsed as RFC 4180 and compared with what the games played,
// and lobby --export run as its own process, without a terminal, with and without a journal and
// against a directory an attacker prepared.
#include <sys/stat.h>

#include <bit>
#include <cstdio>
#include <fstream>
#include <map>
#include <sys/wait.h>

#include "statistics/csv_export.h"
#include "journal/exact_number.h"
#include "statistics/statistics.h"
#include "testing/played_journal.h"
#include "testing/needed_tool.h"
#include "testing/process.h"

namespace felt::journal::test {
namespace {

using Row = std::vector<std::string>;

// RFC 4180: fields separated by commas, records by CRLF; a quoted field may hold commas, CR, LF
// and doubled quotes. Fails the test on anything else.
std::vector<Row> parse_csv(const std::string& text) {
  std::vector<Row> rows;
  Row row;
  std::string field;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '"') {
      for (++i;; ++i) {
        if (i >= text.size()) {
          ADD_FAILURE() << "unterminated quoted field";
          return rows;
        }
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            ++i;
          } else {
            ++i;
            break;
          }
        } else {
          field += text[i];
        }
      }
    }
    if (i < text.size() && text[i] == ',') {
      row.push_back(std::move(field));
      field.clear();
      ++i;
    } else if (text.compare(i, 2, "\r\n") == 0) {
      row.push_back(std::move(field));
      field.clear();
      rows.push_back(std::move(row));
      row.clear();
      i += 2;
    } else if (i < text.size()) {
      if (text[i] == '"' || text[i] == '\r' || text[i] == '\n') {
        ADD_FAILURE() << "bare " << int(text[i]) << " at byte " << i;
        return rows;
      }
      field += text[i++];
    }
  }
  EXPECT_TRUE(row.empty() && field.empty()) << "the last record has no CRLF";
  return rows;
}

// A file's records as maps from the header's names.
std::vector<std::map<std::string, std::string>> records(const fs::path& file) {
  const std::vector<Row> rows = parse_csv(felt::test::read_file(file));
  std::vector<std::map<std::string, std::string>> out;
  if (rows.empty()) {
    ADD_FAILURE() << file << " has no header";
    return out;
  }
  for (std::size_t r = 1; r < rows.size(); ++r) {
    EXPECT_EQ(rows[r].size(), rows[0].size()) << file << " record " << r;
    std::map<std::string, std::string> m;
    for (std::size_t c = 0; c < rows[r].size() && c < rows[0].size(); ++c) m[rows[0][c]] = rows[r][c];
    out.push_back(std::move(m));
  }
  return out;
}

TEST(CsvField, QuotesOnlyWhatNeedsIt) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"Ann", "Ann"},
      {"12 40 7", "12 40 7"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"\n", "\"\n\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(csv_field(c.in), c.out) << c.in;
    // And back: one field of one record.
    const std::vector<Row> rows = parse_csv(csv_field(c.in) + "\r\n");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], Row{c.in});
  }
}

TEST(CsvExport, FilesHoldEveryRowOfThePlayedJournal) {
  const Played& p = played_journal();
  felt::test::ScratchDirectory dir("export");
  const auto written = export_csv(p.journal, "out/new");
  ASSERT_TRUE(written.has_value());
  ASSERT_EQ(written->size(), 5u);

  const auto sessions = records("out/new/sessions.csv");
  ASSERT_EQ(sessions.size(), 3u);
  Database db = *open_for_statistics(p.journal);
  const SessionPage page = journal::sessions(db, Range::all_time(), 0, 10);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(sessions[i].at("session"), std::to_string(p.sessions[i]));
    const SessionFigures& f = page.sessions[2 - i];
    EXPECT_EQ(sessions[i].at("table"), f.table);
    EXPECT_EQ(sessions[i].at("plays"), std::to_string(f.plays));
    EXPECT_NEAR(std::stod(sessions[i].at("money_bet")), f.money_bet, 1e-6);
    EXPECT_NEAR(std::stod(sessions[i].at("house_result")), f.house_result, 1e-6);
    EXPECT_EQ(sessions[i].at("ended_how"), "script_end");
  }

  const auto rolls = records("out/new/rolls.csv");
  ASSERT_EQ(rolls.size(), p.rolls.size());
  for (std::size_t i = 0; i < rolls.size(); ++i) {
    EXPECT_EQ(rolls[i].at("session"), std::to_string(p.rolls[i].session));
    EXPECT_EQ(rolls[i].at("die1"), std::to_string(p.rolls[i].roll.die1));
    EXPECT_EQ(rolls[i].at("die2"), std::to_string(p.rolls[i].roll.die2));
  }
  const auto draws = records("out/new/draws.csv");
  ASSERT_EQ(draws.size(), p.draws.size());
  for (std::size_t i = 0; i < draws.size(); ++i) {
    std::string numbers;
    for (int k = 1; k <= keno::kDrawn; ++k)
      numbers += (k > 1 ? " " : "") + std::to_string(p.draws[i].draw.numbers[k]);
    EXPECT_EQ(draws[i].at("numbers"), numbers);
  }

  // Every seat's outcome, its bank as a number that reads back as the same single-precision bank.
  const auto outcomes = records("out/new/outcomes.csv");
  std::map<std::tuple<std::string, std::string, std::string>, std::string> bank_after;
  for (const auto& o : outcomes) bank_after[{o.at("session"), o.at("seq"), o.at("seat")}] = o.at("bank_after");
  std::size_t craps_outcomes = 0;
  Statement seq = db.prepare("SELECT seq FROM roll ORDER BY id");
  for (const PlayedRoll& r : p.rolls) {
    ASSERT_TRUE(seq.step());
    for (int s = 1; s <= craps::kPlayers; ++s) {
      const craps::PlayerOutcome& o = r.roll.players[s];
      if (o.spot == craps::Spot::none && o.step_count == 0) continue;
      ++craps_outcomes;
      const auto found = bank_after.find({std::to_string(r.session), seq.text(0), std::to_string(s)});
      ASSERT_NE(found, bank_after.end());
      EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<Single>(std::stod(found->second))),
                std::bit_cast<std::uint32_t>(o.bank_after));
    }
  }
  std::size_t keno_outcomes = 0;
  for (const auto& o : outcomes) keno_outcomes += o.at("table") == "keno";
  EXPECT_EQ(outcomes.size(), craps_outcomes + keno_outcomes);
  EXPECT_GT(keno_outcomes, 0u);

  const auto bets = records("out/new/bets.csv");
  Statement commands = db.prepare("SELECT count(*) FROM command");
  commands.step();
  EXPECT_EQ(static_cast<std::int64_t>(bets.size()), commands.integer(0));
  EXPECT_TRUE(std::any_of(bets.begin(), bets.end(), [](const auto& b) {
    return b.at("kind") == "name" && b.at("name").rfind(kOddName, 0) == 0;
  }));
}

// The exact decimal of a 56-bit figure: a binary fraction ends in decimal, so nothing is rounded.
TEST(CsvExport, ExactDecimalOfThe56BitFigures) {
  struct Case {
    std::string hex, decimal;
  } cases[] = {
      {"0x8.8p+1", "17"},
      {"0xap-1", "5"},
      {"0x0p+0", "0"},
      {"-0x0p+0", "0"},
      {"0x8p-6", "0.125"},
      {"-0xc.8p-3", "-1.5625"},
      {"0x8p+60", "9223372036854775808"},
      // 1234.55 rounded to 56 bits: every digit of the binary fraction.
      {exact_text(Double::from_long_double(1234.55L)), ""},
      {"not a number", "!"},
      {"0x1.2", "!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    const std::optional<std::string> got = exact_decimal(c.hex);
    if (c.decimal == "!") {
      EXPECT_FALSE(got.has_value());
      continue;
    }
    ASSERT_TRUE(got.has_value());
    if (!c.decimal.empty()) {
      EXPECT_EQ(*got, c.decimal);
    }
    // Read back at the 56-bit figure's precision, it is the same value.
    EXPECT_EQ(Double::from_long_double(std::strtold(got->c_str(), nullptr)).value(),
              from_exact_text(c.hex)->value());
  }
}

// Every file read back by Python's csv module: each number a plain decimal float() reads (the
// 56-bit figures exactly the journal's, each stored amount the same double), each text trimmed,
// each spot named. With Gnumeric's ssconvert, the spreadsheet reads every number as a number
// of the same value.
void read_back(bool spreadsheet) {
  const Played& p = played_journal();
  felt::test::ScratchDirectory dir("read-back");
  ASSERT_TRUE(export_csv(p.journal, "csv").has_value());
  const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  const fs::path script =
      fs::path(FELT_TEST_DATA) / ".." / "statistics" / "tools" / "read_back_csv.py";
  const felt::test::ShellRun run = felt::test::run_shell(
      python + " " + felt::test::quoted(script.string()) + " csv " +
      felt::test::quoted(p.journal.string()) + (spreadsheet ? " --spreadsheet" : "") + " 2>&1");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find(" numbers read, 0 faults"), std::string::npos) << run.out;
  // The names and spots as a reader wants them.
  const auto bets = records("csv/bets.csv");
  EXPECT_TRUE(
      std::any_of(bets.begin(), bets.end(), [](const auto& b) { return b.at("name") == "Ann"; }));
  const auto outcomes = records("csv/outcomes.csv");
  for (const char* name : {"pass line", "place 6", "keno 1 spot"}) {
    EXPECT_TRUE(std::any_of(outcomes.begin(), outcomes.end(), [&](const auto& o) {
      return o.at("spot_name") == name;
    })) << name;
  }
}

TEST(CsvExport, PythonReadsEveryCellAsANumberOrATrimmedText) { read_back(false); }

TEST(CsvExport, ASpreadsheetReadsEveryNumberAsTheSameNumber) {
  FELT_NEEDS_TOOL(felt::test::run_shell("command -v ssconvert >/dev/null").status == 0,
                  "spreadsheet", "gnumeric");
  read_back(true);
}

// --- lobby --export as a person runs it ---

using ExportRun = felt::test::ShellRun;

ExportRun lobby_export(const std::string& journal_setting, const std::string& dir) {
  return felt::test::run_shell(journal_setting + " " + FELT_BIN_DIR + "/lobby --export " +
                               felt::test::quoted(dir) + " </dev/null 2>&1");
}

TEST(LobbyExport, WritesTheFiveFilesAndNamesThem) {
  felt::test::ScratchDirectory dir("lobby-export");
  const ExportRun run = lobby_export("FELT_JOURNAL=" + played_journal().journal.string(), "csv");
  EXPECT_EQ(run.status, 0) << run.out;
  for (const char* name : {"sessions.csv", "rolls.csv", "draws.csv", "bets.csv", "outcomes.csv"}) {
    EXPECT_TRUE(fs::is_regular_file(fs::path("csv") / name)) << name;
    EXPECT_NE(run.out.find(std::string("csv/") + name), std::string::npos) << run.out;
  }
  // Nothing but the five files: no temporary file left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator("csv"), fs::directory_iterator()), 5);
}

TEST(LobbyExport, SaysSoAndFailsWithoutAJournal) {
  felt::test::ScratchDirectory dir("lobby-export");
  { Database empty("empty.db"); }
  struct Case {
    std::string setting, says;
  } cases[] = {
      {"FELT_JOURNAL=", "no journal of play in ./felt.db yet"},
      {"FELT_JOURNAL=missing.db", "no journal of play in ./missing.db yet"},
      {"FELT_JOURNAL=empty.db", "no journal of play in ./empty.db yet"},
      {"FELT_JOURNAL=off", "the journal of play is off"},
  };
  for (const Case& c : cases) {
    const ExportRun run = lobby_export(c.setting, "csv");
    EXPECT_EQ(run.status, 1) << c.setting;
    EXPECT_NE(run.out.find(c.says), std::string::npos) << c.setting << ": " << run.out;
    EXPECT_FALSE(fs::exists("csv")) << c.setting;
    EXPECT_FALSE(fs::exists("felt.db")) << c.setting;  // asking never makes a journal
    EXPECT_FALSE(fs::exists("missing.db")) << c.setting;
  }
}

// A journal name with something else behind it is said to be so by every command that reads
// the journal, never passed off as "no journal yet"; nothing is written and nothing waits on it.
TEST(LobbyCommands, AJournalNameThatIsNoFileSaysWhatItIs) {
  felt::test::ScratchDirectory dir("lobby-not-a-file");
  ASSERT_EQ(::mkfifo("fifo.db", 0600), 0);
  fs::create_directory("directory.db");
  fs::create_symlink("nowhere", "dangling.db");
  struct Case {
    const char* name;
    const char* says;
  } cases[] = {
      {"fifo.db", "a FIFO, not a journal"},
      {"directory.db", "a directory, not a journal"},
      {"dangling.db", "a symbolic link to a missing file"},
  };
  for (const Case& c : cases) {
    for (const char* command : {"--export csv", "--report report.html", "--cashout"}) {
      SCOPED_TRACE(std::string(c.name) + " " + command);
      const ExportRun run = felt::test::run_shell(std::string("FELT_JOURNAL=") + c.name + " " + FELT_BIN_DIR +
                                                  "/lobby " + command + " </dev/null 2>&1");
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.out.find(std::string("cannot read the journal of play ./") + c.name + ": " + c.says),
                std::string::npos)
          << run.out;
      EXPECT_FALSE(fs::exists("csv"));
      EXPECT_FALSE(fs::exists("report.html"));
      EXPECT_FALSE(fs::exists("nowhere"));
    }
  }
}

// A file name planted as a symlink (to a file the operator can write, or to a name not there
// yet) is replaced by the export's own file: the link is never followed.
TEST(LobbyExport, ReplacesASymlinkedFileNameInsteadOfWritingThroughIt) {
  felt::test::ScratchDirectory dir("lobby-export");
  fs::create_directory("csv");
  felt::test::write_file("precious", "keep me\n");
  fs::create_symlink(fs::absolute("precious"), "csv/sessions.csv");
  fs::create_symlink(fs::absolute("created-elsewhere"), "csv/rolls.csv");
  const ExportRun run = lobby_export("FELT_JOURNAL=" + played_journal().journal.string(), "csv");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(felt::test::read_file("precious"), "keep me\n");
  EXPECT_FALSE(fs::exists("created-elsewhere"));
  for (const char* name : {"csv/sessions.csv", "csv/rolls.csv"}) {
    EXPECT_FALSE(fs::is_symlink(name)) << name;
    EXPECT_EQ(felt::test::read_file(name).rfind("session,", 0), 0u) << name;
  }
}

TEST(LobbyExport, ADirectoryThatCannotBeMadeFailsWithTheReason) {
  felt::test::ScratchDirectory dir("lobby-export");
  felt::test::write_file("taken", "a file, not a directory\n");
  const ExportRun run = lobby_export("FELT_JOURNAL=" + played_journal().journal.string(), "taken");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("lobby: cannot write the export: taken"), std::string::npos) << run.out;
  EXPECT_EQ(felt::test::read_file("taken"), "a file, not a directory\n");
}

}  // namespace
}  // namespace felt::journal::test
