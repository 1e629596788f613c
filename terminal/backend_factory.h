// The one place a back end is made, by name, so that a new one (a web page, say) is one more
// entry here and no program changes.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/backend.h"
#include "console/settings.h"

namespace felt {

// "terminal": the terminal on standard input and output; "scripted": keys from standard input,
// nothing drawn; "web": a page through felt-web, on the socket FELT_WEB_FD names. Throws std::invalid_argument naming the known back ends for any other name, and
// std::runtime_error when the back end cannot be set up (an unusable terminal, an unwritable WAV
// file, a narration file). The sound, the narration and the web socket come from `settings`.
std::unique_ptr<Backend> make_backend(std::string_view name, const Settings& settings = {});

// The names make_backend knows, in the order --help lists them.
std::vector<std::string> backend_names();

// What a program runs on: the back end `settings` names (FELT_BACKEND) when there is one, else the
// terminal when standard input is one, scripted mode otherwise.
std::string_view chosen_backend_name(const Settings& settings);

}  // namespace felt
