// Whether a run tells its play by ear at all: FELT_NARRATE names an output, or the player is in a
// browser, whose page keeps its own narration. Otherwise no narrator listens, and a roll costs
// nothing for sentences nobody hears.
#pragma once

#include "console/console.h"

namespace felt::narration {

inline bool narration_wanted(Console& con) {
  return con.settings().narration.kind != NarrationSetting::Kind::off ||
         con.backend().in_browser();
}

}  // namespace felt::narration
