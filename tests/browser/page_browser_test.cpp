// The browser page in a real headless Chromium, loaded from its embedded files with no server:
// the messages go in through felt.receive() (what the socket calls) and the keys it would send
// collect in felt.sent. What is checked is what a person sees and what the server would get.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <utility>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "testing/browser/devtools_browser.h"
#include "testing/browser/png_pixels.h"
#include "testing/files.h"
#include "testing/needed_tool.h"
#include "web/assets.h"

namespace felt::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr const char* kPalette[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

std::string css_rgb(const char* hex6) {
  const unsigned v = static_cast<unsigned>(std::stoul(hex6 + 1, nullptr, 16));
  return "rgb(" + std::to_string(v >> 16) + ", " + std::to_string((v >> 8) & 255) + ", " +
         std::to_string(v & 255) + ")";
}

// A whole screen of blanks in `attr`, with the cursor where given.
struct Screen {
  std::vector<std::uint8_t> code = std::vector<std::uint8_t>(2000, ' ');
  std::vector<std::uint8_t> attr = std::vector<std::uint8_t>(2000, 0x07);
  int row = 0, col = 0, visible = 0;
  void put(int r, int c, const std::string& text, std::uint8_t a) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      code[r * 80 + c + i] = static_cast<std::uint8_t>(text[i]);
      attr[r * 80 + c + i] = a;
    }
  }
  Bytes message() const {
    Bytes m = {'S', static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(col),
               static_cast<std::uint8_t>(visible)};
    for (int i = 0; i < 2000; ++i) {
      m.push_back(code[i]);
      m.push_back(attr[i]);
    }
    return m;
  }
};

// A 'C' message of one run: `text` at row, col in `attr`.
Bytes change(int row, int col, const std::string& text, std::uint8_t attr, int cursor_visible = 0) {
  Bytes m = {'C', 0, 0, static_cast<std::uint8_t>(cursor_visible), static_cast<std::uint8_t>(row),
             static_cast<std::uint8_t>(col), static_cast<std::uint8_t>(text.size())};
  for (const char c : text) {
    m.push_back(static_cast<std::uint8_t>(c));
    m.push_back(attr);
  }
  return m;
}

void append(Bytes& m, std::initializer_list<int> bytes) {
  for (const int b : bytes) m.push_back(static_cast<std::uint8_t>(b));
}

Bytes text_message(char kind, const std::string& text) {
  Bytes m = {static_cast<std::uint8_t>(kind)};
  for (const char c : text) m.push_back(static_cast<std::uint8_t>(c));
  return m;
}

Bytes tone(unsigned hertz, unsigned delay_ms, unsigned length_ms) {
  Bytes m = {'T', static_cast<std::uint8_t>(hertz), static_cast<std::uint8_t>(hertz >> 8)};
  for (const unsigned v : {delay_ms, length_ms})
    for (int i = 0; i < 4; ++i) m.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return m;
}

std::string js_bytes(const Bytes& m) {
  std::string s = "new Uint8Array([";
  for (const std::uint8_t b : m) s += std::to_string(b) + ',';
  return s + "]).buffer";
}

// A narration line as the table sends it: flags 1 interrupt, 2 full detail, 4 standing.
Bytes narration(int seat, int flags, const std::string& text) {
  Bytes m = {'N', static_cast<std::uint8_t>(flags),
             static_cast<std::uint8_t>(seat < 0 ? 255 : seat)};
  for (const char c : text) m.push_back(static_cast<std::uint8_t>(c));
  return m;
}

// Alt and a letter: the narration's own keys.
KeyStroke alt_key(char letter) {
  KeyStroke k = character_key(letter);
  k.modifiers = 1;
  k.text.clear();
  return k;
}

// The texts a screen reader reaches (the accessibility tree's text nodes that are not ignored),
// each with whether it sits in the narration's live region (a log).
struct HeardText {
  std::string text;
  bool in_narration;
};

std::vector<HeardText> heard_texts(BrowserPage& page) {
  const Json tree = page.call("Accessibility.getFullAXTree");
  std::map<std::string, const Json*> by_id;
  std::map<std::string, std::string> parent_of;
  for (const Json& node : tree["nodes"]) {
    const std::string id = node["nodeId"];
    by_id[id] = &node;
    for (const Json& child : node.value("childIds", Json::array())) parent_of[child] = id;
  }
  const auto role = [](const Json& node) {
    return node.contains("role") ? node["role"].value("value", Json("")).get<std::string>() : "";
  };
  std::vector<HeardText> out;
  for (const Json& node : tree["nodes"]) {
    if (node.value("ignored", false) || role(node) != "StaticText") continue;
    bool in_log = false;
    for (auto up = parent_of.find(node["nodeId"]); up != parent_of.end();
         up = parent_of.find(up->second)) {
      in_log = in_log || role(*by_id[up->second]) == "log";
    }
    out.push_back({node.contains("name") ? node["name"].value("value", "") : "", in_log});
  }
  return out;
}

