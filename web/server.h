// felt-web's server: HTTP for the page and its files, WebSockets for the sessions, the tokens,
// the limits, the children's ends, and the orderly stop on SIGTERM or SIGINT.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "web/options.h"
#include "web/request_check.h"
#include "web/session.h"

namespace felt::web {

class Server {
 public:
  using Request = boost::beast::http::request<boost::beast::http::empty_body>;
  using Response = boost::beast::http::response<boost::beast::http::string_body>;

  // Binds the listening socket: throws boost::system::system_error when it cannot.
  Server(boost::asio::io_context& io, const Options& options,
         const std::filesystem::path& lobby);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  std::uint16_t port() const { return names_.port; }
  std::string control_link() const;
  std::string view_link() const;

  // Starts accepting and answering the signals; io.run() then serves until a SIGTERM or
  // SIGINT has ended every session.
  void start();

  // For the HTTP connections: the answer to an ordinary request, or nothing when `request` is
  // a WebSocket upgrade that was taken over (the stream has been moved from).
  std::optional<Response> answer(Request request, boost::beast::tcp_stream& stream);
  bool stopping() const { return stopping_; }

 private:
  void accept();
  std::optional<Response> upgrade(Request request, boost::beast::tcp_stream& stream);
  void reap_children();
  void stop();
  void session_finished(int id);
  std::string link(std::string_view path, std::string_view token) const;

  boost::asio::io_context& io_;
  Options options_;
  SessionSettings session_settings_;
  ServerNames names_;
  std::string link_host_;  // host:port in the printed links
  std::string control_token_;
  std::string view_token_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::signal_set children_;
  boost::asio::signal_set stop_signals_;
  boost::asio::steady_timer stop_deadline_;
  std::map<int, std::shared_ptr<Session>> sessions_;  // by number, oldest first
  int next_session_ = 1;
  std::shared_ptr<int> spectators_ = std::make_shared<int>(0);
  std::shared_ptr<int> connections_ = std::make_shared<int>(0);  // HTTP, not yet upgraded
  bool stopping_ = false;
};

}  // namespace felt::web
