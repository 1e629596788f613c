// Starting the next program in this process's place, once the run has unwound: the only exec of
// a run, and the only place that writes what crosses it (console/hand_over.h).
#pragma once

#include <filesystem>

#include "console/hand_over.h"

namespace felt {

// Replaces the process by `program` (argv: its file name alone; never through a shell, so the
// name cannot be reinterpreted), with the environment hand_over_environment makes. Returns only
// when it could not: "Error in EXE file" on standard error and 126, as shells report a program
// found but not runnable.
int start_next_program(const std::filesystem::path& program, const HandOver& hand_over);

}  // namespace felt
