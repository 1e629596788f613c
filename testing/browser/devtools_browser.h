// A real headless Chromium for the page tests, driven over the DevTools protocol through
// --remote-debugging-pipe: the browser reads commands on its descriptor 3 and writes answers and
// events on 4, each one JSON text ended by a NUL byte. Only what the tests use: open a page,
// evaluate script in it, wait for a condition, type keys, take a screenshot.
//
// Every wait has a deadline, generous enough for a loaded two-core machine: a deadline that
// passes is a failure of the page (it never got there), not a measurement.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace felt::test {

using Json = nlohmann::json;
using namespace std::chrono_literals;

// What went wrong talking to the browser: it did not start, it went away, a deadline passed, a
// command was answered with an error, or script threw.
struct BrowserError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A key as a person presses it, in the browser's terms.
struct KeyStroke {
  std::string key;   // KeyboardEvent.key: "a", "F1", "Enter", "Tab"
  std::string code;  // KeyboardEvent.code: "KeyA", "F1", "Enter"
  int key_code = 0;  // the Windows virtual key code Chromium wants for non-character keys
  int modifiers = 0; // Alt 1, Ctrl 2, Meta 4, Shift 8
  std::string text;  // what the key types, "" for none
};
inline constexpr int kCtrl = 2;
inline constexpr int kShift = 8;

// A printable ASCII character as its key (letters, digits, space and punctuation).
KeyStroke character_key(char c);
// A key by its KeyboardEvent.key name: "F1".."F12", "Enter", "Escape", "Tab", "Backspace",
// "ArrowUp" .. "ArrowRight", "Home", "End", "PageUp", "PageDown", "Insert", "Delete".
KeyStroke named_key(const std::string& name, int modifiers = 0);
// Ctrl and a letter.
KeyStroke ctrl_key(char letter);

class DevtoolsBrowser;

// One tab, attached in flat mode: its commands carry its session id.
class BrowserPage {
 public:
  // Command in this tab's session; its result, or BrowserError on an error answer.
  Json call(const std::string& method, const Json& params = Json::object());
  // Loads `url` and waits for the document to have loaded.
  void navigate(const std::string& url);
  // The value of a script expression (promises awaited), or BrowserError if it threw.
  Json evaluate(const std::string& expression);
  // Evaluates `expression` until it is true; false if the deadline passes first.
  bool wait_for(const std::string& expression, std::chrono::milliseconds deadline = 60s);
  // Key down and key up.
  void press(const KeyStroke& key);
  // A mouse click at page coordinates.
  void click(double x, double y);
  // The visible page as PNG bytes.
  std::string screenshot_png();

 private:
  friend class DevtoolsBrowser;
  BrowserPage(DevtoolsBrowser& browser, std::string session) : browser_(&browser), session_(std::move(session)) {}
  DevtoolsBrowser* browser_;
  std::string session_;
};

class DevtoolsBrowser {
 public:
  // The browser program, if one is installed (chromium, or $FELT_CHROMIUM).
  static std::optional<std::filesystem::path> find();

  // Starts a headless browser with a fresh profile and a window of this size in CSS pixels;
  // `extra_args` go on its command line after the usual ones.
  explicit DevtoolsBrowser(int width = 1280, int height = 800,
                           const std::vector<std::string>& extra_args = {});
  // Closes the browser, and kills it if it does not go.
  ~DevtoolsBrowser();
  DevtoolsBrowser(const DevtoolsBrowser&) = delete;
  DevtoolsBrowser& operator=(const DevtoolsBrowser&) = delete;

  // A new tab showing about:blank.
  BrowserPage open_page();

  // A browser-wide command (no session); its result.
  Json call(const std::string& method, const Json& params = Json::object(),
            const std::string& session = "");

  // What the browser wrote on its standard error, for a failure message.
  std::string log() const;

  static constexpr std::chrono::milliseconds kCommandDeadline = 60s;

 private:
  // Reads messages until the answer to `id` arrives; keeps events aside.
  Json await_answer(long id, std::chrono::steady_clock::time_point deadline,
                    const std::string& method);
  // One message, or nothing when the deadline passes. Throws when the browser has gone.
  std::optional<Json> read_message(std::chrono::steady_clock::time_point deadline);

  pid_t pid_ = -1;
  int to_browser_ = -1;
  int from_browser_ = -1;
  long next_id_ = 1;
  std::string buffer_;  // bytes read past the last whole message
  std::deque<Json> events_;
  std::filesystem::path profile_;
};

}  // namespace felt::test
