// A page whose connection drops (a phone's Wi-Fi blinking) mid-roll: the table goes on, and the
// page coming back within the grace period gets the whole screen and its session again; after
// the grace period the session has ended, and a page coming back is told so.
#include <gtest/gtest.h>

#include "testing/files.h"
#include "web_harness.h"

namespace felt::test {
namespace {

std::string keys(std::initializer_list<KeyEvent> list) { return wire::encode_keys(list); }

bool shows(const wire::ShadowScreen& screen, const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    if (row_text(screen, row).find(text) != std::string::npos) return true;
  }
  return false;
}

class ReconnectTest : public ::testing::Test {
 protected:
  // At the normal pace (a roll takes its time), with `grace` for --reconnect-minutes.
  void start(const std::string& grace) {
    server = std::make_unique<WebServer>(data, ServerOptions{{"--reconnect-minutes", grace}, "1"});
    ASSERT_TRUE(server->started());
  }
  WsClient::Opened open(const std::string& token, const std::string& extra = "") {
    return WsClient::open(server->port(), "/ws?t=" + token + extra, "http://" + server->host(),
                          server->host());
  }
  // A controlling page at a craps table, mid-roll of game 1, with its resume key.
  std::unique_ptr<WsClient> rolling(wire::ShadowScreen& screen, std::string& resume) {
    WsClient::Opened o = open(server->control_token());
    if (!o.client) return nullptr;
    std::vector<std::string> seen;
    o.client->send(keys({key::ch('c')}));
    if (!o.client->read_until(screen, [&] { return shows(screen, "GAME # 1 "); }, &seen)) {
      return nullptr;
    }
    for (const std::string& m : seen) {
      if (m.front() == 'R') resume = m.substr(1);
    }
    o.client->send(keys({key::kSpace}));
    if (!o.client->read()) return nullptr;  // the roll has begun
    return std::move(o.client);
  }
  // Messages up to and including the first whole screen; the screen applied.
  static bool whole_screen_first(WsClient& page, wire::ShadowScreen& screen) {
    for (std::optional<std::string> m; (m = page.read());) {
      if (m->front() == 'C') return false;  // changes before the whole screen: not a fresh start
      if (m->front() == 'S') return screen.apply(*m);
    }
    return false;
  }

  fs::path data = make_temp_dir("web-reconnect");
  std::unique_ptr<WebServer> server;

