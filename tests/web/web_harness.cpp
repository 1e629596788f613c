/*
 * Starts the web server as a child process and talks to it as a browser would, so that tests can
 * compare what arrives over the wire with what the programs draw on a terminal. Construction
 * blocks until the server has printed its port and links, and the tokens cut from those lines go
 * into the targets that tests then request. A WebSocket client feeds the messages it reads into a
 * shadow screen, whose dump is compared with that of a scripted run of the same program. The
 * remaining helpers ask for a bare HTTP status, read process state from /proc and build a shell
 * command that waits for output.
 */
#include "web_harness.h"

#include <dirent.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/beast/core.hpp>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "console/cp437.h"
#include "console/screen_dump.h"
#include "testing/files.h"
#include "testing/process.h"

namespace felt::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// Returns what follows the first `key`, up to a newline, comma, space or the end of the text. With
// "serving on port " as key, "serving on port 8080, x" gives "8080". A missing key gives an empty
// string, which the constructor takes as a failed start.
std::string word_after(const std::string& text, const std::string& key) {
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return "";
  std::size_t start = at + key.size();
  std::size_t end = start;
  while (end < text.size() && text[end] != '\n' && text[end] != ',' && text[end] != ' ') ++end;
  return text.substr(start, end - start);
}

// Sends the upgrade request by hand and returns the status of the answer, or 0 when the connection
// fails or no complete response can be read. The headers must match those of the real handshake,
// or the server might refuse for another reason.
int refused_status(int port, const std::string& target, const std::string& origin,
                   const std::string& host) {
  asio::io_context io;
  tcp::socket socket(io);
  beast::error_code ec;
  socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"),
                               static_cast<unsigned short>(port)),
                 ec);
  if (ec) return 0;
  beast::http::request<beast::http::empty_body> request{beast::http::verb::get, target, 11};
  request.set(beast::http::field::host, host);
  if (!origin.empty()) request.set(beast::http::field::origin, origin);
  request.set(beast::http::field::connection, "Upgrade");
  request.set(beast::http::field::upgrade, "websocket");
  request.set(beast::http::field::sec_websocket_version, "13");
  request.set(beast::http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
  beast::http::write(socket, request, ec);
  beast::flat_buffer buffer;
  beast::http::response<beast::http::string_body> response;
  beast::http::read(socket, buffer, response, ec);
  return ec ? 0 : static_cast<int>(response.result_int());
}

}  // namespace

// Returns once three lines have been read or the child's output has ended, so a server that dies
// early does not hang the test. Port 0 lets the kernel choose a free port. The child gets only the
// environment listed here, nothing from the test's own.
WebServer::WebServer(const fs::path& data, const ServerOptions& options,
                     const fs::path& server_program) {
  int out[2];
  if (pipe(out) != 0) return;
  std::vector<std::string> args = {"felt-web", "--listen", "127.0.0.1:0", "--data",
                                   data.string()};
  args.insert(args.end(), options.arguments.begin(), options.arguments.end());
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "FELT_PACE=" + options.pace,
                                  "FELT_JOURNAL=off", "HOME=" + data.string()};
  // These pointers refer into the strings of `args` and `env`, so neither vector may change from
  // here until execve. Everything is built before the fork, leaving the child only system calls to
  // make.
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string program = server_program.empty()
                                  ? std::string(FELT_BIN_DIR) + "/felt-web"
                                  : server_program.string();
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], STDOUT_FILENO);
    // Closes both pipe ends, already duplicated onto stdout, and whatever else the test had open,
    // so that the server does not keep another test's sockets or pipes alive.
    for (int fd = 3; fd < 256; ++fd) close(fd);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // While the parent held a write end, fgets would never see the end of output from a child that
  // failed to start.
  close(out[1]);
  // The first three lines: where it serves, the control link, the view link.
  std::string text;
  FILE* in = fdopen(out[0], "r");
  char line[512];
  for (int i = 0; i < 3 && in != nullptr && std::fgets(line, sizeof line, in); ++i) text += line;
  if (in != nullptr) std::fclose(in);
  const std::string port = word_after(text, "serving on port ");
  control_ = word_after(text, "/play?t=");
  view_ = word_after(text, "/watch?t=");
  // The port is stored only when all three values were found, so a partial start leaves it at its
  // initial value.
  if (!port.empty() && !control_.empty() && !view_.empty()) port_ = std::stoi(port);
}

