/*
 * Checks how one match row becomes a fixed 45-column text line ending in CR LF. Rows go through
 * openUnit, writeMatchRow and closeUnit on unit 3 and the file's bytes are compared, while
 * buildLine and formatToText are checked directly against resultLineLayout and resultLineFormat.
 * Each integer field is zero-padded to its width and each real gets four decimals. A value that
 * does not fit fills only its own field with asterisks, leaving the blanks between fields and
 * every other field unchanged.
 */
#include "matching/ResultWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "matching/MatchRow.h"
#include "records/Units.h"
#include "support/TestSupport.h"

namespace shipmatch {
namespace {

// Multiplier applied to a raw value before it is stored as scaledValue; 100 times it is
// 51.48000121, written as 51.4800.
constexpr double scaleFactor = 0.5148000121116638;

class ResultWriterTest : public ::testing::Test {
 protected:
  // The bytes of a result file after `rows` are written to it as unit 3.
  std::string writeRows(std::initializer_list<MatchRow> rows) {
    const std::string path = dir_.file("shipcr017.dat");
    // openUnit, writeMatchRow and closeUnit each give back an empty result on success, so
    // EXPECT_FALSE flags any failure; unit 3 must be open before unitFile(3) is used.
    EXPECT_FALSE(openUnit(3, path));
    for (const MatchRow& row : rows) EXPECT_FALSE(writeMatchRow(unitFile(3), row));
    EXPECT_FALSE(closeUnit(3));
    return readFile(path);
  }

  TempDir dir_;
};

// Only tag and time are set; the expected output of such a row shows the three value fields
// defaulting to -99.9999 and primaryOffset to 0.0417.
MatchRow eventRow(int tag, int hour, int minute, int second) {
  MatchRow row;
  row.tag = tag;
  row.hour = hour;
  row.minute = minute;
  row.second = second;
  return row;
}

TEST_F(ResultWriterTest, WorkedExamples) {
  const MatchRow unmatched = eventRow(3, 14, 5, 9);

  // Event 1 on day 100 at 12:30:00 against one ship record at 100.52 / 100.53
  // with columns 3 to 5 equal to 12.5, 7.25 and 100.
  const double eventDay = ((100.0 + 12 / 24.0) + 30 / 1440.0) + 0 / 86400.0;
  MatchRow matched = eventRow(1, 12, 30, 0);
  matched.scaledValue = 100.0 * scaleFactor;
  matched.secondaryValue = 12.5;
  matched.primaryValue = 7.25;
  // eventDay is 100 + 12/24 + 30/1440 = 100.520833, so the offset is 0.000833, printed as 0.0008.
  matched.primaryOffset = std::fabs(100.52 - eventDay);

  EXPECT_EQ(writeRows({unmatched, matched}),
            "3 14 05 09 -99.9999 -99.9999 -99.9999  0.0417\r\n"
            "1 12 30 00  51.4800  12.5000   7.2500  0.0008\r\n");
}

TEST_F(ResultWriterTest, FieldsThatDoNotFitLeaveTheRestOfTheLineIntact) {
  MatchRow wideTag = eventRow(12, 7, 0, 59);
  MatchRow negativeTag = eventRow(-1, 100, -1, 5);
  negativeTag.scaledValue = -250.0 * scaleFactor;  // about -128.7
  negativeTag.primaryOffset = 0.0;
  MatchRow tinyValues = eventRow(9, 99, 99, 99);
  tinyValues.scaledValue = -0.00004;
  tinyValues.secondaryValue = 1e-310;
  tinyValues.primaryValue = 999.99996;
  tinyValues.primaryOffset = 1e-310;

  // Tag 12 overflows its one column and gives '*'; hour 100 and minute -1 overflow two columns;
  // -128.7 needs nine characters; 999.99996 rounds to 1000.0000; the denormal 1e-310 prints as
  // asterisks, while -0.00004 rounds to 0.0000 with no sign.
  EXPECT_EQ(writeRows({wideTag, negativeTag, tinyValues}),
            "* 07 00 59 -99.9999 -99.9999 -99.9999  0.0417\r\n"
            "* ** ** 05 ******** -99.9999 -99.9999  0.0000\r\n"
            "9 99 99 99   0.0000 ******** ******** *******\r\n");
}

TEST_F(ResultWriterTest, AFailedWriteIsGivenBack) {
  const std::string path = dir_.file("shipcr017.dat");
  ASSERT_FALSE(openUnit(3, "/dev/full"));
  const std::optional<Failure> failure = writeMatchRow(unitFile(3), eventRow(1, 2, 3, 4));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->message, 38);
  EXPECT_EQ(failure->unit, 3);
  EXPECT_EQ(failure->name, "/dev/full");
  EXPECT_EQ(failure->osError, ENOSPC);
  EXPECT_FALSE(closeUnit(3));
}

std::vector<std::vector<FieldValue>> resultLineValueSamples() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  return {
      {3, 14, 5, 9, -99.9999008178711, -99.9999008178711, -99.9999008178711, 0.041669998317956924},
      {0, 0, 0, 0, 0.0, -0.0, -0.00004, 0.0},
      {INT32_MIN, INT32_MIN, -1, 100, -1e300, 1e300, 1e-310, -1e-310},
      {INT32_MAX, 99, 999, INT32_MAX, 999.99996, -100.0, nan, 1e9},
      {12, -1, 7, 59, 999.9999, -99.99994, 0.5, 9.99996},
  };
}

TEST(ResultLineFormatTest, EveryLineIsFortyFiveColumnsWithFixedBlanks) {
  for (const auto& values : resultLineValueSamples()) {
    char line[45];
    const std::size_t extent = buildLine(line, resultLineLayout, values);
    ASSERT_EQ(extent, 45U);
    for (const int column : {2, 5, 8, 11, 20, 29, 38}) EXPECT_EQ(line[column - 1], ' ') << "column " << column;
    // formatToText with the same values must produce exactly the bytes buildLine placed, so the
    // layout table and the format agree.
    EXPECT_EQ(formatToText(resultLineFormat, values, 45), std::string(line, 45));
  }
}

TEST(ResultLineFormatTest, ColumnsOfEachField) {
  // Field i occupies columns starts[i] up to starts[i]+widths[i]; the gaps at 1, 4, 7, 10, 19, 28
  // and 37 are the blanks checked above. The four integer fields show as many digits as their
  // width, the four reals four decimals.
  const std::size_t starts[] = {0, 2, 5, 8, 11, 20, 29, 38};
  const int widths[] = {1, 2, 2, 2, 8, 8, 8, 7};
  ASSERT_EQ(resultLineLayout.fields.size(), 8U);
  EXPECT_EQ(resultLineLayout.reach, 45U);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(resultLineLayout.fields[i].start, starts[i]) << i;
    EXPECT_EQ(resultLineLayout.fields[i].width, widths[i]) << i;
    EXPECT_EQ(resultLineLayout.fields[i].digits, i < 4 ? widths[i] : 4) << i;
  }
  const FieldValue values[] = {12, 7, 100, -1, -250 * 0.5148000121116638, 0.0, 999.9999, 0.041669998317956924};
  EXPECT_EQ(formatToText(resultLineFormat, values, 45), "* 07 ** ** ********   0.0000 999.9999  0.0417");
}

}  // namespace
}  // namespace shipmatch
