// Narration through felt-web into real pages: a stand-in lobby narrates (through the real web
// back end) the lines a test gives it; the controlling page's live region gets them, and a seat's
// own view, opened from the link the controlling page's menu hands out, shows and speaks only its
// seat's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testing/browser/devtools_browser.h"
#include "testing/browser/felt_web_server.h"
#include "testing/files.h"
#include "testing/needed_tool.h"

namespace felt::test {
namespace {

// Seat, flags (i interrupt, f full, s standing), text: what the stand-in says at each 'n'.
constexpr const char* kNarration =
    "-1\ti\tPlayer B, amount?\n"
    "0\ti\tRefused: illegal bet\n"
    "-1\t-\tRoll 12: four and three, seven. Seven out.\n"
    "0\tf\tAnn loses 10 on the pass line.\n"
    "1\tf\tBob wins 10 on don't pass.\n"
    "0\ts\tAnn: bank 990, no bets.\n"
    "1\ts\tBob: bank 1,010, no bets.\n"
    "2\t-\tCarl's turn.\n"
    "-1\t-\tEND\n";

class NarrationInBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    FELT_NEEDS_TOOL(DevtoolsBrowser::find(), "browser", "chromium");
    scratch_ = make_temp_dir("web-narration");
    ASSERT_FALSE(scratch_.empty());
    const fs::path bin = scratch_ / "bin", data = scratch_ / "data";
    fs::create_directories(bin);
    fs::create_directories(data);
    fs::copy_file(fs::path(FELT_BIN_DIR) / "felt-web", bin / "felt-web");
    fs::copy_file(fs::path(FELT_BIN_DIR) / "felt_narrating_lobby", bin / "lobby");
    write_file(data / "narration.txt", kNarration);
    server_.emplace(bin / "felt-web", data,
                    std::vector<std::string>{"PATH=/usr/bin:/bin", "HOME=" + data.string()});
    browser_.emplace();
  }
  void TearDown() override {
    browser_.reset();
    if (server_) {
      EXPECT_EQ(server_->stop(), 0) << "felt-web did not end cleanly on SIGTERM";
    }
    if (!scratch_.empty()) fs::remove_all(scratch_);
  }

  fs::path scratch_;
  std::optional<FeltWebServer> server_;
  std::optional<DevtoolsBrowser> browser_;
};

TEST_F(NarrationInBrowser, ASeatsLinkFromTheMenuHearsThatSeatAlone) {
  BrowserPage control = browser_->open_page();
  control.navigate(server_->control_link());
  ASSERT_TRUE(control.wait_for("felt.ready && !document.getElementById('seats-button').hidden"));
  control.evaluate("document.getElementById('seats-button').click()");
  const Json links = control.evaluate(
      "Array.from(document.querySelectorAll('#seat-links a'), a => [a.textContent, a.href])");
  ASSERT_EQ(links.size(), 15u);
  EXPECT_EQ(links[1][0], "seat B");
  const std::string link = links[1][1];
  EXPECT_TRUE(link.starts_with(server_->origin() + "/seat?t=")) << link;

  BrowserPage seat = browser_->open_page();
  seat.navigate(link);
  seat.evaluate("window.spoken = []; speechSynthesis.speak = (u) => spoken.push(u.text);");
  // Attached once its own link has come (the first message a seat's view gets).
  ASSERT_TRUE(seat.wait_for("felt.connected && felt.lastMessageAt > 0"));
  EXPECT_EQ(seat.evaluate("document.title"), "felt: seat B");

  control.press(character_key('n'));
  ASSERT_TRUE(seat.wait_for("spoken.includes('END')")) << seat.evaluate("spoken").dump();
  EXPECT_EQ(seat.evaluate("spoken"),
            Json::array({"Player B, amount?", "Roll 12: four and three, seven. Seven out.",
                         "Bob wins 10 on don't pass.", "Bob: bank 1,010, no bets.", "END"}));
  EXPECT_EQ(seat.evaluate("document.getElementById('standing').textContent"),
            "Bob: bank 1,010, no bets.");
  EXPECT_EQ(seat.evaluate("document.body.textContent.includes('Ann') || "
                          "document.body.textContent.includes('Carl')"),
            false);

  // The table's page: every brief line once, in order, in its live region.
  ASSERT_TRUE(control.wait_for("document.getElementById('narration').textContent.includes('END')"));
  EXPECT_EQ(control.evaluate("Array.from(document.querySelectorAll('#narration p'), p => "
                             "p.textContent)"),
            Json::array({"Player B, amount?", "Refused: illegal bet",
                         "Roll 12: four and three, seven. Seven out.", "Carl's turn.", "END"}));
  control.press(character_key('q'));
  EXPECT_TRUE(seat.wait_for("document.getElementById('state').textContent === 'session over'"));
}

