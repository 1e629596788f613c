// lobby --report opened in a real browser: Debian's chromium, headless. The DOM it builds from
// the file is read back (--dump-dom): the tables' text must be the figures worked out here from
// the journal's rows, every chart must have a mark for each of its data points, and text from
// the journal must stay text. A screenshot must show something.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <map>
#include <regex>

#include "../played_evening.h"
#include "lobby/figure_text.h"
#include "testing/needed_tool.h"
#include "testing/process.h"

namespace felt::statistics_test {
namespace {

using felt::test::quoted;
using felt::test::run_shell;

// Chromium's own name on Debian, or what FELT_CHROMIUM names.
std::string chromium() {
  const char* named = std::getenv("FELT_CHROMIUM");
  return named && *named ? named : "chromium";
}

bool chromium_installed() {
  return run_shell("command -v " + quoted(chromium()) + " >/dev/null").status == 0;
}

// Headless, without the sandbox (it needs namespaces a container may not give), with a profile
// of its own so that runs side by side do not share one.
std::string browser(const fs::path& profile, const std::string& what, const fs::path& page) {
  return "timeout 300 " + quoted(chromium()) + " --headless --no-sandbox --disable-gpu " +
         "--no-first-run --hide-scrollbars --user-data-dir=" + quoted(profile.string()) + " " +
         what + " " + quoted("file://" + page.string()) + " 2>/dev/null";
}

std::string decoded(std::string text) {
  static const std::regex tags("<[^>]*>");
  text = std::regex_replace(text, tags, "");
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", "\xC2\xA0"}, {"&amp;", "&"}};
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    bool replaced = false;
    for (const auto& [from, to] : entities) {
      if (text.compare(at, std::string_view(from).size(), from) == 0) {
        out += to;
        at += std::string_view(from).size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[at++];
  }
  return out;
}

// The part of `html` from the opening tag that holds `marker` to its matching close of `tag`
// (the parts and tables looked for here do not nest in their own kind).
std::string element(const std::string& html, const std::string& marker, const std::string& tag) {
  const std::size_t at = html.find(marker);
  if (at == std::string::npos) return "";
  const std::size_t start = html.rfind("<" + tag, at);
  const std::size_t end = html.find("</" + tag + ">", at);
  return end == std::string::npos ? "" : html.substr(start, end - start);
}

// The body rows of a table, each as the text of its cells.
std::vector<std::vector<std::string>> body_rows(const std::string& table) {
  std::vector<std::vector<std::string>> rows;
  const std::size_t body = table.find("<tbody>");
  if (body == std::string::npos) return rows;
  static const std::regex row_re("<tr[^>]*>([\\s\\S]*?)</tr>"), cell_re("<t[dh][^>]*>([\\s\\S]*?)</t[dh]>");
  const std::string rest = table.substr(body);
  for (std::sregex_iterator r(rest.begin(), rest.end(), row_re), end; r != end; ++r) {
    std::vector<std::string> cells;
    const std::string inner = (*r)[1];
    for (std::sregex_iterator c(inner.begin(), inner.end(), cell_re); c != end; ++c)
      cells.push_back(decoded((*c)[1]));
    rows.push_back(cells);
  }
  return rows;
}

std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

class ReportInBrowser : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!chromium_installed()) return;
    const PlayedJournal& played = PlayedJournal::get();
    work = felt::test::make_temp_dir("report-browser");
    const fs::path report = *work / "report.html";
    const felt::test::ShellRun made =
        run_shell("cd " + quoted(work->string()) + " && env -u TERM FELT_JOURNAL=" +
                  quoted(played.journal.string()) + " " + quoted(std::string(FELT_BIN_DIR) + "/lobby") +
                  " --report report.html </dev/null 2>&1");
    ASSERT_EQ(made.status, 0) << made.out;
    dom = run_shell(browser(*work / "profile", "--dump-dom", report)).out;
  }
  static void TearDownTestSuite() {
    if (work) fs::remove_all(*work);
    work.reset();
    dom.reset();
  }
  void SetUp() override {
    FELT_NEEDS_TOOL(chromium_installed(), "browser", "chromium");
    ASSERT_TRUE(dom && !dom->empty()) << "no report or no DOM from " << chromium();
    db.emplace(PlayedJournal::get().journal, Database::Access::read_only);
  }

  static inline std::optional<fs::path> work;
  static inline std::optional<std::string> dom;
  std::optional<Database> db;
};

TEST_F(ReportInBrowser, SessionTablesHoldTheJournalsFigures) {
  const std::vector<ExpectedSession> expected = expected_sessions(*db);
  const std::string all = element(*dom, "id=\"all-time\"", "section");
  const auto rows = body_rows(element(all, "class=\"sessions\"", "table"));
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(expected[i].id);
    ASSERT_EQ(rows[i].size(), 8u);
    const std::string id = std::to_string(expected[i].id);
    EXPECT_EQ(rows[i][0], id);
    EXPECT_EQ(rows[i][2], expected[i].table);
    EXPECT_EQ(rows[i][4], count_text(expected[i].plays));
    EXPECT_EQ(rows[i][6], signed_money_text(expected[i].house));
    // Its number links to the session's own part, further down the same page.
    EXPECT_NE(all.find("<a href=\"#session-" + id + "\">" + id + "</a>"), std::string::npos);
    const std::string part = element(*dom, "id=\"session-" + id + "\"", "section");
    EXPECT_NE(part.find("<h2>Session " + id + ": " + expected[i].table), std::string::npos)
        << part.substr(0, 200);
    EXPECT_NE(part.find(count_text(expected[i].plays) +
                        (expected[i].table == "keno" ? " games" : " rolls")),
              std::string::npos);
  }
  // All time comes first.
  EXPECT_LT(dom->find("id=\"all-time\""), dom->find("id=\"session-"));
}

