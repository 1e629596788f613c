// felt-web's TLS settings: the certificate and key given on the command line, read once at
// start, so that a wrong file is said before anything is served.
#pragma once

#include <boost/asio/ssl/context.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <variant>

namespace felt::web {

// The server's TLS context for `certificate` (PEM, the chain from the server's own certificate
// on) and `key` (PEM), or the message that says what is wrong with them.
std::variant<std::unique_ptr<boost::asio::ssl::context>, std::string> load_tls(
    const std::filesystem::path& certificate, const std::filesystem::path& key);

}  // namespace felt::web
