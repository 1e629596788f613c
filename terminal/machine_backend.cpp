// The real machine under both back ends of a run: the clock, the signals, the sound, and finding
// another program to start.
#include "terminal/machine_backend.h"

#include <cstdlib>
#include <ctime>

#include "console/hand_over.h"
#include "console/program_start.h"

namespace felt {
namespace {

LocalTime clock_local_time() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm parts{};
  localtime_r(&ts.tv_sec, &parts);
  // Nanoseconds become whole hundredths, rounded down: 987,654,321 gives 98, and the result stays
  // within 0 to 99.
  return {parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(ts.tv_nsec / 10'000'000)};
}

std::optional<std::filesystem::path> find_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  return felt::find_program(name, own_directory(), path ? path : "");
}

}  // namespace

void MachineBackend::handle_signals() {
  if (const int sig = SignalHandling::termination(); sig != 0) {
    restore();
    // The terminal is restored before the exception unwinds the run; SIGTERM, number 15, gives
    // status 143.
    throw ProgramEnd{128 + sig};
  }
}

bool MachineBackend::take_break() {
  signals_.deliver_pending();
  // Termination is looked at before the interrupt, so when both have arrived the run ends instead
  // of reporting a break.
  handle_signals();
  return SignalHandling::take_interrupt();
}

void MachineBackend::play_tone(double hertz, TimePoint start, TimePoint end) {
  if (audio_) audio_->play_tone(hertz, start, end);
}

void MachineBackend::stop_tone() {
  if (audio_) audio_->stop();
}

void MachineBackend::narrate(const NarrationLine& line) {
  if (narration_) narration_->say(line);
}

void MachineBackend::sleep_until(TimePoint t) {
  // A wait may end before `t`, so each round checks the signals and the clock again and waits only
  // for what remains. A time already past still gets one signal check.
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

void MachineBackend::hand_over(HandOver& next) const {
  // Without a sound output, next.sound_recording keeps the value it came with.
  if (audio_) next.sound_recording = audio_->recording_hand_over();
}

}  // namespace felt
