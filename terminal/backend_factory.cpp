/*
 * Turns a back end's name into a ready object through one table, kBackends, which both the lookup
 * and the list of names read, so an entry added there is found and listed alike. The scripted and
 * terminal makers finish the back end with its sound first and attach the narration last.
 * chosen_backend_name only picks a name from the settings or standard input; the object comes from
 * passing that name to make_backend.
 */
#include "terminal/backend_factory.h"

#include <unistd.h>

#include <stdexcept>

#include "terminal/scripted_backend.h"
#include "terminal/terminal_backend.h"
#include "terminal/web_backend.h"

namespace felt {
namespace {

std::unique_ptr<Backend> make_scripted(const Settings& settings) {
  auto scripted = std::make_unique<ScriptedBackend>(STDIN_FILENO);
  scripted->set_audio(make_audio_output(settings.sound));  // after the signal mask is in place
  // audio() is a plain pointer to what set_audio stored, so with these two steps swapped the
  // narration would be given null.
  scripted->set_narration(make_narration_output(settings.narration, scripted->audio()));
  return scripted;
}

std::unique_ptr<Backend> make_terminal(const Settings& settings) {
  auto terminal = std::make_unique<TerminalBackend>(settings.sound);
  terminal->set_narration(make_narration_output(settings.narration, terminal->audio()));
  return terminal;
}

struct Entry {
  std::string_view name;
  std::unique_ptr<Backend> (*make)(const Settings&);
};

constexpr Entry kBackends[] = {
    {"terminal", make_terminal},
    {"scripted", make_scripted},
    {"web", [](const Settings& s) -> std::unique_ptr<Backend> {
       return std::make_unique<WebBackend>(web_socket(s.web_socket));
     }},
};

}  // namespace

std::unique_ptr<Backend> make_backend(std::string_view name, const Settings& settings) {
  for (const Entry& e : kBackends) {
    if (e.name == name) return e.make(settings);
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

// The view may point into settings.backend, so it must not outlive `settings`.
std::string_view chosen_backend_name(const Settings& settings) {
  // Asked for by name (felt-web starts its sessions so); make_backend refuses an unknown one.
  if (!settings.backend.empty()) return settings.backend;
  return isatty(STDIN_FILENO) == 1 ? "terminal" : "scripted";
}

}  // namespace felt