WebServer::~WebServer() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

// Finds direct children only, by comparing each process's parent id with the server's. A process
// that ends during the scan leaves an empty stat text and is skipped.
std::vector<pid_t> WebServer::children() const {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (const dirent* e = readdir(proc)) {
    const pid_t pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // pid (comm) state ppid: the name may hold spaces, so read after its last ')'.
    const std::size_t paren = all.rfind(')');
    if (paren == std::string::npos) continue;
    std::istringstream rest(all.substr(paren + 1));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == pid_) found.push_back(pid);
  }
  closedir(proc);
  return found;
}

// Returns the raw wait status, to be read with WIFEXITED and the like, or -1 if there is no
// process or it outlives 30 seconds.
int WebServer::stop(int sig) {
  if (pid_ <= 0) return -1;
  kill(pid_, sig);
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // Once reaped, the id may be reused by the system, so it is forgotten and the destructor
      // signals nobody. After a timeout it is kept, and the destructor still kills the server.
      pid_ = -1;
      return status;
    }
    usleep(20'000);
  }
  return -1;
}

WsClient::WsClient() : ws_(io_) {}
WsClient::~WsClient() = default;

WsClient::Opened WsClient::open(int port, const std::string& target, const std::string& origin,
                                const std::string& host, int receive_buffer) {
  Opened opened;
  auto client = std::make_unique<WsClient>();
  beast::error_code ec;
  // The receive buffer has to be set before connecting, because TCP settles its window scaling
  // during the connection handshake. Setting an option needs an open socket, hence the explicit
  // open.
  if (receive_buffer > 0) {
    client->ws_.next_layer().open(tcp::v4());
    client->ws_.next_layer().set_option(asio::socket_base::receive_buffer_size(receive_buffer));
  }
  client->ws_.next_layer().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"),
                                                 static_cast<unsigned short>(port)),
                                   ec);
  if (ec) return opened;
  client->ws_.set_option(websocket::stream_base::decorator([origin](websocket::request_type& r) {
    if (!origin.empty()) r.set(beast::http::field::origin, origin);
  }));
  websocket::response_type response;
  client->ws_.handshake(response, host, target, ec);
  if (ec) {
    // This Boost leaves the response of a refused handshake empty: the same request once more,
    // as plain HTTP, tells the status (a refused request starts nothing, so it is refused alike).
    opened.status = refused_status(port, target, origin, host);
    return opened;
  }
  client->ws_.binary(true);
  opened.status = 101;
  opened.client = std::move(client);
  return opened;
}

// Gives one whole message, or nothing on timeout, close or error. The asynchronous read is used
// only to have a deadline: run_for drives it and returns early when it completes.
std::optional<std::string> WsClient::read(std::chrono::seconds deadline) {
  beast::flat_buffer buffer;
  bool done = false;
  beast::error_code result;
  ws_.async_read(buffer, [&](beast::error_code ec, std::size_t) {
    done = true;
    result = ec;
  });
  // An io_context that has run out of work stays stopped, so without a restart the second call to
  // read would return at once.
  io_.restart();
  io_.run_for(deadline);
  if (!done) {
    beast::error_code ignored;
    // The handler refers to locals of this function. Cancelling and then running the context lets
    // it finish before they go out of scope.
    ws_.next_layer().cancel(ignored);
    io_.restart();
    io_.run();
    return std::nullopt;
  }
  if (result) return std::nullopt;
  return beast::buffers_to_string(buffer.data());
}

void WsClient::send(const std::string& bytes) {
  beast::error_code ignored;
  ws_.write(asio::buffer(bytes), ignored);
}

int WsClient::close_code() const { return static_cast<int>(ws_.reason().code); }

