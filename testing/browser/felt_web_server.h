// felt-web as a child of a test: started on a free loopback port with its own data directory,
// its two links read from what it prints, and ended with SIGTERM (SIGKILL if it outlives that).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace felt::test {

class FeltWebServer {
 public:
  // `env` is the server's whole environment (its tables get part of it).
  FeltWebServer(const std::filesystem::path& program, const std::filesystem::path& data,
                const std::vector<std::string>& env,
                const std::vector<std::string>& extra_args = {});
  ~FeltWebServer();
  FeltWebServer(const FeltWebServer&) = delete;
  FeltWebServer& operator=(const FeltWebServer&) = delete;

  const std::string& control_link() const { return control_; }
  const std::string& view_link() const { return view_; }
  // "http://127.0.0.1:PORT"
  std::string origin() const;
  // SIGTERM, then the exit status (-1 if it had to be killed after `deadline`).
  int stop(std::chrono::seconds deadline = std::chrono::seconds(30));
  // What it printed, for failure messages.
  const std::string& output() const { return output_; }

 private:
  pid_t pid_ = -1;
  std::string control_, view_, output_;
};

}  // namespace felt::test
