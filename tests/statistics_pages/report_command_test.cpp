// lobby --report as a command: no terminal needed, a clear message and status 1 when there is
// nothing to report, a report written whole or not at all, and text from the journal escaped.
#include <gtest/gtest.h>

#include "lobby/report_html.h"
#include "played_evening.h"
#include "testing/files.h"
#include "testing/process.h"

namespace felt::statistics_test {
namespace {

using felt::test::quoted;
using felt::test::read_file;
using felt::test::run_shell;

// The lobby's --report in `dir` with FELT_JOURNAL as `journal` (unset when empty), no terminal.
felt::test::ShellRun report(const fs::path& dir, const std::string& journal, const std::string& file) {
  return run_shell("cd " + quoted(dir.string()) + " && env -u TERM -u FELT_JOURNAL " +
                   (journal.empty() ? "" : "FELT_JOURNAL=" + quoted(journal) + " ") +
                   quoted(std::string(FELT_BIN_DIR) + "/lobby") + " --report " + quoted(file) +
                   " </dev/null 2>&1");
}

// What --report says after its first line, which names the journal it reads.
std::string after_journal_line(const std::string& out) {
  const std::string named = "lobby: the journal of play ";
  if (out.rfind(named, 0) != 0 || out.rfind(named + "is off", 0) == 0) return out;
  return out.substr(out.find('\n') + 1);
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReportCommand, NothingToReportSaysWhyAndWritesNothing) {
  struct Case {
    const char* what;
    std::string journal;  // FELT_JOURNAL
    const char* says;
  };
  const Case kCases[] = {
      {"no journal in the current directory", "", "lobby: no journal of play in ./felt.db yet; no report written"},
      {"a journal named but not there", "played.db", "lobby: no journal of play in ./played.db yet"},
      {"the journal off", "off", "lobby: the journal of play is off (FELT_JOURNAL=off)"},
      {"a file that is no journal", "broken.db", "lobby: cannot read the journal of play ./broken.db: "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = felt::test::make_temp_dir("report-none");
    felt::test::write_file(dir / "broken.db", std::string(2048, 'x'));
    const felt::test::ShellRun r = report(dir, c.journal, "report.html");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(after_journal_line(r.out).rfind(c.says, 0), 0u) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), c.journal == "off" ? 1 : 2) << r.out;
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"broken.db"}) << "nothing made, no journal either";
    EXPECT_EQ(read_file(dir / "broken.db"), std::string(2048, 'x'));
    fs::remove_all(dir);
  }
}

TEST(ReportCommand, ReplacesAnOldReportWholeOrLeavesIt) {
  const PlayedJournal& played = PlayedJournal::get();
  const fs::path dir = felt::test::make_temp_dir("report-write");
  felt::test::write_file(dir / "report.html", "the old report");

  felt::test::ShellRun r = report(dir, played.journal.string(), "report.html");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(after_journal_line(r.out), "");
  const std::string html = read_file(dir / "report.html");
  EXPECT_EQ(html.rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_EQ(html.substr(html.size() - 8), "</html>\n");
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"report.html"}) << "no temporary file left";

  // A name that cannot take the report (a directory): the reason, and nothing left behind.
  fs::create_directory(dir / "taken.html");
  r = report(dir, played.journal.string(), "taken.html");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(after_journal_line(r.out).rfind("lobby: cannot write taken.html: ", 0), 0u) << r.out;
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"report.html", "taken.html"}));
  EXPECT_TRUE(fs::is_empty(dir / "taken.html"));
  // Into a directory that is not there.
  r = report(dir, played.journal.string(), "gone/report.html");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(after_journal_line(r.out).rfind("lobby: cannot write gone/report.html: ", 0), 0u)
      << r.out;
  fs::remove_all(dir);
}

TEST(HtmlEscaped, EveryCharacterWithAMeaningInHtml) {
  struct Case {
    std::string_view text, escaped;
  };
  const Case kCases[] = {
      {"Alice", "Alice"},
      {"<b>Al&'\"", "&lt;b&gt;Al&amp;&#39;&quot;"},
      {"&amp;", "&amp;amp;"},
      {"", ""},
      {"caf\xC3\xA9 \x7E", "caf\xC3\xA9 \x7E"},
      {"a\tb\nc\r", "a\tb\nc\r"},
      {"Bo\a\f\x7F", "Bo\uFFFD\uFFFD\uFFFD"},
  };
  for (const Case& c : kCases) EXPECT_EQ(html_escaped(c.text), c.escaped) << c.text;
}

}  // namespace
}  // namespace felt::statistics_test