// Tests the condition before reading, so a screen that already satisfies it returns true without
// consuming a message. `done` is not called until the screen is valid. `seen` also receives
// messages that the screen does not accept.
bool WsClient::read_until(wire::ShadowScreen& screen, const std::function<bool()>& done,
                          std::vector<std::string>* seen, std::chrono::seconds deadline) {
  const auto give_up = std::chrono::steady_clock::now() + deadline;
  while (!(screen.valid && done())) {
    // The cast drops fractions: with 1.9 seconds left the read gets 1, and with 0.9 left the wait
    // is over.
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(
        give_up - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    const std::optional<std::string> message = read(left);
    if (!message) return false;
    if (seen != nullptr) seen->push_back(*message);
    screen.apply(*message);
  }
  return true;
}

std::string cells_dump(const wire::ShadowScreen& screen) { return dump_cells(screen.cells); }

// Rows count from 1: row 1 starts at cell 0 and row 2 at cell kColumns.
std::string row_text(const wire::ShadowScreen& screen, int row) {
  std::string out;
  for (int c = 0; c < kColumns; ++c) out += cp437_to_utf8(screen.cells[(row - 1) * kColumns + c].code);
  return out;
}

// Runs the program on its own with the given keys in a fresh directory, so that no earlier run's
// files affect the expected screen.
std::string scripted_cells(const std::string& program, const std::string& keys) {
  const fs::path dir = make_temp_dir("web-scripted");
  Launch l = launch(fs::path(FELT_BIN_DIR) / program, dir, keys);
  l.env.push_back("FELT_DUMP=cells");
  const Outcome o = run_child(l);
  fs::remove_all(dir);
  return o.screen;
}

// Returns 0 when no HTTP/1.1 status line arrives in time, which is also the result for a port that
// does not answer in clear HTTP. The deadline is shared by all the polls, not renewed for each
// piece received.
int http_status(int port, const std::string& host, const std::string& target,
                std::chrono::milliseconds deadline) {
  const auto give_up = std::chrono::steady_clock::now() + deadline;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int status = 0;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    const std::string request =
        "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
    std::string answer;
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
        static_cast<ssize_t>(request.size())) {
      while (answer.find("\r\n") == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            give_up - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[512];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
      }
    }
    // "HTTP/1.1 200 OK"
    if (answer.starts_with("HTTP/1.1 ") && answer.size() >= 12) {
      // "HTTP/1.1 " takes nine characters, so the code is at indexes 9 to 11 and the answer needs
      // at least twelve.
      status = std::stoi(answer.substr(9, 3));
    }
  }
  close(fd);
  return status;
}

long cpu_ticks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t paren = all.rfind(')');
  if (paren == std::string::npos) return -1;
  // After the name: state (3), ... utime (14), stime (15).
  std::istringstream rest(all.substr(paren + 2));
  std::string field;
  long utime = 0, stime = 0;
  // The text now starts at field 3, so the counter matches the field numbers of /proc: the twelfth
  // word read is number 14, the thirteenth number 15.
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

// Signal 0 also succeeds for a process that has exited but is not yet reaped, so the state letter
// after the name is checked and Z counts as dead.
bool alive(pid_t pid) {
  if (kill(pid, 0) != 0) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t paren = all.rfind(')');
  return paren != std::string::npos && all.size() > paren + 2 && all[paren + 2] != 'Z';
}

bool gone_within(pid_t pid, std::chrono::seconds deadline) {
  const auto give_up = std::chrono::steady_clock::now() + deadline;
  while (alive(pid)) {
    if (std::chrono::steady_clock::now() >= give_up) return false;
    usleep(20'000);
  }
  return true;
}

// The loop ends when the text appears, the command exits, or 600 pauses of 0.1 seconds, about a
// minute, have passed. `then` runs while the command is still up; it must end with its own
// separator and start no background job, since $! would then name another process. The final cat
// makes the collected output the result.
std::string shell_until_printed(const std::string& command, const fs::path& output,
                                const std::string& text, const std::string& then) {
  const std::string out = "'" + output.string() + "'";
  // Emptied here first: the background command's own redirection happens later, in its child,
  // and the wait must not read what the file held before.
  return ": >" + out + "; " + command + " >" + out + " 2>&1 & i=0; until grep -qF '" + text +
         "' " + out + " || ! kill -0 $! 2>/dev/null || [ $i -ge 600 ]; do sleep 0.1; " +
         "i=$((i+1)); done; " + then + " kill $! 2>/dev/null; wait $!; cat " + out;
}

}  // namespace felt::test
