// The FELT_ variables every program reads (FELT_PACE, FELT_SOUND, FELT_DUMP): what each value
// means, and the check at start that says on standard error when one is not understood. Unset
// and empty variables mean the default and are never reported.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace felt {

// FELT_PACE: a finite number of 0 or more; nothing when the text is not one.
std::optional<double> pace_setting(std::string_view text);

// FELT_SOUND: where the tones go.
struct SoundSetting {
  enum class Kind { device, off, wav, alsa };
  Kind kind = Kind::device;  // the default sound device (empty text)
  std::string target = {};   // the WAV file or the ALSA device
};
// Nothing when the text is none of "", "off", "wav:FILE", "alsa:DEVICE".
std::optional<SoundSetting> sound_setting(std::string_view text);

// FELT_DUMP: true for "cells", false for the empty text; nothing otherwise.
std::optional<bool> dump_cells_setting(std::string_view text);

// One line for each of the variables whose value is not understood, naming it and the default
// used instead. Those variables are removed from the environment, so that the programs started
// from this one use the same default without saying it again. At start, before any thread.
std::vector<std::string> check_environment();

}  // namespace felt
