// felt-web's server: HTTP for the page and its files, WebSockets for the sessions, the tokens,
// the limits, the children's ends, and the orderly stop on SIGTERM or SIGINT.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "web/http_connection.h"
#include "web/options.h"
#include "web/request_check.h"
#include "web/session.h"
#include "web/web_stream.h"

namespace felt::web {

class Server final : public RequestHandler {
 public:
  // Binds the listening socket: throws boost::system::system_error when it cannot. With `tls`,
  // every connection speaks TLS (HTTPS and WSS).
  Server(boost::asio::io_context& io, const Options& options, const std::filesystem::path& lobby,
         std::unique_ptr<boost::asio::ssl::context> tls = nullptr);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  std::uint16_t port() const { return names_.port; }
  std::string control_link() const;
  std::string view_link() const;

  // Starts accepting and answering the signals; io.run() then serves until a SIGTERM or
  // SIGINT has ended every session.
  void start();

  // For the HTTP connections (RequestHandler).
  std::optional<Response> answer(Request request, WebStream& stream) override;
  bool authenticates(const Request& request) const override;
  bool stopping() const override { return stopping_; }

  // The descriptors a server with these limits may need at once, and the system's limit on
  // them (the soft one raised to the hard one first): nothing when they fit, else the message.
  static std::optional<std::string> check_descriptor_limit(const Options& options);

 private:
  void accept();
  // Takes `socket` as a new HTTP connection, closing the oldest connection without a valid
  // token when the table is full; answers 503 when every place is a page's.
  void admit(boost::asio::ip::tcp::socket socket);
  // Closes the connection without a valid token that has waited longest (idle ones first);
  // false when there is none.
  bool evict_one();
  std::optional<Response> upgrade(Request request, WebStream& stream);
  void reap_children();
  void stop();
  void session_finished(int id);
  std::string link(std::string_view path, std::string_view token) const;
  // The seat whose token in session `session` is `token`, or -1.
  int seat_of(std::string_view token, std::optional<int> session) const;
  // The seats' links of session `session`, seat 0's first, one a line, under `base`
  // ("http://host:port").
  std::string seat_links(const std::string& base, int session) const;

  boost::asio::io_context& io_;
  Options options_;
  std::unique_ptr<boost::asio::ssl::context> tls_;
  SessionSettings session_settings_;
  ServerNames names_;
  std::string link_host_;  // host:port in the printed links
  std::string control_token_;
  std::string view_token_;
  std::string seat_key_;  // the seats' tokens are derived from it
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::signal_set children_;
  boost::asio::signal_set stop_signals_;
  boost::asio::steady_timer stop_deadline_;
  boost::asio::steady_timer accept_pause_;  // out of descriptors: accepting waits a moment
  std::map<int, std::shared_ptr<Session>> sessions_;  // by number, oldest first
  int next_session_ = 1;
  std::shared_ptr<int> spectators_ = std::make_shared<int>(0);
  std::list<std::weak_ptr<HttpConnection>> connections_;  // HTTP, not yet upgraded; oldest first
  bool stopping_ = false;
};

}  // namespace felt::web
