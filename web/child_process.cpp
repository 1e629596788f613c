// fork and exec rather than posix_spawn: the child needs its own session, its directory and one
// descriptor at a fixed number, all set up between the two.
#include "web/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace felt::web {
namespace {

// The descriptor number the program finds its socket at.
constexpr int kSocketFd = 3;

void close_both(int fds[2]) {
  close(fds[0]);
  close(fds[1]);
}

// Between fork and exec only async-signal-safe calls: everything was prepared before the fork.
[[noreturn]] void become_program(const char* program, const char* directory, char* const argv[],
                                 char* const envp[], int socket_end, int error_end) {
  setsid();
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (const int sig : {SIGPIPE, SIGHUP, SIGINT, SIGTERM, SIGCHLD}) signal(sig, SIG_DFL);
  const int null_fd = open("/dev/null", O_RDWR);
  if (null_fd < 0 || dup2(null_fd, STDIN_FILENO) < 0 || dup2(null_fd, STDOUT_FILENO) < 0 ||
      dup2(error_end, STDERR_FILENO) < 0) {
    _exit(127);
  }
  if (socket_end == kSocketFd) {
    fcntl(kSocketFd, F_SETFD, 0);
  } else if (dup2(socket_end, kSocketFd) < 0) {
    _exit(127);
  }
  close_range(kSocketFd + 1, ~0U, 0);
  if (chdir(directory) != 0) _exit(127);
  execve(program, argv, envp);
  _exit(127);
}

}  // namespace

std::vector<std::string> inherited_environment() {
  std::vector<std::string> env;
  // The loader's preload passes through too, so that a server run with a fixed wall clock
  // preloaded (the browser tests) gives its tables that clock, hence the same dice every run.
  for (const char* name : {"PATH", "HOME", "LANG", "LC_ALL", "FELT_PACE", "FELT_JOURNAL",
                           "LD_PRELOAD", "FELT_BENCH_CLOCK"}) {
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  }
  bool has_path = false;
  for (const std::string& v : env) has_path = has_path || v.starts_with("PATH=");
  if (!has_path) env.emplace_back("PATH=/usr/bin:/bin");
  return env;
}

std::optional<ChildProgram> start_child(const ChildSettings& settings,
                                        const std::vector<std::string>& arguments) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return std::nullopt;
  int errors[2];
  if (pipe2(errors, O_CLOEXEC) != 0) {
    close_both(pair);
    return std::nullopt;
  }
  std::string program = settings.program.string();
  std::string directory = settings.directory.string();
  std::vector<std::string> args;
  args.push_back(settings.program.filename().string());
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<std::string> env = settings.environment;
  env.emplace_back("FELT_BACKEND=web");
  env.push_back("FELT_WEB_FD=" + std::to_string(kSocketFd));
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    become_program(program.c_str(), directory.c_str(), argv.data(), envp.data(), pair[1],
                   errors[1]);
  }
  close(pair[1]);
  close(errors[1]);
  if (pid < 0) {
    close(pair[0]);
    close(errors[0]);
    return std::nullopt;
  }
  fcntl(pair[0], F_SETFL, fcntl(pair[0], F_GETFL) | O_NONBLOCK);
  fcntl(errors[0], F_SETFL, fcntl(errors[0], F_GETFL) | O_NONBLOCK);
  return ChildProgram{pid, pair[0], errors[0]};
}

}  // namespace felt::web
