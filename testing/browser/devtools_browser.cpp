// The DevTools pipe client: a child Chromium in its own process group, two pipes on its
// descriptors 3 and 4, and NUL-separated JSON over them.
#include "testing/browser/devtools_browser.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "testing/files.h"

namespace felt::test {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

namespace {

// Collects six bits per character and emits a byte whenever eight or more are held; `count` is how
// many low bits of `bits` are still unwritten, and higher ones are leftovers that the mask
// removes. "TWE=" gives 19, 22 and 4: after W, 12 bits are held and the top 8 make 77, 'M'; after
// E, 10 are held and give 97, 'a'. The last 2 bits are dropped.
std::string base64_decode(const std::string& in) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (const char c : in) {
    const int v = value(c);
    if (v < 0) continue;  // padding
    bits = (bits << 6) | static_cast<unsigned>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

// A pipe may take fewer bytes than offered, so this goes on from `done` until the whole message is
// in. Since the constructor ignores SIGPIPE, a browser that has exited shows here as a failed
// write and becomes a BrowserError.
void write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw BrowserError("the browser stopped reading its commands");
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

// Letters share one key code whatever their case: 'a' and 'A' both give "KeyA" and 65, and the
// capital adds kShift. A character outside the letters, digits and space keeps `key` and `text`
// but gets no `code` or key code from here.
KeyStroke character_key(char c) {
  KeyStroke k;
  k.key = std::string(1, c);
  k.text = k.key;
  if (c >= 'a' && c <= 'z') {
    k.code = std::string("Key") + static_cast<char>(c - 32);
    k.key_code = c - 32;
  } else if (c >= 'A' && c <= 'Z') {
    k.code = std::string("Key") + c;
    k.key_code = c;
    k.modifiers = kShift;
  } else if (c >= '0' && c <= '9') {
    k.code = std::string("Digit") + c;
    k.key_code = c;
  } else if (c == ' ') {
    k.code = "Space";
    k.key_code = 32;
  }
  return k;
}

KeyStroke named_key(const std::string& name, int modifiers) {
  struct Named {
    const char* name;
    int key_code;
  };
  static constexpr Named kNamed[] = {
      {"Backspace", 8}, {"Tab", 9},       {"Enter", 13},   {"Escape", 27},  {"PageUp", 33},
      {"PageDown", 34}, {"End", 35},      {"Home", 36},    {"ArrowLeft", 37}, {"ArrowUp", 38},
      {"ArrowRight", 39}, {"ArrowDown", 40}, {"Insert", 45}, {"Delete", 46},
  };
  KeyStroke k;
  k.key = name;
  k.code = name;
  k.modifiers = modifiers;
  // The digits after F are read as a number, so "F12" gives 111 + 12 = 123. A plain "F" is too
  // short for this branch and falls through to the table, where it is refused.
  if (name.size() >= 2 && name[0] == 'F' && name[1] >= '1' && name[1] <= '9') {
    k.key_code = 111 + std::atoi(name.c_str() + 1);  // F1 is 112
    return k;
  }
  for (const Named& n : kNamed) {
    if (name == n.name) k.key_code = n.key_code;
  }
  // No entry in the table has code 0, so 0 here means the name was not found.
  if (k.key_code == 0) throw BrowserError("no such key: " + name);
  // Text makes press() send a "keyDown" that also types a carriage return; the other named keys go
  // out as "rawKeyDown".
  if (name == "Enter") k.text = "\r";
  return k;
}

KeyStroke ctrl_key(char letter) {
  // Setting bit 0x20 folds 'C' to 'c', so either case gives key "c", code "KeyC" and 67. The
  // modifiers are then replaced, not added to.
  KeyStroke k = character_key(static_cast<char>(letter | 0x20));
  k.modifiers = kCtrl;
  k.text.clear();  // Ctrl+letter types nothing
  return k;
}

// --- BrowserPage ---------------------------------------------------------------------------------

Json BrowserPage::call(const std::string& method, const Json& params) {
  // The session id is what directs the command to this page rather than to the browser as a whole.
  return browser_->call(method, params, session_);
}

void BrowserPage::navigate(const std::string& url) {
  const Json r = call("Page.navigate", {{"url", url}});
  // A failed navigation comes back as an ordinary result with `errorText`, not as a protocol
  // error, so call() does not throw for it.
  if (r.contains("errorText")) throw BrowserError("navigating to " + url + ": " + r["errorText"].get<std::string>());
  if (!wait_for("document.readyState === 'complete'"))
    throw BrowserError("the page did not finish loading: " + url);
}

Json BrowserPage::evaluate(const std::string& expression) {
  const Json r = call("Runtime.evaluate", {{"expression", expression},
                                           {"returnByValue", true},
                                           {"awaitPromise", true}});
  if (r.contains("exceptionDetails")) {
    throw BrowserError("script threw: " + r["exceptionDetails"].dump() + "\nin: " + expression);
  }
  // An expression that yields undefined has no "value" in its result and comes back as a null
  // Json.
  return r["result"].value("value", Json());
}

// Tests the expression before looking at the clock, so even a zero deadline gets one try. A script
// that throws ends the wait at once with evaluate()'s BrowserError instead of being retried.
bool BrowserPage::wait_for(const std::string& expression, std::chrono::milliseconds deadline) {
  const auto end = Steady::now() + deadline;
  for (;;) {
    // The `!!` turns whatever the expression yields into a real boolean; without it, get<bool>()
    // would throw on a string, an object or null.
    if (evaluate("!!(" + expression + ")").get<bool>()) return true;
    if (Steady::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
}

void BrowserPage::press(const KeyStroke& key) {
  Json down = {{"type", key.text.empty() ? "rawKeyDown" : "keyDown"},
               {"key", key.key},
               {"code", key.code},
               {"windowsVirtualKeyCode", key.key_code},
               {"modifiers", key.modifiers}};
  if (!key.text.empty()) down["text"] = key.text;
  call("Input.dispatchKeyEvent", down);
  call("Input.dispatchKeyEvent", {{"type", "keyUp"},
                                  {"key", key.key},
                                  {"code", key.code},
                                  {"windowsVirtualKeyCode", key.key_code},
                                  {"modifiers", key.modifiers}});
}

void BrowserPage::click(double x, double y) {
  for (const char* type : {"mousePressed", "mouseReleased"}) {
    call("Input.dispatchMouseEvent",
         {{"type", type}, {"x", x}, {"y", y}, {"button", "left"}, {"clickCount", 1}});
  }
}

std::string BrowserPage::screenshot_png() {
  call("Page.bringToFront");  // a tab behind another draws no frames, so it could never be shot
  const Json r = call("Page.captureScreenshot", {{"format", "png"}});
  return base64_decode(r.at("data").get<std::string>());
}

// --- DevtoolsBrowser -----------------------------------------------------------------------------

std::optional<fs::path> DevtoolsBrowser::find() {
  // A program chosen by the variable is final: if it cannot be executed the result is nothing,
  // with no fallback to the usual paths. An empty value counts as unset.
  if (const char* chosen = std::getenv("FELT_CHROMIUM"); chosen != nullptr && *chosen != '\0') {
    return ::access(chosen, X_OK) == 0 ? std::optional<fs::path>(chosen) : std::nullopt;
  }
  for (const char* p : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
    if (::access(p, X_OK) == 0) return fs::path(p);
  }
  return std::nullopt;
}

DevtoolsBrowser::DevtoolsBrowser(int width, int height,
                                 const std::vector<std::string>& extra_args) {
  const std::optional<fs::path> program = find();
  if (!program) throw BrowserError("no chromium installed");
  profile_ = make_temp_dir("browser");
  if (profile_.empty()) throw BrowserError("no temporary directory for the browser's profile");

  int commands[2], answers[2];
  if (::pipe2(commands, O_CLOEXEC) != 0 || ::pipe2(answers, O_CLOEXEC) != 0)
    throw BrowserError("no pipes for the browser");

  std::vector<std::string> args = {
      program->string(), "--headless", "--remote-debugging-pipe",
      // Tests run as root in CI, where the browser's own sandbox cannot start.
      "--no-sandbox", "--disable-gpu", "--no-first-run", "--no-default-browser-check",
      "--disable-extensions", "--disable-background-networking", "--disable-sync",
      "--disable-component-update", "--mute-audio", "--hide-scrollbars",
      "--user-data-dir=" + (profile_ / "profile").string(),
      "--window-size=" + std::to_string(width) + "," + std::to_string(height)};
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  args.push_back("about:blank");
  // These pointers borrow the strings in `args`, which must not change or go away before the exec.
  // The list and the log path are built before the fork, leaving the child little but system calls
  // to make.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string log_path = (profile_ / "stderr.log").string();

  // Parent and child both call setpgid, so the group exists whichever runs first. A failed exec is
  // not reported here: the child exits with 127, and the first command finds the pipe closed.
  pid_ = ::fork();
  if (pid_ < 0) throw BrowserError("fork failed");
  if (pid_ == 0) {
    ::setpgid(0, 0);  // its helpers share a group, so that all of them can be ended together
    // Descriptors 3 and 4 are where the browser looks for the pipe; dup2 clears close-on-exec.
    const int in = ::dup(commands[0]), out = ::dup(answers[1]);
    // The pipes' own ends may already be 3 or 4, so copies are taken first. With commands[0] at 3,
    // dup2(3, 3) would do nothing and leave close-on-exec set, and the browser would start without
    // its command pipe.
    if (in < 0 || out < 0 || ::dup2(in, 3) < 0 || ::dup2(out, 4) < 0) ::_exit(127);
    const int null = ::open("/dev/null", O_RDWR);
    const int log = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(null, 0);
    ::dup2(log >= 0 ? log : null, 1);
    ::dup2(log >= 0 ? log : null, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::setpgid(pid_, pid_);
  ::close(commands[0]);
  ::close(answers[1]);
  // The parent has closed its copies of the child's ends, so once the browser and its helpers are
  // gone a read returns 0 instead of waiting.
  to_browser_ = commands[1];
  from_browser_ = answers[0];
  ::signal(SIGPIPE, SIG_IGN);  // a browser that died shows as a failed write, not a dead test
}

DevtoolsBrowser::~DevtoolsBrowser() {
  if (pid_ > 0) {
    try {
      call("Browser.close", Json::object(), "");
    } catch (const BrowserError&) {
      // Gone already, or not answering: it is killed below.
    }
    // After the polite request the browser gets ten seconds to exit; waitpid returns 0 while it is
    // still running and reaps it once it has gone.
    const auto end = Steady::now() + 10s;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0 && Steady::now() < end)
      std::this_thread::sleep_for(20ms);
    ::kill(-pid_, SIGKILL);  // the browser's helpers, and the browser if it did not go
    ::waitpid(pid_, &status, WNOHANG);
  }
  if (to_browser_ >= 0) ::close(to_browser_);
  if (from_browser_ >= 0) ::close(from_browser_);
  // The error_code form keeps a failed removal from throwing out of the destructor. The profile
  // goes last, after the processes that write in it have been ended.
  std::error_code ignored;
  if (!profile_.empty()) fs::remove_all(profile_, ignored);
}

std::string DevtoolsBrowser::log() const { return read_file(profile_ / "stderr.log"); }

// Creating a tab does not give a way to talk to it: attaching yields the session id, and `flatten`
// lets that session's messages travel on the same pipe, marked with the id. The page sends its
// commands through this object, so it must not outlive it.
BrowserPage DevtoolsBrowser::open_page() {
  const Json target = call("Target.createTarget", {{"url", "about:blank"}});
  const Json attached = call("Target.attachToTarget",
                             {{"targetId", target.at("targetId")}, {"flatten", true}});
  BrowserPage page(*this, attached.at("sessionId").get<std::string>());
  page.call("Page.enable");
  page.call("Runtime.enable");
  return page;
}

Json DevtoolsBrowser::call(const std::string& method, const Json& params,
                           const std::string& session) {
  const long id = next_id_++;
  Json message = {{"id", id}, {"method", method}, {"params", params}};
  if (!session.empty()) message["sessionId"] = session;
  // The NUL ends the message. It cannot occur inside one, because the JSON writer escapes control
  // characters in strings.
  write_all(to_browser_, message.dump() + '\0');
  const Json answer = await_answer(id, Steady::now() + kCommandDeadline, method);
  if (answer.contains("error")) throw BrowserError(method + ": " + answer["error"].dump());
  return answer.value("result", Json::object());
}

// Reads until the answer numbered `id` arrives, storing events met on the way. An answer with
// another number is dropped: if command 7 timed out, its late answer is skipped while 8 is
// awaited.
Json DevtoolsBrowser::await_answer(long id, Steady::time_point deadline,
                                   const std::string& method) {
  for (;;) {
    std::optional<Json> m = read_message(deadline);
    if (!m) throw BrowserError("no answer from the browser in time to " + method);
    if (m->contains("id") && (*m)["id"] == id) return *std::move(m);
    if (m->contains("method")) {
      events_.push_back(*std::move(m));
      if (events_.size() > 1000) events_.pop_front();  // only recent ones are of interest
    }
  }
}

std::optional<Json> DevtoolsBrowser::read_message(Steady::time_point deadline) {
  for (;;) {
    // One read may bring several messages or part of one, so what follows the first NUL stays in
    // `buffer_` for the next call. Looking here before the clock means a message already received
    // is returned even past the deadline.
    const std::size_t end = buffer_.find('\0');
    if (end != std::string::npos) {
      Json m = Json::parse(buffer_.substr(0, end));
      buffer_.erase(0, end + 1);
      return m;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{from_browser_, POLLIN, 0};
    // Waits at most a second at a time; a timeout or an interruption goes round again and works
    // out the time left afresh.
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<long>(left.count(), 1000)));
    if (ready < 0 && errno != EINTR) throw BrowserError("poll on the browser's pipe failed");
    if (ready <= 0) continue;
    char chunk[65536];
    const ssize_t n = ::read(from_browser_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw BrowserError("the browser went away:\n" + log());
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

}  // namespace felt::test
