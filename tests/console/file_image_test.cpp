// A statistics file kept in memory: what the output gives equals what the same fields written to
// a real file leave there, and its text written back through a file gives the same bytes. An
// image that is not whole records ending in the mark is refused.
#include <gtest/gtest.h>

#include <string>

#include "console/data_file.h"
#include "testing/files.h"

namespace felt {
namespace {

using test::read_file;

// Enough fields to fill more than one record, a line end and a quoted name among them.
void write_fields(DataFiles& files, int n) {
  for (int i = 0; i < 40; ++i) files.write_fields(n, false, Int16(i), Single(i * 1.5f));
  files.write_fields(n, true, Double(Single(12345.25f)));
  files.write_item(n, "\"Ann \"");
}

TEST(FileImage, MemoryOutputHoldsTheBytesAFileWouldAndGivesThemBack) {
  test::ScratchDirectory dir;
  DataFiles files;
  files.open_data_file("O", 1, "REAL.DAT");
  write_fields(files, 1);
  files.close_files();
  const std::string on_disk = read_file(dir.path() / "REAL.DAT");

  files.open_memory_output(2);
  write_fields(files, 2);
  const std::string image = files.take_memory_output(2);
  EXPECT_EQ(image, on_disk);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "(memory)"));

  // The text before the mark, written through a file, is the image again.
  const std::optional<std::string> text = image_text(image);
  ASSERT_TRUE(text.has_value());
  files.open_data_file("O", 1, "BACK.DAT");
  files.write_item(1, *text);
  files.close_files();
  EXPECT_EQ(read_file(dir.path() / "BACK.DAT"), image);
}

TEST(FileImage, MemoryOutputIsDroppedByClosingAndItsSlotFreed) {
  test::ScratchDirectory dir;
  DataFiles files;
  files.open_memory_output(1);
  files.write_item(1, "12 ");
  files.close_files();  // nothing to put anywhere
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  files.open_memory_output(1);  // free again
  EXPECT_EQ(files.take_memory_output(1), std::string("\x1a") + std::string(127, '\0'));
}

TEST(FileImage, ImagesThatAreNotWholeRecordsEndingInTheMarkAreRefused) {
  const std::string record_end = std::string("\x1a") + std::string(124, '\0');
  const struct {
    const char* what;
    std::string image;
  } cases[] = {
      {"empty", ""},
      {"short of a record", "12 " + std::string("\x1a") + std::string(10, '\0')},
      {"no mark", std::string(128, '\0')},
      {"text after the mark", "12 \x1a" + std::string(123, '\0') + "5"},
      {"a whole record of padding after the mark", "12 " + record_end + std::string(128, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(image_text(c.image).has_value());
  }
  EXPECT_EQ(image_text("12 " + record_end), "12 ");
}

}  // namespace
}  // namespace felt
