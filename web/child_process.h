// Starting a session's program: the lobby, in the data directory, on the web back end, with a
// clean environment. Nothing a browser sent reaches its command line, environment or paths.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace felt::web {

struct ChildProgram {
  pid_t pid = -1;
  int socket = -1;  // the server's end of the session's SOCK_SEQPACKET pair (non-blocking)
  int errors = -1;  // the read end of the program's standard error (non-blocking)
};

struct ChildSettings {
  std::filesystem::path program;    // the lobby beside felt-web
  std::filesystem::path directory;  // the data directory: the program's current directory
  // The variables the program gets besides FELT_BACKEND and FELT_WEB_FD ("NAME=value").
  std::vector<std::string> environment;
};

// Starts `settings.program` with `arguments` after its name, in its own session (so a Ctrl+C
// at felt-web's terminal is not a break at every table), standard input and output on
// /dev/null. Nothing when the system refuses (no processes or descriptors left); a program that
// cannot be run exits with 127.
std::optional<ChildProgram> start_child(const ChildSettings& settings,
                                        const std::vector<std::string>& arguments);

// The variables of felt-web's own environment a session's program inherits: the search path,
// the home directory and the operator's FELT_ settings for pacing and the journal.
std::vector<std::string> inherited_environment();

}  // namespace felt::web
