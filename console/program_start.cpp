// Where the program that start_program names lives. Program names come in the DOS form, where a
// name without an extension meant EXE; Linux programs carry no extension, so a bare name is
// looked for as it stands and a name with an extension is looked for with it. The match ignores
// case, as DOS did. Only the running program's own directory and the PATH directories are
// searched, never through a shell, and the current directory only when PATH names it.
#include "console/program_start.h"

#include <unistd.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

namespace felt {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return out;
}

bool is_program_file(const fs::path& file) {
  std::error_code ec;
  return fs::is_regular_file(file, ec) && ::access(file.c_str(), X_OK) == 0;
}

// The file in `directory` whose name equals `name` ignoring case. An exact match wins; among
// several names that differ only in case, the first in byte order, so the choice is stable.
std::optional<fs::path> find_in_directory(const fs::path& directory, const std::string& name) {
  if (is_program_file(directory / name)) return directory / name;
  std::error_code ec;
  fs::directory_iterator it(directory, ec);
  if (ec) return std::nullopt;
  std::vector<std::string> matches;
  const std::string wanted = lower(name);
  for (const fs::directory_entry& entry : it) {
    std::string candidate = entry.path().filename().string();
    if (lower(candidate) == wanted && is_program_file(entry.path())) {
      matches.push_back(std::move(candidate));
    }
  }
  if (matches.empty()) return std::nullopt;
  return directory / *std::min_element(matches.begin(), matches.end());
}

// The file name a program name stands for: a drive letter is dropped (there are no drives
// here); a path, an empty name or a name that is only an extension stands for nothing.
std::optional<std::string> file_name_of(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
    name.remove_prefix(2);
  }
  if (name.empty() || name.front() == '.' || name.back() == '.' ||
      name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
    return std::nullopt;
  }
  return std::string(name);
}

}  // namespace

std::optional<fs::path> find_program(std::string_view name, const fs::path& own_directory,
                                     std::string_view path_variable) {
  const std::optional<std::string> file = file_name_of(name);
  if (!file) return std::nullopt;

  std::vector<fs::path> directories;
  if (!own_directory.empty()) directories.push_back(own_directory);
  // PATH entries in order; an empty entry is the old spelling of the current directory.
  for (std::size_t from = 0;;) {
    const std::size_t colon = path_variable.find(':', from);
    const std::string_view entry = path_variable.substr(from, colon - from);
    if (!path_variable.empty()) directories.emplace_back(entry.empty() ? "." : entry);
    if (colon == std::string_view::npos) break;
    from = colon + 1;
  }

  for (const fs::path& directory : directories) {
    if (std::optional<fs::path> found = find_in_directory(directory, *file)) {
      std::error_code ec;
      fs::path absolute = fs::absolute(*found, ec);
      return ec ? *found : absolute.lexically_normal();
    }
  }
  return std::nullopt;
}

fs::path own_directory() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

}  // namespace felt
