// The speaker queue: one tone sounds at a time, a first tone returns at once, a second waits until
// the first has run out, t = 0 stops all sound. Durations are counted in tone ticks (1/32 of a
// clock tick of 65536/1193180 s). The back end is told each tone with its start and end times.
#pragma once

#include "console/backend.h"
#include "console/number.h"
#include "console/pause.h"

namespace felt {

class Sound {
 public:
  Sound(Backend& backend, const Pacing& pacing) : backend_(backend), pacing_(pacing) {}

  // Refused ("Illegal function call") for a frequency below 37 or a duration of 65536 ticks or
  // more. May wait (sleep) for the tone now sounding.
  void play_tone(int frequency, Single clock_ticks);
  void beep() { play_tone(800, 4); }
  // Cut off the tone now sounding.
  void stop();
  // Tone ticks of a duration in clock ticks (0 stops sound, at most 65535).
  static int tone_ticks(Single clock_ticks);

 private:
  Backend& backend_;
  const Pacing& pacing_;
  TimePoint sounding_until_{};
  // The last tone had no length (so it is over): a following tone of no length needs no clock.
  bool last_was_silent_ = false;
};

}  // namespace felt
