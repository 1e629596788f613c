// Speech for the narration; see speech_output.h. One thread per output does all the speaking:
// libspeechd's calls wait on the service's replies (and the first may start the service), and
// espeak-ng synthesises a sentence in tens of milliseconds on a busy machine; neither may happen
// on the game's thread, whose say() only queues. The thread finds its voice when the first line
// comes, so a run that never narrates never connects to anything.
#include "terminal/speech_output.h"

#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>
#include <libspeechd.h>

#include "terminal/audio.h"

namespace felt {
namespace {

// One way of making a line heard; used on the speech thread only.
class Voice {
 public:
  virtual ~Voice() = default;
  virtual std::string name() const = 0;
  // Says `text`, said at `said`; `interrupt` first cuts off whatever this voice still says.
  // False when the voice can speak no more (the service went away).
  virtual bool speak(const std::string& text, bool interrupt, TimePoint said) = 0;
};

// The desktop's speech service. Its own queue keeps the order; our lines go at message
// priority, which other programs' text does not cut off, and an interrupt cancels only what this
// connection still says, never another program's speech.
class SpeechDispatcherVoice final : public Voice {
 public:
  static std::unique_ptr<Voice> open(std::string& why) {
    char* error = nullptr;
    // Autospawn as every speech-dispatcher client does: the service starts on demand.
    SPDConnection* connection =
        spd_open2("felt", "narration", nullptr, SPD_MODE_SINGLE, nullptr, 1, &error);
    if (connection == nullptr) {
      why = "no speech service answered";
      if (error != nullptr) why += std::string(" (") + error + ")";
      std::free(error);
      return nullptr;
    }
    std::free(error);
    return std::make_unique<SpeechDispatcherVoice>(connection);
  }
  explicit SpeechDispatcherVoice(SPDConnection* connection) : connection_(connection) {}
  ~SpeechDispatcherVoice() override { spd_close(connection_); }
  SpeechDispatcherVoice(const SpeechDispatcherVoice&) = delete;
  SpeechDispatcherVoice& operator=(const SpeechDispatcherVoice&) = delete;

  std::string name() const override { return "speech-dispatcher"; }

  bool speak(const std::string& text, bool interrupt, TimePoint) override {
    if (interrupt) spd_cancel(connection_);
    return spd_say(connection_, SPD_MESSAGE, text.c_str()) >= 0;
  }

 private:
  SPDConnection* connection_;
};

// espeak-ng hands its samples to this, a sentence at a time.
int collect_samples(short* wav, int count, espeak_EVENT* events) {
  if (wav != nullptr && count > 0 && events != nullptr && events->user_data != nullptr) {
    auto* samples = static_cast<std::vector<std::int16_t>*>(events->user_data);
    samples->insert(samples->end(), wav, wav + count);
  }
  return 0;
}

// espeak-ng is one engine per process, started once and never stopped: its Terminate waits
// forever on a thread that synchronous synthesis never started. Only one speech thread uses it
// at a time (one narration output per run). Empty when it is ready, else why not.
std::string espeak_started() {
  static std::once_flag once;
  static std::string failed;
  std::call_once(once, [] {
    espeak_ng_InitializePath(nullptr);
    espeak_ng_ERROR_CONTEXT context = nullptr;
    if (espeak_ng_Initialize(&context) != ENS_OK) {
      espeak_ng_ClearErrorContext(&context);
      failed = "espeak-ng found no voice data (install espeak-ng-data)";
    } else if (espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr) != ENS_OK ||
               espeak_ng_SetVoiceByName("en") != ENS_OK) {
      failed = "espeak-ng has no English voice";
    } else {
      espeak_SetSynthCallback(collect_samples);
    }
  });
  return failed;
}

// `in` at `from` samples a second, at the sound's rate instead (linear in between).
std::vector<std::int16_t> resampled(const std::vector<std::int16_t>& in, int from) {
  if (in.empty() || from <= 0) return {};
  const std::size_t count = in.size() * static_cast<std::size_t>(kSoundSampleRate) /
                            static_cast<std::size_t>(from);
  std::vector<std::int16_t> out(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double at = static_cast<double>(i) * from / kSoundSampleRate;
    const auto k = static_cast<std::size_t>(at);
    const double f = at - static_cast<double>(k);
    const double a = in[std::min(k, in.size() - 1)], b = in[std::min(k + 1, in.size() - 1)];
    out[i] = static_cast<std::int16_t>(a + (b - a) * f);
  }
  return out;
}

// espeak-ng synthesising to samples, which the run's sound output plays with the tones (or
// records in its WAV file). Said lines follow one another as a speaker would say them: a queued
// one starts when the one before has ended, an interrupting one at once, cutting that one off.
class EspeakVoice final : public Voice {
 public:
  static std::unique_ptr<Voice> open(AudioOutput* sound, std::function<TimePoint()> now,
                                     std::string& why) {
    if (sound == nullptr || !sound->can_speak()) {
      why = "espeak-ng has no sound output to speak on (FELT_SOUND is off or no device opened)";
      return nullptr;
    }
    if (const std::string failed = espeak_started(); !failed.empty()) {
      why = failed;
      return nullptr;
    }
    return std::make_unique<EspeakVoice>(sound, std::move(now));
  }
  EspeakVoice(AudioOutput* sound, std::function<TimePoint()> now)
      : sound_(sound), now_(std::move(now)), rate_(espeak_ng_GetSampleRate()) {}
  EspeakVoice(const EspeakVoice&) = delete;
  EspeakVoice& operator=(const EspeakVoice&) = delete;

