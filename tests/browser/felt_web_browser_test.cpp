// felt-web end to end in a real headless Chromium: the control page plays a scripted round
// (lobby, craps with bets, rolls, the house panel and F10 N, keno with a card and a game, back to
// the lobby), and after every key the page's cells must be those the lobby dumps in scripted mode
// for the same keys. A spectator page shows the same cells and its keys change nothing.
//
// The dice and the draw are seeded from the time of day, so the server and the scripted runs
// share one wall clock that stands still (bench/fixed_clock.cpp, preloaded).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testing/browser/devtools_browser.h"
#include "testing/browser/felt_web_server.h"
#include "testing/browser/png_pixels.h"
#include "testing/files.h"
#include "testing/needed_tool.h"
#include "testing/process.h"

namespace felt::test {
namespace {

std::vector<std::string> fixed_clock() { return {std::string("LD_PRELOAD=") + FELT_FIXED_CLOCK}; }

// A key as the browser types it and as a terminal sends it in scripted mode.
struct Key {
  KeyStroke browser;
  std::string terminal;
  std::string name;
};

std::vector<Key> typed(const std::string& text) {
  std::vector<Key> keys;
  for (const char c : text)
    keys.push_back({character_key(c), std::string(1, c), c == ' ' ? "Space" : std::string(1, c)});
  return keys;
}
Key enter() { return {named_key("Enter"), "\r", "Return"}; }
Key esc() { return {named_key("Escape"), "\x1b", "Esc"}; }
Key ctrl(char c) { return {ctrl_key(c), std::string(1, static_cast<char>(c - 'a' + 1)), std::string("Ctrl+") + c}; }
Key fkey(int n) {
  static const char* const kSequences[] = {"",        "\x1bOP",   "\x1bOQ",   "\x1bOR",
                                           "\x1bOS",  "\x1b[15~", "\x1b[17~", "\x1b[18~",
                                           "\x1b[19~", "\x1b[20~", "\x1b[21~"};
  return {named_key("F" + std::to_string(n)), kSequences[n], "F" + std::to_string(n)};
}

struct Step {
  std::string what;
  std::vector<Key> keys;
};

std::vector<Step> scripted_round() {
  auto join = [](std::initializer_list<std::vector<Key>> parts) {
    std::vector<Key> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  return {
      {"craps table", typed("c")},
      {"player A named", join({{ctrl('a')}, typed("Ann"), {enter()}})},
      {"A bets 10 on the pass line", join({typed("a10"), {enter(), fkey(5), enter()}})},
      {"B bets 25 on the field", join({typed("b25"), {enter(), enter()}})},
      {"a roll", typed(" ")},
      {"another roll", typed(" ")},
      {"the house panel", {fkey(1)}},
      {"back from it", {enter()}},
      {"the table left without saving", join({{fkey(10)}, typed("n")})},
      {"keno table", typed("k")},
      {"card A on 7, 12 and 33", join({typed("a5"), {enter()}, typed("7"), {enter()}, typed("12"),
                                       {enter()}, typed("33"), {enter(), esc()}})},
      {"a game", typed(" ")},
      {"back to the lobby, saved", join({{fkey(10)}, typed("y")})},
  };
}

using Cells = std::vector<std::pair<int, int>>;  // code, attribute; 2000

Cells parse_dump(const std::string& dump) {
  Cells cells;
  std::istringstream in(dump);
  std::string field;
  while (in >> field && cells.size() < 2000) {
    cells.emplace_back(std::stoi(field.substr(0, 2), nullptr, 16),
                       std::stoi(field.substr(2, 2), nullptr, 16));
  }
  return cells;
}

std::string js_cells(const Cells& cells) {
  std::string s = "[";
  for (const auto& [code, attr] : cells) s += "[" + std::to_string(code) + "," + std::to_string(attr) + "],";
  return s + "]";
}

// Rows where two screens differ, as text, for a failure message.
std::string differences(const Cells& want, const Json& got) {
  std::string out;
  for (int r = 0; r < 25; ++r) {
    std::string w, g;
    bool differ = false;
    for (int c = 0; c < 80; ++c) {
      const auto [code, attr] = want[r * 80 + c];
      const int gc = got[r * 80 + c][0], ga = got[r * 80 + c][1];
      differ = differ || code != gc || attr != ga;
      w += code >= 32 && code < 127 ? static_cast<char>(code) : '.';
      g += gc >= 32 && gc < 127 ? static_cast<char>(gc) : '.';
    }
    if (differ) out += "row " + std::to_string(r + 1) + "\n  want |" + w + "|\n  page |" + g + "|\n";
  }
  return out;
}

constexpr const char* kPalette[8] = {"#000000", "#0000aa", "#00aa00", "#00aaaa",
                                     "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa"};

class FeltWebInBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    FELT_NEEDS_TOOL(DevtoolsBrowser::find(), "browser", "chromium");
    data_ = make_temp_dir("web-data");
    scratch_ = make_temp_dir("web-scripted");
    ASSERT_FALSE(data_.empty());
    ASSERT_FALSE(scratch_.empty());
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "FELT_PACE=0", "FELT_JOURNAL=off",
                                    "LC_ALL=C.UTF-8", "HOME=" + data_.string()};
    for (const std::string& v : fixed_clock()) env.push_back(v);
    server_.emplace(fs::path(FELT_BIN_DIR) / "felt-web", data_ / "felt", env);
    browser_.emplace();
  }
  void TearDown() override {
    browser_.reset();
    if (server_) {
      EXPECT_EQ(server_->stop(), 0) << "felt-web did not end cleanly on SIGTERM";
    }
    for (const fs::path& d : {data_, scratch_}) {
      if (!d.empty()) fs::remove_all(d);
    }
  }

