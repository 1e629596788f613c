/*
 * Checks, with no server running, the decisions made before a session starts: how a request target
 * is taken apart, whether its Host and Origin belong to the server, how tokens are made and
 * compared, and how the command line is read. Most tests are tables whose rows hold an input and
 * the expected verdict, walked by a loop that puts the row in the failure trace. The origin cases
 * build on the host cases, since both judge names against a ServerNames value.
 */
#include "web/request_check.h"

#include <gtest/gtest.h>

#include "web/options.h"
#include "web/tokens.h"

namespace felt::web {
namespace {

TEST(RequestCheck, TargetsGiveTheirPathTokenAndSession) {
  // The defaults say what a missing parameter must give: an empty string or no session, not a
  // failure. A refused row needs only its target and false, as the loop never compares the rest.
  struct Case {
    const char* target;
    bool valid;
    const char* path = "";
    const char* token = "";
    std::optional<int> session = std::nullopt;
    const char* resume = "";
  };
  const Case kCases[] = {
      {"/play?t=abc123", true, "/play", "abc123"},
      {"/ws?t=ABCDEF&s=12", true, "/ws", "ABCDEF", 12},
      {"/ws?s=3&x=1&t=00", true, "/ws", "00", 3},
      {"/assets/felt.js", true, "/assets/felt.js"},
      {"/play?t=a&t=a", false},         // a token given twice
      {"/play?t=../../x", false},       // tokens are hex digits
      {"/ws?t=00&s=0", false},          // sessions count from 1
      {"/ws?t=00&s=-1", false},
      {"/ws?t=00&s=1&s=2", false},
      {"/ws?t=00&s=2&r=beef", true, "/ws", "00", 2, "beef"},
      {"/ws?t=00&s=2&r=b&r=b", false},  // a resume key given twice
      {"/ws?t=00&s=2&r=x", false},
      {"/ws?t=00&s=99999999999", false},
      {"play", false},
      {"", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.target);
    const std::optional<Target> t = parse_target(c.target);
    // A wrong verdict ends the test here, so the lines below never read an empty result; rows
    // rightly refused are skipped by the next line.
    ASSERT_EQ(t.has_value(), c.valid);
    if (!t) continue;
    EXPECT_EQ(t->path, c.path);
    EXPECT_EQ(t->token, c.token);
    EXPECT_EQ(t->session, c.session);
    EXPECT_EQ(t->resume, c.resume);
  }
}

TEST(RequestCheck, OnlyTheServersOwnNamesAreItsHost) {
  const ServerNames loopback{"127.0.0.1", 8080, {}};
  const ServerNames v6{"::1", 8080, {}};
  // Listening on every interface, the server can't list its own addresses, so any numeric address
  // with the right port passes. Names still have to be localhost or one of those given here.
  const ServerNames any{"0.0.0.0", 8080, {"tablehost", "tablehost.local"}};
  const ServerNames port80{"127.0.0.1", 80, {}};
  struct Case {
    const ServerNames* names;
    const char* host;
    bool ours;
  };
  const Case kCases[] = {
      {&loopback, "127.0.0.1:8080", true},
      {&loopback, "localhost:8080", true},
      {&loopback, "LOCALHOST:8080", true},
      {&loopback, "127.0.0.1:8081", false},
      {&loopback, "127.0.0.1", false},  // port 80 implied
      {&loopback, "evil.example:8080", false},
      {&loopback, "192.168.1.5:8080", false},
      {&loopback, "", false},
      {&loopback, "127.0.0.1:8080x", false},
      {&v6, "[::1]:8080", true},
      {&v6, "::1:8080", false},
      {&any, "192.168.1.5:8080", true},
      {&any, "[fe80::1]:8080", true},
      {&any, "tablehost:8080", true},
      {&any, "tablehost.local:8080", true},
      {&any, "localhost:8080", true},
      {&any, "evil.example:8080", false},  // a name pointed at this machine by another site
      {&port80, "127.0.0.1", true},
      {&port80, "127.0.0.1:80", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.names->address) + " " + c.host);
    EXPECT_EQ(host_is_ours(c.host, *c.names), c.ours);
  }
}

TEST(RequestCheck, TheOriginMustBeThePageOfThisHost) {
  const ServerNames names{"127.0.0.1", 8080, {}};
  struct Case {
    const char* origin;
    const char* host;
    bool ours;
  };
  // Two conditions have to hold together: the origin matches the Host exactly, scheme and port
  // included, and that Host is the server's own. The last row matches itself perfectly and still
  // fails, because its name is not ours.
  const Case kCases[] = {
      {"http://127.0.0.1:8080", "127.0.0.1:8080", true},
      {"http://localhost:8080", "localhost:8080", true},
      {"http://localhost:8080", "127.0.0.1:8080", false},  // another name than the page's
      {"https://127.0.0.1:8080", "127.0.0.1:8080", false},
      {"http://127.0.0.1:8080/", "127.0.0.1:8080", false},
      {"http://evil.example", "127.0.0.1:8080", false},
      {"null", "127.0.0.1:8080", false},
      {"", "127.0.0.1:8080", false},
      {"http://evil.example:8080", "evil.example:8080", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.origin) + " from " + c.host);
    EXPECT_EQ(origin_is_ours(c.origin, c.host, names), c.ours);
  }
  // Served with TLS, the page is an https one, on 443 when the port is left out.
  const ServerNames tls{"127.0.0.1", 8080, {}, true};
  const ServerNames tls443{"127.0.0.1", 443, {}, true};
  EXPECT_TRUE(origin_is_ours("https://127.0.0.1:8080", "127.0.0.1:8080", tls));
  EXPECT_FALSE(origin_is_ours("http://127.0.0.1:8080", "127.0.0.1:8080", tls));
  EXPECT_TRUE(origin_is_ours("https://127.0.0.1", "127.0.0.1", tls443));
  EXPECT_FALSE(host_is_ours("127.0.0.1", tls));
}

