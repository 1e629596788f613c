// The real machine under both back ends of a run: the clock, the signals, the sound, and starting
// another program in this one's place.
#include "terminal/machine_backend.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "console/program_start.h"

namespace felt {
namespace {

LocalTime clock_local_time() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm parts{};
  localtime_r(&ts.tv_sec, &parts);
  return {parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(ts.tv_nsec / 10'000'000)};
}

std::optional<std::filesystem::path> find_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  return felt::find_program(name, own_directory(), path ? path : "");
}

// Replaces the process; never through a shell, so the name cannot be reinterpreted.
[[noreturn]] void replace_process(const std::filesystem::path& program) {
  const std::string file = program.string();
  std::string name = program.filename().string();
  std::vector<char*> argv = {name.data(), nullptr};
  std::fflush(nullptr);
  execv(file.c_str(), argv.data());
  std::fputs("\nError in EXE file\n", stderr);
  throw ProgramEnd{126};  // found but not runnable, as shells report it
}

}  // namespace

void MachineBackend::handle_signals() {
  if (const int sig = SignalHandling::termination(); sig != 0) {
    restore();
    throw ProgramEnd{128 + sig};
  }
}

bool MachineBackend::take_break() {
  signals_.deliver_pending();
  handle_signals();
  return SignalHandling::take_interrupt();
}

void MachineBackend::play_tone(double hertz, TimePoint start, TimePoint end) {
  if (audio_) audio_->play_tone(hertz, start, end);
}

void MachineBackend::stop_tone() {
  if (audio_) audio_->stop();
}

void MachineBackend::sleep_until(TimePoint t) {
  for (;;) {
    handle_signals();
    const TimePoint now = Clock::now();
    if (now >= t) return;
    signals_.wait_for_input(-1, t - now);
  }
}

LocalTime MachineBackend::local_time() { return clock_local_time(); }

std::optional<std::filesystem::path> MachineBackend::find_program(const std::string& name) {
  return find_on_path(name);
}

void MachineBackend::exec_program(const std::filesystem::path& program) {
  restore();
  audio_.reset();  // let the sound device go before the next program wants it
  replace_process(program);
}

}  // namespace felt
