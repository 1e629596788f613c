// felt-web's page in a real room, in a real headless Chromium: a connection cut mid-roll (a
// proxy between the page and the server drops everything for a moment) shows "reconnecting",
// then the same cells the table has, and keys typed meanwhile are not played late; served with
// TLS the page works over HTTPS and WSS; served in clear to the network it says "not encrypted".
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/browser/devtools_browser.h"
#include "testing/browser/felt_web_server.h"
#include "testing/files.h"
#include "testing/needed_tool.h"
#include "testing/process.h"

namespace felt::test {
namespace {

namespace fs = std::filesystem;

// Forwards connections on a port of its own to felt-web's, until cut: then every connection
// through it is closed and new ones are closed at once, as a Wi-Fi network gone for a moment.
// What the page sends names the proxy's port where felt-web expects its own (Host, Origin):
// that is rewritten on the way.
class CuttableProxy {
 public:
  explicit CuttableProxy(int target) : target_(target) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(0);
    socklen_t size = sizeof a;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        listen(listener_, 64) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
      throw std::runtime_error("the proxy could not listen");
    }
    port_ = ntohs(a.sin_port);
    from_ = "127.0.0.1:" + std::to_string(port_);
    to_ = "127.0.0.1:" + std::to_string(target_);
    thread_ = std::thread([this] { run(); });
  }
  ~CuttableProxy() {
    stop_ = true;
    thread_.join();
    close(listener_);
  }
  int port() const { return port_; }
  void cut() { down_ = true; }
  void restore() { down_ = false; }

 private:
  static sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
  }
  void run() {
    std::vector<std::pair<int, int>> pairs;  // the page's end, the server's end
    while (!stop_) {
      std::vector<pollfd> fds = {{listener_, POLLIN, 0}};
      for (const auto& [a, b] : pairs) {
        fds.push_back({a, POLLIN, 0});
        fds.push_back({b, POLLIN, 0});
      }
      poll(fds.data(), fds.size(), 20);
      std::vector<bool> gone(pairs.size(), down_.load());
      for (std::size_t i = 0; i < pairs.size(); ++i) {
        for (const int side : {0, 1}) {
          const pollfd& p = fds[1 + 2 * i + side];
          if (gone[i] || p.revents == 0) continue;
          const int from = side == 0 ? pairs[i].first : pairs[i].second;
          const int to = side == 0 ? pairs[i].second : pairs[i].first;
          char buffer[65536];
          const ssize_t n = recv(from, buffer, sizeof buffer, 0);
          std::string bytes(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
          for (std::size_t at = 0; side == 0 && (at = bytes.find(from_, at)) != std::string::npos;
               at += to_.size()) {
            bytes.replace(at, from_.size(), to_);
          }
          gone[i] = n <= 0 || send(to, bytes.data(), bytes.size(), MSG_NOSIGNAL) !=
                                  static_cast<ssize_t>(bytes.size());
        }
      }
      for (std::size_t i = pairs.size(); i-- > 0;) {
        if (!gone[i]) continue;
        close(pairs[i].first);
        close(pairs[i].second);
        pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(i));
      }
      if (fds[0].revents != 0) {
        const int page = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (page < 0) continue;
        const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in a = loopback(target_);
        if (down_ || connect(server, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
          close(page);
          close(server);
        } else {
          pairs.emplace_back(page, server);
        }
      }
    }
    for (const auto& [a, b] : pairs) {
      close(a);
      close(b);
    }
  }

  int target_, port_ = 0, listener_ = -1;
  std::string from_, to_;
  std::atomic<bool> down_ = false, stop_ = false;
  std::thread thread_;
};

std::vector<std::string> server_env(const fs::path& home, const std::string& pace) {
  return {"PATH=/usr/bin:/bin", "FELT_PACE=" + pace, "FELT_JOURNAL=off", "LC_ALL=C.UTF-8",
          "HOME=" + home.string(), std::string("LD_PRELOAD=") + FELT_FIXED_CLOCK};
}

