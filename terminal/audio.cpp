// The tones of the speaker queue made audible. Whatever plays them, the times come from the
// queue's schedule on the monotonic clock: the WAV writer lays samples out by those times, and
// the ALSA player generates each period from them, so a device that swallows audio instantly (the
// null device) or that cannot be opened at all never changes how long anything takes.
#include "terminal/audio.h"

#include <signal.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/hand_over.h"

#ifdef FELT_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace felt {

namespace {

constexpr int kSampleRate = kSoundSampleRate;
// Well below full scale: a square wave at full scale is harsh on headphones.
constexpr std::int16_t kAmplitude = 8000;

struct Tone {
  double hertz;
  TimePoint start;
  TimePoint end;
};

// The square wave `elapsed` after its tone began: high for the first half of each period.
std::int16_t square_sample(double hertz, std::chrono::nanoseconds elapsed) {
  const double periods = static_cast<double>(elapsed.count()) * 1e-9 * hertz;
  return periods - std::floor(periods) < 0.5 ? kAmplitude : static_cast<std::int16_t>(-kAmplitude);
}

class SilentOutput : public AudioOutput {
 public:
  void play_tone(double, TimePoint, TimePoint) override {}
  void stop() override {}
};

// --- WAV file ---

// A recording is handed from a program to the one it starts (the lobby to a table and back) as
// HandOver::sound_recording, so the next program lays its tones out on the same time line. Only
// a process a recording program started can carry it, so a program started afresh begins a
// fresh file.

constexpr std::size_t kHeaderBytes = 44;

// The header of a mono 16-bit PCM file with `data_bytes` of samples.
std::array<unsigned char, kHeaderBytes> wav_header(std::uint32_t data_bytes) {
  std::array<unsigned char, kHeaderBytes> h{};
  std::size_t at = 0;
  const auto text = [&](const char* t) {
    for (; *t != '\0'; ++t) h[at++] = static_cast<unsigned char>(*t);
  };
  const auto le = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) h[at++] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
  };
  text("RIFF");
  le(36 + data_bytes, 4);
  text("WAVEfmt ");
  le(16, 4);               // fmt chunk size
  le(1, 2);                // PCM
  le(1, 2);                // mono
  le(kSampleRate, 4);
  le(kSampleRate * 2, 4);  // bytes per second
  le(2, 2);                // bytes per frame
  le(16, 2);               // bits per sample
  text("data");
  le(data_bytes, 4);
  return h;
}

void put_le(std::FILE* f, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((v >> (8 * i)) & 0xFF), f);
}

// Speech laid over the tones: both stay audible, and a loud moment clips instead of wrapping.
std::int16_t mixed(std::int16_t a, std::int16_t b) {
  return static_cast<std::int16_t>(std::clamp(a + b, -32768, 32767));
}

class WavOutput : public AudioOutput {
 public:
  WavOutput(const std::filesystem::path& path, std::function<TimePoint()> now,
            const std::optional<WavContinuation>& continues, bool hand_over)
      : path_(path), now_(std::move(now)), hand_over_(hand_over) {
    if (continues) resume(*continues);
    if (file_ == nullptr) file_ = std::fopen(path.c_str(), "w+b");
    if (file_ == nullptr) {
      throw std::runtime_error("cannot record the sound in " + path.string() + ": " +
                               std::strerror(errno));
    }
    tone_end_ = samples_;
    write_header();
  }
  ~WavOutput() override {
    // The program is over: what was scheduled is what would have sounded.
    if (pending_) write_tone(*pending_, pending_->end);
    pending_.reset();
    write_speech(std::nullopt);
    write_header();
    std::fclose(file_);
  }
  WavOutput(const WavOutput&) = delete;
  WavOutput& operator=(const WavOutput&) = delete;

  void play_tone(double hertz, TimePoint start, TimePoint end) override {
    std::lock_guard lock(mutex_);
    if (pending_) write_tone(*pending_, pending_->end);
    if (!origin_) origin_ = start;
    pending_ = Tone{hertz, start, end};
  }

