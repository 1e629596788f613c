#include "web/http_connection.h"

namespace felt::web {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;

// A request line and headers fit in this; a page's requests are far smaller.
constexpr std::uint32_t kHeaderLimit = 8 * 1024;
// A connection without a valid token has this long from its opening, for all its requests: a
// browser sends its request at once, an idle socket is gone soon.
constexpr auto kUnauthenticatedDeadline = std::chrono::seconds(5);
// A page's connection: each request (and its answer) within this.
constexpr auto kRequestDeadline = std::chrono::seconds(15);

}  // namespace

HttpConnection::HttpConnection(boost::asio::ip::tcp::socket socket, RequestHandler& server,
                               boost::asio::ssl::context* tls)
    : stream_(make_web_stream(std::move(socket), tls)), server_(server) {}

void HttpConnection::start() {
  TlsStream* tls = std::get_if<TlsStream>(&stream_);
  if (tls == nullptr) {
    read();
    return;
  }
  expire();
  tls->async_handshake(boost::asio::ssl::stream_base::server,
                       [self = shared_from_this()](beast::error_code ec) {
                         if (ec) {
                           self->close();
                           return;
                         }
                         self->read();
                       });
}

void HttpConnection::expire() {
  if (authenticated_) {
    tcp_of(stream_).expires_after(kRequestDeadline);
  } else {
    tcp_of(stream_).expires_at(opened_ + kUnauthenticatedDeadline);
  }
}

// Waits for the first bytes of a request, so that the server can tell a connection that is
// sending one from one that only holds its place.
void HttpConnection::read() {
  busy_ = false;
  if (closed_) return;
  if (buffer_.size() > 0) {
    read_request();  // the next request has come with the last
    return;
  }
  expire();
  auto arrived = [self = shared_from_this()](beast::error_code ec, std::size_t n) {
    if (ec) {
      self->close();
      return;
    }
    self->buffer_.commit(n);
    self->read_request();
  };
  std::visit([&](auto& s) { s.async_read_some(buffer_.prepare(kHeaderLimit), arrived); },
             stream_);
}

void HttpConnection::read_request() {
  busy_ = true;
  parser_.emplace();
  parser_->header_limit(kHeaderLimit);
  parser_->body_limit(0);  // only GET: nothing a browser sends here has a body
  expire();
  auto on_request = [self = shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec) {
      self->close();
      return;
    }
    RequestHandler::Request request = self->parser_->release();
    if (self->server_.authenticates(request)) self->authenticated_ = true;
    self->expire();
    std::optional<RequestHandler::Response> response =
        self->server_.answer(std::move(request), self->stream_);
    if (!response) {  // now a WebSocket's
      self->closed_ = true;
      return;
    }
    auto shared = std::make_shared<RequestHandler::Response>(std::move(*response));
    auto written = [self, shared](beast::error_code write_ec, std::size_t) {
      if (write_ec || !shared->keep_alive() || self->server_.stopping()) {
        self->close();
      } else {
        self->read();
      }
    };
    std::visit([&](auto& s) { http::async_write(s, *shared, written); }, self->stream_);
  };
  std::visit([&](auto& s) { http::async_read(s, buffer_, *parser_, on_request); }, stream_);
}

bool HttpConnection::quiet() {
  if (busy_) return false;
  boost::system::error_code ec;
  return tcp_of(stream_).socket().available(ec) == 0 || ec;
}

void HttpConnection::close() {
  if (closed_) return;
  closed_ = true;
  beast::error_code ignored;
  tcp_of(stream_).socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
  tcp_of(stream_).close();
}

}  // namespace felt::web
