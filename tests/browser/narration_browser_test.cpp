// Narration through felt-web into real pages: a stand-in lobby narrates (through the real web
// back end) the lines a test gives it; the controlling page's live region gets them, and a seat's
// own view, opened from the link the controlling page's menu hands out, shows and speaks only its
// seat's.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace felt::test
