// Narration through felt-web: a stand-in lobby sends lines through the real web back end, and the
// server relays them whole to the controlling page and spectators, and to a seat's own view only
// the lines that seat may hear. A seat's link is good for its one seat of its one session.
#include <gtest/gtest.h>

#include <sstream>

#include "testing/files.h"
#include "web_harness.h"

namespace felt::test {
namespace {

// The lines the stand-in narrates at each 'n' (seat, flags, text), ending with a line for seat
// B that tells a seat's view everything before it has come.
constexpr const char* kNarration =
    "-1\ti\tPlayer B, amount?\n"
    "1\t-\tMarker on Pass Line, limit fifty\n"
    "0\ti\tRefused: illegal bet\n"
    "-1\t-\tRoll 12: four and three, seven. Seven out.\n"
    "0\tf\tAnn loses 10 on the pass line.\n"
    "1\tf\tBob wins 10 on don't pass.\n"
    "-1\tf\tThe house wins 10 in all.\n"
    "0\ts\tAnn: bank 990, no bets.\n"
    "1\ts\tBob: bank 1,010, no bets.\n"
    "2\t-\tCarl's turn.\n"
    "1\t-\tEND\n";

// The texts of the 'N' messages among `messages`.
std::vector<std::string> narrated(const std::vector<std::string>& messages) {
  std::vector<std::string> texts;
  for (const std::string& m : messages) {
    if (const std::optional<NarrationLine> line = wire::decode_narration(m)) {
      texts.push_back(line->text);
    }
  }
  return texts;
}

// Reads until the 'N' message whose text is `last` (or the end); every message read.
std::vector<std::string> read_through(WsClient& page, const std::string& last) {
  std::vector<std::string> seen;
  while (const std::optional<std::string> m = page.read()) {
    seen.push_back(*m);
    const std::optional<NarrationLine> line = wire::decode_narration(*m);
    if (line && line->text == last) break;
  }
  return seen;
}

class NarrationThroughServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // A copy of the server beside the narrating stand-in as its lobby.
    const fs::path bin = scratch / "bin";
    fs::create_directories(bin);
    fs::create_directories(data);
    fs::copy_file(fs::path(FELT_BIN_DIR) / "felt-web", bin / "felt-web");
    fs::copy_file(fs::path(FELT_BIN_DIR) / "felt_narrating_lobby", bin / "lobby");
    write_file(data / "narration.txt", kNarration);
    server = std::make_unique<WebServer>(data, ServerOptions{}, bin / "felt-web");
    ASSERT_TRUE(server->started());
  }
  WsClient::Opened open(const std::string& target) {
    return WsClient::open(server->port(), target, "http://" + server->host(), server->host());
  }
  // A controlling page, once it has its seat links and the stand-in's screen.
  std::unique_ptr<WsClient> control() {
    WsClient::Opened o = open("/ws?t=" + server->control_token());
    if (!o.client) return nullptr;
    std::vector<std::string> greeting;
    wire::ShadowScreen screen;
    const auto links = [&] {
      return std::find_if(greeting.begin(), greeting.end(),
                          [](const std::string& m) { return m.front() == 'P'; });
    };
    if (!o.client->read_until(screen, [&] { return links() != greeting.end(); }, &greeting)) {
      return nullptr;
    }
    std::istringstream lines(links()->substr(1));
    for (std::string link; std::getline(lines, link);) seat_links.push_back(link);
    return std::move(o.client);
  }
  // The /ws target of seat `seat`'s link (its path and query after the host).
  std::string seat_socket(int seat) const {
    const std::string& link = seat_links.at(static_cast<std::size_t>(seat));
    const std::size_t query = link.find('?');
    return "/ws" + link.substr(query);
  }

  fs::path scratch = make_temp_dir("web-narration");
  fs::path data = scratch / "data";
  std::unique_ptr<WebServer> server;
  std::vector<std::string> seat_links;

  ~NarrationThroughServer() override {
    server.reset();
    fs::remove_all(scratch);
  }
};

