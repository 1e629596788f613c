// Error numbers, messages and the place written in a report.
#include "console/error.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/screen.h"

namespace felt {
namespace {

TEST(ErrorMessage, EveryRaisedNumberHasItsText) {
  // Numbers 0 and 99 have no text of their own and share the fallback.
  const std::pair<int, const char*> cases[] = {
      {5, "Illegal function call"},  {6, "Overflow"},
      {7, "Out of memory"},          {11, "Division by zero"},
      {52, "Bad file number"},       {53, "File not found"},
      {54, "Bad file mode"},         {55, "File already open"},
      {61, "Disk full"},             {62, "Input past end"},
      {67, "Too many files"},        {70, "Disk Write Protect"},
      {71, "Disk not Ready"},        {72, "Disk Media Error"},
      {0, "Unprintable error"},      {99, "Unprintable error"},
  };
  for (const auto& [number, text] : cases) EXPECT_EQ(error_message(number), text) << number;
}

TEST(RunTimeError, ReportLineHasCapitalHexPlace) {
  // Segment and offset each print as four upper-case hex digits, zero-padded, so segment 0 gives
  // 0000. The outer parentheses keep the commas inside the braces from splitting the macro's
  // arguments.
  EXPECT_EQ((RunTimeError{53, 0x1A2B, 0x00C0}.report_line()),
            "File not found at address 1A2B:00C0");
  EXPECT_EQ((RunTimeError{5, 0, 0xFFFF}.report_line()),
            "Illegal function call at address 0000:FFFF");
}

// Returns a copy of the error f raises. If none comes, ADD_FAILURE marks the test failed but lets
// it run on with a value-initialized error; FAIL would not compile here, as it needs a void
// function.
template <class F>
RunTimeError caught(F&& f) {
  try {
    f();
  } catch (const RunTimeError& e) {
    return e;
  }
  ADD_FAILURE() << "nothing raised";
  return {};
}

TEST(RaiseError, PlaceIsStableForOneCallSite) {
  std::vector<RunTimeError> raised;
  // Both passes must go through this one call; two written-out calls on separate lines would have
  // different offsets.
  for (int i = 0; i < 2; ++i) raised.push_back(caught([] { raise_error(kOverflow); }));
  EXPECT_EQ(raised[0].number, kOverflow);
  EXPECT_EQ(raised[0].report_line(), raised[1].report_line());
}

TEST(RaiseError, PlaceTellsLinesAndFilesApart) {
  // Keep these two calls on adjacent lines: the offset follows the source line, so a line put
  // between them breaks the + 1 check below.
  const RunTimeError first = caught([] { raise_error(kOverflow); });
  const RunTimeError second = caught([] { raise_error(kDiskFull); });
  EXPECT_EQ(second.number, kDiskFull);
  EXPECT_EQ(first.segment, second.segment) << "same file";
  EXPECT_EQ(second.offset, first.offset + 1) << "the next line";

  // The refused cursor move raises its error from another source file, which must show as a
  // different segment.
  Screen screen;
  const RunTimeError elsewhere = caught([&] { screen.move_cursor(0, 1); });
  EXPECT_EQ(elsewhere.number, kIllegalFunctionCall);
  EXPECT_NE(elsewhere.segment, first.segment) << "another file";
}

}  // namespace
}  // namespace felt