  std::string name() const override { return "espeak-ng"; }

  bool speak(const std::string& text, bool interrupt, TimePoint said) override {
    std::vector<std::int16_t> raw;
    espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                 &raw);
    std::vector<std::int16_t> samples = resampled(raw, rate_);
    // A recording lays the line where it was said; a device can only play it from now on.
    TimePoint start = sound_->records() ? said : now_();
    if (interrupt) {
      sound_->cut_speech(start);
      end_ = start;
    }
    start = std::max(start, end_);
    end_ = start + std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(
                       static_cast<std::int64_t>(samples.size()) * 1'000'000'000 /
                       kSoundSampleRate));
    sound_->play_speech(start, std::move(samples));
    return true;
  }

 private:
  AudioOutput* sound_;
  std::function<TimePoint()> now_;
  int rate_;
  TimePoint end_{};  // when the last line said ends
};

}  // namespace

struct SpeechOutput::Inside {
  struct Said {
    NarrationLine line;
    TimePoint at;
  };

  explicit Inside(SpeechOptions o) : options(std::move(o)) {
    // Signals (Ctrl+Break, resizes, termination) belong to the game's thread.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    thread = std::thread([this] { run(); });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }

  ~Inside() {
    {
      std::lock_guard lock(mutex);
      closing = true;
    }
    wake.notify_all();
    thread.join();
    if (!why_off.empty() && !options.off) {
      std::cerr << "felt: the narration was not spoken: " << why_off << "\n";
    }
  }
  Inside(const Inside&) = delete;
  Inside& operator=(const Inside&) = delete;

  // The first voice that answers: the speech service unless the sound is a recording, then
  // espeak-ng on the run's sound.
  std::unique_ptr<Voice> find_voice(bool service_first) {
    std::string service_why, espeak_why;
    const bool recording = options.sound != nullptr && options.sound->records();
    if (service_first && options.speech_service && !recording) {
      if (auto v = SpeechDispatcherVoice::open(service_why)) return v;
    }
    if (auto v = EspeakVoice::open(options.sound, options.now, espeak_why)) return v;
    std::lock_guard lock(mutex);
    why_off = service_why.empty() ? espeak_why : service_why + ", and " + espeak_why;
    return nullptr;
  }

  // Says everything said, in order, until closed; what waits at the close is still said (a
  // recording then holds every line, and the service takes the rest in its own queue).
  void run() {
    std::unique_ptr<Voice> voice;
    bool looked = false;
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return closing || !waiting.empty(); });
      if (waiting.empty()) return;
      Said said = std::move(waiting.front());
      waiting.pop_front();
      busy = true;
      lock.unlock();
      if (!looked) {
        voice = find_voice(true);
        looked = true;
        tell_why_off();
      }
      const bool interrupt = said.line.urgency == NarrationLine::Urgency::interrupt;
      if (voice && !voice->speak(said.line.text, interrupt, said.at)) {
        // The service went away mid-run: espeak-ng takes over from this line on.
        voice = find_voice(false);
        tell_why_off();
        if (voice) voice->speak(said.line.text, interrupt, said.at);
      }
      lock.lock();
      name = voice ? voice->name() : std::string();
      busy = false;
      settled.notify_all();
    }
  }

  void tell_why_off() {
    std::string why;
    {
      std::lock_guard lock(mutex);
      if (why_off.empty() || told) return;
      told = true;
      why = why_off;
    }
    if (options.off) options.off(why);
  }

  SpeechOptions options;
  std::mutex mutex;
  std::condition_variable wake, settled;
  std::deque<Said> waiting;
  bool busy = false;
  bool closing = false;
  bool told = false;
  std::string name;     // the voice that spoke last
  std::string why_off;  // why no voice answers
  std::thread thread;   // last: starts once everything it uses exists
};

SpeechOutput::SpeechOutput(SpeechOptions options)
    : inside_(std::make_unique<Inside>(std::move(options))) {}

SpeechOutput::~SpeechOutput() = default;

void SpeechOutput::say(const NarrationLine& line) {
  if (line.standing && !inside_->options.standing) return;
  const TimePoint at = inside_->options.now();
  {
    std::lock_guard lock(inside_->mutex);
    // An interrupting line makes what still waits moot: the player has moved on. A recording
    // keeps it, to be cut off where it was said, so the file never depends on how far behind
    // the synthesis ran.
    const bool recording =
        inside_->options.sound != nullptr && inside_->options.sound->records();
    if (line.urgency == NarrationLine::Urgency::interrupt && !recording)
      inside_->waiting.clear();
    inside_->waiting.push_back({line, at});
  }
  inside_->wake.notify_all();
}

bool SpeechOutput::settle(std::chrono::milliseconds deadline) {
  std::unique_lock lock(inside_->mutex);
  return inside_->settled.wait_for(lock, deadline,
                                   [&] { return inside_->waiting.empty() && !inside_->busy; });
}

std::string SpeechOutput::voice() const {
  std::lock_guard lock(inside_->mutex);
  return inside_->name;
}

std::string SpeechOutput::why_off() const {
  std::lock_guard lock(inside_->mutex);
  return inside_->why_off;
}

}  // namespace felt
