/*
 * Builds a server-side OpenSSL context in steps and returns at the first failure with a sentence
 * naming the file at fault, so a caller that gets a context knows the chain and the key both
 * loaded and belong together.
 */
#include "web/tls.h"

#include <boost/system/system_error.hpp>

namespace felt::web {

namespace ssl = boost::asio::ssl;

std::variant<std::unique_ptr<ssl::context>, std::string> load_tls(
    const std::filesystem::path& certificate, const std::filesystem::path& key) {
  // TLS 1.2 and later only: every browser a room has speaks them.
  auto context = std::make_unique<ssl::context>(ssl::context::tls_server);
  context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                       ssl::context::no_sslv3 | ssl::context::no_tlsv1 |
                       ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
  boost::system::error_code ec;
  context->use_certificate_chain_file(certificate.string(), ec);
  if (ec) return "cannot use the certificate " + certificate.string() + ": " + ec.message();
  context->use_private_key_file(key.string(), ssl::context::pem, ec);
  if (ec) return "cannot use the key " + key.string() + ": " + ec.message();
  // Compares the private key with the loaded certificate's public key, so it has to come after
  // both files are in.
  if (SSL_CTX_check_private_key(context->native_handle()) != 1) {
    return "the key " + key.string() + " is not the certificate's";
  }
  return context;
}

}  // namespace felt::web
