/*
 * Reads and writes whole files for tests and makes uniquely named temporary directories.
 * ScratchDirectory builds on these directories and changes the current directory of the whole
 * process, so nested objects must end in reverse order.
 */
#include "testing/files.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace felt::test {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

int number_in(const fs::path& file) {
  std::ifstream in(file);
  int n = -1;
  // A failed extraction can set n to 0, so the stream's state decides, not n.
  return in >> n ? n : -1;
}

fs::path make_temp_dir(std::string_view tag, const fs::path& base) {
  std::string pattern = ((base.empty() ? fs::temp_directory_path() : base) /
                         ("felt-" + std::string(tag) + "-XXXXXX"))
                            .string();
  // mkdtemp replaces the six X's in place, so `pattern` then holds the real name.
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

ScratchDirectory::ScratchDirectory(std::string_view tag, const fs::path& base)
    : path_(make_temp_dir(tag, base)) {
  if (path_.empty()) throw std::runtime_error("cannot make a temporary directory");
  previous_ = fs::current_path();
  fs::current_path(path_);
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  // Goes back before removing the directory; errors are dropped because a destructor must not
  // throw.
  fs::current_path(previous_, ignored);
  fs::remove_all(path_, ignored);
}

}  // namespace felt::test
