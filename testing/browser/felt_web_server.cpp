// Reads felt-web's standard output until both links are there; its standard error stays the
// test's own, so that a failure to start shows in the test's log.
#include "testing/browser/felt_web_server.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace felt::test {

namespace {

using Steady = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The text after `label` on its line, or "".
std::string after(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return "";
  const std::size_t start = text.find_first_not_of(' ', at + label.size());
  const std::size_t end = text.find('\n', start);
  // A line whose newline has not arrived counts as absent, so the constructor's loop does not take
  // half a link: "view link: ht" gives "" until the rest is read.
  if (start == std::string::npos || end == std::string::npos) return "";
  return text.substr(start, end - start);
}

}  // namespace

FeltWebServer::FeltWebServer(const std::filesystem::path& program,
                             const std::filesystem::path& data,
                             const std::vector<std::string>& env,
                             const std::vector<std::string>& extra_args) {
  std::vector<std::string> args = {program.string(), "--listen", "127.0.0.1:0", "--data",
                                   data.string()};
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  // The pointers borrow from `args` and `env`, which must stay unchanged until execve; both arrays
  // end in the null that execve needs.
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("no pipe for felt-web");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  const auto deadline = Steady::now() + 60s;
  // Waiting for the view link alone relies on the control link having been read by then; the check
  // after the loop rejects a run where it was not.
  while (after(output_, "view link:").empty() && Steady::now() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    // Polling for one second at most brings a silent server back to the deadline test.
    if (::poll(&p, 1, 1000) <= 0) continue;
    char chunk[4096];
    const ssize_t n = ::read(out[0], chunk, sizeof chunk);
    // Zero means the server closed its output, usually by exiting, so waiting longer is pointless.
    if (n <= 0) break;
    output_.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(out[0]);  // nothing more is read: later lines would be lost, not blocking (SIGPIPE off)
  control_ = after(output_, "control link:");
  view_ = after(output_, "view link:");
  if (control_.empty() || view_.empty()) {
    // The destructor does not run when a constructor throws, so the child is ended and reaped
    // here.
    stop(5s);
    throw std::runtime_error("felt-web printed no links:\n" + output_);
  }
}

FeltWebServer::~FeltWebServer() {
  if (pid_ > 0) stop();
}

std::string FeltWebServer::origin() const {
  // The search starts past the scheme's "//", so the slash it finds opens the path.
  const std::size_t path = control_.find('/', control_.find("//") + 2);
  return control_.substr(0, path);
}

int FeltWebServer::stop(std::chrono::seconds deadline) {
  // After a stop pid_ is -1, so a second call signals nothing and returns -1.
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  const auto end = Steady::now() + deadline;
  int status = 0;
  pid_t done = 0;
  while ((done = ::waitpid(pid_, &status, WNOHANG)) == 0 && Steady::now() < end)
    std::this_thread::sleep_for(20ms);
  if (done == 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return -1;
  }
  pid_ = -1;
  // Death by a signal is told as a shell does: SIGTERM, 15, gives 143.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace felt::test