  ~ReconnectTest() override {
    server.reset();
    fs::remove_all(data);
  }
};

// Cut mid-roll and back within the grace period, in each way a page comes back: with its
// session and resume key (the browser's own retry), with its session alone, and as the control
// link opened again. The table rolled on meanwhile (a spectator saw it), and the page that
// comes back has the whole screen first and plays on at the same table.
TEST_F(ReconnectTest, APageBackWithinTheGracePeriodHasItsSessionAndScreenAgain) {
  struct Case {
    const char* name;
    bool session, key;
  };
  for (const Case& k : {Case{"its session and resume key", true, true},
                        Case{"its session alone", true, false},
                        Case{"the control link again", false, false}}) {
    SCOPED_TRACE(k.name);
    start("1");
    wire::ShadowScreen screen;
    std::string resume;
    auto page = rolling(screen, resume);
    ASSERT_TRUE(page);
    ASSERT_EQ(resume.size(), 32u);
    const std::vector<pid_t> programs = server->children();
    ASSERT_EQ(programs.size(), 1u);
    WsClient::Opened watcher = open(server->view_token(), "&s=1");
    ASSERT_TRUE(watcher.client);
    page.reset();  // gone without a close

    wire::ShadowScreen watched;
    ASSERT_TRUE(watcher.client->read_until(watched, [&] { return shows(watched, "GAME # 2 "); }))
        << "the roll did not go on without its page";

    const std::string extra = std::string(k.session ? "&s=1" : "") + (k.key ? "&r=" + resume : "");
    WsClient::Opened back;
    // The server may not have seen the old connection go yet: without the key it says 409.
    for (int i = 0; i < 100 && !back.client; ++i) {
      back = open(server->control_token(), extra);
      if (!back.client) usleep(50'000);
    }
    ASSERT_TRUE(back.client) << back.status;
    wire::ShadowScreen again;
    ASSERT_TRUE(whole_screen_first(*back.client, again));
    ASSERT_TRUE(back.client->read_until(again, [&] { return shows(again, "GAME # 2 "); }));
    EXPECT_EQ(server->children(), programs);  // the same table, not a new lobby

    back.client->send(keys({key::kSpace}));
    EXPECT_TRUE(back.client->read_until(again, [&] { return shows(again, "GAME # 3 "); }));
    EXPECT_TRUE(watcher.client->read_until(watched, [&] { return shows(watched, "GAME # 3 "); }));
    watcher.client.reset();
    back.client.reset();
    server.reset();
  }
}

// The resume key takes the session back even while its old connection still looks open (a
// phone's connection the server has not seen drop); that old one is told and closed. Without
// the key, a second page is still refused.
TEST_F(ReconnectTest, TheResumeKeyTakesTheSessionFromAConnectionNotYetSeenToDrop) {
  start("1");
  wire::ShadowScreen screen;
  std::string resume;
  auto old_page = rolling(screen, resume);
  ASSERT_TRUE(old_page);
  EXPECT_EQ(open(server->control_token(), "&s=1").status, 409);
  EXPECT_EQ(open(server->control_token(), "&s=1&r=" + std::string(32, '0')).status, 409);
  WsClient::Opened back = open(server->control_token(), "&s=1&r=" + resume);
  ASSERT_TRUE(back.client) << back.status;
  wire::ShadowScreen again;
  ASSERT_TRUE(whole_screen_first(*back.client, again));
  std::optional<std::string> last, message;
  while ((message = old_page->read())) last = message;
  ASSERT_TRUE(last);
  EXPECT_EQ(*last, "XThis session's page was opened again");
  ASSERT_TRUE(back.client->read_until(again, [&] { return shows(again, "GAME # 2 "); }));
  back.client->send(keys({key::kSpace}));
  EXPECT_TRUE(back.client->read_until(again, [&] { return shows(again, "GAME # 3 "); }));
}

// Not back within the grace period: the session ends as when its page closed, its programs
// are gone, and a page coming back (controlling or watching) is told the session has ended.
TEST_F(ReconnectTest, AfterTheGracePeriodTheSessionHasEnded) {
  start("0.02");  // a little over a second
  wire::ShadowScreen screen;
  std::string resume;
  auto page = rolling(screen, resume);
  ASSERT_TRUE(page);
  const std::vector<pid_t> programs = server->children();
  WsClient::Opened watcher = open(server->view_token(), "&s=1");
  ASSERT_TRUE(watcher.client);
  page.reset();
  std::optional<std::string> last, message;
  while ((message = watcher.client->read())) last = message;
  ASSERT_TRUE(last);
  EXPECT_EQ(*last, "XThe controlling page has closed");
  for (const pid_t program : programs) EXPECT_TRUE(gone_within(program, 30s)) << program;

  for (const std::string& token : {server->control_token(), server->view_token()}) {
    WsClient::Opened late = open(token, "&s=1&r=" + resume);
    ASSERT_TRUE(late.client) << late.status;
    EXPECT_EQ(late.client->read(), "XThe session has ended");
  }
  // Without a session named, the control link starts a new one.
  WsClient::Opened fresh = open(server->control_token());
  ASSERT_TRUE(fresh.client);
  EXPECT_EQ(fresh.client->read(), "Vhttp://" + server->host() + "/watch?t=" +
                                       server->view_token() + "&s=2");
}

// A spectator whose connection dropped comes back to the session it watched and gets the whole
// screen.
TEST_F(ReconnectTest, ASpectatorComesBackToItsSession) {
  start("1");
  wire::ShadowScreen screen;
  std::string resume;
  auto page = rolling(screen, resume);
  ASSERT_TRUE(page);
  WsClient::Opened watcher = open(server->view_token());
  ASSERT_TRUE(watcher.client);
  // Its view link comes after the whole screen: the page learns its session's number from it.
  std::optional<std::string> link;
  for (int i = 0; i < 100 && !(link && link->front() == 'V'); ++i) link = watcher.client->read();
  ASSERT_TRUE(link);
  EXPECT_EQ(*link, "Vhttp://" + server->host() + "/watch?t=" + server->view_token() + "&s=1");
  watcher.client.reset();
  WsClient::Opened back = open(server->view_token(), "&s=1");
  ASSERT_TRUE(back.client);
  wire::ShadowScreen again;
  ASSERT_TRUE(whole_screen_first(*back.client, again));
  EXPECT_TRUE(back.client->read_until(again, [&] { return shows(again, "GAME # 2 "); }));
}

}  // namespace
}  // namespace felt::test
