// Every refusal answers before anything starts: a wrong token, a foreign Host or Origin, a full
// server. Nothing from a request is used as a path, a program name or a shell word: the target
// is matched against fixed routes, and asset names are looked up in the built-in table.
#include "web/server.h"

#include <ifaddrs.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/beast/websocket.hpp>

#include "web/assets.h"
#include "web/client.h"
#include "web/http_connection.h"
#include "web/tokens.h"
#include "wire/messages.h"

namespace felt::web {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Connections still speaking HTTP (pages and files loading, handshakes): far more than a room
// of browsers needs at once, few enough that idle connections cannot exhaust descriptors.
constexpr std::size_t kMaxConnections = 128;
// Descriptors besides the connections': the standard three, the listening socket, the event
// loop's own, a session's program starting (its socket pair and pipe), and room to spare.
constexpr long kOtherDescriptors = 32;
// The descriptors a session holds: its page's socket, its program's socket and error pipe.
constexpr long kSessionDescriptors = 3;
// Out of descriptors, accepting waits this long before it tries again.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);
// How long the programs get to end after SIGTERM before they are killed.
constexpr auto kStopDeadline = std::chrono::seconds(10);

// Beast's texts (Boost's string_view in this Boost) as the standard's.
std::string_view text(beast::string_view s) { return {s.data(), s.size()}; }

bool is_any(const std::string& address) { return address == "0.0.0.0" || address == "::"; }

// The address to print in links of a server listening on every address: the first IPv4
// address of a network interface other than loopback (what a phone in the room can reach).
std::string reachable_address(const std::string& listened) {
  if (!is_any(listened)) return listened;
  std::string found = "127.0.0.1";
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return found;
  for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
    if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
    const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
    const asio::ip::address_v4 v4(ntohl(in->sin_addr.s_addr));
    if (!v4.is_loopback()) {
      found = v4.to_string();
      break;
    }
  }
  freeifaddrs(list);
  return found;
}

std::vector<std::string> own_host_names() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return {};
  return {name, std::string(name) + ".local"};
}

Server::Response plain(http::status status, const Server::Request& request, std::string text) {
  Server::Response r{status, request.version()};
  r.set(http::field::server, "felt-web");
  r.set(http::field::content_type, "text/plain; charset=utf-8");
  r.set(http::field::cache_control, "no-store");
  r.set("X-Content-Type-Options", "nosniff");
  r.keep_alive(request.keep_alive());
  r.body() = std::move(text) + "\n";
  r.prepare_payload();
  return r;
}

Server::Response file(const Asset& asset, const Server::Request& request) {
  Server::Response r{http::status::ok, request.version()};
  r.set(http::field::server, "felt-web");
  r.set(http::field::content_type, std::string(asset.content_type));
  // The links carry their token: it must not leave in a Referer, nor the page in a frame.
  r.set(http::field::cache_control, "no-store");
  r.set("Referrer-Policy", "no-referrer");
  r.set("X-Content-Type-Options", "nosniff");
  r.set("X-Frame-Options", "DENY");
  r.set("Content-Security-Policy", "frame-ancestors 'none'; base-uri 'none'; form-action 'none'");
  r.keep_alive(request.keep_alive());
  r.body() = std::string(asset.bytes);
  r.prepare_payload();
  if (request.method() == http::verb::head) r.body().clear();
  return r;
}

// What a controlling page is told once attached: its session's view link, the key that lets it
// take the session back after a drop, and the links it may hand to each seat's player.
void greet(Client& client, const Session& session, const std::string& view,
           const std::string& seats) {
  client.send(std::make_shared<const std::string>(wire::encode_text('V', view)));
  client.send(std::make_shared<const std::string>(wire::encode_text('R', session.resume_key())));
  client.send(std::make_shared<const std::string>(wire::encode_text('P', seats)));
}

}  // namespace

Server::Server(asio::io_context& io, const Options& options, const std::filesystem::path& lobby,
               std::unique_ptr<asio::ssl::context> tls)
    : io_(io),
      options_(options),
      tls_(std::move(tls)),
      control_token_(random_token()),
      view_token_(random_token()),
      seat_key_(random_token()),
      acceptor_(io),
      children_(io, SIGCHLD),
      stop_signals_(io, SIGTERM, SIGINT),
      stop_deadline_(io),
      accept_pause_(io) {
  session_settings_.child = {lobby, options.data, inherited_environment()};
  session_settings_.idle = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double, std::ratio<60>>(options.idle_minutes));
  session_settings_.reconnect = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double, std::ratio<60>>(options.reconnect_minutes));
  const tcp::endpoint endpoint(asio::ip::make_address(options.address), options.port);
  acceptor_.open(endpoint.protocol());
  acceptor_.set_option(tcp::acceptor::reuse_address(true));
  if (endpoint.address().is_v6()) acceptor_.set_option(asio::ip::v6_only(false));
  acceptor_.bind(endpoint);
  acceptor_.listen();
  names_.address = options.address;
  names_.tls = tls_ != nullptr;
  names_.port = acceptor_.local_endpoint().port();
  if (is_any(options.address)) names_.host_names = own_host_names();
  link_host_ = host_for_link(reachable_address(options.address), names_.port);
}