int port_of(const std::string& link) {
  const std::size_t colon = link.find(':', link.find("//") + 2);
  return std::stoi(link.substr(colon + 1));
}

std::string replaced_origin(const std::string& link, const std::string& origin) {
  const std::size_t path = link.find('/', link.find("//") + 2);
  return origin + link.substr(path);
}

class RoomInBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    FELT_NEEDS_TOOL(DevtoolsBrowser::find(), "browser", "chromium");
    data_ = make_temp_dir("web-room-data");
    ASSERT_FALSE(data_.empty());
  }
  void TearDown() override {
    browser_.reset();
    if (server_) {
      EXPECT_EQ(server_->stop(), 0) << "felt-web did not end cleanly on SIGTERM";
    }
    if (!data_.empty()) fs::remove_all(data_);
  }
  // The cells the lobby shows after `keys` in scripted mode (the same fixed clock: the same dice).
  std::string scripted(const std::string& keys) {
    const fs::path dir = data_ / "scripted";
    fs::remove_all(dir);
    fs::create_directories(dir);
    Launch l = launch(fs::path(FELT_BIN_DIR) / "lobby", dir, keys);
    l.env.push_back("FELT_DUMP=cells");
    l.env.push_back(std::string("LD_PRELOAD=") + FELT_FIXED_CLOCK);
    const Outcome o = run_child(l);
    EXPECT_EQ(o.status, 0) << describe(o);
    // As the page's cells: [[code,attr],...] from "CCAA" fields.
    std::istringstream in(o.screen);
    std::string field, json = "[";
    for (int i = 0; i < 2000 && in >> field; ++i) {
      json += "[" + std::to_string(std::stoi(field.substr(0, 2), nullptr, 16)) + "," +
              std::to_string(std::stoi(field.substr(2, 2), nullptr, 16)) + "],";
    }
    return json.substr(0, json.size() - 1) + "]";
  }
  bool shows(BrowserPage& page, const std::string& cells) {
    return page.wait_for("felt.ready && JSON.stringify(felt.cells()) === JSON.stringify(" + cells +
                         ")");
  }
  static std::string state(BrowserPage& page) {
    return page.evaluate("document.getElementById('state').textContent");
  }

  fs::path data_;
  std::optional<FeltWebServer> server_;
  std::optional<DevtoolsBrowser> browser_;
};

// Cut while the dice roll: the page says it is reconnecting, keys typed then go nowhere, and
// once the network is back the page has the table's screen again (as a spectator watching all
// along has it), the roll played out, and plays on.
TEST_F(RoomInBrowser, ACutMidRollShowsReconnectingThenTheSameCells) {
  server_.emplace(fs::path(FELT_BIN_DIR) / "felt-web", data_ / "felt", server_env(data_, "1"));
  CuttableProxy proxy(port_of(server_->control_link()));
  browser_.emplace();
  BrowserPage page = browser_->open_page();
  const std::string through = "http://127.0.0.1:" + std::to_string(proxy.port());
  page.navigate(replaced_origin(server_->control_link(), through));
  ASSERT_TRUE(page.wait_for("felt.ready && felt.connected"));
  page.press(character_key('c'));
  ASSERT_TRUE(shows(page, scripted("c")));
  BrowserPage spectator = browser_->open_page();
  spectator.navigate(server_->view_link() + "&s=1");
  ASSERT_TRUE(shows(spectator, scripted("c")));
  const auto settled = [](BrowserPage& p) {
    return p.wait_for("felt.ready && performance.now() - felt.lastMessageAt > 1500");
  };
  const std::string same = "JSON.stringify(felt.cells())";

  page.press(character_key(' '));
  ASSERT_TRUE(page.wait_for("performance.now() - felt.lastMessageAt < 50"));  // rolling
  proxy.cut();
  ASSERT_TRUE(page.wait_for("document.getElementById('state').textContent === 'reconnecting'"))
      << state(page);
  // Away: the house panel and a roll, neither of which may reach the table.
  page.press(named_key("F1"));
  page.press(character_key(' '));
  ASSERT_TRUE(settled(spectator));  // the roll played out without the page
  EXPECT_EQ(state(page), "reconnecting");
  proxy.restore();
  ASSERT_TRUE(page.wait_for("felt.connected && !felt.reconnecting"));
  EXPECT_EQ(state(page), "connected");
  const std::string table = spectator.evaluate(same);
  EXPECT_TRUE(page.wait_for(same + " === " + nlohmann::json(table).dump()))
      << "not the table's screen";
  EXPECT_EQ(std::string(page.evaluate("felt.text()")).find("House Profit"), std::string::npos)
      << "a key typed while away reached the table";

  // And the page plays on: its roll reaches the table and the spectator alike.
  page.press(character_key(' '));
  ASSERT_TRUE(page.wait_for(same + " !== " + nlohmann::json(table).dump()));
  ASSERT_TRUE(settled(spectator));
  ASSERT_TRUE(settled(page));
  EXPECT_EQ(std::string(page.evaluate(same)), std::string(spectator.evaluate(same)));
}

