// An existing result file against the lines its inputs give, on the shipped
// example and its expected result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/ResultComparison.h"
#include "support/TestSupport.h"

namespace shipmatch::check {
namespace {

TEST(ResultComparisonTest, TheExampleAgainstChangedCopiesOfItsResult) {
  const std::string example = std::string(SHIPMATCH_SOURCE_DIR) + "/examples/";
  const std::string expected = readFile(example + "expected/shipcr017.dat");
  ASSERT_EQ(expected.size(), 40u * 47u);
  // The example's own lines, as the run writes them (the agreement tests
  // hold the run to them), each the event of the same line.
  std::vector<int> lines;
  for (int line = 1; line <= 40; ++line) lines.push_back(line);
  const LinesWritten read{expected, lines, "times017.dat"};

  EXPECT_TRUE(compareResultFile(read, expected).current);
  EXPECT_TRUE(compareResultFile(LinesWritten{{}, {}, ""}, "").current);

  // Byte offsets in the expected file: line L column C is at (L-1)*47 + C-1.
  const auto at = [](int line, int column) { return static_cast<std::size_t>((line - 1) * 47 + column - 1); };
  struct Case {
    const char* name;
    std::string bytes;
    int line;
    int column;
    const char* field;
  };
  std::string changedValue = expected;
  changedValue[at(12, 36)] = changedValue[at(12, 36)] == '1' ? '2' : '1';
  std::string changedTag = expected;
  changedTag[at(3, 1)] = '7';
  std::string lineFeedOnly = expected;
  lineFeedOnly.erase(at(1, 46), 1);
  const Case cases[] = {
      {"a value of line 12", changedValue, 12, 36, "primary value"},
      {"a tag", changedTag, 3, 1, "tag"},
      {"LF for CR LF", lineFeedOnly, 1, 46, "line end"},
      {"cut in line 30", expected.substr(0, at(30, 16)), 30, 16, "scaled value"},
      {"empty", "", 1, 1, "tag"},
      {"a line more", expected + expected.substr(0, 47), 41, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ResultComparison comparison = compareResultFile(read, c.bytes);
    EXPECT_FALSE(comparison.current);
    ASSERT_TRUE(comparison.firstDifference);
    EXPECT_EQ(comparison.firstDifference->line, c.line);
    EXPECT_EQ(comparison.firstDifference->column, c.column);
    EXPECT_EQ(comparison.firstDifference->field, c.field);
    if (c.line <= 40) {
      ASSERT_TRUE(comparison.firstDifference->eventPlace);
      EXPECT_EQ(comparison.firstDifference->eventPlace->file, "times017.dat");
      EXPECT_EQ(comparison.firstDifference->eventPlace->line, c.line);
    } else {
      EXPECT_FALSE(comparison.firstDifference->eventPlace);
    }
  }
}

}  // namespace
}  // namespace shipmatch::check
