// A table program run as a real process in a scratch directory: keys through a pipe (scripted
// mode), standard error kept in a file, and the journal named by FELT_JOURNAL. Optionally under a
// file-size limit, or as an unprivileged user when the tests run as root (root ignores file
// modes, so a read-only journal would not be read-only to it).
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "journal_fixture.h"

namespace felt::journal::test {

inline constexpr uid_t kNobody = 65534;

struct TableRun {
  std::string program;  // "craps" or "keno"
  fs::path dir;
  fs::path journal;
  std::optional<rlim_t> file_size_limit = {};
  bool unprivileged = false;
};

class TableProcess {
 public:
  explicit TableProcess(const TableRun& run) : errors_(run.dir / "errors") {
    int in[2];
    if (::pipe(in) != 0) return;
    const int err = ::open(errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], STDIN_FILENO);
      ::close(in[0]);
      ::close(in[1]);  // or the table's input would never end
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(err, STDERR_FILENO);
      if (::chdir(run.dir.c_str()) != 0) ::_exit(120);
      if (run.file_size_limit) {
        const rlimit limit{*run.file_size_limit, *run.file_size_limit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(121);
      }
      if (run.unprivileged && ::geteuid() == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
          ::_exit(122);
      }
      const std::string journal = "FELT_JOURNAL=" + run.journal.string();
      const char* env[] = {"FELT_PACE=0", "FELT_SOUND=off", "LC_ALL=C.UTF-8", journal.c_str(),
                           nullptr};
      const std::string path = std::string(FELT_BIN_DIR) + "/" + run.program;
      char* argv[] = {const_cast<char*>(run.program.c_str()), nullptr};
      ::execve(path.c_str(), argv, const_cast<char**>(env));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(err);
    input_ = in[1];
  }
  ~TableProcess() {
    close_input();
    if (pid_ > 0 && status_ < 0) {
      ::kill(pid_, SIGKILL);
      wait();
    }
  }
  TableProcess(const TableProcess&) = delete;
  TableProcess& operator=(const TableProcess&) = delete;

  void type(const std::string& bytes) { (void)!::write(input_, bytes.data(), bytes.size()); }
  void close_input() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }
  void signal(int sig) { ::kill(pid_, sig); }
  // The exit status, 128 + the signal for a process killed by one.
  int wait() {
    int raw = 0;
    if (status_ < 0 && ::waitpid(pid_, &raw, 0) == pid_)
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return status_;
  }
  std::string errors() const { return read_file(errors_); }

 private:
  fs::path errors_;
  pid_t pid_ = -1;
  int input_ = -1;
  int status_ = -1;
};

// The run to its end: `keys`, then the end of input.
inline int run_table(const TableRun& run, const std::string& keys, std::string* errors = nullptr) {
  TableProcess p(run);
  p.type(keys);
  p.close_input();
  const int status = p.wait();
  if (errors != nullptr) *errors = p.errors();
  return status;
}

}  // namespace felt::journal::test
