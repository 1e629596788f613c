// Where a run's narration goes on a real machine, as FELT_NARRATE says: lines of text to a file, a
// FIFO or an open descriptor (for a screen reader or braille display the player already runs in
// another terminal), or speech. The narrators decide what is said; an output only delivers it,
// and never stops or stalls the table for a reader that is slow, missing or gone.
#pragma once

#include <chrono>
#include <memory>

#include "console/narration.h"
#include "console/settings.h"

namespace felt {

class AudioOutput;

class NarrationOutput {
 public:
  virtual ~NarrationOutput() = default;
  virtual void say(const NarrationLine& line) = 0;
};

// One UTF-8 line per NarrationLine on `fd` (control bytes in the text become blanks), closed at
// the end when `owned`. How long a line may wait for room before it is dropped: a reader that
// stopped reading costs the table at most this once, after which lines are dropped at once (and
// counted, "(N lines missed)", when room returns) instead of stalling every line.
inline constexpr std::chrono::milliseconds kNarrationWriteWait{100};

// The line output on a descriptor the caller opened (FELT_NARRATE=fd:N, and tests). A reader that
// goes away ends the writing, never the program (no SIGPIPE reaches it).
std::unique_ptr<NarrationOutput> make_line_output(int fd, bool owned);

// The line output on a file or FIFO, appended to. A FIFO is opened without waiting for a reader:
// while there is none (not yet, or no longer) each line is dropped and the FIFO tried again at
// the next line, so a reader started later, or started again, hears from then on. Throws
// std::runtime_error naming the file when it cannot be opened for writing.
std::unique_ptr<NarrationOutput> make_line_file_output(const std::filesystem::path& file);

// As `setting` says: nothing when it is off; lines with only the brief detail unless it asks for
// full. `sound` is the run's sound output, for speech that is recorded with the tones. Throws
// std::runtime_error when the output cannot be set up (a file that cannot be written, a
// descriptor that is not open): narration asked for is never silently lost.
std::unique_ptr<NarrationOutput> make_narration_output(const NarrationSetting& setting,
                                                       AudioOutput* sound = nullptr);

}  // namespace felt
