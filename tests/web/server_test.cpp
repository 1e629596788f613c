// felt-web end to end: a real server, the real lobby and tables in their own processes, and a
// WebSocket client in place of the page.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "testing/files.h"
#include "web_harness.h"

namespace felt::test {
namespace {

namespace http = boost::beast::http;

std::string keys(std::initializer_list<KeyEvent> list) { return wire::encode_keys(list); }
const std::string kF10 = "\x1b[21~";  // F10 as a terminal types it, for the scripted runs

class WebServerTest : public ::testing::Test {
 protected:
  void start(const ServerOptions& options = {}) {
    server = std::make_unique<WebServer>(data, options);
    ASSERT_TRUE(server->started());
  }
  WsClient::Opened open(const std::string& token, const std::string& extra = "") {
    return WsClient::open(server->port(), "/ws?t=" + token + extra, "http://" + server->host(),
                          server->host());
  }
  // A controlling page that has its view link and the first whole screen.
  std::unique_ptr<WsClient> control(wire::ShadowScreen& screen) {
    WsClient::Opened o = open(server->control_token());
    if (!o.client) return nullptr;
    const std::optional<std::string> first = o.client->read();
    if (!first || first->front() != 'V') return nullptr;
    if (!o.client->read_until(screen, [] { return true; })) return nullptr;
    return std::move(o.client);
  }
  // The HTTP status of a plain GET of `target`.
  int get(const std::string& target) {
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    socket.connect({boost::asio::ip::make_address("127.0.0.1"),
                    static_cast<unsigned short>(server->port())});
    http::request<http::empty_body> request{http::verb::get, target, 11};
    request.set(http::field::host, server->host());
    http::write(socket, request);
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(socket, buffer, response);
    return static_cast<int>(response.result_int());
  }

  fs::path data = make_temp_dir("web");
  std::unique_ptr<WebServer> server;

