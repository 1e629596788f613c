// One browser's HTTP connection until it becomes a WebSocket or closes: requests are read with
// small limits and a deadline, and answered by the server. Until it has made a request with a
// valid token, a connection has a few seconds in all (not renewed per request) and is the first
// to be closed when the server is full: idle connections cannot keep a room's pages out.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <memory>
#include <optional>

#include "web/web_stream.h"

namespace felt::web {

// The server as a connection sees it: what answers a request. The server implements it, so a
// connection needs nothing else of the server.
class RequestHandler {
 public:
  using Request = boost::beast::http::request<boost::beast::http::empty_body>;
  using Response = boost::beast::http::response<boost::beast::http::string_body>;

  // The answer to an ordinary request, or nothing when `request` is a WebSocket upgrade that
  // was taken over (the stream has been moved from).
  virtual std::optional<Response> answer(Request request, WebStream& stream) = 0;
  // Whether `request` carries a valid token for a page: its connection is then a page's.
  virtual bool authenticates(const Request& request) const = 0;
  // Stopping: a connection closes after its current answer.
  virtual bool stopping() const = 0;

 protected:
  ~RequestHandler() = default;
};

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  // `tls`: the server's TLS settings, the connection then starts with TLS's handshake.
  HttpConnection(boost::asio::ip::tcp::socket socket, RequestHandler& server,
                 boost::asio::ssl::context* tls);
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  void start();
  // Made a request with a valid token: kept like a page's, never evicted.
  bool authenticated() const { return authenticated_; }
  // Between requests: nothing of the next one has arrived, not even bytes this server has not
  // read yet (on a busy machine a page's request may wait a while to be read, and a flood of
  // newcomers must not push it out meanwhile).
  bool quiet();
  bool closed() const { return closed_; }
  // Ends the connection now (to make room for another).
  void close();

 private:
  void read();
  void read_request();
  void expire();

  WebStream stream_;
  RequestHandler& server_;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::empty_body>> parser_;
  std::chrono::steady_clock::time_point opened_ = std::chrono::steady_clock::now();
  bool authenticated_ = false;
  bool busy_ = false;
  bool closed_ = false;
};

}  // namespace felt::web