// How many reachable text nodes contain `part`, and how many of those are in the narration.
std::pair<int, int> count_heard(const std::vector<HeardText>& texts, const std::string& part) {
  std::pair<int, int> n{0, 0};
  for (const HeardText& t : texts) {
    if (t.text.find(part) == std::string::npos) continue;
    ++n.first;
    n.second += t.in_narration;
  }
  return n;
}

class PageInBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    FELT_NEEDS_TOOL(DevtoolsBrowser::find(), "browser", "chromium");
    dir_ = make_temp_dir("page");
    ASSERT_FALSE(dir_.empty());
    fs::create_directory(dir_ / "assets");
    for (const char* name : {"index.html", "felt.js", "felt.css", "felt.woff2", "felt.ttf"}) {
      if (const auto a = web::find_asset(name)) {
        write_file((std::string(name) == "index.html" ? dir_ : dir_ / "assets") / name,
                   std::string(a->bytes));
      }
    }
    browser_.emplace();
    page_.emplace(browser_->open_page());
  }
  void TearDown() override {
    page_.reset();
    browser_.reset();
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  void load(const std::string& query = "") {
    page().navigate("file://" + (dir_ / "index.html").string() + query);
    ASSERT_TRUE(page().wait_for("window.felt && document.fonts.status === 'loaded'"));
  }
  // felt.receive's answer: whether the message was taken.
  bool receive(const Bytes& m) {
    return page().evaluate("felt.receive(" + js_bytes(m) + ")").get<bool>();
  }
  // Several messages in one go, as one burst from the socket: no timer can run between them.
  bool receive_together(const std::vector<Bytes>& messages) {
    std::string script = "[";
    for (const Bytes& m : messages) script += "felt.receive(" + js_bytes(m) + "),";
    return page().evaluate(script + "].every(Boolean)").get<bool>();
  }
  Json sent() { return page().evaluate("felt.sent"); }
  BrowserPage& page() { return *page_; }

  fs::path dir_;
  std::optional<DevtoolsBrowser> browser_;
  std::optional<BrowserPage> page_;
};

// The client itself, on a page of its own: values, keys as the page sees them, thrown errors.
TEST(DevtoolsClient, EvaluatesTypesAndReportsScriptErrors) {
  FELT_NEEDS_TOOL(DevtoolsBrowser::find(), "browser", "chromium");
  DevtoolsBrowser browser;
  BrowserPage page = browser.open_page();
  page.navigate(
      "data:text/html,<script>window.keys=[];addEventListener('keydown',e=>keys.push("
      "(e.ctrlKey?'C-':'')+(e.shiftKey?'S-':'')+e.key))</script>");
  EXPECT_EQ(page.evaluate("6 * 7").get<int>(), 42);
  EXPECT_EQ(page.evaluate("Promise.resolve('later')").get<std::string>(), "later");
  page.press(character_key('q'));
  page.press(named_key("F10"));
  page.press(named_key("Tab", kShift));
  page.press(ctrl_key('n'));
  EXPECT_EQ(page.evaluate("keys.join(' ')").get<std::string>(), "q F10 S-Tab C-n");
  EXPECT_THROW(page.evaluate("no_such_name.x"), BrowserError);
  EXPECT_FALSE(page.wait_for("false", 100ms));
  EXPECT_EQ(decode_png(page.screenshot_png()).width, 1280);
}