  ~WebServerTest() override {
    server.reset();
    fs::remove_all(data);
  }
};

// The lobby arrives whole, keys typed on the page reach it, a table started from it speaks on
// the same connection and hands back to the lobby; a spectator sees the same screens and its keys
// do nothing.
TEST_F(WebServerTest, TheLobbyAndItsTablesPlayOverOneConnectionAndSpectatorsSeeThem) {
  start();
  WsClient::Opened o = open(server->control_token());
  ASSERT_TRUE(o.client) << o.status;
  const std::optional<std::string> link = o.client->read();
  ASSERT_TRUE(link);
  EXPECT_EQ(*link, "Vhttp://" + server->host() + "/watch?t=" + server->view_token() + "&s=1");
  WsClient& page = *o.client;

  wire::ShadowScreen screen;
  const std::string lobby = scripted_cells("lobby", "");
  ASSERT_TRUE(page.read_until(screen, [&] { return cells_dump(screen) == lobby; }))
      << cells_dump(screen) << "\nwanted\n" << lobby;

  page.send(keys({key::ch('c')}));
  const std::string craps = scripted_cells("lobby", "c");
  ASSERT_TRUE(page.read_until(screen, [&] { return cells_dump(screen) == craps; }))
      << cells_dump(screen) << "\nwanted\n" << craps;

  // A spectator joining now gets the whole screen at once.
  WsClient::Opened watch = open(server->view_token(), "&s=1");
  ASSERT_TRUE(watch.client) << watch.status;
  const std::optional<std::string> first = watch.client->read();
  ASSERT_TRUE(first);
  ASSERT_EQ(first->front(), 'S');
  wire::ShadowScreen watched;
  ASSERT_TRUE(watched.apply(*first));
  EXPECT_EQ(cells_dump(watched), craps);

  // Its keys are read and dropped: Q would end the table's question, Esc the lobby.
  watch.client->send(keys({key::f(10), key::ch('n'), key::kEsc}));

  page.send(keys({key::f(10), key::ch('n')}));
  const std::string back = scripted_cells("lobby", "c" + kF10 + "n");
  ASSERT_TRUE(page.read_until(screen, [&] { return cells_dump(screen) == back; }))
      << cells_dump(screen);
  ASSERT_TRUE(watch.client->read_until(watched, [&] { return cells_dump(watched) == back; }));

  // The lobby is still there for the controlling page: the spectator's Esc did not end it.
  page.send(keys({key::ch('c')}));
  EXPECT_TRUE(page.read_until(screen, [&] { return cells_dump(screen) == craps; }));
  EXPECT_TRUE(watch.client->read_until(watched, [&] { return cells_dump(watched) == craps; }));
}

// Every way in without the right token, from another site or to a server under another name is
// refused before anything starts.
TEST_F(WebServerTest, HandshakesWithoutTheRightTokenOrOriginAreRefused) {
  start();
  wire::ShadowScreen screen;
  auto first = control(screen);  // session 1, for the second-controller case
  ASSERT_TRUE(first);
  const std::string own = "http://" + server->host();
  struct Case {
    const char* name;
    std::string target, origin, host;
    int status;
  };
  const std::string c = server->control_token(), v = server->view_token();
  const std::string evil = "evil.example:" + std::to_string(server->port());
  const Case kCases[] = {
      {"wrong token", "/ws?t=" + std::string(32, '0'), own, server->host(), 403},
      {"no token", "/ws", own, server->host(), 403},
      {"token cut short", "/ws?t=" + c.substr(0, 31), own, server->host(), 403},
      {"foreign origin", "/ws?t=" + c, "http://evil.example", server->host(), 403},
      {"origin on another port", "/ws?t=" + c, "http://127.0.0.1:1", server->host(), 403},
      {"no origin", "/ws?t=" + c, "", server->host(), 403},
      {"another site's name for this machine", "/ws?t=" + c, "http://" + evil, evil, 403},
      {"second controller of a session", "/ws?t=" + c + "&s=1", own, server->host(), 409},
      {"controller of no session", "/ws?t=" + c + "&s=7", own, server->host(), 404},
      {"spectator of no session", "/ws?t=" + v + "&s=7", own, server->host(), 404},
      {"malformed session", "/ws?t=" + v + "&s=1x", own, server->host(), 400},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    const WsClient::Opened o = WsClient::open(server->port(), k.target, k.origin, k.host);
    EXPECT_FALSE(o.client);
    EXPECT_EQ(o.status, k.status);
  }
  EXPECT_EQ(server->children().size(), 1u);  // none of them started a lobby
}

TEST_F(WebServerTest, PagesNeedTheirTokenAndAssetsAreLookedUpByName) {
  start();
  const std::string c = server->control_token(), v = server->view_token();
  struct Case {
    std::string target;
    int status;
  };
  const Case kCases[] = {
      {"/play?t=" + c, 200},
      {"/watch?t=" + v, 200},
      {"/watch?t=" + v + "&s=3", 200},
      {"/play?t=" + v, 403},  // the view link does not control
      {"/watch?t=" + c, 403},
      {"/play", 403},
      {"/play?t=" + c + "&t=" + c, 400},
      {"/assets/index.html", 200},
      {"/assets/../CMakeLists.txt", 404},
      {"/assets/%2e%2e/CMakeLists.txt", 404},
      {"/assets/", 404},
      {"/ws?t=" + c, 400},  // not a WebSocket handshake
      {"/", 404},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.target);
    EXPECT_EQ(get(k.target), k.status);
  }
}

// What a page may send is 'K' and one to sixteen keys; anything else closes its connection
// with a policy violation (or "too big" for a frame over the limit), and the session ends.
TEST_F(WebServerTest, MessagesOtherThanKeysCloseTheConnection) {
  start({{"--max-sessions", "20"}});
  struct Case {
    const char* name;
    std::string message;
    int close_code;
  };
  const Case kCases[] = {
      {"a 100-byte frame", "K" + std::string(99, 'a'), 1009},
      {"seventeen keys", "K" + std::string(34, 'a'), 1008},
      {"half a key", "Ka", 1008},
      {"no key", "K", 1008},
      {"another kind", "Xaa", 1008},
      {"a screen", std::string(wire::kScreenSize, 'S'), 1009},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    wire::ShadowScreen screen;
    auto page = control(screen);
    ASSERT_TRUE(page);
    const std::vector<pid_t> children = server->children();
    page->send(k.message);
    std::optional<std::string> message;
    while ((message = page->read())) {
    }
    EXPECT_EQ(page->close_code(), k.close_code);
    for (const pid_t child : children) EXPECT_TRUE(gone_within(child, 30s)) << child;
  }
}

TEST_F(WebServerTest, SessionsAndSpectatorsOverTheLimitsAreRefused) {
  start({{"--max-sessions", "1", "--max-spectators", "1"}});
  wire::ShadowScreen screen;
  auto page = control(screen);
  ASSERT_TRUE(page);
  EXPECT_EQ(open(server->control_token()).status, 503);
  WsClient::Opened watcher = open(server->view_token());
  ASSERT_TRUE(watcher.client);
  EXPECT_EQ(open(server->view_token()).status, 503);
  // A place that frees up can be taken again.
  watcher.client.reset();
  WsClient::Opened again;
  for (int i = 0; i < 200 && !again.client; ++i) {
    again = open(server->view_token());
    if (!again.client) usleep(20'000);
  }
  EXPECT_TRUE(again.client);
}

// A spectator that does not read holds up no one: the table and the controlling page go on, and
// once it reads again it is given the screen as it is (a whole screen in place of the backlog).
TEST_F(WebServerTest, ASlowSpectatorIsResynchronisedInsteadOfHoldingUpTheTable) {
  start();
  wire::ShadowScreen screen;
  auto page = control(screen);
  ASSERT_TRUE(page);
  page->send(keys({key::ch('c')}));
  ASSERT_TRUE(page->read_until(screen, [&] { return row_text(screen, 25).find("GAME # 1") !=
                                                     std::string::npos; }));
  WsClient::Opened slow = WsClient::open(server->port(), "/ws?t=" + server->view_token(),
                                         "http://" + server->host(), server->host(), 4096);
  ASSERT_TRUE(slow.client);
  // Many rolls, each once the one before has been played (a table drops keys typed ahead of a
  // roll), then the house panel.
  for (int game = 2; game <= 3000; ++game) {
    page->send(keys({key::kSpace}));
    const std::string next = "GAME # " + std::to_string(game) + " ";
    ASSERT_TRUE(page->read_until(screen, [&] {
      return row_text(screen, 25).find(next) != std::string::npos;
    })) << game;
  }
  page->send(keys({key::f(1)}));
  ASSERT_TRUE(page->read_until(screen, [&] {
    return row_text(screen, 16).find("House Profit") != std::string::npos;
  }));
  wire::ShadowScreen watched;
  std::vector<std::string> seen;
  EXPECT_TRUE(slow.client->read_until(watched, [&] { return watched.cells == screen.cells; },
                                      &seen));
  EXPECT_GE(std::count_if(seen.begin(), seen.end(), [](const std::string& m) {
              return m.front() == 'S';
            }), 2);  // the one on joining, and at least one in place of a backlog
}

// A page that vanishes while the dice roll and does not come back within the grace period
// leaves no process behind.
TEST_F(WebServerTest, APageVanishingMidRollEndsItsTable) {
  // At the normal pace, the roll takes its time; the grace is a little over a second.
  start({{"--reconnect-minutes", "0.02"}, "1"});
  wire::ShadowScreen screen;
  auto page = control(screen);
  ASSERT_TRUE(page);
  page->send(keys({key::ch('c')}));
  ASSERT_TRUE(page->read_until(screen, [&] { return row_text(screen, 25).find("GAME # 1") !=
                                                     std::string::npos; }));
  const std::vector<pid_t> children = server->children();
  ASSERT_EQ(children.size(), 1u);
  page->send(keys({key::kSpace}));
  ASSERT_TRUE(page->read());  // the roll has begun
  page.reset();               // gone without a close
  EXPECT_TRUE(gone_within(children[0], 30s));
  // The table has ended, and let go of its statistics file: a new page can play it.
  wire::ShadowScreen next_screen;
  auto next = control(next_screen);
  ASSERT_TRUE(next);
  next->send(keys({key::ch('c')}));
  EXPECT_TRUE(next->read_until(next_screen, [&] {
    return row_text(next_screen, 25).find("GAME #") != std::string::npos;
  }));
}

TEST_F(WebServerTest, SigtermEndsEverySessionAndTheServer) {
  start();
  wire::ShadowScreen a_screen, b_screen;
  auto a = control(a_screen);
  auto b = control(b_screen);
  ASSERT_TRUE(a && b);
  b->send(keys({key::ch('c')}));  // one in the lobby, one at a table
  ASSERT_TRUE(b->read_until(b_screen, [&] { return row_text(b_screen, 25).find("GAME #") !=
                                                   std::string::npos; }));
  const std::vector<pid_t> children = server->children();
  ASSERT_EQ(children.size(), 2u);
  const int status = server->stop(SIGTERM);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (const pid_t child : children) EXPECT_FALSE(alive(child)) << child;
  // Each page was told before its connection closed.
  for (WsClient* page : {a.get(), b.get()}) {
    std::optional<std::string> last, message;
    while ((message = page->read())) last = message;
    ASSERT_TRUE(last);
    EXPECT_EQ(last->front(), 'X');
  }
}

TEST_F(WebServerTest, AnIdleSessionEnds) {
  start({{"--idle-minutes", "0.02"}});  // a little over a second
  wire::ShadowScreen screen;
  auto page = control(screen);
  ASSERT_TRUE(page);
  const std::vector<pid_t> children = server->children();
  std::optional<std::string> last, message;
  while ((message = page->read())) last = message;
  ASSERT_TRUE(last);
  EXPECT_EQ(*last, "XThe session has ended: no key for a while");
  for (const pid_t child : children) EXPECT_TRUE(gone_within(child, 30s));
}

// Two sessions share the data directory: the second one's lobby says the table is taken, in a
// browser's words.
TEST_F(WebServerTest, ATableInUseByAnotherSessionIsSaidOnThePage) {
  start();
  wire::ShadowScreen a_screen, b_screen;
  auto a = control(a_screen);
  auto b = control(b_screen);
  ASSERT_TRUE(a && b);
  a->send(keys({key::ch('c')}));
  ASSERT_TRUE(a->read_until(a_screen, [&] { return row_text(a_screen, 25).find("GAME #") !=
                                                   std::string::npos; }));
  b->send(keys({key::ch('c')}));
  bool said = false;
  EXPECT_TRUE(b->read_until(b_screen, [&] {
    for (int row = 1; row <= 25 && !said; ++row) {
      said = row_text(b_screen, row).find("CRAPS table is already open in another window or "
                                          "terminal") != std::string::npos;
    }
    return said;
  }));
}

}  // namespace
}  // namespace felt::test