  std::optional<std::string> recording_hand_over() const override {
    if (!hand_over_) return std::nullopt;
    std::lock_guard lock(mutex_);
    const std::string origin =
        origin_ ? std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     origin_->time_since_epoch())
                                     .count())
                : std::string("-");
    return origin + ":" + path_.string();
  }

  void stop() override {
    std::lock_guard lock(mutex_);
    // The tone now sounding is cut off now; one that has not begun never sounds.
    if (pending_) write_tone(*pending_, std::min(pending_->end, now_()));
    pending_.reset();
    // Speech long enough ago that nothing can cut it off any more.
    write_speech(now_() - kSpeechHeld);
    // A file complete after every stop: the program may yet be killed before its end.
    write_header();
    std::fflush(file_);
  }

  bool can_speak() const override { return true; }
  bool records() const override { return true; }

  void play_speech(TimePoint start, std::vector<std::int16_t> samples) override {
    std::lock_guard lock(mutex_);
    if (!origin_) origin_ = start;
    speech_.push_back({sample_index(start), std::move(samples)});
  }

  void cut_speech(TimePoint at) override {
    std::lock_guard lock(mutex_);
    if (!origin_) return;
    const std::int64_t cut = sample_index(at);
    std::erase_if(speech_, [&](const Speech& s) { return s.first >= cut; });
    for (Speech& s : speech_) {
      const auto sounded = static_cast<std::size_t>(cut - s.first);
      if (s.samples.size() > sounded) s.samples.resize(sounded);
    }
  }

 private:
  // Speech is held this long before it goes into the file, so that a prompt said a moment later
  // (and synthesised later still) can yet cut it off where it was said.
  static constexpr std::chrono::seconds kSpeechHeld{5};

  struct Speech {
    std::int64_t first;  // the sample it starts on
    std::vector<std::int16_t> samples;
  };

  // Goes on from the samples already in the file, when it is a recording of this form; anything
  // else (no file, another kind of file) is begun afresh. The samples are counted from the file's
  // length, not its header, which a program killed while recording could not bring up to date.
  void resume(const WavContinuation& continues) {
    file_ = std::fopen(path_.c_str(), "r+b");
    if (file_ == nullptr) return;
    std::array<unsigned char, kHeaderBytes> header{};
    const auto expected = wav_header(0);
    const bool ours =
        std::fread(header.data(), 1, header.size(), file_) == header.size() &&
        std::equal(header.begin(), header.begin() + 4, expected.begin()) &&
        std::equal(header.begin() + 8, header.begin() + 40, expected.begin() + 8);
    if (!ours || std::fseek(file_, 0, SEEK_END) != 0) {
      std::fclose(file_);
      file_ = nullptr;
      return;
    }
    origin_ = continues.origin;
    // Samples without a time line to go on from are dropped; so is a half sample left by a
    // program killed in the middle of one.
    samples_ = origin_ ? (std::ftell(file_) - static_cast<long>(kHeaderBytes)) / 2 : 0;
    if (::ftruncate(::fileno(file_), static_cast<off_t>(kHeaderBytes + samples_ * 2)) != 0) {
      std::fclose(file_);
      file_ = nullptr;
      origin_.reset();
      samples_ = 0;
    }
  }


  std::int64_t sample_index(TimePoint t) const {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t - *origin_).count();
    return (ns * kSampleRate + 500'000'000) / 1'000'000'000;
  }

  void write_tone(const Tone& tone, TimePoint until) {
    const std::int64_t first = sample_index(tone.start);
    const std::int64_t last = sample_index(until);
    // Silence up to the tone's start; rounding may make consecutive tones share a sample edge,
    // never overlap.
    const std::int64_t from = std::max(tone_end_, first);
    std::vector<std::int16_t> wave;
    for (std::int64_t i = from; i < last; ++i) {
      const auto elapsed = std::chrono::nanoseconds((i - first) * 1'000'000'000 / kSampleRate);
      wave.push_back(square_sample(tone.hertz, elapsed));
    }
    mix_in(from, wave);
    tone_end_ = std::max({tone_end_, first, last});
  }

  // The held speech that starts before `until` (all of it with none) goes into the file.
  void write_speech(std::optional<TimePoint> until) {
    if (!origin_) return;
    const std::int64_t limit = until ? sample_index(*until) : INT64_MAX;
    while (!speech_.empty() && speech_.front().first < limit) {
      mix_in(speech_.front().first, speech_.front().samples);
      speech_.pop_front();
    }
  }

  // Adds `wave` to the file from sample `first` on: over the samples already there it mixes,
  // past them it extends the file (with silence up to `first`). Samples before the time line
  // began are lost.
  void mix_in(std::int64_t first, const std::vector<std::int16_t>& wave) {
    std::size_t k = first < 0 ? static_cast<std::size_t>(-first) : 0;
    std::int64_t at = std::max<std::int64_t>(first, 0);
    if (at < samples_ && k < wave.size()) {
      const auto n = static_cast<std::size_t>(
          std::min<std::int64_t>(samples_ - at, static_cast<std::int64_t>(wave.size() - k)));
      std::vector<unsigned char> bytes(n * 2);
      const long offset = static_cast<long>(kHeaderBytes) + static_cast<long>(at) * 2;
      std::fseek(file_, offset, SEEK_SET);
      if (std::fread(bytes.data(), 1, bytes.size(), file_) == bytes.size()) {
        for (std::size_t j = 0; j < n; ++j) {
          const auto there = static_cast<std::int16_t>(bytes[2 * j] | (bytes[2 * j + 1] << 8));
          const auto v = static_cast<std::uint16_t>(mixed(there, wave[k + j]));
          bytes[2 * j] = static_cast<unsigned char>(v & 0xFF);
          bytes[2 * j + 1] = static_cast<unsigned char>(v >> 8);
        }
        std::fseek(file_, offset, SEEK_SET);
        std::fwrite(bytes.data(), 1, bytes.size(), file_);
      }
      at += static_cast<std::int64_t>(n);
      k += n;
    }
    std::fseek(file_, 0, SEEK_END);
    for (; samples_ < at; ++samples_) put_le(file_, 0, 2);
    for (; k < wave.size(); ++k, ++samples_) put_le(file_, static_cast<std::uint16_t>(wave[k]), 2);
  }

  void write_header() {
    const auto header = wav_header(static_cast<std::uint32_t>(samples_ * 2));
    std::fseek(file_, 0, SEEK_SET);
    std::fwrite(header.data(), 1, header.size(), file_);
    std::fseek(file_, 0, SEEK_END);
  }

  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  std::function<TimePoint()> now_;
  bool hand_over_;                   // tells the programs this one starts where it stands
  mutable std::mutex mutex_;         // the game's thread plays tones, the speech thread speech
  std::optional<TimePoint> origin_;  // the file's time zero: the first tone's (or speech's) start
  std::optional<Tone> pending_;      // written when the next tone, a stop or the end comes
  std::deque<Speech> speech_;        // held until nothing can cut it off, in the order said
  std::int64_t samples_ = 0;         // in the file
  std::int64_t tone_end_ = 0;        // where the tones written so far end (speech may go on)
};

