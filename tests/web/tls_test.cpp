// felt-web with a certificate: the pages, their files and the WebSockets over TLS on the one
// port, checked by a client that trusts only the certificate the test made; nothing is served
// in clear there; a wrong certificate or key stops the server before it serves; and a server
// reachable from the network without TLS says what that risks.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <cstdio>

#include "testing/files.h"
#include "web_harness.h"

namespace felt::test {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Runs `command` under sh; what it wrote (both streams) and its exit status.
std::pair<std::string, int> shell(const std::string& command) {
  std::string said;
  FILE* pipe = popen(("(" + command + ") 2>&1").c_str(), "r");
  if (pipe == nullptr) return {said, -1};
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) said.append(buffer, n);
  const int raw = pclose(pipe);
  return {said, WIFEXITED(raw) ? WEXITSTATUS(raw) : -1};
}

// A self-signed certificate for 127.0.0.1, as the README shows for a room's machine.
bool make_certificate(const fs::path& dir, const std::string& name) {
  const auto [said, status] = shell(
      "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1"
      " -addext subjectAltName=IP:127.0.0.1 -keyout '" + (dir / (name + ".key")).string() +
      "' -out '" + (dir / (name + ".pem")).string() + "'");
  if (status != 0) ADD_FAILURE() << said;
  return status == 0;
}

class TlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(shell("command -v openssl").second, 0)
        << "this test needs the Debian package openssl, which is not installed (./test "
           "installs it)";
    ASSERT_TRUE(make_certificate(scratch, "room"));
    ASSERT_TRUE(make_certificate(scratch, "other"));
    client_tls.load_verify_file((scratch / "room.pem").string());
    client_tls.set_verify_mode(ssl::verify_peer);
  }
  ~TlsTest() override {
    server.reset();
    fs::remove_all(scratch);
  }
  void start() {
    server = std::make_unique<WebServer>(
        scratch / "data",
        ServerOptions{{"--tls-cert", (scratch / "room.pem").string(), "--tls-key",
                       (scratch / "room.key").string()}});
    ASSERT_TRUE(server->started());
  }
  tcp::endpoint endpoint() const {
    return {asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(server->port())};
  }
  // GET `target` over TLS: the status and the body.
  std::pair<int, std::string> get(const std::string& target) {
    asio::io_context io;
    beast::ssl_stream<tcp::socket> stream(io, client_tls);
    stream.set_verify_callback(ssl::host_name_verification("127.0.0.1"));
    stream.next_layer().connect(endpoint());
    stream.handshake(ssl::stream_base::client);
    http::request<http::empty_body> request{http::verb::get, target, 11};
    request.set(http::field::host, server->host());
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    return {static_cast<int>(response.result_int()), response.body()};
  }

  fs::path scratch = make_temp_dir("web-tls");
  ssl::context client_tls{ssl::context::tls_client};
  std::unique_ptr<WebServer> server;
};

TEST_F(TlsTest, PagesAndWebSocketsAreServedOverTlsOnTheOnePort) {
  start();
  const auto [page_status, page] = get("/play?t=" + server->control_token());
  EXPECT_EQ(page_status, 200);
  EXPECT_NE(page.find("<html"), std::string::npos);
  EXPECT_EQ(get("/assets/felt.js").first, 200);
  EXPECT_EQ(get("/play?t=" + std::string(32, '0')).first, 403);

  // A session over WSS: its view link is an https one, and the lobby arrives whole.
  asio::io_context io;
  websocket::stream<beast::ssl_stream<tcp::socket>> ws(io, client_tls);
  ws.next_layer().set_verify_callback(ssl::host_name_verification("127.0.0.1"));
  beast::get_lowest_layer(ws).connect(endpoint());
  ws.next_layer().handshake(ssl::stream_base::client);
  const std::string origin = "https://" + server->host();
  ws.set_option(websocket::stream_base::decorator(
      [origin](websocket::request_type& r) { r.set(http::field::origin, origin); }));
  ws.handshake(server->host(), "/ws?t=" + server->control_token());
  ws.binary(true);
  wire::ShadowScreen screen;
  std::string link;
  const std::string lobby = scripted_cells("lobby", "");
  while (!(screen.valid && cells_dump(screen) == lobby)) {
    beast::flat_buffer buffer;
    ws.read(buffer);
    const std::string message = beast::buffers_to_string(buffer.data());
    if (message.front() == 'V') link = message.substr(1);
    screen.apply(message);
  }
  EXPECT_EQ(link, "https://" + server->host() + "/watch?t=" + server->view_token() + "&s=1");
  // An http page's origin is not this server's.
  const WsClient::Opened plain = WsClient::open(server->port(), "/ws?t=" + server->control_token(),
                                                "http://" + server->host(), server->host());
  EXPECT_FALSE(plain.client);
}

// Spoken to in clear, the TLS port answers nothing a listener could use: no page, no token.
TEST_F(TlsTest, NothingIsServedInClearOnATlsPort) {
  start();
  EXPECT_EQ(http_status(server->port(), server->host(), "/play?t=" + server->control_token()), 0);
}

TEST_F(TlsTest, AWrongCertificateOrKeyIsSaidBeforeAnythingIsServed) {
  const std::string felt_web = FELT_BIN_DIR "/felt-web --listen 127.0.0.1:0 --data '" +
                               (scratch / "data").string() + "'";
  const std::string room = (scratch / "room").string(), other = (scratch / "other").string();
  struct Case {
    const char* name;
    std::string arguments;
    const char* says;
  };
  const Case kCases[] = {
      {"no certificate file", " --tls-cert " + room + ".missing --tls-key " + room + ".key",
       "cannot use the certificate"},
      {"a key for a certificate", " --tls-cert " + room + ".key --tls-key " + room + ".key",
       "cannot use the certificate"},
      {"another certificate's key", " --tls-cert " + room + ".pem --tls-key " + other + ".key",
       "cannot use the key"},
      {"a certificate without its key", " --tls-cert " + room + ".pem", "go together"},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    const auto [said, status] = shell("exec " + felt_web + k.arguments + " </dev/null");
    EXPECT_NE(status, 0) << said;
    EXPECT_NE(said.find(k.says), std::string::npos) << said;
    EXPECT_EQ(said.find("control link"), std::string::npos) << said;
  }
}

// Reachable from the network in clear, the server warns at start; on loopback, or with TLS, not.
TEST_F(TlsTest, ServingTheNetworkWithoutTlsIsWarnedOf) {
  const std::string felt_web =
      FELT_BIN_DIR "/felt-web --data '" + (scratch / "data").string() + "'";
  const std::string tls = " --tls-cert " + (scratch / "room.pem").string() + " --tls-key " +
                          (scratch / "room.key").string();
  struct Case {
    const char* listen;
    std::string tls;
    bool warned;
  };
  const Case kCases[] = {
      {"0.0.0.0:0", "", true},
      {"127.0.0.1:0", "", false},
      {"0.0.0.0:0", tls, false},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(std::string(k.listen) + k.tls);
    const auto [said, status] = shell(shell_until_printed(
        felt_web + " --listen " + k.listen + k.tls, scratch / "said", "control link"));
    EXPECT_NE(said.find("control link"), std::string::npos) << said;
    EXPECT_EQ(said.find("without TLS") != std::string::npos, k.warned) << said;
  }
}

}  // namespace
}  // namespace felt::test