TEST_F(PageInBrowser, DrawsEveryCodeInItsGlyphAndEveryAttributeInItsColours) {
  load();
  EXPECT_FALSE(page().evaluate("felt.ready").get<bool>());
  Screen s;
  for (int i = 0; i < 256; ++i) s.code[i] = static_cast<std::uint8_t>(i);
  for (int i = 0; i < 256; ++i) s.attr[400 + i] = static_cast<std::uint8_t>(i);
  ASSERT_TRUE(receive(s.message()));
  EXPECT_TRUE(page().evaluate("felt.ready").get<bool>());

  const Json cells = page().evaluate("felt.cells()");
  ASSERT_EQ(cells.size(), 2000u);
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(cells[i], Json::array({s.code[i], s.attr[i]})) << "cell " << i;
  }
  // What the spans show, code by code, against the console's own table.
  const Json shown = page().evaluate(
      "Array.from(document.querySelectorAll('#screen > span')).slice(0, 256).map(e => e.textContent)");
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(shown[code].get<std::string>(), cp437_to_utf8(static_cast<std::uint8_t>(code)))
        << "code " << code;
  }
  // Colours and blinking as computed by the browser, for all 256 attributes; the blinking ones
  // held at the start of their cycle, where the character shows.
  page().evaluate("document.getAnimations().forEach(a => { a.pause(); a.currentTime = 0; })");
  const Json styles = page().evaluate(
      "Array.from(document.querySelectorAll('#screen > span')).slice(400, 656).map(e => {"
      "const s = getComputedStyle(e); return [s.color, s.backgroundColor, s.animationName]; })");
  for (int a = 0; a < 256; ++a) {
    SCOPED_TRACE("attribute " + std::to_string(a));
    EXPECT_EQ(styles[a][0], css_rgb(kPalette[a & 15]));
    EXPECT_EQ(styles[a][1], css_rgb(kPalette[(a >> 4) & 7]));
    EXPECT_EQ(styles[a][2], (a & 0x80) ? "felt-blink" : "none");
  }
}

TEST_F(PageInBrowser, ChangesApplyRunByRunAndAMalformedMessageChangesNothing) {
  load();
  ASSERT_TRUE(receive(Screen().message()));
  ASSERT_TRUE(receive(change(24, 75, "12345", 0x1E)));
  EXPECT_EQ(page().evaluate("felt.text().split('\\n')[24].slice(70)").get<std::string>(),
            "     12345");
  EXPECT_EQ(page().evaluate("felt.cells()[24 * 80 + 79]"), Json::array({'5', 0x1E}));

  Bytes two_runs = change(0, 0, "AB", 0x07);
  append(two_runs, {1, 78, 2, 'C', 0x07, 'D', 0x07});
  ASSERT_TRUE(receive(two_runs));
  EXPECT_EQ(page().evaluate("felt.text().split('\\n')[1].slice(78)").get<std::string>(), "CD");

  struct Case {
    const char* what;
    Bytes message;
  };
  Bytes second_run_past_the_row = change(3, 0, "ok", 0x07);
  append(second_run_past_the_row, {4, 79, 2, 'x', 7, 'y', 7});
  Bytes cut_short = change(5, 0, "abc", 0x07);
  cut_short.pop_back();
  const Case kCases[] = {
      {"run past the end of its row", change(6, 79, "xy", 0x07)},
      {"a later run past its row", second_run_past_the_row},
      {"row 25", change(25, 0, "x", 0x07)},
      {"run of no cells", Bytes{'C', 0, 0, 0, 7, 0, 0}},
      {"cut short", cut_short},
      {"header only half there", Bytes{'C', 0}},
      {"whole screen one cell short", [] { Bytes m = Screen().message(); m.resize(m.size() - 2); return m; }()},
      {"tone cut short", Bytes{'T', 1, 2}},
      {"unknown kind", Bytes{'Z', 1, 2, 3}},
  };
  const Json before = page().evaluate("felt.cells()");
  for (const Case& c : kCases) {
    EXPECT_FALSE(receive(c.message)) << c.what;
  }
  EXPECT_EQ(page().evaluate("felt.cells()"), before);
}

TEST_F(PageInBrowser, TheCursorShowsOnlyWhenTheTableShowsIt) {
  load();
  Screen s;
  s.row = 2;
  s.col = 5;
  s.visible = 1;
  ASSERT_TRUE(receive(s.message()));
  EXPECT_FALSE(page().evaluate("document.getElementById('cursor').hidden").get<bool>());
  EXPECT_EQ(page().evaluate("felt.cursor()"),
            (Json{{"row", 2}, {"col", 5}, {"visible", true}}));
  // Its box sits in the cell's column, in the lower part of the cell's row.
  const Json where = page().evaluate(
      "(() => { const c = document.getElementById('cursor').getBoundingClientRect();"
      " const e = document.querySelectorAll('#screen > span')[2 * 80 + 5].getBoundingClientRect();"
      " return [Math.abs(c.left - e.left) < 1, c.top > e.top, c.bottom <= e.bottom + 1]; })()");
  EXPECT_EQ(where, Json::array({true, true, true}));
  ASSERT_TRUE(receive(change(0, 0, "x", 0x07, 0)));
  EXPECT_TRUE(page().evaluate("document.getElementById('cursor').hidden").get<bool>());
}

