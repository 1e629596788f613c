// Finding the program that start_program names: case-insensitive, the DOS extension rule mapped to
// Linux executables, the running program's own directory first, then PATH; never a shell, never the
// current directory unless PATH names it.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace felt {

std::optional<std::filesystem::path> find_program(std::string_view name,
                                                  const std::filesystem::path& own_directory,
                                                  std::string_view path_variable);

// The directory of the running executable (/proc/self/exe).
std::filesystem::path own_directory();

}  // namespace felt
