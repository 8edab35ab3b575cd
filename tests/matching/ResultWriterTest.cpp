#include "matching/ResultWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

#include "matching/MatchRow.h"
#include "recordio/TextRecordFile.h"
#include "support/TestSupport.h"

namespace shipmatch {
namespace {

constexpr double scaleFactor = 0.5148000121116638;

class ResultWriterTest : public ::testing::Test {
 protected:
  // The bytes of a result file after `rows` are written to it as unit 3.
  std::string writeRows(std::initializer_list<MatchRow> rows) {
    const std::string path = dir_.file("shipcr017.dat");
    EXPECT_EQ(openUnit(3, path, false), 0);
    for (const MatchRow& row : rows) writeMatchRow(unitFile(3), row);
    closeUnit(3);
    return readFile(path);
  }

  TempDir dir_;
};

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

  EXPECT_EQ(writeRows({wideTag, negativeTag, tinyValues}),
            "* 07 00 59 -99.9999 -99.9999 -99.9999  0.0417\r\n"
            "* ** ** 05 ******** -99.9999 -99.9999  0.0000\r\n"
            "9 99 99 99   0.0000 ******** ******** *******\r\n");
}

}  // namespace
}  // namespace shipmatch
