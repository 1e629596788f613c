// One browser's HTTP connection until it becomes a WebSocket or closes: requests are read with
// small limits and a deadline (a connection that sends nothing is not kept), and answered by the
// server.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <memory>
#include <optional>

namespace felt::web {

class Server;

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  // `tally` counts the open HTTP connections (the server's limit).
  HttpConnection(boost::asio::ip::tcp::socket socket, Server& server, std::shared_ptr<int> tally);
  ~HttpConnection();
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  void start() { read(); }

 private:
  void read();
  void close();

  boost::beast::tcp_stream stream_;
  Server& server_;
  std::shared_ptr<int> tally_;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::empty_body>> parser_;
};

}  // namespace felt::web
