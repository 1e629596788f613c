// Preloaded into a program for a benchmark run (LD_PRELOAD): the wall clock stands still at
// FELT_BENCH_CLOCK seconds since the epoch (default 2024-01-01 12:34:56 UTC; run with TZ=UTC), so
// the games, which seed their generator from the time of day, roll the same dice every run. The
// monotonic clock the pauses and tones use is left alone. The programs read the time of day
// through clock_gettime only.
#include <dlfcn.h>

#include <cstdlib>
#include <ctime>

namespace {

using ClockGettime = int (*)(clockid_t, timespec*);

time_t fixed_seconds() {
  static const time_t seconds = [] {
    const char* text = std::getenv("FELT_BENCH_CLOCK");
    return text != nullptr ? static_cast<time_t>(std::atoll(text)) : time_t{1704112496};
  }();
  return seconds;
}

bool is_wall_clock(clockid_t id) {
  return id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE;
}

}  // namespace

extern "C" {

int clock_gettime(clockid_t id, timespec* ts) {
  static const auto next = reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
  if (!is_wall_clock(id)) return next(id, ts);
  ts->tv_sec = fixed_seconds();
  ts->tv_nsec = 0;
  return 0;
}

}  // extern "C"
