// How much of a soak run this build can afford. The full counts take a few seconds each in an
// optimised build; under AddressSanitizer and UndefinedBehaviorSanitizer the same code runs
// several times slower, so there a soak runs a tenth of them and stays within a test's time.
#pragma once

namespace felt::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif
#else
inline constexpr bool kSanitizedBuild = false;
#endif

// `full` in an ordinary build, a tenth of it under the sanitizers.
constexpr long soak_count(long full) { return kSanitizedBuild ? full / 10 : full; }

}  // namespace felt::test
