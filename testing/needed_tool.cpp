/*
 * Decides whether a group of tests was left out through the environment, and words the failure for
 * a missing tool. The variable is read afresh on each call, and unset counts as empty.
 */
#include "testing/needed_tool.h"

#include <cstdlib>

namespace felt::test {

bool left_out_on_request(std::string_view group) {
  const char* value = std::getenv("FELT_TESTS_WITHOUT");
  const std::string_view words = value ? value : "";
  std::size_t at = 0;
  while (at < words.size()) {
    const std::size_t end = words.find_first_of(" ,", at);
    // Whole words are compared, so "sounds" does not name "sound"; "sound, browser" yields an
    // empty word between its two separators.
    const std::string_view word = words.substr(at, end == std::string_view::npos ? end : end - at);
    if (word == group) return true;
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return false;
}

std::string missing_tool(std::string_view group, std::string_view package) {
  return "this test needs the Debian package " + std::string(package) +
         ", which is not installed (./test installs it); FELT_TESTS_WITHOUT=" +
         std::string(group) + " leaves the " + std::string(group) + " tests out on purpose";
}

}  // namespace felt::test