// The recording a program that started this one handed over, when it is of the same file.
std::optional<WavContinuation> handed_over(const std::filesystem::path& file) {
  const char* value = std::getenv(kSoundRecordingVariable);
  if (value == nullptr) return std::nullopt;
  const std::string_view text = value;
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || text.substr(colon + 1) != file.string()) {
    return std::nullopt;
  }
  WavContinuation continues;
  const std::string origin(text.substr(0, colon));
  if (origin != "-") {
    char* end = nullptr;
    errno = 0;
    const long long ns = std::strtoll(origin.c_str(), &end, 10);
    if (errno != 0 || end == origin.c_str() || *end != '\0') return std::nullopt;
    continues.origin = TimePoint(std::chrono::duration_cast<Clock::duration>(
        std::chrono::nanoseconds(ns)));
  }
  return continues;
}

// --- ALSA ---

#ifdef FELT_HAVE_ALSA

// alsa-lib reports its troubles on standard error, which is the game's screen.
void silent_alsa_errors(const char*, int, const char*, int, const char*, ...) {}

class AlsaOutput : public AudioOutput {
 public:
  static std::unique_ptr<AudioOutput> open(const std::string& device) {
    snd_lib_error_set_handler(silent_alsa_errors);
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
      return nullptr;
    }
    constexpr unsigned kLatencyMicroseconds = 100'000;
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kSampleRate,
                           1, kLatencyMicroseconds) < 0) {
      snd_pcm_close(pcm);
      return nullptr;
    }
    // Start playing with the first samples written: the player keeps only a short lead over the
    // clock, and a device that waited for a full buffer would hold every tone back by that much.
    snd_pcm_sw_params_t* sw = nullptr;
    if (snd_pcm_sw_params_malloc(&sw) == 0) {
      if (snd_pcm_sw_params_current(pcm, sw) == 0 &&
          snd_pcm_sw_params_set_start_threshold(pcm, sw, 1) == 0) {
        snd_pcm_sw_params(pcm, sw);
      }
      snd_pcm_sw_params_free(sw);
    }
    return std::make_unique<AlsaOutput>(pcm);
  }

  explicit AlsaOutput(snd_pcm_t* pcm) : pcm_(pcm) {
    // Signals (Ctrl+Break, terminal resizes) belong to the game's thread, not the player's.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    thread_ = std::thread([this] { run(); });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }

  ~AlsaOutput() override {
    {
      std::lock_guard lock(mutex_);
      shutting_down_ = true;
    }
    wake_.notify_all();
    thread_.join();
    snd_pcm_drop(pcm_);
    snd_pcm_close(pcm_);
  }
  AlsaOutput(const AlsaOutput&) = delete;
  AlsaOutput& operator=(const AlsaOutput&) = delete;

  void play_tone(double hertz, TimePoint start, TimePoint end) override {
    {
      std::lock_guard lock(mutex_);
      tones_.push_back(Tone{hertz, start, end});
    }
    wake_.notify_all();
  }

  void stop() override {
    {
      std::lock_guard lock(mutex_);
      tones_.clear();
      stop_requested_ = true;
    }
    wake_.notify_all();
  }

  bool can_speak() const override { return true; }

  void play_speech(TimePoint start, std::vector<std::int16_t> samples) override {
    {
      std::lock_guard lock(mutex_);
      speech_.push_back({start, std::move(samples)});
    }
    wake_.notify_all();
  }

  void cut_speech(TimePoint at) override {
    std::lock_guard lock(mutex_);
    std::erase_if(speech_, [&](const Speech& s) { return s.start >= at; });
    for (Speech& s : speech_) {
      const std::size_t sounded = samples_between(s.start, at);
      if (s.samples.size() > sounded) s.samples.resize(sounded);
    }
  }

 private:
  struct Speech {
    TimePoint start;
    std::vector<std::int16_t> samples;
  };

  static std::size_t samples_between(TimePoint from, TimePoint to) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count();
    return ns <= 0 ? 0 : static_cast<std::size_t>(ns * kSampleRate / 1'000'000'000);
  }

  // How far ahead of the clock samples are generated, and how often the player wakes to top up.
  static constexpr std::chrono::milliseconds kLead{40};
  static constexpr std::chrono::milliseconds kTopUp{10};

  void run() {
    std::vector<std::int16_t> samples;
    TimePoint cursor{};  // the time of the next sample to hand to the device
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] {
        return shutting_down_ || stop_requested_ || !tones_.empty() || !speech_.empty();
      });
      if (shutting_down_) return;
      if (stop_requested_) {
        stop_requested_ = false;
        lock.unlock();
        snd_pcm_drop(pcm_);
        snd_pcm_prepare(pcm_);
        lock.lock();
        cursor = TimePoint{};
        continue;
      }
      const TimePoint now = Clock::now();
      // After an idle spell (or falling behind) the device picks up from the present.
      if (cursor < now) cursor = now;
      fill(samples, cursor, now + kLead);
      lock.unlock();
      write(samples);
      lock.lock();
      wake_.wait_until(lock, now + kTopUp, [&] { return shutting_down_ || stop_requested_; });
    }
  }

  // Samples from `cursor` up to `horizon` by the schedule; drops the tones that are over.
  void fill(std::vector<std::int16_t>& samples, TimePoint& cursor, TimePoint horizon) {
    samples.clear();
    const auto span = std::chrono::duration_cast<std::chrono::nanoseconds>(horizon - cursor);
    const std::int64_t frames = span.count() * kSampleRate / 1'000'000'000;
    for (std::int64_t i = 0; i < frames; ++i) {
      const TimePoint t = cursor + std::chrono::nanoseconds(i * 1'000'000'000 / kSampleRate);
      while (!tones_.empty() && tones_.front().end <= t) tones_.pop_front();
      const bool sounding = !tones_.empty() && tones_.front().start <= t;
      std::int16_t sample =
          sounding ? square_sample(tones_.front().hertz, t - tones_.front().start) : std::int16_t{0};
      while (!speech_.empty() &&
             samples_between(speech_.front().start, t) >= speech_.front().samples.size())
        speech_.pop_front();
      if (!speech_.empty() && speech_.front().start <= t)
        sample = mixed(sample, speech_.front().samples[samples_between(speech_.front().start, t)]);
      samples.push_back(sample);
    }
    cursor += std::chrono::nanoseconds(frames * 1'000'000'000 / kSampleRate);
  }

  void write(const std::vector<std::int16_t>& samples) {
    std::size_t done = 0;
    for (int attempts = 0; done < samples.size() && attempts < 4; ++attempts) {
      const snd_pcm_sframes_t n = snd_pcm_writei(pcm_, samples.data() + done, samples.size() - done);
      if (n >= 0) {
        done += static_cast<std::size_t>(n);
      } else if (n == -EAGAIN) {
        snd_pcm_wait(pcm_, static_cast<int>(kTopUp.count()));
      } else if (snd_pcm_recover(pcm_, static_cast<int>(n), 1) < 0) {
        return;  // a device that cannot go on: the schedule goes on without it
      }
    }
  }

  snd_pcm_t* pcm_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Tone> tones_;
  std::deque<Speech> speech_;  // in the order said, none overlapping
  bool stop_requested_ = false;
  bool shutting_down_ = false;
  std::thread thread_;  // last: starts once everything it uses exists
};

#endif  // FELT_HAVE_ALSA

}  // namespace

std::unique_ptr<AudioOutput> make_wav_output(const std::filesystem::path& file,
                                             std::function<TimePoint()> now,
                                             std::optional<WavContinuation> continues) {
  return std::make_unique<WavOutput>(file, std::move(now), continues, false);
}

std::unique_ptr<AudioOutput> make_audio_output(const SoundSetting& setting) {
  if (setting.kind == SoundSetting::Kind::off) return std::make_unique<SilentOutput>();
  if (setting.kind == SoundSetting::Kind::wav) {
    const std::filesystem::path file(setting.target);
    return std::make_unique<WavOutput>(file, Clock::now, handed_over(file), true);
  }
#ifdef FELT_HAVE_ALSA
  // "alsa:DEVICE" picks another ALSA device than the default one (a second card, "null").
  const std::string device =
      setting.kind == SoundSetting::Kind::alsa ? setting.target : std::string("default");
  if (std::unique_ptr<AudioOutput> alsa = AlsaOutput::open(device)) return alsa;
#endif
  return std::make_unique<SilentOutput>();
}

}  // namespace felt
