// The journal options with their journal named; see journal_tools.h.
#include "lobby/journal_tools.h"

#include <filesystem>
#include <streambuf>
#include <string>
#include <utility>

#include "lobby/cashout.h"
#include "lobby/export.h"
#include "console/settings.h"
#include "lobby/report_html.h"

namespace felt {
namespace {

constexpr std::string_view kOwnName = "lobby: ";

// Passes lines on to `target`, with the lobby's name at the start of a line replaced by the
// program the user ran: the report, export and cash-out routines speak as the lobby.
class RenamingBuffer : public std::streambuf {
 public:
  RenamingBuffer(std::streambuf* target, std::string name) : target_(target), name_(std::move(name)) {}
  ~RenamingBuffer() override { sync(); }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    line_ += traits_type::to_char_type(c);
    if (c == '\n') pass_on();
    return c;
  }
  int sync() override {
    pass_on();
    return target_->pubsync();
  }

 private:
  void pass_on() {
    if (line_.empty()) return;
    if (at_line_start_ && line_.starts_with(kOwnName)) line_.replace(0, kOwnName.size() - 2, name_);
    target_->sputn(line_.data(), static_cast<std::streamsize>(line_.size()));
    at_line_start_ = line_.back() == '\n';
    line_.clear();
  }

  std::streambuf* target_;
  std::string name_;
  std::string line_;
  bool at_line_start_ = true;
};

std::string shown(const std::filesystem::path& file) {
  return file.has_parent_path() ? file.string() : "./" + file.string();
}

}  // namespace

std::optional<int> run_journal_tool(std::span<const std::string_view> args, std::ostream& out,
                                    std::ostream& err, bool progress) {
  std::string name = "lobby";
  std::optional<std::filesystem::path> data_dir;
  if (args.size() >= 2 && args[0] == "--as-felt") {
    name = "felt";
    data_dir = std::filesystem::path(args[1]);
    args = args.subspan(2);
  }
  const bool cashout = args.size() == 1 && args[0] == "--cashout";
  const bool exporting = args.size() == 2 && args[0] == "--export";
  const bool report = args.size() == 2 && args[0] == "--report";
  if (!cashout && !exporting && !report) {
    if (name == "lobby") return std::nullopt;
    err << name << ": unexpected argument '" << (args.empty() ? "" : args.back())
        << "' (try --help)\n";
    return 2;
  }

  // FELT_JOURNAL first, as for the tables; then the directory the program keeps its files in.
  // Read here, once: a journal option runs instead of the program, so no other start reads them.
  JournalSetting journal = settings_from_environment().settings.journal;
  if (journal.off) {
    // Nothing to name: each option says that the journal is off.
  } else if (!journal.named.empty()) {
    err << name << ": the journal of play " << shown(journal.named) << " (FELT_JOURNAL)\n";
  } else if (data_dir) {
    journal.named = *data_dir / "felt.db";
    err << name << ": the journal of play " << journal.named.string() << " (the data directory)\n";
  } else {
    err << name << ": the journal of play ./felt.db (the current directory)\n";
  }

  RenamingBuffer renamed(err.rdbuf(), name);
  std::ostream messages(&renamed);
  const std::optional<std::filesystem::path> file = journal.file();
  const int status = cashout ? print_cashout(file, out, messages)
                     : exporting
                         ? export_journal(file, std::string(args[1]), out, messages, progress)
                         : write_report(file, std::string(args[1]), messages, progress);
  messages.flush();
  return status;
}

}  // namespace felt