TEST_F(PageInBrowser, KeysGoOutAsPcKeyPairs) {
  load();
  struct Case {
    const char* what;
    KeyStroke key;
    int code, scan;  // -1: not sent
  };
  const Case kCases[] = {
      // characters
      {"a", character_key('a'), 'a', 0},
      {"Z", character_key('Z'), 'Z', 0},
      {"7", character_key('7'), '7', 0},
      {"$", character_key('$'), '$', 0},
      {"space", character_key(' '), 32, 57},
      // controls with their own codes
      {"Return", named_key("Enter"), 13, 28},
      {"Backspace", named_key("Backspace"), 8, 14},
      {"Esc", named_key("Escape"), 27, 1},
      {"Tab", named_key("Tab"), 9, 15},
      {"Shift+Tab", named_key("Tab", kShift), 0, 15},
      // extended keys
      {"F1", named_key("F1"), 0, 59},
      {"F5", named_key("F5"), 0, 63},
      {"F10", named_key("F10"), 0, 68},
      {"Home", named_key("Home"), 0, 71},
      {"Up", named_key("ArrowUp"), 0, 72},
      {"PgUp", named_key("PageUp"), 0, 73},
      {"Left", named_key("ArrowLeft"), 0, 75},
      {"Right", named_key("ArrowRight"), 0, 77},
      {"End", named_key("End"), 0, 79},
      {"Down", named_key("ArrowDown"), 0, 80},
      {"PgDn", named_key("PageDown"), 0, 81},
      {"Ins", named_key("Insert"), 0, 82},
      {"Del", named_key("Delete"), 0, 83},
      // Ctrl and a letter
      {"Ctrl+A", ctrl_key('a'), 1, 0},
      {"Ctrl+J", ctrl_key('j'), 10, 0},
      {"Ctrl+O", ctrl_key('o'), 15, 0},
      // keys the games do not know
      {"F11", named_key("F11"), -1, -1},
      {"Ctrl+F1", named_key("F1", kCtrl), -1, -1},
  };
  std::size_t count = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    page().press(c.key);
    const Json s = sent();
    if (c.code < 0) {
      EXPECT_EQ(s.size(), count);
      continue;
    }
    ASSERT_EQ(s.size(), count + 1);
    EXPECT_EQ(s.back(), Json::array({'K', c.code, c.scan}));
    count = s.size();
  }
}

TEST_F(PageInBrowser, TheKeyBarSendsTheKeysTheBrowserKeeps) {
  load();
  struct Case {
    const char* label;
    int code, scan;
  };
  const Case kCases[] = {{"F5", 0, 63}, {"Ctrl+N", 14, 0}, {"Ctrl+T", 20, 0}, {"Ctrl+W", 23, 0},
                         {"Esc", 27, 1}, {"F10", 0, 68}};  // Shift+Tab: TheKeyBarsResetAsksFirst
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const Json box = page().evaluate(
        std::string("(() => { const b = Array.from(document.querySelectorAll('#keys button'))"
                    ".find(b => b.textContent === '") + c.label + "');"
        " const r = b.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()");
    page().click(box[0].get<double>(), box[1].get<double>());
    ASSERT_TRUE(page().wait_for("felt.sent.length > 0"));
    EXPECT_EQ(page().evaluate("felt.sent.pop()"), Json::array({'K', c.code, c.scan}));
  }
}

TEST_F(PageInBrowser, ASpectatorWatchesAndItsKeysGoNowhere) {
  load("?watch");
  ASSERT_TRUE(receive(Screen().message()));
  EXPECT_TRUE(page().evaluate("felt.watching").get<bool>());
  EXPECT_EQ(page().evaluate("document.getElementById('state').textContent").get<std::string>(),
            "watching");
  EXPECT_EQ(page().evaluate("getComputedStyle(document.getElementById('keys')).display")
                .get<std::string>(),
            "none");
  for (const KeyStroke& k : {character_key('c'), named_key("F10"), named_key("Enter")}) page().press(k);
  page().evaluate("felt.sendKeys([[32, 57]])");
  EXPECT_EQ(sent(), Json::array());
}

