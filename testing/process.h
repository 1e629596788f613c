// Running programs from tests: shell lines read back through a pipe, and a program as a child
// with its keys on a pipe (scripted mode) and a deadline, so that a program that never ends fails
// the test instead of hanging it.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace felt::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Single quotes for sh.
std::string quoted(const std::string& s);

struct ShellRun {
  int status = -1;  // the exit status, -1 when the shell did not exit by itself
  std::string out;  // standard output
};

// `command` under sh; its standard error is the test's own unless the command redirects it.
ShellRun run_shell(const std::string& command);

std::vector<std::string> lines_of(const std::string& text);

// A user without rights, for running a child as root where permissions must apply.
inline constexpr int kNobody = 65534;

// A program started as a child in `dir` with nothing but `env` as its environment: the keys
// written to a pipe on standard input, then the end of input.
struct Launch {
  fs::path program;
  fs::path dir;  // the current directory
  std::string keys;
  // The journal has tests of its own; elsewhere it would add a file to every directory checked.
  std::vector<std::string> env = {"FELT_PACE=0", "FELT_SOUND=off", "FELT_JOURNAL=off",
                                  "LC_ALL=C.UTF-8"};
  std::string path = "/usr/bin:/bin";  // PATH, added to env
  std::optional<rlim_t> file_size_limit;
  bool without_rights = false;  // as root: run as nobody, so that permissions apply
  std::chrono::seconds deadline = 20s;
};

struct Outcome {
  int status = -1;  // the exit status, or -1 when the program did not exit by itself
  int signal = 0;   // the signal that ended it
  bool timed_out = false;
  std::string screen;  // standard output: the screen dump
  std::string errors;  // standard error
};

// The usual launch: `program` in `dir` with `keys`, at pace 0 and without sound.
Launch launch(const fs::path& program, const fs::path& dir, const std::string& keys);

// Runs the child with both outputs read back; killed when it outlives the deadline.
Outcome run_child(const Launch& launch);

// Status, signal, standard error and screen, for a failure message.
std::string describe(const Outcome& outcome);

// A child started as `launch` says (its keys typed at once, the input left open) that the test
// types to, signals and waits for while it runs: standard output is dropped, standard error kept
// in `errors_file`. A child still running when this goes is killed with SIGKILL.
class RunningChild {
 public:
  RunningChild(const Launch& launch, fs::path errors_file);
  ~RunningChild();
  RunningChild(const RunningChild&) = delete;
  RunningChild& operator=(const RunningChild&) = delete;

  void type(const std::string& keys);
  void close_input();  // the end of input: a scripted program ends at its next key wait
  void signal(int sig);
  // The exit status, 128 + the signal for a child ended by one.
  int wait();
  std::string errors() const;

 private:
  fs::path errors_file_;
  int pid_ = -1;
  int input_ = -1;
  int status_ = -1;
};

}  // namespace felt::test