Server::~Server() = default;

std::string Server::link(std::string_view path, std::string_view token) const {
  return (tls_ ? "https://" : "http://") + link_host_ + std::string(path) + "?t=" +
         std::string(token);
}

int Server::seat_of(std::string_view token, std::optional<int> session) const {
  if (!session || token.empty()) return -1;
  for (int seat = 0; seat < wire::kNarrationSeats; ++seat) {
    if (same_token(token, seat_token(seat_key_, *session, seat))) return seat;
  }
  return -1;
}

std::string Server::seat_links(const std::string& base, int session) const {
  std::string out;
  for (int seat = 0; seat < wire::kNarrationSeats; ++seat) {
    if (seat > 0) out += '\n';
    out += base + "/seat?t=" + seat_token(seat_key_, session, seat) + "&s=" +
           std::to_string(session);
  }
  return out;
}

std::string Server::control_link() const { return link("/play", control_token_); }
std::string Server::view_link() const { return link("/watch", view_token_); }

void Server::start() {
  accept();
  reap_children();
  stop_signals_.async_wait([this](boost::system::error_code ec, int) {
    if (!ec) stop();
  });
}

void Server::accept() {
  acceptor_.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || stopping_) return;
    if (!ec) {
      admit(std::move(socket));
      accept();
      return;
    }
    // Out of descriptors (or another passing failure): the connection waits in the queue, and
    // trying again at once would only spin. A descriptor is freed if one can be, then a pause.
    if (ec == asio::error::no_descriptors || ec.value() == ENFILE) evict_one();
    accept_pause_.expires_after(kAcceptPause);
    accept_pause_.async_wait([this](boost::system::error_code wait_ec) {
      if (!wait_ec && !stopping_) accept();
    });
  });
}

void Server::admit(tcp::socket socket) {
  connections_.remove_if([](const std::weak_ptr<HttpConnection>& weak) {
    const auto c = weak.lock();
    return !c || c->closed();
  });
  if (connections_.size() >= kMaxConnections && !evict_one()) {
    // Every place is a page's: said plainly (before TLS, only a closing), rather than a
    // connection dropped unanswered.
    static constexpr std::string_view kFull =
        "HTTP/1.1 503 Service Unavailable\r\nServer: felt-web\r\n"
        "Content-Type: text/plain; charset=utf-8\r\nContent-Length: 21\r\n"
        "Connection: close\r\n\r\nToo many connections\n";
    boost::system::error_code ignored;
    socket.non_blocking(true, ignored);
    if (!tls_) socket.write_some(asio::buffer(kFull), ignored);
    socket.shutdown(tcp::socket::shutdown_send, ignored);
    socket.close(ignored);
    return;
  }
  auto connection = std::make_shared<HttpConnection>(std::move(socket), *this, tls_.get());
  connections_.push_back(connection);
  connection->start();
}

bool Server::evict_one() {
  for (const bool idle_only : {true, false}) {
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
      const auto c = it->lock();
      if (!c || c->closed() || c->authenticated() || (idle_only && !c->quiet())) continue;
      c->close();
      connections_.erase(it);
      return true;
    }
  }
  return false;
}

bool Server::authenticates(const Request& request) const {
  const std::optional<Target> target = parse_target(text(request.target()));
  if (!target) return false;
  if (target->path == "/play") return same_token(target->token, control_token_);
  if (target->path == "/watch") return same_token(target->token, view_token_);
  if (target->path == "/seat") return seat_of(target->token, target->session) >= 0;
  return false;
}

std::optional<std::string> Server::check_descriptor_limit(const Options& options) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return std::nullopt;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  const long needed = kOtherDescriptors + static_cast<long>(kMaxConnections) + 1 +
                      options.max_spectators +
                      kSessionDescriptors * static_cast<long>(options.max_sessions);
  if (limit.rlim_cur == RLIM_INFINITY || static_cast<rlim_t>(needed) <= limit.rlim_cur) {
    return std::nullopt;
  }
  return "--max-sessions " + std::to_string(options.max_sessions) + " and --max-spectators " +
         std::to_string(options.max_spectators) + " need up to " + std::to_string(needed) +
         " open files, over the limit on open files (RLIMIT_NOFILE, ulimit -n) of " +
         std::to_string(limit.rlim_cur) + ": give lower values or raise the limit";
}

