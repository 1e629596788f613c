// felt-web as the tests run it: a real server process on a free port in a scratch data
// directory, and a small WebSocket client speaking to it the way a page does.
#pragma once

#include <sys/types.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wire/messages.h"

namespace felt::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct ServerOptions {
  std::vector<std::string> arguments;  // besides --listen and --data
  // FELT_PACE for the sessions: 0 (no waiting) unless a test needs a roll to take its time.
  std::string pace = "0";
};

class WebServer {
 public:
  // `program`: the built server unless a test runs a copy beside a lobby of its own.
  explicit WebServer(const fs::path& data, const ServerOptions& options = {},
                     const fs::path& program = {});
  ~WebServer();  // SIGKILL if still running
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  bool started() const { return port_ != 0; }
  pid_t pid() const { return pid_; }
  int port() const { return port_; }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string control_token() const { return control_; }
  std::string view_token() const { return view_; }

  // The server's children now (the sessions' programs), from /proc.
  std::vector<pid_t> children() const;
  // Sends `sig` and waits (up to a deadline) for the exit: the wait status, -1 on timeout.
  int stop(int sig);

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string control_, view_;
};

// The HTTP status of GET `target` on a fresh connection, 0 when there was no answer within
// `deadline` (connection refused, dropped or left unanswered).
int http_status(int port, const std::string& host, const std::string& target,
                std::chrono::milliseconds deadline = 5000ms);

// The processor time a process has used (user and system), in clock ticks.
long cpu_ticks(pid_t pid);

// A page's WebSocket.
class WsClient {
 public:
  // The HTTP status of a refused handshake (0 when the connection itself failed), or the client.
  struct Opened {
    std::unique_ptr<WsClient> client;
    int status = 0;
  };
  // `origin` empty: no Origin header. `receive_buffer` (bytes, 0 = the system's) stands for a
  // slow page: the kernel holds little of what the page has not read.
  static Opened open(int port, const std::string& target, const std::string& origin,
                     const std::string& host, int receive_buffer = 0);

  // The next message, or nothing when the connection ended (or nothing came by the deadline).
  std::optional<std::string> read(std::chrono::seconds deadline = 20s);
  void send(const std::string& bytes);
  // The close code the server sent, once read() has returned nothing.
  int close_code() const;
  // Reads and applies messages until `done` holds for the screen; false when the connection
  // ended or the deadline passed first. `seen` collects every message read.
  bool read_until(wire::ShadowScreen& screen, const std::function<bool()>& done,
                  std::vector<std::string>* seen = nullptr, std::chrono::seconds deadline = 30s);

  WsClient();
  ~WsClient();

 private:
  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws_;
};

// The screen as FELT_DUMP=cells writes it, so that it compares with a scripted run's dump.
std::string cells_dump(const wire::ShadowScreen& screen);
// Row `row` (1-25) as code page 437 text turned UTF-8, as dump_glyphs writes it.
std::string row_text(const wire::ShadowScreen& screen, int row);
// The screen a program shows after `keys` in scripted mode, in a fresh directory, as cells.
std::string scripted_cells(const std::string& program, const std::string& keys);

// A shell fragment that starts `command` in the background with both streams in `output`, waits
// (up to 60 s: a loaded machine can take long to read a certificate) until the output holds
// `text` or the process has ended, then runs `then` with $! naming the process, stops it, and prints the output.
std::string shell_until_printed(const std::string& command, const fs::path& output,
                                const std::string& text, const std::string& then = "");

// Whether the process exists (and is not a zombie).
bool alive(pid_t pid);
// Waits (up to `deadline`) for the process to be gone; true when it is.
bool gone_within(pid_t pid, std::chrono::seconds deadline);

}  // namespace felt::test