// The real lobby and craps table: player A's view on its own page speaks exactly the lines of
// the evening that seat A may hear (its own and everyone's brief ones), as the controlling page
// heard them, and its latest bank and bets stand large.
TEST(NarrationOfARealTable, SeatAsViewSpeaksWhatTheTableSaysForA) {
  FELT_NEEDS_TOOL(DevtoolsBrowser::find(), "browser", "chromium");
  const fs::path data = make_temp_dir("web-narration-table");
  ASSERT_FALSE(data.empty());
  std::optional<FeltWebServer> server;
  server.emplace(fs::path(FELT_BIN_DIR) / "felt-web", data / "felt",
                 std::vector<std::string>{"PATH=/usr/bin:/bin", "FELT_PACE=0", "FELT_JOURNAL=off",
                                          "HOME=" + data.string()});
  std::optional<DevtoolsBrowser> browser;
  browser.emplace();
  BrowserPage control = browser->open_page();
  control.navigate(server->control_link());
  ASSERT_TRUE(control.wait_for("felt.ready && !document.getElementById('seats-button').hidden"));
  const std::string link =
      control.evaluate("document.querySelectorAll('#seat-links a')[0].href").get<std::string>();
  BrowserPage seat = browser->open_page();
  seat.navigate(link);
  seat.evaluate("window.spoken = []; speechSynthesis.speak = (u) => spoken.push(u.text);");
  ASSERT_TRUE(seat.wait_for("felt.connected && felt.lastMessageAt > 0"));

  // The craps table; player A bets 10 on the pass line. Each step's keys once the table has
  // said the step before it (keys typed ahead of a prompt are dropped by the table).
  struct Step {
    std::vector<KeyStroke> keys;
    const char* said;  // a pattern the step's last sentence matches
  };
  const Step kSteps[] = {
      {{character_key('c')}, "^Bets: "},
      {{character_key('a')}, "amount\\?$"},
      {{character_key('1'), character_key('0'), named_key("Enter")}, "spot\\?"},
      {{named_key("F5")}, "^Marker on Pass Line"},
      {{named_key("Enter")}, "bets 10 on the pass line"},
  };
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.said);
    const std::string count = std::string("felt.heard().filter(l => /") + step.said +
                              "/.test(l.text)).length";
    const int before = control.evaluate(count).get<int>();
    for (const KeyStroke& k : step.keys) control.press(k);
    ASSERT_TRUE(control.wait_for(count + " > " + std::to_string(before)))
        << control.evaluate("felt.heard()").dump();
  }
  // The table drops keys typed before it is back at the betting wait: space until it rolls.
  const std::string rolled = "felt.heard().some(l => l.text.startsWith('Roll'))";
  for (int tries = 0; tries < 30 && !control.evaluate(rolled).get<bool>(); ++tries) {
    control.press(character_key(' '));
    control.wait_for(rolled, 2s);
  }
  ASSERT_TRUE(control.evaluate(rolled).get<bool>()) << control.evaluate("felt.heard()").dump();
  const std::string for_a =
      "felt.heard().filter(l => l.seat === 0 || (l.seat === -1 && !l.full)).map(l => l.text)";
  // The seat's page has every line A may hear once the table is back at the betting wait after
  // the roll; both grow until then.
  Json want, got;
  bool settled = false;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  for (;;) {
    want = control.evaluate(for_a);
    got = seat.evaluate("spoken");
    settled = control
                  .evaluate("(() => { const h = felt.heard(); const r = h.findIndex(l =>"
                            " l.text.startsWith('Roll')); return h.slice(r).some(l =>"
                            " l.text.startsWith('Bets: ')); })()")
                  .get<bool>();
    if ((settled && want == got) || std::chrono::steady_clock::now() > deadline) break;
    usleep(100'000);
  }
  EXPECT_TRUE(settled) << "not back at the betting wait: " << control.evaluate("felt.heard()");
  EXPECT_EQ(got, want);
  EXPECT_TRUE(std::any_of(got.begin(), got.end(), [](const Json& t) {
    return t.get<std::string>().starts_with("Roll");
  })) << got.dump();
  const std::string standing =
      seat.evaluate("document.getElementById('standing').textContent").get<std::string>();
  EXPECT_FALSE(standing.empty());
  EXPECT_EQ(control.evaluate("felt.heard().filter(l => l.seat === 0 && l.standing).pop().text"),
            standing);
  browser.reset();
  EXPECT_EQ(server->stop(), 0);
  server.reset();
  fs::remove_all(data);
}

}  // namespace
}  // namespace felt::test
