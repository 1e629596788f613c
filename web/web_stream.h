// A browser's connection as felt-web holds it: plain TCP, or TLS over TCP when the server was
// given a certificate. One type for both, so that the connection and the page's WebSocket are
// written once.
#pragma once

#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include <variant>

namespace felt::web {

using PlainStream = boost::beast::tcp_stream;
using TlsStream = boost::beast::ssl_stream<boost::beast::tcp_stream>;
using WebStream = std::variant<PlainStream, TlsStream>;

// `socket` as a plain stream, or as a TLS one when `tls` is given.
inline WebStream make_web_stream(boost::asio::ip::tcp::socket socket,
                                 boost::asio::ssl::context* tls) {
  if (tls != nullptr) return WebStream(std::in_place_type<TlsStream>, std::move(socket), *tls);
  return WebStream(std::in_place_type<PlainStream>, std::move(socket));
}

inline boost::beast::tcp_stream& tcp_of(WebStream& stream) {
  return std::visit([](auto& s) -> boost::beast::tcp_stream& {
    return boost::beast::get_lowest_layer(s);
  }, stream);
}

}  // namespace felt::web
