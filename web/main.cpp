// felt-web: the lobby and the tables for web browsers. Reads the command line, makes the data
// directory, finds the lobby beside itself, prints the two links and serves until SIGTERM or
// SIGINT has ended every session.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ssl/context.hpp>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/program_start.h"
#include "web/options.h"
#include "web/server.h"
#include "web/tls.h"

namespace {

// Standard descriptors the server was started without are opened on /dev/null, so that no
// socket or pipe of a session takes their numbers.
void open_missing_standard_files() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened != fd && opened >= 0) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

bool listens_on_loopback(const std::string& address) {
  boost::system::error_code ec;
  const boost::asio::ip::address parsed = boost::asio::ip::make_address(address, ec);
  return !ec && parsed.is_loopback();
}

}  // namespace

int main(int argc, char** argv) {
  open_missing_standard_files();
  // A page that vanished mid-write is an error code, not the end of the server.
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  auto parsed = felt::web::parse_options(args, std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  if (const std::string* error = std::get_if<std::string>(&parsed)) {
    std::cerr << "felt-web: " << *error << '\n';
    return 2;
  }
  const felt::web::Options& options = std::get<felt::web::Options>(parsed);
  if (options.help || options.version) {
    std::cout << (options.help ? felt::web::usage_text() : "felt-web (felt) " FELT_VERSION "\n");
    std::cout.flush();
    return std::cout ? 0 : 74;
  }

  if (const std::optional<std::string> refusal =
          felt::web::Server::check_descriptor_limit(options)) {
    std::cerr << "felt-web: " << *refusal << '\n';
    return 2;
  }

  // A new data directory is its owner's alone (the files hold every player's money); one
  // already there keeps the mode its owner gave it.
  std::error_code error;
  std::filesystem::path directory = options.data;
  if (!directory.has_filename()) directory = directory.parent_path();  // "dir/"
  if (directory.has_parent_path()) {
    std::filesystem::create_directories(directory.parent_path(), error);
  }
  if (!error && mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
    error = std::error_code(errno, std::generic_category());
  }
  if (error || !std::filesystem::is_directory(options.data)) {
    std::cerr << "felt-web: cannot use the data directory " << options.data.string() << ": "
              << (error ? error.message() : "not a directory") << '\n';
    return 1;
  }
  const std::filesystem::path data = std::filesystem::absolute(options.data);
  const std::filesystem::path lobby = felt::own_directory() / "lobby";
  if (access(lobby.c_str(), X_OK) != 0) {
    std::cerr << "felt-web: the lobby program is not beside felt-web in "
              << felt::own_directory().string() << '\n';
    return 1;
  }

  std::unique_ptr<boost::asio::ssl::context> tls;
  if (!options.tls_certificate.empty()) {
    auto loaded = felt::web::load_tls(options.tls_certificate, options.tls_key);
    if (const std::string* problem = std::get_if<std::string>(&loaded)) {
      std::cerr << "felt-web: " << *problem << '\n';
      return 1;
    }
    tls = std::move(std::get<std::unique_ptr<boost::asio::ssl::context>>(loaded));
  } else if (!listens_on_loopback(options.address)) {
    std::cerr << "felt-web: warning: serving " << options.address
              << " without TLS: anyone on the network who sees one request can read its link's "
                 "token and the keys, and take the table; give --tls-cert and --tls-key\n";
  }

  boost::asio::io_context io;
  std::unique_ptr<felt::web::Server> server;
  try {
    felt::web::Options with_data = options;
    with_data.data = data;
    server = std::make_unique<felt::web::Server>(io, with_data, lobby, std::move(tls));
  } catch (const std::exception& e) {
    std::cerr << "felt-web: cannot listen on " << options.address << ':' << options.port << ": "
              << e.what() << '\n';
    return 1;
  }
  std::cout << "felt-web: serving on port " << server->port() << ", data in " << data.string()
            << "\n"
            << "control link: " << server->control_link() << "\n"
            << "view link:    " << server->view_link() << "\n";
  std::cout.flush();
  server->start();
  io.run();
  return 0;
}
