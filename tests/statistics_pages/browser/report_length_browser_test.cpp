// The report of an evening of ten sessions (seven of craps with crowded bets, three of keno) and
// one session with nothing played, opened in headless Chromium at a desktop's width and at a
// phone's: the page stays short, shows all time first, names the empty session once, and keeps
// every verdict in view on the phone without scrolling sideways.
#include <gtest/gtest.h>

#include <random>

#include "../../statistics/simulated_evenings.h"
#include "journal/journal.h"
#include "testing/browser/devtools_browser.h"
#include "testing/browser/png_pixels.h"
#include "testing/files.h"
#include "testing/needed_tool.h"
#include "testing/process.h"

namespace felt::statistics_test {
namespace {

namespace fs = std::filesystem;
using felt::test::BrowserPage;
using felt::test::DevtoolsBrowser;
using felt::test::Json;

// The bounds, in CSS pixels, for the page of ten sessions. Before the report was cut to what was
// played it was 23,906 pixels tall for eight sessions; now this one is about 10,250 at both
// widths (all time about 3,000 with every count table, each session about 720: its bets, its
// tests and its chart). The bounds leave room for fonts that set a little larger, not for a page
// that grows back.
constexpr int kDesktopBound = 11500;
constexpr int kPhoneBound = 12000;

class ReportOfAnEvening : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!DevtoolsBrowser::find()) return;
    work = felt::test::make_temp_dir("report-evening");
    const fs::path journal = *work / "felt.db";
    std::mt19937 rng(2026);
    for (int s = 0; s < 10; ++s) {
      if (s % 3 == 1) journal::test::play_keno_evening(journal, rng, 150, 4);
      else journal::test::play_craps_evening(journal, rng, 240);
    }
    {
      // A table opened and left at once: a session with nothing played.
      journal::Journal opened(journal, "keno", [](const std::string& l) { ADD_FAILURE() << l; });
      opened.transaction([](journal::Journal& j) { j.begin_session(1); });
      opened.end_session("Y");
    }
    made = felt::test::run_shell("cd " + felt::test::quoted(work->string()) +
                                 " && env -u TERM FELT_JOURNAL=felt.db " +
                                 felt::test::quoted(std::string(FELT_BIN_DIR) + "/lobby") +
                                 " --report report.html </dev/null 2>&1");
  }
  static void TearDownTestSuite() {
    if (work) fs::remove_all(*work);
    work.reset();
  }
  void SetUp() override {
    FELT_NEEDS_TOOL(DevtoolsBrowser::find(), "browser", "chromium");
    ASSERT_EQ(made.status, 0) << made.out;
  }

  // The report in a browser window `width` pixels wide.
  static Json measure(DevtoolsBrowser& browser, std::string* png = nullptr) {
    BrowserPage page = browser.open_page();
    page.navigate("file://" + (*work / "report.html").string());
    if (png) *png = page.screenshot_png();
    return page.evaluate(R"js((() => {
      const verdicts = [...document.querySelectorAll('table.bets td:first-child, table.tests td:first-child')];
      return {
        height: document.documentElement.scrollHeight,
        width: document.documentElement.scrollWidth,
        view: window.innerWidth,
        first: document.querySelector('section h2').textContent,
        sections: document.querySelectorAll('section').length,
        sessions: document.querySelectorAll('#all-time table.sessions tbody tr').length,
        links: document.querySelectorAll('#all-time table.sessions a[href^="#session-"]').length,
        empty: [...document.querySelectorAll('p.empty')].map(p => p.textContent),
        journal: document.querySelector('p.note').textContent,
        verdicts: verdicts.length,
        hidden: verdicts.filter(td => td.getBoundingClientRect().right > window.innerWidth + 0.5).length,
        no_play: document.body.textContent.includes('no play'),
        captions: document.querySelectorAll('figure figcaption').length,
        charts: document.querySelectorAll('figure svg').length,
      };
    })())js");
  }

  static inline std::optional<fs::path> work;
  static inline felt::test::ShellRun made;
};

TEST_F(ReportOfAnEvening, IsShortAtADesktopsWidthAndAPhonesAndShowsAllTimeFirst) {
  struct Case {
    const char* what;
    int width, height, bound;
  } cases[] = {{"desktop", 1280, 800, kDesktopBound}, {"phone", 390, 844, kPhoneBound}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DevtoolsBrowser browser(c.width, c.height);
    std::string png;
    const Json m = measure(browser, &png);
    RecordProperty(std::string(c.what) + "_height", m["height"].get<int>());
    EXPECT_LE(m["height"].get<int>(), c.bound) << m.dump();
    EXPECT_EQ(m["first"], "All time");
    EXPECT_EQ(m["sections"], 11) << "all time, then each of the ten sessions played";
    EXPECT_EQ(m["sessions"], 10);
    EXPECT_EQ(m["links"], 10);
    ASSERT_EQ(m["empty"].size(), 1u);
    EXPECT_EQ(m["empty"][0], "Nothing played in session 11.");
    EXPECT_FALSE(m["no_play"].get<bool>());
    EXPECT_TRUE(m["journal"].get<std::string>().starts_with("Journal felt.db, written "))
        << m["journal"];
    EXPECT_EQ(m["captions"], m["charts"]);
    // The verdicts stay in view, and the page itself never scrolls sideways (a wide table
    // scrolls in its own box).
    EXPECT_GT(m["verdicts"].get<int>(), 20);
    EXPECT_EQ(m["hidden"], 0);
    EXPECT_LE(m["width"].get<int>(), m["view"].get<int>());
    const felt::test::Pixels shot = felt::test::decode_png(png);
    ASSERT_GT(shot.width, 0);
    std::size_t ink = 0;
    for (const felt::test::Rgb& p : shot.rgb) ink += !(p == felt::test::Rgb{255, 255, 255});
    EXPECT_GT(ink, shot.rgb.size() / 100) << "hardly anything drawn";
  }
}

}  // namespace
}  // namespace felt::statistics_test
