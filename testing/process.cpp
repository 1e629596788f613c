/*
 * Runs programs for tests in two ways that share become_child, the code on the far side of the
 * fork. run_child is the one-shot way: it writes the keys, reads both outputs until they end or
 * the deadline passes, then reaps the child. RunningChild returns with the child still going and
 * keeps its pid, the write end of its input and its status for later calls. run_shell stands apart
 * and leaves the process handling to popen.
 */
#include "testing/process.h"

#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace felt::test {
namespace {


// In the child: everything set up as `l` asks, then the program. Only the exit statuses 120 and
// up tell a set-up that failed.
[[noreturn]] void become_child(const Launch& l, int in, int out, int err) {
  ::dup2(in, 0);
  ::dup2(out, 1);
  ::dup2(err, 2);
  // The pipe ends inherited from the test go here. A child still holding the write end of its own
  // input would never read an end of input.
  for (int fd = 3; fd < 256; ++fd) ::close(fd);
  if (::chdir(l.dir.c_str()) != 0) ::_exit(120);
  if (l.file_size_limit) {
    const rlimit limit{*l.file_size_limit, *l.file_size_limit};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(121);
  }
  if (l.without_rights && ::geteuid() == 0) {
    // The user id goes last: after it the process no longer has the rights to change its groups.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
      ::_exit(122);
  }
  std::vector<std::string> env = l.env;
  env.push_back("PATH=" + l.path);
  // These pointers reach into the strings of `env`, so `env` must be complete first; a later
  // push_back could move them.
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string name = l.program.filename().string();
  char* argv[] = {name.data(), nullptr};
  ::execve(l.program.c_str(), argv, envp.data());
  ::_exit(127);
}

}  // namespace

std::string quoted(const std::string& s) {
  std::string out = "'";
  // A quote inside closes the quoting, adds an escaped quote and opens it again: it's becomes
  // 'it'\''s'.
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

ShellRun run_shell(const std::string& command) {
  ShellRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
  const int raw = ::pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A new line at the end adds no empty line, but empty lines between stay: "a\n\nb\n" gives "a",
  // "" and "b".
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

Launch launch(const fs::path& program, const fs::path& dir, const std::string& keys) {
  Launch l;
  l.program = program;
  l.dir = dir;
  l.keys = keys;
  return l;
}

Outcome run_child(const Launch& l) {
  int in[2], out[2], err[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) become_child(l, in[0], out[1], err[1]);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // A few hundred bytes of keys fit the pipe: written at once, then the end of input. A child
  // that has already ended must not end the test with SIGPIPE.
  const auto old_pipe = ::signal(SIGPIPE, SIG_IGN);
  (void)!::write(in[1], l.keys.data(), l.keys.size());
  ::signal(SIGPIPE, old_pipe);
  ::close(in[1]);

  Outcome o;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + l.deadline;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&o.screen, &o.errors};
  // Both outputs are read in one loop, since a child blocked on one full pipe would never finish
  // the other. The loop counts ends of file, not the child's exit, so a grandchild that keeps an
  // output open holds it until the deadline.
  int open_pipes = 2;
  while (open_pipes > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      o.timed_out = true;
      ::kill(child, SIGKILL);
      break;
    }
    if (::poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read: a closed pipe may report only a hang-up, and the read returning
      // 0 confirms the end.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        // poll skips negative descriptors, so the entry keeps its place and `i` still matches its
        // sink.
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  for (const pollfd& p : fds)
    if (p.fd >= 0) ::close(p.fd);
  int raw = 0;
  ::waitpid(child, &raw, 0);
  if (WIFEXITED(raw)) o.status = WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) o.signal = WTERMSIG(raw);
  return o;
}

std::string describe(const Outcome& o) {
  return "status " + std::to_string(o.status) + ", signal " + std::to_string(o.signal) +
         (o.timed_out ? ", timed out" : "") + "\n--- standard error:\n" + o.errors +
         "--- screen:\n" + o.screen;
}

RunningChild::RunningChild(const Launch& l, fs::path errors_file)
    : errors_file_(std::move(errors_file)) {
  int in[2];
  if (::pipe(in) != 0) return;
  // Close-on-exec holds for these descriptors only; the copies dup2 puts on 1 and 2 lack it and
  // survive the exec.
  const int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const int err = ::open(errors_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  pid_ = ::fork();
  if (pid_ == 0) become_child(l, in[0], out, err);
  ::close(in[0]);
  ::close(out);
  ::close(err);
  input_ = in[1];
  type(l.keys);
}

RunningChild::~RunningChild() {
  close_input();
  if (pid_ > 0 && status_ < 0) {
    ::kill(pid_, SIGKILL);
    wait();
  }
}

void RunningChild::type(const std::string& keys) {
  if (input_ < 0 || keys.empty()) return;
  // A child that has already ended must not end the test with SIGPIPE.
  const auto old_pipe = ::signal(SIGPIPE, SIG_IGN);
  (void)!::write(input_, keys.data(), keys.size());
  ::signal(SIGPIPE, old_pipe);
}

void RunningChild::close_input() {
  if (input_ >= 0) ::close(input_);
  // With -1 a second close, such as the destructor's, does nothing, and type returns early.
  input_ = -1;
}

void RunningChild::signal(int sig) {
  // Once the child is reaped its pid may belong to another process, so a known status stops the
  // signal.
  if (pid_ > 0 && status_ < 0) ::kill(pid_, sig);
}

int RunningChild::wait() {
  int raw = 0;
  // The child is reaped once and later calls return the stored number: exit 3 gives 3, SIGKILL
  // gives 128 + 9 = 137. Without a child it stays -1.
  if (pid_ > 0 && status_ < 0 && ::waitpid(pid_, &raw, 0) == pid_)
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return status_;
}

std::string RunningChild::errors() const {
  std::ifstream in(errors_file_, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace felt::test
