#include "terminal/backend_factory.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "terminal/scripted_backend.h"
#include "terminal/terminal_backend.h"
#include "terminal/web_backend.h"

namespace felt {
namespace {

std::unique_ptr<Backend> make_scripted() {
  auto scripted = std::make_unique<ScriptedBackend>(STDIN_FILENO);
  scripted->set_audio(make_audio_output());  // after the signal mask is in place
  return scripted;
}

struct Entry {
  std::string_view name;
  std::unique_ptr<Backend> (*make)();
};

constexpr Entry kBackends[] = {
    {"terminal", []() -> std::unique_ptr<Backend> { return std::make_unique<TerminalBackend>(); }},
    {"scripted", make_scripted},
    {"web", []() -> std::unique_ptr<Backend> {
       return std::make_unique<WebBackend>(web_socket_from_environment());
     }},
};

}  // namespace

std::unique_ptr<Backend> make_backend(std::string_view name) {
  for (const Entry& e : kBackends) {
    if (e.name == name) return e.make();
  }
  std::string known;
  for (const std::string& n : backend_names()) known += (known.empty() ? "" : ", ") + n;
  throw std::invalid_argument("unknown back end '" + std::string(name) + "' (known: " + known +
                              ")");
}

std::vector<std::string> backend_names() {
  std::vector<std::string> names;
  for (const Entry& e : kBackends) names.emplace_back(e.name);
  return names;
}

std::string_view default_backend_name() {
  // Asked for by name (felt-web starts its sessions so); make_backend refuses an unknown one.
  if (const char* asked = std::getenv("FELT_BACKEND"); asked != nullptr && *asked != '\0') {
    return asked;
  }
  return isatty(STDIN_FILENO) == 1 ? "terminal" : "scripted";
}

}  // namespace felt