// With a certificate, the links are https ones, the page works over HTTPS and WSS (the browser
// told to accept the test's own certificate) and does not say "not encrypted".
TEST_F(RoomInBrowser, ServedWithTlsThePageWorksOverHttpsAndWss) {
  const fs::path cert = data_ / "room.pem", key = data_ / "room.key";
  const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1"
                           " -addext subjectAltName=IP:127.0.0.1 -keyout '" + key.string() +
                           "' -out '" + cert.string() + "' 2>/dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0) << "this test needs the Debian package openssl";
  server_.emplace(fs::path(FELT_BIN_DIR) / "felt-web", data_ / "felt", server_env(data_, "0"),
                  std::vector<std::string>{"--tls-cert", cert.string(), "--tls-key", key.string()});
  ASSERT_TRUE(server_->control_link().starts_with("https://127.0.0.1:")) << server_->control_link();
  browser_.emplace(1280, 800, std::vector<std::string>{"--ignore-certificate-errors"});
  BrowserPage page = browser_->open_page();
  page.navigate(server_->control_link());
  ASSERT_TRUE(shows(page, scripted("")));
  EXPECT_EQ(state(page), "connected");
  EXPECT_TRUE(page.evaluate("document.getElementById('plain').hidden").get<bool>());
  ASSERT_TRUE(page.wait_for("!document.getElementById('view-link').hidden"));
  const std::string view = page.evaluate("document.getElementById('view-link').href");
  EXPECT_TRUE(view.starts_with("https://127.0.0.1:")) << view;
  page.press(character_key('c'));
  EXPECT_TRUE(shows(page, scripted("c")));
}

// Served in clear on every address and reached by the machine's name (the browser resolving it
// to this machine), the page says "not encrypted"; on loopback it does not.
TEST_F(RoomInBrowser, ThePageSaysNotEncryptedWhenServedInClearToTheNetwork) {
  char name[256] = {};
  ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
  server_.emplace(fs::path(FELT_BIN_DIR) / "felt-web", data_ / "felt", server_env(data_, "0"),
                  std::vector<std::string>{"--listen", "0.0.0.0:0"});
  browser_.emplace(1280, 800,
                   std::vector<std::string>{std::string("--host-resolver-rules=MAP ") + name +
                                            " 127.0.0.1"});
  const std::string port = std::to_string(port_of(server_->control_link()));
  BrowserPage page = browser_->open_page();
  page.navigate(
      replaced_origin(server_->control_link(), "http://" + std::string(name) + ":" + port));
  ASSERT_TRUE(page.wait_for("felt.ready && felt.connected"));
  EXPECT_FALSE(page.evaluate("document.getElementById('plain').hidden").get<bool>());
  page.navigate(replaced_origin(server_->view_link(), "http://127.0.0.1:" + port));
  ASSERT_TRUE(page.wait_for("felt.ready && felt.connected"));
  EXPECT_TRUE(page.evaluate("document.getElementById('plain').hidden").get<bool>());
}

}  // namespace
}  // namespace felt::test