std::optional<Server::Response> Server::answer(Request request, WebStream& stream) {
  if (request.method() != http::verb::get && request.method() != http::verb::head) {
    return plain(http::status::method_not_allowed, request, "Only GET is served here");
  }
  const std::optional<Target> target = parse_target(text(request.target()));
  if (!target) return plain(http::status::bad_request, request, "Malformed address");
  if (!host_is_ours(text(request[http::field::host]), names_)) {
    return plain(http::status::forbidden, request, "Not this server's name");
  }
  if (target->path == "/ws") {
    if (!websocket::is_upgrade(request)) {
      return plain(http::status::bad_request, request, "A WebSocket is expected here");
    }
    return upgrade(std::move(request), stream);
  }
  const bool play = target->path == "/play", watch = target->path == "/watch";
  if (play || watch) {
    if (!same_token(target->token, play ? control_token_ : view_token_)) {
      return plain(http::status::forbidden, request, "This link is not valid");
    }
    if (const std::optional<Asset> page = find_asset("index.html")) return file(*page, request);
    return plain(http::status::internal_server_error, request, "The page is missing");
  }
  // A seat's link names its session: its token is that seat's in that session alone.
  if (target->path == "/seat") {
    if (seat_of(target->token, target->session) < 0) {
      return plain(http::status::forbidden, request, "This link is not valid");
    }
    if (const std::optional<Asset> page = find_asset("index.html")) return file(*page, request);
    return plain(http::status::internal_server_error, request, "The page is missing");
  }
  constexpr std::string_view kAssets = "/assets/";
  if (target->path.starts_with(kAssets)) {
    const std::string_view name = std::string_view(target->path).substr(kAssets.size());
    if (const std::optional<Asset> asset = find_asset(name)) return file(*asset, request);
  }
  return plain(http::status::not_found, request, "Not found");
}

std::optional<Server::Response> Server::upgrade(Request request, WebStream& stream) {
  const std::optional<Target> target = parse_target(text(request.target()));
  const std::string host(text(request[http::field::host]));
  if (!origin_is_ours(text(request[http::field::origin]), host, names_)) {
    return plain(http::status::forbidden, request, "Not from this server's page");
  }
  const bool control = same_token(target->token, control_token_);
  const int seat = control ? -1 : seat_of(target->token, target->session);
  if (!control && seat < 0 && !same_token(target->token, view_token_)) {
    return plain(http::status::forbidden, request, "This link is not valid");
  }
  if (stopping_) return plain(http::status::service_unavailable, request, "Stopping");
  const std::string base = (tls_ ? "https://" : "http://") + host;
  const std::string view_base = base + "/watch?t=" + view_token_;

  // A session that has ended: a page coming back to it is told so (and stops trying); a
  // number never given is not found.
  const auto ended = [&](Role role) -> std::optional<Response> {
    if (*target->session >= next_session_) {
      return plain(http::status::not_found, request, "No such session");
    }
    auto client = std::make_shared<Client>(std::move(stream), role, spectators_);
    client->accept(std::move(request), [](const std::shared_ptr<Client>& c, bool ok) {
      if (ok) c->finish("The session has ended");
    });
    return std::nullopt;
  };

  if (control) {
    std::shared_ptr<Session> back;  // a session this page takes back
    if (target->session) {
      const auto found = sessions_.find(*target->session);
      if (found == sessions_.end() || found->second->over()) return ended(Role::control);
      // A session has one controlling page: another is refused, unless it is the same page
      // (its resume key) back before its old connection was seen to drop, or the session's
      // page has dropped.
      const bool own = !target->resume.empty() && found->second->resumes(target->resume);
      if (!own && !found->second->awaiting_page()) {
        return plain(http::status::conflict, request, "That session already has its page");
      }
      back = found->second;
    } else {
      // The control link opened again takes back a session whose page has dropped.
      for (const auto& [id, s] : sessions_) {
        if (s->awaiting_page()) {
          back = s;
          break;
        }
      }
    }
    if (back) {
      auto client = std::make_shared<Client>(std::move(stream), Role::control, spectators_);
      const std::string view = view_base + "&s=" + std::to_string(back->id());
      const std::string seats = seat_links(base, back->id());
      client->accept(std::move(request), [weak = std::weak_ptr<Session>(back), view, seats](
                                             const std::shared_ptr<Client>& c, bool ok) {
        if (!ok) return;  // the session goes on waiting
        const std::shared_ptr<Session> s = weak.lock();
        if (!s || s->over()) {
          c->finish("The session has ended");
          return;
        }
        s->attach(c);
        greet(*c, *s, view, seats);
      });
      return std::nullopt;
    }
    if (static_cast<int>(sessions_.size()) >= options_.max_sessions) {
      return plain(http::status::service_unavailable, request, "Every session is taken");
    }
    const int id = next_session_++;
    auto session = std::make_shared<Session>(io_, id, session_settings_,
                                             [this](int done) { session_finished(done); });
    sessions_.emplace(id, session);
    const std::string view = view_base + "&s=" + std::to_string(id);
    const std::string seats = seat_links(base, id);
    auto client = std::make_shared<Client>(std::move(stream), Role::control, spectators_);
    client->accept(std::move(request), [session, view, seats](const std::shared_ptr<Client>& c,
                                                              bool ok) {
      if (!ok) {
        session->end("The page did not connect");
        return;
      }
      if (session->over()) {
        c->finish("The session has ended");
        return;
      }
      session->attach(c);
      greet(*c, *session, view, seats);
      if (!session->start()) session->end("The lobby could not be started");
    });
    return std::nullopt;
  }

  // A seat's view: its own seat of its own session, never another.
  if (seat >= 0) {
    const auto found = sessions_.find(*target->session);
    if (found == sessions_.end() || found->second->over()) return ended(Role::seat);
    if (*spectators_ >= options_.max_spectators) {
      return plain(http::status::service_unavailable, request, "Too many pages watching");
    }
    auto client = std::make_shared<Client>(std::move(stream), Role::seat, spectators_, seat);
    const std::string own = base + "/seat?t=" + target->token + "&s=" + std::to_string(found->first);
    client->accept(std::move(request), [weak = std::weak_ptr<Session>(found->second), own](
                                           const std::shared_ptr<Client>& c, bool ok) {
      if (!ok) return;
      const std::shared_ptr<Session> s = weak.lock();
      if (!s || s->over()) {
        c->finish("The session has ended");
        return;
      }
      // Its own link first, as a watching page is told its view link; then where it stands.
      c->send(std::make_shared<const std::string>(wire::encode_text('V', own)));
      s->attach(c);
    });
    return std::nullopt;
  }

  std::shared_ptr<Session> session;
  if (target->session) {
    const auto found = sessions_.find(*target->session);
    if (found != sessions_.end()) session = found->second;
    if (!session || session->over()) return ended(Role::view);
  } else {
    for (const auto& [id, s] : sessions_) {
      if (!s->over()) {
        session = s;
        break;
      }
    }
  }
  if (!session || session->over()) {
    return plain(http::status::not_found, request, "No such session running");
  }
  if (*spectators_ >= options_.max_spectators) {
    return plain(http::status::service_unavailable, request, "Too many pages watching");
  }
  auto client = std::make_shared<Client>(std::move(stream), Role::view, spectators_);
  const std::string view = view_base + "&s=" + std::to_string(session->id());
  client->accept(std::move(request), [weak = std::weak_ptr<Session>(session), view](
                                         const std::shared_ptr<Client>& c, bool ok) {
    if (!ok) return;
    const std::shared_ptr<Session> s = weak.lock();
    if (!s || s->over()) {
      c->finish("The session has ended");
      return;
    }
    s->attach(c);
    // The watching page learns its session's number, to come back to it after a drop.
    c->send(std::make_shared<const std::string>(wire::encode_text('V', view)));
  });
  return std::nullopt;
}