  // The lobby's screen in scripted mode after `keys`, from fresh statistics files.
  Cells scripted(const std::string& keys) {
    for (const auto& entry : fs::directory_iterator(scratch_)) fs::remove_all(entry.path());
    Launch l = launch(fs::path(FELT_BIN_DIR) / "lobby", scratch_, keys);
    l.env.push_back("FELT_DUMP=cells");
    for (const std::string& v : fixed_clock()) l.env.push_back(v);
    const Outcome o = run_child(l);
    EXPECT_EQ(o.status, 0) << describe(o);
    return parse_dump(o.screen);
  }

  // Waits until the page shows `want`; false, with the rows that differ, if it never does.
  ::testing::AssertionResult shows(BrowserPage& page, const Cells& want) {
    if (want.size() != 2000) return ::testing::AssertionFailure() << "no scripted screen";
    const std::string expected = js_cells(want);
    if (page.wait_for("felt.ready && JSON.stringify(felt.cells()) === JSON.stringify(" + expected + ")"))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differences(want, page.evaluate("felt.cells()"));
  }

  fs::path data_, scratch_;
  std::optional<FeltWebServer> server_;
  std::optional<DevtoolsBrowser> browser_;
};

TEST_F(FeltWebInBrowser, AScriptedRoundShowsWhatScriptedModeShowsAndTheSpectatorSeesIt) {
  BrowserPage control = browser_->open_page();
  control.navigate(server_->control_link());
  std::string keys;
  ASSERT_TRUE(shows(control, scripted(keys))) << "the lobby";
  ASSERT_TRUE(control.wait_for("felt.connected"));
  // The session's own view link arrives on the control page.
  ASSERT_TRUE(control.wait_for("!document.getElementById('view-link').hidden"));
  const std::string view = control.evaluate("document.getElementById('view-link').href");
  EXPECT_TRUE(view.starts_with(server_->origin() + "/watch?t=")) << view;

  BrowserPage spectator = browser_->open_page();
  spectator.navigate(view);
  ASSERT_TRUE(shows(spectator, scripted(keys))) << "the spectator's lobby";
  EXPECT_EQ(spectator.evaluate("document.getElementById('state').textContent"), "watching");
  // Keys on the spectator's page go nowhere: Q would end the lobby, K would start keno, and the
  // craps table the control page asks for next would not appear.
  for (const KeyStroke& k : {character_key('k'), character_key('q'), named_key("F10")}) spectator.press(k);

  for (const Step& step : scripted_round()) {
    SCOPED_TRACE(step.what);
    for (const Key& k : step.keys) {
      control.press(k.browser);
      keys += k.terminal;
      const Cells want = scripted(keys);
      ASSERT_TRUE(shows(control, want)) << "after " << k.name;
    }
    ASSERT_TRUE(shows(spectator, scripted(keys))) << "the spectator";

    // The screenshot agrees with the cells: every blank cell shows its background colour.
    const Pixels shot = decode_png(control.screenshot_png());
    ASSERT_GT(shot.width, 0);
    const Json centres = control.evaluate(
        "Array.from(document.querySelectorAll('#screen > span')).map(e => {"
        " const r = e.getBoundingClientRect(); return [Math.floor(r.x + r.width / 2),"
        " Math.floor(r.y + r.height / 2)]; })");
    const Cells now = scripted(keys);
    int checked = 0;
    for (int i = 0; i < 2000; ++i) {
      const auto [code, attr] = now[i];
      if (code != ' ' && code != 0 && code != 255) continue;
      const Rgb got = shot.at(centres[i][0].get<int>(), centres[i][1].get<int>());
      ASSERT_EQ(hex(got), kPalette[(attr >> 4) & 7]) << "cell row " << i / 80 + 1 << " column " << i % 80 + 1;
      ++checked;
    }
    EXPECT_GT(checked, 0);
  }
}

}  // namespace
}  // namespace felt::test