TEST_F(PageInBrowser, ShowsMessagesTheViewLinkAndTheEndOfTheSession) {
  load();
  ASSERT_TRUE(receive(text_message('M', "the craps table is in use by another session")));
  EXPECT_EQ(page().evaluate("document.getElementById('message').textContent").get<std::string>(),
            "the craps table is in use by another session");

  struct Case {
    const char* link;
    const char* href;  // "" when it must not be a link
  };
  const Case kCases[] = {
      {"http://127.0.0.1:8080/watch?t=abc&s=2", "http://127.0.0.1:8080/watch?t=abc&s=2"},
      {"javascript:alert(1)", ""},
      {"data:text/html,<b>x</b>", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.link);
    ASSERT_TRUE(receive(text_message('V', c.link)));
    const Json link = page().evaluate(
        "(() => { const a = document.getElementById('view-link');"
        " return [a.hidden, a.textContent, a.getAttribute('href') || '']; })()");
    EXPECT_EQ(link, Json::array({false, std::string("view: ") + c.link, c.href}));
  }

  ASSERT_TRUE(receive(text_message('X', "session ended")));
  EXPECT_EQ(page().evaluate("[document.getElementById('state').textContent,"
                            " document.getElementById('message').textContent]"),
            Json::array({"session over", "session ended"}));
  page().press(character_key('q'));
  EXPECT_EQ(sent(), Json::array());  // nobody is listening any more
  // No key bar for keys that go nowhere; a way to start again: this control link, loaded anew.
  EXPECT_EQ(page().evaluate("getComputedStyle(document.getElementById('keys')).display"), "none");
  EXPECT_EQ(page().evaluate("(() => { const a = document.getElementById('again');"
                            " return [a.hidden, a.textContent, a.href === location.href]; })()"),
            Json::array({false, "Start a new session", true}));
}