void Server::reap_children() {
  children_.async_wait([this](boost::system::error_code ec, int) {
    if (ec) return;
    for (;;) {
      int status = 0;
      const pid_t pid = waitpid(-1, &status, WNOHANG);
      if (pid <= 0) break;
      for (const auto& [id, s] : sessions_) {
        if (s->pid() == pid) {
          const std::shared_ptr<Session> keep = s;  // the session may let itself go
          keep->reaped(status);
          break;
        }
      }
    }
    reap_children();
  });
}

void Server::session_finished(int id) {
  sessions_.erase(id);
  if (stopping_ && sessions_.empty()) {
    // A moment for the pages' last messages to leave, then the end.
    stop_deadline_.expires_after(std::chrono::milliseconds(200));
    stop_deadline_.async_wait([this](boost::system::error_code) { io_.stop(); });
  }
}

void Server::stop() {
  if (stopping_) return;
  stopping_ = true;
  boost::system::error_code ignored;
  acceptor_.close(ignored);
  if (sessions_.empty()) {
    io_.stop();
    return;
  }
  std::vector<std::shared_ptr<Session>> all;
  for (const auto& [id, s] : sessions_) all.push_back(s);
  for (const auto& s : all) s->end("felt-web has stopped");
  stop_deadline_.expires_after(kStopDeadline);
  stop_deadline_.async_wait([this](boost::system::error_code ec) {
    if (ec) return;
    // Whatever still runs is killed and reaped here: no child outlives the server, nor
    // anything it started (each program leads its own process group).
    for (const auto& [id, s] : sessions_) {
      if (s->running()) {
        kill(-s->pid(), SIGKILL);
        waitpid(s->pid(), nullptr, 0);
      }
    }
    io_.stop();
  });
}

}  // namespace felt::web
