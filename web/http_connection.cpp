#include "web/http_connection.h"

#include "web/server.h"

namespace felt::web {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;

// A request line and headers fit in this; a page's requests are far smaller.
constexpr std::uint32_t kHeaderLimit = 8 * 1024;
constexpr auto kRequestDeadline = std::chrono::seconds(15);

}  // namespace

HttpConnection::HttpConnection(boost::asio::ip::tcp::socket socket, Server& server,
                               std::shared_ptr<int> tally)
    : stream_(std::move(socket)), server_(server), tally_(std::move(tally)) {
  ++*tally_;
}

HttpConnection::~HttpConnection() { --*tally_; }

void HttpConnection::read() {
  parser_.emplace();
  parser_->header_limit(kHeaderLimit);
  parser_->body_limit(0);  // only GET: nothing a browser sends here has a body
  stream_.expires_after(kRequestDeadline);
  http::async_read(stream_, buffer_, *parser_,
                   [self = shared_from_this()](beast::error_code ec, std::size_t) {
                     if (ec) {
                       self->close();
                       return;
                     }
                     std::optional<Server::Response> response =
                         self->server_.answer(self->parser_->release(), self->stream_);
                     if (!response) return;  // now a WebSocket's
                     auto shared = std::make_shared<Server::Response>(std::move(*response));
                     http::async_write(
                         self->stream_, *shared,
                         [self, shared](beast::error_code write_ec, std::size_t) {
                           if (write_ec || !shared->keep_alive() || self->server_.stopping()) {
                             self->close();
                           } else {
                             self->read();
                           }
                         });
                   });
}

void HttpConnection::close() {
  beast::error_code ignored;
  stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
  stream_.close();
}

}  // namespace felt::web