// The key bar's Shift+Tab (the reset of the table's totals) asks on the page first: N, Esc or
// the N button send nothing; Y or the Y button send it. The keyboard's own Shift+Tab is the
// table's, at once, as at a terminal.
TEST_F(PageInBrowser, TheKeyBarsResetAsksFirst) {
  load();
  ASSERT_TRUE(receive(Screen().message()));
  const auto click = [&](const std::string& element) {
    const Json box = page().evaluate("(() => { const r = " + element +
                                     ".getBoundingClientRect();"
                                     " return [r.x + r.width / 2, r.y + r.height / 2]; })()");
    page().click(box[0].get<double>(), box[1].get<double>());
  };
  const std::string reset_button =
      "Array.from(document.querySelectorAll('#keys button')).find(b => b.textContent === "
      "'Shift+Tab')";
  const std::string question =
      "(() => { const d = document.getElementById('confirm');"
      " return d.hidden ? '' : d.textContent.replace(/\\s+/g, ' ').trim(); })()";
  struct Case {
    const char* what;
    std::function<void()> answer;
    bool sent;
  };
  const std::vector<Case> kCases = {
      {"N", [&] { page().press(character_key('n')); }, false},
      {"Esc", [&] { page().press(named_key("Escape")); }, false},
      {"the N button", [&] { click("document.getElementById('confirm-no')"); }, false},
      {"Y", [&] { page().press(character_key('y')); }, true},
      {"the Y button", [&] { click("document.getElementById('confirm-yes')"); }, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    click(reset_button);
    ASSERT_TRUE(page().wait_for(question + " !== ''"));
    EXPECT_EQ(page().evaluate(question), "Reset the table's totals? Y/N Y N");
    EXPECT_EQ(sent(), Json::array()) << "sent before the answer";
    c.answer();
    EXPECT_TRUE(page().wait_for(question + " === ''"));
    EXPECT_EQ(sent(), c.sent ? Json::array({Json::array({'K', 0, 15})}) : Json::array());
    page().evaluate("felt.sent.length = 0");
  }
  page().press(named_key("Tab", kShift));
  EXPECT_EQ(sent(), Json::array({Json::array({'K', 0, 15})}));
}

TEST_F(PageInBrowser, TheScreenReaderHearsTheLinesThatChanged) {
  load();
  Screen s;
  s.put(2, 10, "CRAPS", 0x0E);
  s.put(5, 0, "Point is 6", 0x07);
  ASSERT_TRUE(receive(s.message()));
  ASSERT_TRUE(page().wait_for("document.getElementById('announce').textContent.includes('CRAPS')"));
  EXPECT_EQ(page().evaluate("document.getElementById('announce').textContent").get<std::string>(),
            "CRAPS\nPoint is 6");

  // A burst of changes is announced once it settles, and only the lines that changed.
  ASSERT_TRUE(receive_together({change(5, 9, "8", 0x07), change(7, 0, "Rolled 8", 0x07)}));
  ASSERT_TRUE(page().wait_for("document.getElementById('announce').textContent.includes('Rolled')"));
  EXPECT_EQ(page().evaluate("document.getElementById('announce').textContent").get<std::string>(),
            "Point is 8\nRolled 8");
  const std::string mirror =
      page().evaluate("document.getElementById('mirror').textContent").get<std::string>();
  EXPECT_EQ(mirror, "\n\n          CRAPS\n\n\nPoint is 8\n\nRolled 8" + std::string(17, '\n'));
  EXPECT_EQ(page().evaluate("document.getElementById('announce').getAttribute('aria-live')"),
            "polite");
}

// Once the table narrates, a screen reader hears each sentence once, in the live region, and
// nothing of the screen: its text copy and the changed lines are hidden from it. Before that, the
// text copy is what it reads (TheScreenReaderHearsTheLinesThatChanged).
TEST_F(PageInBrowser, NarrationIsHeardOnceAndTheScreenNotAtAll) {
  load();
  Screen s;
  s.put(2, 10, "CRAPS", 0x0E);
  s.put(5, 0, "Point is 6", 0x07);
  ASSERT_TRUE(receive(s.message()));
  ASSERT_TRUE(page().wait_for("document.getElementById('announce').textContent.includes('CRAPS')"));
  EXPECT_GT(count_heard(heard_texts(page()), "CRAPS").first, 0) << "the screen's text copy";

  const std::string prompt = "Player A, amount?", roll = "Roll 3: four and three, seven.",
                    money = "Ann loses 10 on the pass line.", bank = "Ann: bank 990, no bets.";
  ASSERT_TRUE(receive_together({narration(0, 1, prompt), narration(-1, 0, roll),
                                narration(0, 2, money), narration(0, 4, bank),
                                change(5, 9, "8", 0x07)}));
  // The change is taken (the copy follows the screen) but not announced.
  ASSERT_TRUE(page().wait_for(
      "document.getElementById('mirror').textContent.includes('Point is 8')"));
  const std::vector<HeardText> texts = heard_texts(page());
  EXPECT_EQ(count_heard(texts, prompt), std::make_pair(1, 1));
  EXPECT_EQ(count_heard(texts, roll), std::make_pair(1, 1));
  EXPECT_EQ(count_heard(texts, money), std::make_pair(0, 0)) << "full detail, heard brief";
  EXPECT_EQ(count_heard(texts, bank), std::make_pair(0, 0)) << "a standing, said when asked";
  for (const char* screen_text : {"CRAPS", "Point is"}) {
    EXPECT_EQ(count_heard(texts, screen_text), std::make_pair(0, 0)) << screen_text;
  }
  EXPECT_EQ(page().evaluate("document.getElementById('announce').textContent"), "");
  EXPECT_EQ(page().evaluate("document.getElementById('narration').getAttribute('aria-live')"),
            "polite");
}

// Repeat goes back a line at each press; the verbosity switch lets a seat's money in; narration
// switched off gives the screen's changed lines back. None of their keys reaches the table.
TEST_F(PageInBrowser, RepeatVerbosityAndNarrationOff) {
  load();
  ASSERT_TRUE(receive(Screen().message()));
  ASSERT_TRUE(receive_together({narration(-1, 0, "Roll 7."), narration(-1, 1, "Player B, amount?"),
                                narration(1, 4, "Bob: bank 1,000.")}));
  const std::string repeated = "document.getElementById('repeated').textContent";
  struct Case {
    const char* what;
    KeyStroke key;
    std::string said;
  };
  const Case kCases[] = {
      {"repeat", alt_key('r'), "Player B, amount?"},
      {"repeat again: one line further back", alt_key('r'), "Roll 7."},
      {"and no further than the first", alt_key('r'), "Roll 7."},
      {"banks", alt_key('b'), "Bob: bank 1,000."},
      {"full detail", alt_key('v'), "Full detail: every seat's money"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    page().press(c.key);
    EXPECT_TRUE(page().wait_for(repeated + " === " + Json(c.said).dump()))
        << page().evaluate(repeated);
  }
  EXPECT_EQ(page().evaluate("document.getElementById('detail').getAttribute('aria-pressed')"),
            "true");
  ASSERT_TRUE(receive(narration(1, 2, "Bob wins 10.")));
  EXPECT_EQ(page().evaluate("Array.from(document.querySelectorAll('#narration p'), p => "
                            "p.textContent)"),
            Json::array({"Roll 7.", "Player B, amount?", "Bob wins 10."}));

  page().press(alt_key('n'));
  EXPECT_EQ(page().evaluate("document.getElementById('narration').textContent"), "");
  EXPECT_FALSE(page().evaluate("document.getElementById('mirror').hasAttribute('aria-hidden')")
                   .get<bool>());
  ASSERT_TRUE(receive(change(9, 0, "Rolled 8", 0x07)));
  EXPECT_TRUE(page().wait_for("document.getElementById('announce').textContent === 'Rolled 8'"));
  EXPECT_EQ(sent(), Json::array());
}

// A seat's own view: its bank large, its lines below, each spoken with the phone's voice (a
// prompt cutting off what is still being said); no screen and no keys. Voice off leaves the
// lines to the screen reader instead.
TEST_F(PageInBrowser, ASeatsViewShowsAndSpeaksItsLines) {
  load("?seat=1");
  page().evaluate(
      "window.spoken = []; speechSynthesis.speak = (u) => spoken.push(u.text);"
      " speechSynthesis.cancel = () => spoken.push('(cut off)')");
  EXPECT_EQ(page().evaluate("[document.getElementById('seat-name').textContent, document.title]"),
            Json::array({"Seat B", "felt: seat B"}));
  ASSERT_TRUE(receive_together({narration(-1, 0, "Roll 7."), narration(1, 1, "Player B, amount?"),
                                narration(1, 2, "Bob wins 10."),
                                narration(1, 4, "Bob: bank 1,010, no bets.")}));
  EXPECT_EQ(page().evaluate("spoken"),
            Json::array({"Roll 7.", "(cut off)", "Player B, amount?", "Bob wins 10.",
                         "Bob: bank 1,010, no bets."}));
  EXPECT_EQ(page().evaluate("document.getElementById('standing').textContent"),
            "Bob: bank 1,010, no bets.");
  EXPECT_EQ(page().evaluate("Array.from(document.querySelectorAll('#narration p'), p => "
                            "p.textContent)"),
            Json::array({"Roll 7.", "Player B, amount?", "Bob wins 10."}));
  EXPECT_EQ(page().evaluate("[getComputedStyle(document.getElementById('screen')).display,"
                            " getComputedStyle(document.getElementById('keys')).display]"),
            Json::array({"none", "none"}));
  // The phone speaks, so the screen reader is not also told.
  EXPECT_EQ(page().evaluate("document.getElementById('narration').getAttribute('aria-live')"),
            "off");
  for (const KeyStroke& k : {character_key('q'), named_key("Enter")}) page().press(k);
  EXPECT_EQ(sent(), Json::array());

  page().evaluate("spoken.length = 0; document.getElementById('voice').click()");
  ASSERT_TRUE(receive(narration(1, 0, "Bob's turn.")));
  EXPECT_EQ(page().evaluate("spoken"), Json::array({"(cut off)"}));
  EXPECT_EQ(page().evaluate("document.getElementById('narration').getAttribute('aria-live')"),
            "polite");
}

TEST_F(PageInBrowser, TonesPlayAfterAKeyStopOnQAndNotWhenMuted) {
  load();
  ASSERT_TRUE(receive(tone(440, 0, 500)));
  EXPECT_EQ(page().evaluate("felt.tones().length").get<int>(), 0);  // no click or key yet

  page().press(character_key('x'));  // the browser's permission to play
  ASSERT_TRUE(receive_together({tone(440, 0, 60000), tone(880, 30000, 1000)}));
  EXPECT_EQ(page().evaluate("felt.tones().map(t => [t.hertz, Math.round(t.end - t.start)])"),
            Json::parse("[[440, 60], [880, 1]]"));
  EXPECT_EQ(page().evaluate("Math.round(felt.tones()[1].start - felt.tones()[0].start)"), 30);
  ASSERT_TRUE(receive(Bytes{'Q'}));
  EXPECT_EQ(page().evaluate("felt.tones().length").get<int>(), 0);

  page().evaluate("document.getElementById('mute').click()");
  ASSERT_TRUE(receive(tone(440, 0, 60000)));
  EXPECT_EQ(page().evaluate("felt.tones().length").get<int>(), 0);
  EXPECT_EQ(page().evaluate("document.getElementById('mute').getAttribute('aria-pressed')"), "true");
}

TEST_F(PageInBrowser, FitsTheWindowKeepingTheCellsShape) {
  load();
  ASSERT_TRUE(receive(Screen().message()));
  struct Case {
    const char* what;
    int width, height;
    double pixel_ratio;  // device pixels per CSS pixel
  };
  // (A phone held sideways stretches the cells: PhoneScreenFillsTheWidth.)
  const Case kCases[] = {{"projector", 1920, 1080, 1},
                         {"tall window", 800, 1200, 1},
                         {"small window", 500, 300, 1}};
  const char* measure =
      "(() => { const r = document.getElementById('screen').getBoundingClientRect();"
      " const s = document.getElementById('stage');"
      " const c = document.querySelectorAll('#screen > span')[0].getBoundingClientRect();"
      " return [r.width, r.height, s.clientWidth, s.clientHeight, c.width, c.height,"
      " r.right <= innerWidth + 0.5 && r.bottom <= innerHeight + 0.5]; })()";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    page().call("Emulation.setDeviceMetricsOverride", {{"width", c.width},
                                                       {"height", c.height},
                                                       {"deviceScaleFactor", c.pixel_ratio},
                                                       {"mobile", false}});
    ASSERT_TRUE(page().wait_for("innerWidth === " + std::to_string(c.width) +
                                " && innerHeight === " + std::to_string(c.height)));
    page().evaluate("new Promise(r => requestAnimationFrame(() => r(0)))");  // after the resize
    const Json m = page().evaluate(measure);
    const double w = m[0], h = m[1], stage_w = m[2], stage_h = m[3], cell_w = m[4], cell_h = m[5];
    EXPECT_TRUE(m[6].get<bool>()) << "the screen spills out of the window";
    // The font's shape, to within the device pixel the height is rounded down to.
    const double step = 1 / c.pixel_ratio;
    EXPECT_LE(cell_h, cell_w / 0.60205 * 1.1641 + 0.02) << cell_w << 'x' << cell_h;
    EXPECT_GT(cell_h, cell_w / 0.60205 * 1.1641 - step) << cell_w << 'x' << cell_h;
    EXPECT_NEAR(w, 80 * cell_w, 0.5);
    EXPECT_NEAR(h, 25 * cell_h, 0.5);
    // Whole device pixels, so that box lines meet (layout keeps 1/64 of a CSS pixel).
    EXPECT_NEAR(cell_w * c.pixel_ratio, std::round(cell_w * c.pixel_ratio), c.pixel_ratio / 64);
    // It fills the stage: cells one device pixel wider would not fit.
    EXPECT_TRUE(w + 80 * step > stage_w || h + 25 * 2 * step > stage_h)
        << w << 'x' << h << " in " << stage_w << 'x' << stage_h;
  }
}

// A phone either way up: the screen takes (nearly) the whole width and stays inside the window.
// Held sideways, the cells are drawn wider than the font's shape to get there.
TEST_F(PageInBrowser, PhoneScreenFillsTheWidth) {
  load();
  ASSERT_TRUE(receive(Screen().message()));
  struct Case {
    const char* what;
    int width, height;
  };
  for (const Case& c : {Case{"held sideways", 844, 390}, Case{"upright", 390, 844}}) {
    SCOPED_TRACE(c.what);
    page().call("Emulation.setDeviceMetricsOverride", {{"width", c.width},
                                                       {"height", c.height},
                                                       {"deviceScaleFactor", 3},
                                                       {"mobile", true}});
    ASSERT_TRUE(page().wait_for("innerWidth === " + std::to_string(c.width) +
                                " && innerHeight === " + std::to_string(c.height)));
    page().evaluate("new Promise(r => requestAnimationFrame(() => r(0)))");  // after the resize
    const Json m = page().evaluate(
        "(() => { const r = document.getElementById('screen').getBoundingClientRect();"
        " return [r.width / innerWidth, r.left >= -0.5 && r.right <= innerWidth + 0.5 &&"
        " r.top >= -0.5 && r.bottom <= innerHeight + 0.5,"
        " document.getElementById('keys').getBoundingClientRect().bottom <= innerHeight + 0.5];"
        " })()");
    EXPECT_GE(m[0].get<double>(), 0.9) << "the screen's share of the width";
    EXPECT_TRUE(m[1].get<bool>()) << "the screen spills out of the window";
    EXPECT_TRUE(m[2].get<bool>()) << "the key bar is pushed out of the window";
  }
}

// What reaches the screen: the PC colours as pixels, read from a screenshot.
TEST_F(PageInBrowser, AScreenshotShowsThePcColours) {
  load();
  Screen s;
  for (int c = 0; c < 16; ++c) {
    s.code[c] = 219;  // the full block: the cell in its foreground colour
    s.attr[c] = static_cast<std::uint8_t>(c);
  }
  for (int c = 0; c < 8; ++c) s.attr[80 + c] = static_cast<std::uint8_t>(c << 4);  // blanks
  ASSERT_TRUE(receive(s.message()));
  const Json centres = page().evaluate(
      "Array.from(document.querySelectorAll('#screen > span')).slice(0, 88).map(e => {"
      " const r = e.getBoundingClientRect(); return [Math.round(r.x + r.width / 2),"
      " Math.round(r.y + r.height / 2)]; })");
  const Pixels shot = decode_png(page().screenshot_png());
  ASSERT_GT(shot.width, 0);
  auto expect_colour = [&](int cell, const char* want) {
    const Rgb got = shot.at(centres[cell][0].get<int>(), centres[cell][1].get<int>());
    EXPECT_EQ(hex(got), want) << "cell " << cell;
  };
  for (int c = 0; c < 16; ++c) expect_colour(c, kPalette[c]);
  for (int c = 0; c < 8; ++c) expect_colour(80 + c, kPalette[c]);
}

}  // namespace
}  // namespace felt::test