namespace felt::test {
namespace {

// As with the felt command: a table stopped by a run-time error brings the lobby back in the
// same session, showing the report.
TEST_F(WebServerTest, ATableStoppedByAnErrorBringsTheLobbyBackWithItsReport) {
  start();
  write_file(data / "CRAPS.DAT", " 99999 ");
  wire::ShadowScreen screen;
  auto page = control(screen);
  ASSERT_TRUE(page);
  page->send(keys({key::ch('c')}));
  const auto shows = [&](const std::string& text) {
    for (int row = 1; row <= 25; ++row) {
      if (row_text(screen, row).find(text) != std::string::npos) return true;
    }
    return false;
  };
  std::vector<std::string> seen;
  ASSERT_TRUE(page->read_until(screen, [&] {
    return shows("field 1: \"99999\" is out of range") && shows("Press a letter");
  }, &seen)) << cells_dump(screen);
  for (const std::string& m : seen) EXPECT_NE(m.front(), 'X');
  // Still the same session, and a working lobby: K starts keno.
  const std::string keno = scripted_cells("lobby", "k");
  page->send(keys({key::ch('k')}));
  EXPECT_TRUE(page->read_until(screen, [&] { return cells_dump(screen) == keno; }));
}

}  // namespace
}  // namespace felt::test
