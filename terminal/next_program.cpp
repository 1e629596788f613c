// See next_program.h.
#include "terminal/next_program.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace felt {

int start_next_program(const std::filesystem::path& program, const HandOver& hand_over) {
  std::vector<std::string> current;
  for (char** entry = environ; *entry != nullptr; ++entry) current.emplace_back(*entry);
  std::vector<std::string> environment = hand_over_environment(hand_over, current);
  // envp borrows the buffers of the strings in `environment`, which must stay alive and unchanged
  // until execve; the null marks the list's end.
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const std::string file = program.string();
  std::string name = program.filename().string();
  std::vector<char*> argv = {name.data(), nullptr};
  // A successful execve discards this process's memory, including stdio text still buffered, so
  // every output stream is flushed first.
  std::fflush(nullptr);
  execve(file.c_str(), argv.data(), envp.data());
  std::fputs("\nError in EXE file\n", stderr);
  return 126;
}

}  // namespace felt
