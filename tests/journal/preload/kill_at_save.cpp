// Preloaded into a table by the crash test (LD_PRELOAD): the process kills itself with SIGKILL at
// the moment a save would put its finished statistics file in place of the old one, the file
// named by FELT_KILL_AT_SAVE ("CRAPS.DAT"). A save renames its temporary file over the target,
// so this is the last instant at which the old file is still there.
#include <dlfcn.h>
#include <signal.h>

#include <cstdlib>
#include <cstring>

namespace {

using Rename = int (*)(const char*, const char*);

bool is_target(const char* path) {
  const char* name = std::getenv("FELT_KILL_AT_SAVE");
  if (name == nullptr || *name == '\0' || path == nullptr) return false;
  const char* slash = std::strrchr(path, '/');
  return std::strcmp(slash != nullptr ? slash + 1 : path, name) == 0;
}

}  // namespace

extern "C" {

int rename(const char* from, const char* to) {
  static const auto next = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
  if (is_target(to)) ::raise(SIGKILL);
  return next(from, to);
}

}  // extern "C"