TEST_F(NarrationThroughServer, EachPageGetsTheLinesItMayHear) {
  std::unique_ptr<WsClient> page = control();
  ASSERT_TRUE(page);
  // Fifteen links, one per seat, each its own token, all for session 1.
  ASSERT_EQ(seat_links.size(), 15u);
  std::set<std::string> tokens;
  for (const std::string& link : seat_links) {
    EXPECT_TRUE(link.starts_with("http://" + server->host() + "/seat?t=")) << link;
    EXPECT_TRUE(link.ends_with("&s=1")) << link;
    tokens.insert(link.substr(link.find("t=") + 2, 32));
  }
  EXPECT_EQ(tokens.size(), 15u);

  WsClient::Opened watcher = open("/ws?t=" + server->view_token() + "&s=1");
  WsClient::Opened seat_b = open(seat_socket(1));
  WsClient::Opened seat_c = open(seat_socket(2));
  ASSERT_TRUE(watcher.client && seat_b.client && seat_c.client);
  // Each attached before the lines come: a spectator is sent the screen, a seat's view its link.
  ASSERT_EQ(watcher.client->read()->front(), 'S');
  for (WsClient* seat : {seat_b.client.get(), seat_c.client.get()}) {
    const std::optional<std::string> link = seat->read();
    ASSERT_TRUE(link);
    EXPECT_EQ(link->front(), 'V');
  }
  // A seat's keys go nowhere: 'q' would end the stand-in, 'n' narrate a second time.
  seat_b.client->send(wire::encode_keys({key::ch('q'), key::ch('n')}));
  page->send(wire::encode_keys({key::ch('n')}));

  const std::vector<std::string> everything = {
      "Player B, amount?",
      "Marker on Pass Line, limit fifty",
      "Refused: illegal bet",
      "Roll 12: four and three, seven. Seven out.",
      "Ann loses 10 on the pass line.",
      "Bob wins 10 on don't pass.",
      "The house wins 10 in all.",
      "Ann: bank 990, no bets.",
      "Bob: bank 1,010, no bets.",
      "Carl's turn.",
      "END"};
  EXPECT_EQ(narrated(read_through(*page, "END")), everything) << "the controlling page";
  EXPECT_EQ(narrated(read_through(*watcher.client, "END")), everything) << "the spectator";

  // Seat B: its own lines and everyone's brief ones; never seat A's or C's, nor everyone's full
  // detail. Nothing of the screen either: a seat's view is narration only.
  const std::vector<std::string> seen_by_b = read_through(*seat_b.client, "END");
  EXPECT_EQ(narrated(seen_by_b), (std::vector<std::string>{
                                     "Player B, amount?",
                                     "Marker on Pass Line, limit fifty",
                                     "Roll 12: four and three, seven. Seven out.",
                                     "Bob wins 10 on don't pass.",
                                     "Bob: bank 1,010, no bets.",
                                     "END"}));
  for (const std::string& m : seen_by_b) EXPECT_EQ(m.front(), 'N');

  // Seat C's view ends only with the session (its lines hold no END): it has what is its own.
  page->send(wire::encode_keys({key::ch('q')}));
  std::vector<std::string> seen_by_c;
  while (const std::optional<std::string> m = seat_c.client->read()) seen_by_c.push_back(*m);
  EXPECT_EQ(narrated(seen_by_c),
            (std::vector<std::string>{"Player B, amount?",
                                      "Roll 12: four and three, seven. Seven out.",
                                      "Carl's turn."}));
  ASSERT_FALSE(seen_by_c.empty());
  EXPECT_EQ(seen_by_c.back().front(), 'X') << "the session's end";
}

// A seat's view that joins (or comes back) late is told at once where its seat stands.
TEST_F(NarrationThroughServer, ASeatJoiningLateGetsItsStandingAtOnce) {
  std::unique_ptr<WsClient> page = control();
  ASSERT_TRUE(page);
  page->send(wire::encode_keys({key::ch('n')}));
  read_through(*page, "END");
  WsClient::Opened seat_a = open(seat_socket(0));
  ASSERT_TRUE(seat_a.client) << seat_a.status;
  EXPECT_EQ(seat_a.client->read(), "V" + seat_links[0]);
  const std::optional<std::string> standing = seat_a.client->read();
  ASSERT_TRUE(standing);
  const std::optional<NarrationLine> line = wire::decode_narration(*standing);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->text, "Ann: bank 990, no bets.");
  EXPECT_TRUE(line->standing);
  EXPECT_EQ(line->seat, 0);
}

// A seat's token opens its own seat's view of its own session and nothing else.
TEST_F(NarrationThroughServer, ASeatsLinkOpensItsSeatAndNothingElse) {
  std::unique_ptr<WsClient> page = control();
  ASSERT_TRUE(page);
  const std::string link = seat_links.at(3);
  const std::string token = link.substr(link.find("t=") + 2, 32);
  const std::string own = "/seat?t=" + token + "&s=1";
  EXPECT_EQ(http_status(server->port(), server->host(), own), 200);
  struct Case {
    const char* what;
    std::string target;
    int status;
  };
  const Case kCases[] = {
      {"the seat's page without its session", "/seat?t=" + token, 403},
      {"the seat's page in another session", "/seat?t=" + token + "&s=2", 403},
      {"the view token as a seat's", "/seat?t=" + server->view_token() + "&s=1", 403},
      {"a seat's token as the view link", "/watch?t=" + token + "&s=1", 403},
      {"a seat's token as the control link", "/play?t=" + token, 403},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(http_status(server->port(), server->host(), c.target), c.status);
  }
  // Its socket: refused for a session never started, and a seat's token does not control.
  EXPECT_EQ(open("/ws?t=" + token + "&s=9").status, 403);
  WsClient::Opened as_seat = open("/ws?t=" + token);  // no session: not a seat's, not the view's
  EXPECT_EQ(as_seat.status, 403);

  // Once the session has ended, the seat's page coming back is told so, and stops trying.
  page->send(wire::encode_keys({key::ch('q')}));
  while (page->read()) {
  }
  for (int i = 0; i < 500; ++i) {
    WsClient::Opened back = open("/ws?t=" + token + "&s=1");
    ASSERT_TRUE(back.client) << back.status;
    const std::optional<std::string> m = back.client->read();
    ASSERT_TRUE(m);
    if (m->front() == 'X') {
      EXPECT_EQ(m->substr(1), "The session has ended");
      return;
    }
    usleep(20'000);  // the session still ending: its view was attached
  }
  ADD_FAILURE() << "the seat's view was never told that the session had ended";
}

}  // namespace
}  // namespace felt::test
