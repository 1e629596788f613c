// Sequential text data files (the statistics files): numbered slots, 128-byte records, the
// end-of-file mark 26, and the reader's field syntax. An output file is written under a temporary
// name beside the target and replaces it (fsync, rename) only when it is closed complete, so a
// failed save never destroys the previous file; it keeps the old file's owner, group, mode and
// symbolic link. Only regular files are used. A run-time error raised here carries the file's
// name and the system's reason as its detail; a failed read also names the field (counted from 1
// per opened input file): "CRAPS.DAT, field 12: the file ends before this field".
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "console/file_fields.h"
#include "console/number.h"

namespace felt {

// True only when nothing at all has that name (a dangling symbolic link is there): the one case
// in which a fresh statistics file may be created.
bool data_file_absent(std::string_view name);

class DataFiles {
 public:
  DataFiles();
  ~DataFiles();  // abandons whatever is still open
  DataFiles(const DataFiles&) = delete;
  DataFiles& operator=(const DataFiles&) = delete;

  // mode: "I" input or "O" output (first letter, either case); file number 1..127.
  void open_data_file(std::string_view mode, int file_number, std::string_view name);
  // Output that only ever creates: "Too many files" when the name exists, now or when the file
  // is closed (a dangling symbolic link exists too), so nothing already there is replaced.
  void create_data_file(int file_number, std::string_view name);

  void read_field(int file_number, Int16& target);
  void read_field(int file_number, Single& target);
  void read_field(int file_number, Double& target);
  void read_field(int file_number, std::string& target);
  template <class Kind>
  void read_field(int file_number, FlagField<Kind, bool> flag) {
    Kind v{};
    read_field(file_number, v);
    flag.on = v != Kind(0);
  }
  template <class Kind, class Whole>
  void read_field(int file_number, WholeField<Kind, Whole> field) {
    Kind v{};
    read_field(file_number, v);
    const bool whole = v == Kind(std::trunc(v)) && v >= Kind(-32768) && v <= Kind(32767);
    field.value = whole ? Whole(static_cast<int>(v)) : field.otherwise;
  }
  void read_field(int file_number, QuotedField<std::string> field) {
    read_field(file_number, field.text);
  }
  template <class... T>
  void read_fields(int file_number, T&... targets) {
    (read_field(file_number, targets), ...);
  }
  // A field list (file_fields.h), field by field.
  template <class... F>
  void read_field_list(int file_number, const std::tuple<F...>& list) {
    std::apply([&](auto&... field) { (read_field(file_number, field), ...); }, list);
  }

  // Numbers in free form plus one blank; texts byte for byte.
  void write_item(int file_number, Int16 v);
  void write_item(int file_number, Single v);
  void write_item(int file_number, Double v);
  void write_item(int file_number, std::string_view text);
  template <class Kind, class Flag>
  void write_item(int file_number, const FlagField<Kind, Flag>& flag) {
    write_item(file_number, flag.on ? flag.on_value : Kind(0));
  }
  template <class Kind, class Whole>
  void write_item(int file_number, const WholeField<Kind, Whole>& field) {
    write_item(file_number, static_cast<Kind>(whole_number(field.value)));
  }
  template <class Text>
  void write_item(int file_number, const QuotedField<Text>& field) {
    write_item(file_number, "\"" + field.text + "\"");
  }
  void write_line_end(int file_number);
  template <class... T>
  void write_fields(int file_number, bool line_end, const T&... items) {
    (write_item(file_number, items), ...);
    if (line_end) write_line_end(file_number);
  }
  template <class... F>
  void write_field_list(int file_number, bool line_end, const std::tuple<F...>& list) {
    std::apply([&](const auto&... field) { write_fields(file_number, line_end, field...); }, list);
  }

  // Closes every open file: output files get their end-of-file mark and replace their target.
  void close_files();
  // After a run-time error: input files are closed, unfinished output files are dropped and the
  // files they would have replaced stay as they were.
  void abandon_files();

 private:
  struct Slot;
  Slot& slot(int file_number);  // "Bad file number" unless open
  void check_free(int file_number) const;
  void open_input(int file_number, const std::string& name);
  void open_output(int file_number, const std::string& name, bool append, bool exclusive);
  // The directory refused the temporary file: write the target itself, keeping its old bytes.
  static void open_in_place(Slot& s, int create_err);
  static void discard_output(Slot& s);
  // Output: a failed write drops the slot and its temporary file, then raises `number`, or the
  // number `err` gives a write.
  [[noreturn]] void fail_output(int file_number, int err, int number = 0);
  void put_byte(int file_number, std::uint8_t byte);
  void write_record(int file_number);
  void finish_output(int file_number);
  void finish_in_place(int file_number);
  // Input: the next record; the byte ahead (zeros skipped, -1 at the end); one field's bytes.
  static void fill_record(Slot& s);
  static int peek_byte(Slot& s);
  std::string read_raw_field(int file_number, bool numeric);
  // A numeric field through `convert`; an error it raises names the field.
  template <class Number>
  Number read_number(int file_number, Number (*convert)(std::string_view));

  std::unique_ptr<Slot> slots_[128];  // index 0 unused: files are numbered from 1
};

}  // namespace felt
