// Files and directories for tests: whole files as bytes, fresh temporary directories.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace felt::test {

namespace fs = std::filesystem;

// The file's bytes ("" when it cannot be read).
std::string read_file(const fs::path& path);
// Replaces the file's contents with `bytes`.
void write_file(const fs::path& path, const std::string& bytes);
// The number the file starts with, or -1 when it does not exist (yet) or holds none.
int number_in(const fs::path& file);

// A new empty directory under the system's temporary directory, its name starting with
// felt-<tag>-; an empty path when none could be made.
fs::path make_temp_dir(std::string_view tag = "test", const fs::path& base = {});

// A fresh directory that is the current one for the life of the object (the games read and write
// their statistics files in the current directory); removed with everything in it at the end.
class ScratchDirectory {
 public:
  // Under `base` when given (e.g. memory, for tests that save thousands of files), else the
  // system's temporary directory.
  explicit ScratchDirectory(std::string_view tag = "scratch", const fs::path& base = {});
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  fs::path previous_;
};

}  // namespace felt::test