TEST(Tokens, AreFreshHexAndComparedWhole) {
  const std::string a = random_token(), b = random_token();
  EXPECT_EQ(a.size(), 32u);
  // Finding no character outside the set proves that all 32 are lower-case hex digits, which
  // parse_target accepts as a token.
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
  EXPECT_TRUE(same_token(a, a));
  EXPECT_FALSE(same_token(b, a));
  // One digit short and, below, one digit too long: a shared prefix is not enough in either
  // direction.
  EXPECT_FALSE(same_token(a.substr(0, 31), a));
  EXPECT_FALSE(same_token(a + "0", a));
  EXPECT_FALSE(same_token("", ""));  // no secret matches nothing
}

TEST(Options, CommandLines) {
  using Args = std::vector<std::string_view>;
  struct Case {
    Args args;
    const char* error_part;  // nullptr: accepted
    // These are the parser's own defaults, so the empty row checks them, and the accepted rows
    // about other options check that address and port stay untouched.
    std::string address = "127.0.0.1";
    int port = 8080;
  };
  // Edges worth keeping: port 0 is accepted while 65536 is one past the largest; an IPv6 address
  // needs brackets to set its port apart; zero minutes is valid for reconnecting but not for
  // idling.
  const Case kCases[] = {
      {{}, nullptr},
      {{"--listen", "0.0.0.0:0"}, nullptr, "0.0.0.0", 0},
      {{"--listen", "[::1]:9000"}, nullptr, "::1", 9000},
      {{"--listen", "::1:9000"}, "bad value"},
      {{"--listen", "127.0.0.1"}, "bad value"},
      {{"--listen", "127.0.0.1:65536"}, "bad value"},
      {{"--max-sessions", "x"}, "bad value"},
      {{"--idle-minutes", "0"}, "bad value"},
      {{"--idle-minutes", "nan"}, "bad value"},
      {{"--idle-minutes"}, "needs a value"},
      {{"--reconnect-minutes", "0"}, nullptr},
      {{"--reconnect-minutes", "0.5"}, nullptr},
      {{"--reconnect-minutes", "-1"}, "bad value"},
      {{"--tls-cert", "c.pem", "--tls-key", "k.pem"}, nullptr},
      {{"--tls-cert", "c.pem"}, "go together"},
      {{"--tls-key", "k.pem"}, "go together"},
      {{"--tls-cert", ""}, "bad value"},
      {{"--bogus"}, "unknown option"},
      {{"--port", "1"}, "unknown option"},
      {{"stray"}, "unexpected argument"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : std::string(c.args[0]));
    // A home directory is passed because without one, and with no --data, parsing fails before the
    // row's own point is tested.
    const auto parsed = parse_options(c.args, nullptr, "/home/op");
    if (c.error_part != nullptr) {
      ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
      EXPECT_NE(std::get<std::string>(parsed).find(c.error_part), std::string::npos);
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << std::get<std::string>(parsed);
    EXPECT_EQ(std::get<Options>(parsed).address, c.address);
    EXPECT_EQ(std::get<Options>(parsed).port, c.port);
  }
}

// The data directory is found as the felt command finds it.
TEST(Options, DataDirectory) {
  // Takes plain pointers so that an unset variable (null) and an empty one can be told apart in
  // the calls.
  const auto data = [](const char* xdg, const char* home) {
    const auto parsed = parse_options({}, xdg, home);
    return std::holds_alternative<Options>(parsed) ? std::get<Options>(parsed).data.string()
                                                   : std::string("error");
  };
  EXPECT_EQ(data("/x/share", "/home/op"), "/x/share/felt");
  // A relative path is ignored and the home directory used instead, just as for an empty value.
  EXPECT_EQ(data("relative", "/home/op"), "/home/op/.local/share/felt");
  EXPECT_EQ(data("", "/home/op"), "/home/op/.local/share/felt");
  EXPECT_EQ(data(nullptr, nullptr), "error");
  // An explicit directory needs neither variable and is used as given, with no felt subdirectory
  // added.
  const auto given = parse_options({"--data", "d"}, nullptr, nullptr);
  ASSERT_TRUE(std::holds_alternative<Options>(given));
  EXPECT_EQ(std::get<Options>(given).data, "d");
}

}  // namespace
}  // namespace felt::web
