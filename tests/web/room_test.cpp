// felt-web in a real room: whoever can connect cannot hold the places the pages need, running
// out of descriptors is waited out rather than spun on, a session's programs end with everything
// they started, and the data stays its owner's.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "testing/files.h"
#include "web_harness.h"

namespace felt::test {
namespace {

int connect_to(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Holds `count` connections that never send a byte, opening a new one for each the server
// closes, until destroyed: the lockout an idle client attempts.
class IdleFlood {
 public:
  IdleFlood(int port, int count) : port_(port), thread_([this, count] { run(count); }) {}
  ~IdleFlood() {
    stop_ = true;
    thread_.join();
  }
  int reopened() const { return reopened_; }

 private:
  void run(int count) {
    std::vector<pollfd> fds;
    for (int i = 0; i < count; ++i) fds.push_back({connect_to(port_), POLLIN, 0});
    while (!stop_) {
      poll(fds.data(), fds.size(), 20);
      for (pollfd& p : fds) {
        char byte;
        if (p.fd >= 0 && p.revents == 0) continue;
        if (p.fd >= 0 && recv(p.fd, &byte, 1, MSG_DONTWAIT) > 0) continue;
        if (p.fd >= 0) close(p.fd);
        p.fd = connect_to(port_);
        ++reopened_;
      }
    }
    for (const pollfd& p : fds) close(p.fd);
  }

  int port_;
  std::atomic<bool> stop_ = false;
  std::atomic<int> reopened_ = 0;
  std::thread thread_;
};

class RoomTest : public ::testing::Test {
 protected:
  void start(const ServerOptions& options = {}, const fs::path& program = {}) {
    server = std::make_unique<WebServer>(data, options, program);
    ASSERT_TRUE(server->started());
  }
  int page_load() {
    return http_status(server->port(), server->host(), "/play?t=" + server->control_token());
  }
  int asset_load() { return http_status(server->port(), server->host(), "/assets/felt.css"); }

  fs::path scratch = make_temp_dir("web-room");
  fs::path data = scratch / "data";
  std::unique_ptr<WebServer> server;

  ~RoomTest() override {
    server.reset();
    fs::remove_all(scratch);
  }
};

// More idle connections than the server has places, each reopened as soon as it is dropped:
// the pages and their files still load, and every one of the idle connections is let go.
TEST_F(RoomTest, IdleConnectionsCannotKeepThePagesOut) {
  start();
  IdleFlood flood(server->port(), 140);
  usleep(500'000);  // every place taken
  for (int load = 0; load < 30; ++load) {
    SCOPED_TRACE(load);
    EXPECT_EQ(page_load(), 200);
    EXPECT_EQ(asset_load(), 200);
    usleep(200'000);  // over the few seconds a connection without a token may stay
  }
  EXPECT_GT(flood.reopened(), 0);
  // A session started from the page still begins as ever.
  const WsClient::Opened page = WsClient::open(server->port(), "/ws?t=" + server->control_token(),
                                               "http://" + server->host(), server->host());
  EXPECT_TRUE(page.client) << page.status;
}

// Places held by pages (a request with a valid token made) are not taken from them by newcomers
// without one: once every place is a page's, a newcomer is told the server is full.
TEST_F(RoomTest, PagesConnectionsAreNotTakenByNewcomers) {
  start();
  std::vector<int> pages;
  const std::string request = "GET /play?t=" + server->control_token() +
                              " HTTP/1.1\r\nHost: " + server->host() + "\r\n\r\n";
  for (int i = 0; i < 128; ++i) {
    const int fd = connect_to(server->port());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    pages.push_back(fd);
  }
  // Each has had its answer (and so holds a page's place) before the newcomers come.
  for (const int fd : pages) {
    std::string answer;
    char buffer[65536];
    pollfd p{fd, POLLIN, 0};
    while (answer.find("</html>") == std::string::npos && poll(&p, 1, 5000) > 0) {
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      answer.append(buffer, static_cast<std::size_t>(n));
    }
    ASSERT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer.substr(0, 40);
  }
  for (int i = 0; i < 5; ++i) EXPECT_EQ(asset_load(), 503);
  // The pages' connections are still there to use.
  for (const int fd : {pages.front(), pages.back()}) {
    const std::string css = "GET /assets/felt.css HTTP/1.1\r\nHost: " + server->host() + "\r\n\r\n";
    ASSERT_EQ(send(fd, css.data(), css.size(), MSG_NOSIGNAL), static_cast<ssize_t>(css.size()));
    char buffer[64] = {};
    pollfd p{fd, POLLIN, 0};
    ASSERT_GT(poll(&p, 1, 5000), 0);
    ASSERT_GT(recv(fd, buffer, sizeof buffer - 1, 0), 0);
    EXPECT_TRUE(std::string(buffer).starts_with("HTTP/1.1 200")) << buffer;
  }
  for (const int fd : pages) close(fd);
  // Places freed are open to anyone again.
  int status = 0;
  for (int i = 0; i < 100 && status != 200; ++i) {
    status = asset_load();
    if (status != 200) usleep(20'000);
  }
  EXPECT_EQ(status, 200);
}

// Out of descriptors (the limit lowered under the running server), connections keep arriving:
// the server waits for descriptors instead of spinning, and serves again once it has them.
TEST_F(RoomTest, RunningOutOfDescriptorsIsWaitedOutNotSpunOn) {
  start();
  rlimit before{};
  ASSERT_EQ(prlimit(server->pid(), RLIMIT_NOFILE, nullptr, &before), 0);
  int open_now = 0;
  const fs::path fds = "/proc/" + std::to_string(server->pid()) + "/fd";
  for (auto it = fs::directory_iterator(fds); it != fs::directory_iterator(); ++it) ++open_now;
  const rlimit low{static_cast<rlim_t>(open_now + 2), before.rlim_max};
  ASSERT_EQ(prlimit(server->pid(), RLIMIT_NOFILE, &low, nullptr), 0);
  std::vector<int> waiting;
  for (int i = 0; i < 40; ++i) waiting.push_back(connect_to(server->port()));
  const long ticks_before = cpu_ticks(server->pid());
  usleep(2'000'000);
  const long used = cpu_ticks(server->pid()) - ticks_before;
  // A spin takes the whole two seconds of a processor; waiting takes next to none.
  EXPECT_LT(used, sysconf(_SC_CLK_TCK)) << "processor ticks used in 2 s";
  for (const int fd : waiting) close(fd);
  ASSERT_EQ(prlimit(server->pid(), RLIMIT_NOFILE, &before, nullptr), 0);
  int status = 0;
  for (int i = 0; i < 100 && status != 200; ++i) {
    status = page_load();
    if (status != 200) usleep(50'000);
  }
  EXPECT_EQ(status, 200);
}

// The limits are checked against the limit on open files at start (its soft value raised to
// the hard one first); values that cannot fit are refused, naming the limit.
TEST_F(RoomTest, LimitsOverTheOpenFileLimitAreRefusedAtStart) {
  const auto run = [&](const std::string& script, int& status) {
    std::string said;
    FILE* pipe = popen(script.c_str(), "r");
    if (pipe == nullptr) return said;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) said.append(buffer, n);
    const int raw = pclose(pipe);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return said;
  };
  const std::string felt_web = FELT_BIN_DIR "/felt-web --listen 127.0.0.1:0 --data '" +
                             data.string() + "' ";
  struct Case {
    const char* name;
    std::string arguments;
  };
  const Case kRefused[] = {
      {"spectators", "--max-spectators 2000"},
      {"sessions", "--max-sessions 100"},
  };
  for (const Case& k : kRefused) {
    SCOPED_TRACE(k.name);
    int status = 0;
    const std::string said = run("ulimit -n 256; exec " + felt_web + k.arguments + " 2>&1", status);
    EXPECT_EQ(status, 2) << said;
    EXPECT_NE(said.find(k.arguments), std::string::npos) << said;
    EXPECT_NE(said.find("limit on open files (RLIMIT_NOFILE, ulimit -n) of 256"),
              std::string::npos) << said;
  }
  // A low soft limit under a high hard one is raised, and the same values fit.
  int status = 0;
  const std::string said =
      run("ulimit -Sn 64; ulimit -Hn 4096; " +
              shell_until_printed(felt_web + "--max-spectators 2000", data.parent_path() / "said",
                                  "control link", "cat /proc/$!/limits;"),
          status);
  EXPECT_NE(said.find("control link: "), std::string::npos) << said;
  EXPECT_NE(said.find("Max open files"), std::string::npos) << said;
  std::istringstream lines(said);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("Max open files")) continue;
    std::istringstream words(line.substr(14));
    std::string soft, hard;
    words >> soft >> hard;
    EXPECT_EQ(soft, "4096");
    EXPECT_EQ(hard, "4096");
  }
}

// A session's program that starts a helper: the hang-up when its page has gone reaches the
// helper too, and a helper that ignores hang-ups is killed with the program in the end.
TEST_F(RoomTest, WhatASessionsProgramStartsEndsWithIt) {
  // A copy of the server beside a lobby of the test's own: it starts a helper that writes down
  // its number, and waits.
  const fs::path bin = scratch / "bin";
  fs::create_directories(bin);
  fs::copy_file(fs::path(FELT_BIN_DIR) / "felt-web", bin / "felt-web");
  struct Case {
    const char* name;
    const char* lobby;
  };
  const Case kCases[] = {
      {"a helper that ends on a hang-up", "#!/bin/sh\nsleep 600 &\necho $! > helper.pid\nwait\n"},
      {"a helper that ignores hang-ups",
       "#!/bin/sh\ntrap '' HUP\nsleep 600 &\necho $! > helper.pid\nwait\n"},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    write_file(bin / "lobby", k.lobby);
    fs::permissions(bin / "lobby", fs::perms::owner_all);
    fs::create_directories(data);
    fs::remove(data / "helper.pid");
    start({{"--reconnect-minutes", "0"}}, bin / "felt-web");  // a closed page ends it at once
    WsClient::Opened page = WsClient::open(server->port(), "/ws?t=" + server->control_token(),
                                           "http://" + server->host(), server->host());
    ASSERT_TRUE(page.client) << page.status;
    pid_t helper = 0;
    for (int i = 0; i < 500 && helper <= 0; ++i) {
      std::ifstream in(data / "helper.pid");
      in >> helper;
      if (helper <= 0) usleep(10'000);
    }
    ASSERT_GT(helper, 0);
    ASSERT_TRUE(alive(helper));
    const std::vector<pid_t> programs = server->children();
    ASSERT_EQ(programs.size(), 1u);
    page.client.reset();  // the page has gone: the session ends
    EXPECT_TRUE(gone_within(programs[0], 30s));
    EXPECT_TRUE(gone_within(helper, 30s));
    if (alive(helper)) kill(helper, SIGKILL);
    server.reset();
  }
}

// A session's program gets exactly the environment felt-web(6) lists, of what the server has
// (the harness gives it PATH, HOME, FELT_PACE and FELT_JOURNAL), and the web back end's two.
TEST_F(RoomTest, ASessionsProgramGetsTheEnvironmentTheManualLists) {
  const fs::path bin = scratch / "bin";
  fs::create_directories(bin);
  fs::copy_file(fs::path(FELT_BIN_DIR) / "felt-web", bin / "felt-web");
  write_file(bin / "lobby", "#!/bin/sh\n/usr/bin/env > env.txt\nexec sleep 600\n");
  fs::permissions(bin / "lobby", fs::perms::owner_all);
  fs::create_directories(data);
  start({{"--reconnect-minutes", "0"}}, bin / "felt-web");
  WsClient::Opened page = WsClient::open(server->port(), "/ws?t=" + server->control_token(),
                                         "http://" + server->host(), server->host());
  ASSERT_TRUE(page.client) << page.status;
  std::vector<std::string> names;
  for (int i = 0; i < 500 && names.empty(); ++i) {
    std::ifstream in(data / "env.txt");
    for (std::string line; std::getline(in, line);) {
      const std::string name = line.substr(0, line.find('='));
      if (name != "PWD") names.push_back(name);  // the shell of the test's lobby adds PWD
    }
    if (names.empty()) usleep(10'000);
  }
  std::sort(names.begin(), names.end());
  const std::vector<std::string> kListed = {"FELT_BACKEND", "FELT_JOURNAL", "FELT_PACE",
                                            "FELT_WEB_FD",  "HOME",         "PATH"};
  EXPECT_EQ(names, kListed);
}

// The data directory felt-web makes is its owner's alone; one that was there keeps its mode.
TEST_F(RoomTest, ANewDataDirectoryIsItsOwnersAlone) {
  data = scratch / "new" / "felt";
  start();
  struct stat info {};
  ASSERT_EQ(stat(data.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  server.reset();
  ASSERT_EQ(chmod(data.c_str(), 0750), 0);
  start();
  ASSERT_EQ(stat(data.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0750u);
}

}  // namespace
}  // namespace felt::test
