// The system side of the statistics files, apart from their text: what a name leads to (links
// followed, only regular files accepted), which system errors become which run-time error
// numbers, the reason text for standard error, and the clean-up of temporary files that an
// interrupted save left behind. Everything here returns codes; data_file raises the errors.
#pragma once

#include <string>

namespace felt {

// Failures the system has no errno for, used where an errno would be.
constexpr int kNotRegular = -2;   // a directory, FIFO, device or socket where a file should be
constexpr int kReadOnlyFile = -3;  // a file without write permission, which a save must not replace

// Run-time error numbers for system errors (errno, or the codes above), by what was being done.
int read_error_number(int err);    // opening or reading an input file
int write_error_number(int err);   // writing, syncing or renaming an output file
int create_error_number(int err);  // creating the temporary output file

// "NAME: reason", the reason being the system's text for `err` (or for the codes above).
std::string reason_text(const std::string& name, int err);

// True only when nothing at all has that name: a dangling symbolic link is there.
bool path_absent(const std::string& name);

// The file that `name` finally leads to, each symbolic link followed in turn; a link to a file
// that does not exist leads to that file's name. 0, or errno (ELOOP for a loop).
int resolve_links(const std::string& name, std::string& resolved);

std::string directory_of(const std::string& name);
std::string base_of(const std::string& name);

// The temporary file an output file is written to before it replaces `target`:
// ".NAME.<pid>.<file number>.<attempt>.tmp" beside it.
std::string temporary_name(const std::string& target, int file_number, int attempt);

// Removes the temporary files of `target` (the name pattern above) whose process has ended. A
// save cut short by a power cut or a kill leaves one behind; nothing else would ever remove it.
void remove_stale_temporaries(const std::string& target);

// Opens an existing regular file without waiting on it (opening a FIFO or a device could block
// for ever or act on the device): the descriptor, or -1 with `err` set to errno or kNotRegular.
int open_regular(const std::string& name, int flags, int& err);

}  // namespace felt
