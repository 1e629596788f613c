// The lobby's journal options (--cashout, --export DIR, --report FILE.html) as the user runs them,
// as `lobby` or through the felt command: which journal they read, said first on standard error,
// and every message under the name of the program the user typed.
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string_view>

namespace felt {

// `args` are the arguments after the program's name. The felt command puts `--as-felt DATA_DIR`
// first: the messages then say felt, and without FELT_JOURNAL the journal is DATA_DIR/felt.db
// (lobby's own default is felt.db in the current directory). Output paths are the user's, from
// the current directory either way. Returns the exit status, or nothing when `args` are not a
// journal option.
std::optional<int> run_journal_tool(std::span<const std::string_view> args, std::ostream& out,
                                    std::ostream& err, bool progress);

}  // namespace felt