TEST_F(ReportInBrowser, DiceAndKenoCountsAreTheJournals) {
  const std::string all = element(*dom, "id=\"all-time\"", "section");
  const std::vector<std::int64_t> totals = expected_totals(*db);
  const auto dice = body_rows(element(all, "class=\"dice-totals\"", "table"));
  ASSERT_EQ(dice.size(), 11u);
  std::int64_t rolls = 0;
  for (int t = 2; t <= 12; ++t) {
    EXPECT_EQ(dice[static_cast<std::size_t>(t - 2)][0], std::to_string(t));
    EXPECT_EQ(dice[static_cast<std::size_t>(t - 2)][1], count_text(totals[static_cast<std::size_t>(t - 2)]));
    rolls += totals[static_cast<std::size_t>(t - 2)];
  }
  // The verdict first; a test short of its sample says so instead of a statistic.
  const auto tests = body_rows(element(all, "dice-tests", "table"));
  ASSERT_EQ(tests.size(), 5u);
  EXPECT_EQ(tests[0][1], "Dice totals");
  if (rolls < 180) {
    EXPECT_EQ(tests[0][0], "too few rolls (" + count_text(rolls) + " of 180 needed)");
    EXPECT_EQ(tests[0][2], "--");
  } else {
    EXPECT_EQ(tests[0][2], "chi-square " + decimal_text(totals_chi_square(totals), 2) +
                               ", 10 degrees of freedom");
  }

  const std::vector<std::int64_t> numbers = expected_numbers(*db);
  const auto keno = body_rows(element(all, "class=\"keno-numbers\"", "table"));
  ASSERT_EQ(keno.size(), 8u);
  for (int n = 1; n <= 80; ++n) {
    const auto& row = keno[static_cast<std::size_t>((n - 1) / 10)];
    ASSERT_EQ(row.size(), 11u);
    EXPECT_EQ(row[static_cast<std::size_t>((n - 1) % 10 + 1)], count_text(numbers[static_cast<std::size_t>(n - 1)]))
        << "number " << n;
  }
}

TEST_F(ReportInBrowser, EveryChartHasAMarkForEachDataPointATitleAndALegend) {
  const std::vector<ExpectedSession> sessions = expected_sessions(*db);
  // All time: one point per session; a session: one per roll or game (fewer than the cap here).
  std::vector<std::pair<std::string, std::int64_t>> parts{{"all-time", static_cast<std::int64_t>(sessions.size())}};
  for (const ExpectedSession& s : sessions) parts.push_back({"session-" + std::to_string(s.id), s.plays});
  for (const auto& [id, points] : parts) {
    SCOPED_TRACE(id);
    const std::string part = element(*dom, "id=\"" + id + "\"", "section");
    const std::string result = element(part, "chart result", "svg");
    EXPECT_EQ(occurrences(result, "<circle class=\"point\""), static_cast<std::size_t>(points));
    EXPECT_EQ(occurrences(result, "<polyline"), 1u);
    EXPECT_EQ(occurrences(result, "class=\"legend\""), 1u);
    EXPECT_EQ(occurrences(result, "class=\"last\""), 1u);
    EXPECT_NE(element(part, "chart result", "figure").find("<figcaption>House result to date"),
              std::string::npos);
    // The dice histogram once, for all time.
    const std::string histogram = element(part, "chart histogram", "svg");
    const bool all = id == "all-time";
    EXPECT_EQ(occurrences(histogram, "<rect class=\"bar\""), all ? 12u : 0u);  // and the legend's
    EXPECT_EQ(occurrences(histogram, "<line class=\"expected\""), all ? 12u : 0u);
  }
}

TEST_F(ReportInBrowser, TextFromTheJournalStaysText) {
  const auto players = body_rows(element(element(*dom, "id=\"all-time\"", "section"), "class=\"players\"", "table"));
  bool found = false;
  for (const auto& row : players) found = found || (!row.empty() && row[0] == kHostileName);
  EXPECT_TRUE(found) << "no player named " << kHostileName;
  // The name's tag never became an element: the only <b> elements are none.
  EXPECT_EQ(dom->find("<b>"), std::string::npos);
  // Nothing to run and nothing to fetch.
  EXPECT_EQ(dom->find("<script"), std::string::npos);
  EXPECT_EQ(dom->find("http://"), dom->find("http://www.w3.org/2000/svg"));
  EXPECT_EQ(dom->find("https://"), std::string::npos);
}

// A page that shows: of a phone's width and of a desktop's, the screenshot has ink in it.
TEST_F(ReportInBrowser, ScreenshotIsNotBlank) {
  for (const char* size : {"390,1600", "1200,1600"}) {
    SCOPED_TRACE(size);
    const fs::path shot = *work / (std::string("shot-") + size + ".png");
    run_shell(browser(*work / "profile", "--window-size=" + std::string(size) + " --screenshot=" +
                                             quoted(shot.string()), *work / "report.html"));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, shot.c_str())) << shot;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    std::size_t ink = 0;
    std::map<int, std::size_t> colours;
    for (std::size_t i = 0; i + 2 < pixels.size(); i += 3) {
      const int rgb = pixels[i] << 16 | pixels[i + 1] << 8 | pixels[i + 2];
      if (rgb != 0xFFFFFF) ++ink;
      ++colours[rgb];
    }
    const std::size_t area = pixels.size() / 3;
    EXPECT_GT(ink, area / 100) << "hardly anything drawn";
    EXPECT_GT(colours.size(), 8u) << "text, rules and charts draw in several colours";
  }
}

}  // namespace
}  // namespace felt::statistics_test
