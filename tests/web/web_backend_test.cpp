// The web back end in a real program: the lobby on one end of a socket pair, the test on the
// other, without the server.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testing/files.h"
#include "web_harness.h"

namespace felt::test {
namespace {

struct Lobby {
  pid_t pid = -1;
  int socket = -1;
};

// The lobby with FELT_BACKEND=web and its socket at descriptor `fd_number`, or on a pipe
// when `pipe_instead` (what a misconfigured start gives it).
Lobby start_lobby(const fs::path& dir, bool pipe_instead = false) {
  int pair[2];
  if (pipe_instead ? pipe(pair) != 0 : socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair) != 0) {
    return {};
  }
  const std::string program = std::string(FELT_BIN_DIR) + "/lobby";
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pair[pipe_instead ? 0 : 1], 3);
    const int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    dup2(null_fd, 2);
    for (int fd = 4; fd < 256; ++fd) close(fd);
    if (chdir(dir.c_str()) != 0) _exit(120);
    char* argv[] = {const_cast<char*>("lobby"), nullptr};
    char* envp[] = {const_cast<char*>("FELT_BACKEND=web"), const_cast<char*>("FELT_WEB_FD=3"),
                    const_cast<char*>("FELT_PACE=0"), const_cast<char*>("FELT_JOURNAL=off"),
                    const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
    execve(program.c_str(), argv, envp);
    _exit(127);
  }
  close(pair[pipe_instead ? 0 : 1]);
  return {pid, pair[pipe_instead ? 1 : 0]};
}

std::optional<std::string> receive(int fd) {
  std::string buffer(8192, '\0');
  const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
  if (n <= 0) return std::nullopt;
  buffer.resize(static_cast<std::size_t>(n));
  return buffer;
}

int wait_status(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

class WebBackendTest : public ::testing::Test {
 protected:
  fs::path dir = make_temp_dir("web-backend");
  ~WebBackendTest() override { fs::remove_all(dir); }
};

TEST_F(WebBackendTest, SendsTheWholeScreenThenChangesAndTakesKeys) {
  const Lobby lobby = start_lobby(dir);
  ASSERT_GT(lobby.pid, 0);
  wire::ShadowScreen screen;
  const std::optional<std::string> first = receive(lobby.socket);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size(), wire::kScreenSize);
  ASSERT_TRUE(screen.apply(*first));
  EXPECT_EQ(cells_dump(screen), scripted_cells("lobby", ""));

  // The rules pages: changes only, never the whole screen again (narration lines, which say
  // which book has opened, may come between them).
  const std::string keys = wire::encode_keys({key::ch('r')});
  ASSERT_EQ(send(lobby.socket, keys.data(), keys.size(), 0), static_cast<ssize_t>(keys.size()));
  const std::string rules = scripted_cells("lobby", "r");
  while (cells_dump(screen) != rules) {
    const std::optional<std::string> message = receive(lobby.socket);
    ASSERT_TRUE(message);
    if (message->front() == 'N') continue;
    EXPECT_EQ(message->front(), 'C');
    ASSERT_TRUE(screen.apply(*message));
  }
  // The server gone is a hang-up: the lobby ends at once with 128 + SIGHUP.
  close(lobby.socket);
  const int status = wait_status(lobby.pid);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGHUP);
}

// The socket outlives the exec hand-over: the table's screen comes on it, then the lobby's.
TEST_F(WebBackendTest, TheSocketIsKeptAcrossTheHandOver) {
  const Lobby lobby = start_lobby(dir);
  ASSERT_GT(lobby.pid, 0);
  wire::ShadowScreen screen;
  int screens = 0;
  // Keys one message at a time, each once the screen it is meant for is there: keys read
  // ahead by a program that then hands over are not the next one's.
  const auto type_until = [&](std::vector<KeyEvent> keys, const std::string& wanted) {
    const std::string message = wire::encode_keys(keys);
    send(lobby.socket, message.data(), message.size(), 0);
    while (!(screen.valid && cells_dump(screen) == wanted)) {
      const std::optional<std::string> got = receive(lobby.socket);
      if (!got) return false;
      screens += got->front() == 'S';
      screen.apply(*got);
    }
    return true;
  };
  ASSERT_TRUE(type_until({key::ch('c')}, scripted_cells("lobby", "c")));
  ASSERT_TRUE(type_until({key::f(10), key::ch('n')}, scripted_cells("lobby", "c\x1b[21~n")));
  EXPECT_EQ(screens, 3);  // lobby, craps, lobby: each program starts with the whole screen
  const std::string quit = wire::encode_keys({key::ch('q')});
  send(lobby.socket, quit.data(), quit.size(), 0);
  const int status = wait_status(lobby.pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  close(lobby.socket);
}

TEST_F(WebBackendTest, ADescriptorThatIsNoSocketIsRefused) {
  const Lobby lobby = start_lobby(dir, true);
  ASSERT_GT(lobby.pid, 0);
  const int status = wait_status(lobby.pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);  // as an unusable terminal
  close(lobby.socket);
}

}  // namespace
}  // namespace felt::test
