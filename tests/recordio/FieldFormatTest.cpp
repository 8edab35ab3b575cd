/*
 * Tests the field renderers for fixed-point reals and zero-padded integers, then formatToText,
 * buildLine and writeFormattedRecord, which lay a list of FormatItems over FieldValues. A format
 * can be written directly or first turned into a LineLayout with placeFields and formatReach. Both
 * paths are required to build identical lines, including the 45-column result line. A field that
 * cannot fit, or has no value of its type, is filled with asterisks.
 */
#include "recordio/FieldFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "recordio/TextRecordFile.h"
#include "support/TestSupport.h"

namespace shipmatch {
namespace {

struct FixedCase {
  double value;
  const char* width8;
  const char* width7;
};

TEST(FixedFieldTest, ExampleTableAtWidthsEightAndSeven) {
  const FixedCase cases[] = {
      {0.0, "  0.0000", " 0.0000"},
      {-0.0, "  0.0000", " 0.0000"},
      {0.041669998317956924, "  0.0417", " 0.0417"},
      {-99.9999008178711, "-99.9999", "*******"},
      {-0.5, " -0.5000", "-0.5000"},
      {-0.00004, "  0.0000", " 0.0000"},
      {-0.00005, " -0.0001", "-0.0001"},
      {0.03125, "  0.0312", " 0.0312"},
      {0.09375, "  0.0938", " 0.0938"},
      {12.34565, " 12.3456", "12.3456"},
      {235.50165, "235.5017", "*******"},
      {9.99996, " 10.0000", "10.0000"},
      {999.9999, "999.9999", "*******"},
      {1000.0, "********", "*******"},
      {-999.9999, "********", "*******"},
      {1e20, "********", "*******"},
      {1e-310, "********", "*******"},
      {-1e-310, "********", "*******"},
  };
  for (const FixedCase& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(renderFixedField(c.value, 8, 4), c.width8);
    EXPECT_EQ(renderFixedField(c.value, 7, 4), c.width7);
  }
}

// 99.99996 rounds to 100.0000, which still fits 8 columns. 999.99996 rounds to 1000.0000, nine
// columns, so it overflows, and so does -99.99996 once its sign is added.
TEST(FixedFieldTest, RoundingAcrossAPowerOfTenCanOverflow) {
  EXPECT_EQ(renderFixedField(999.99996, 8, 4), "********");
  EXPECT_EQ(renderFixedField(99.99996, 8, 4), "100.0000");
  EXPECT_EQ(renderFixedField(-99.99996, 8, 4), "********");
}

// The leading zero is the first thing dropped when space is short: -0.5 in 6 columns becomes
// -.5000. In 5 columns even that needs six characters, so it overflows.
TEST(FixedFieldTest, LeadingZeroOnlyWhereThereIsRoom) {
  EXPECT_EQ(renderFixedField(-0.5, 6, 4), "-.5000");
  EXPECT_EQ(renderFixedField(0.5, 6, 4), "0.5000");
  EXPECT_EQ(renderFixedField(0.5, 5, 4), ".5000");
  EXPECT_EQ(renderFixedField(-0.5, 5, 4), "*****");
  EXPECT_EQ(renderFixedField(-0.00004, 5, 4), ".0000");  // no sign, so it fits
  EXPECT_EQ(renderFixedField(0.25, 4, 4), "****");
}

// The boundary is the smallest normal double: it rounds to 0.0000, while the next value down, a
// subnormal, gives asterisks at every width tested.
TEST(FixedFieldTest, SmallestNormalIsRenderedAndSubnormalsAreNot) {
  const double smallestNormal = std::numeric_limits<double>::min();
  EXPECT_EQ(renderFixedField(smallestNormal, 8, 4), "  0.0000");
  EXPECT_EQ(renderFixedField(-smallestNormal, 8, 4), "  0.0000");
  EXPECT_EQ(renderFixedField(std::nextafter(smallestNormal, 0.0), 8, 4), "********");
  EXPECT_EQ(renderFixedField(std::numeric_limits<double>::denorm_min(), 7, 4), "*******");
}

TEST(FixedFieldTest, NonFiniteValuesGiveAsterisks) {
  const double infinity = std::numeric_limits<double>::infinity();
  EXPECT_EQ(renderFixedField(infinity, 8, 4), "********");
  EXPECT_EQ(renderFixedField(-infinity, 8, 4), "********");
  EXPECT_EQ(renderFixedField(std::numeric_limits<double>::quiet_NaN(), 8, 4), "********");
}

// -1e15 needs a sign, 16 digits, a point and 4 decimals, 22 columns in all. At width 300 the field
// is 294 blanks before 1.5000. At width 3 the point and four decimals alone do not fit.
TEST(FixedFieldTest, OtherDecimalCountsAndWideFields) {
  EXPECT_EQ(renderFixedField(2.5, 5, 1), "  2.5");
  EXPECT_EQ(renderFixedField(0.125, 6, 2), "  0.12");  // exact tie, to even
  EXPECT_EQ(renderFixedField(0.375, 6, 2), "  0.38");
  EXPECT_EQ(renderFixedField(-1e15, 22, 4), "-1000000000000000.0000");
  EXPECT_EQ(renderFixedField(-1e15, 21, 4), "*********************");
  EXPECT_EQ(renderFixedField(1.5, 300, 4), std::string(294, ' ') + "1.5000");  // beyond the stack text
  EXPECT_EQ(renderFixedField(1.0, 3, 4), "***");  // decimals alone overflow
}

struct IntegerCase {
  std::int32_t value;
  const char* width1;
  const char* width2;
  const char* width3;
};

// With minimum digits equal to the width, a negative value never fits, because its sign needs one
// more column than the digits.
TEST(IntegerFieldTest, ExampleTableWithMinimumDigitsEqualToWidth) {
  const IntegerCase cases[] = {
      {0, "0", "00", "000"},   {7, "7", "07", "007"},   {42, "*", "42", "042"}, {999, "*", "**", "999"},
      {1000, "*", "**", "***"}, {-1, "*", "**", "***"}, {-5, "*", "**", "***"},
  };
  for (const IntegerCase& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(renderIntegerField(c.value, 1, 1), c.width1);
    EXPECT_EQ(renderIntegerField(c.value, 2, 2), c.width2);
    EXPECT_EQ(renderIntegerField(c.value, 3, 3), c.width3);
  }
}

// The sign counts toward the width: -5 with two digits is -05, three columns. Width 2 overflows,
// and width 4 with one digit pads with blanks.
TEST(IntegerFieldTest, SignStandsBeforeTheAddedZeros) {
  EXPECT_EQ(renderIntegerField(-5, 3, 2), "-05");
  EXPECT_EQ(renderIntegerField(-5, 2, 2), "**");
  EXPECT_EQ(renderIntegerField(-5, 4, 1), "  -5");
  EXPECT_EQ(renderIntegerField(0, 4, 1), "   0");
  EXPECT_EQ(renderIntegerField(12, 6, 4), "  0012");
}

TEST(IntegerFieldTest, ExtremesOfThirtyTwoBits) {
  EXPECT_EQ(renderIntegerField(INT32_MIN, 11, 1), "-2147483648");
  EXPECT_EQ(renderIntegerField(INT32_MIN, 10, 1), "**********");
  // Twelve digits give -002147483648, 13 columns, and one blank fills the width of 14.
  EXPECT_EQ(renderIntegerField(INT32_MIN, 14, 12), " -002147483648");
  EXPECT_EQ(renderIntegerField(INT32_MAX, 10, 1), "2147483647");
  EXPECT_EQ(renderIntegerField(INT32_MAX, 9, 1), "*********");
}

TEST(FormatToTextTest, RunCode) {
  const struct {
    std::int32_t runNumber;
    const char* code;
  } cases[] = {{5, "005"}, {0, "000"}, {17, "017"}, {999, "999"}, {1000, "***"}, {-1, "***"}, {INT32_MIN, "***"}};
  for (const auto& c : cases) {
    const FieldValue values[] = {c.runNumber};
    EXPECT_EQ(formatToText(runCodeFormat, values, 3), c.code) << c.runNumber;
  }
}

// Trace: fixedField(4,1) renders 1.25 as " 1.2" (tie to even). Each group pass adds two skipped
// columns and a one-digit integer, giving "  3" and "  4". That is 10 columns; the trailing skip
// pads to the length of 12, and a length of 5 cuts the text.
TEST(FormatToTextTest, SkipsGroupsAndLength) {
  static constexpr FormatItem pair[] = {positionSkip(2), integerField(1)};
  constexpr FormatItem items[] = {fixedField(4, 1), group(2, pair), positionSkip(3)};
  const FieldValue values[] = {1.25, 3, 4};
  // Columns beyond the extent are blanks; a shorter text is cut.
  EXPECT_EQ(formatToText(items, values, 12), " 1.2  3  4  ");
  EXPECT_EQ(formatToText(items, values, 12).size(), 12U);
  EXPECT_EQ(formatToText(items, values, 5), " 1.2 ");
}

// A real under integerField(2) and an integer under fixedField(4,1) each give a full field of
// asterisks. A field with no value left gives asterisks too.
TEST(FormatToTextTest, FieldWithoutAValueOfItsTypeGetsAsterisks) {
  constexpr FormatItem items[] = {integerField(2), fixedField(4, 1), integerField(2)};
  const FieldValue wrongType[] = {1.0, 2, 3};
  EXPECT_EQ(formatToText(items, wrongType, 8), "****** 3");
  const FieldValue tooFew[] = {7};
  EXPECT_EQ(formatToText(items, tooFew, 8), " 7******");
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

// The fields start at 0, 2, 5, 8, 11, 20, 29 and 38 with widths 1, 2, 2, 2, 8, 8, 8 and 7. The
// 1-based columns listed are the gaps between them, blank whatever the values, even NaN, the
// 32-bit extremes and subnormals.
TEST(ResultLineFormatTest, EveryLineIsFortyFiveColumnsWithFixedBlanks) {
  for (const auto& values : resultLineValueSamples()) {
    char line[45];
    const std::size_t extent = buildLine(line, resultLineFormat, values);
    ASSERT_EQ(extent, 45U);
    for (const int column : {2, 5, 8, 11, 20, 29, 38}) EXPECT_EQ(line[column - 1], ' ') << "column " << column;
    EXPECT_EQ(formatToText(resultLineFormat, values, 45), std::string(line, 45));
  }
}

// 12 in one column, 100 in two, and -1 under zero padding all overflow. The product, about -128.7,
// needs nine of the eight columns.
TEST(ResultLineFormatTest, ColumnsOfEachField) {
  const FieldValue values[] = {12, 7, 100, -1, -250 * 0.5148000121116638, 0.0, 999.9999, 0.041669998317956924};
  EXPECT_EQ(formatToText(resultLineFormat, values, 45), "* 07 ** ** ********   0.0000 999.9999  0.0417");
}

TEST(LineLayoutTest, ResultLineLayoutPlacesTheFieldsOfTheFormat) {
  const std::size_t starts[] = {0, 2, 5, 8, 11, 20, 29, 38};
  const int widths[] = {1, 2, 2, 2, 8, 8, 8, 7};
  ASSERT_EQ(resultLineLayout.fields.size(), 8U);
  EXPECT_EQ(resultLineLayout.reach, 45U);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(resultLineLayout.fields[i].start, starts[i]) << i;
    EXPECT_EQ(resultLineLayout.fields[i].width, widths[i]) << i;
    // The first four fields are zero-padded to their full width; the four reals carry 4 decimals.
    EXPECT_EQ(resultLineLayout.fields[i].digits, i < 4 ? widths[i] : 4) << i;
  }
  for (const auto& values : resultLineValueSamples()) {
    char fromFormat[45];
    char fromLayout[45];
    const std::size_t formatExtent = buildLine(fromFormat, resultLineFormat, values);
    EXPECT_EQ(buildLine(fromLayout, resultLineLayout, values), formatExtent);
    EXPECT_EQ(std::string(fromLayout, 45), std::string(fromFormat, 45));
  }
}

// Expected reach 22: 6 for the first real, plus 2 × (2 + 2) for the group, plus 0 for the negative
// skip, the zero-count group and integerField(-1), plus 5 for the last real and 3 for the trailing
// skip. That still leaves five data fields. Lengths from 0 to reach + 2 check cut and padded
// buffers.
TEST(LineLayoutTest, SameLineAsTheFormatForShortBuffersAndOddValues) {
  // Groups, skips, a trailing skip and counts below 1, which count as none.
  static constexpr FormatItem pair[] = {positionSkip(2), integerField(2, 2)};
  static constexpr FormatItem items[] = {fixedField(6, 2), group(2, pair), positionSkip(-3), group(0, pair),
                                         integerField(-1), fixedField(5, 1), positionSkip(3)};
  static constexpr auto fields = placeFields<dataFieldCount(items)>(items);
  static_assert(fields.size() == 5);
  const LineLayout layout{fields, formatReach(items)};
  ASSERT_EQ(layout.reach, 22U);

  const std::vector<std::vector<FieldValue>> valueLists = {
      {-1.005, 7, -3, 0, 2.25},  // every field with a value of its type
      {1.5, 8},                  // too few
      {4, 9.5, 1, 2, 3, 4},      // the wrong types, and one surplus
      {},
  };
  for (const auto& values : valueLists) {
    for (std::size_t length = 0; length <= layout.reach + 2; ++length) {
      std::string fromFormat(length, '?');
      std::string fromLayout(length, '?');
      const std::size_t formatExtent = buildLine(fromFormat, items, values);
      EXPECT_EQ(buildLine(fromLayout, layout, values), formatExtent) << length;
      EXPECT_EQ(fromLayout, fromFormat) << length;
    }
  }
}

// The trailing skip writes nothing, so the first record is five columns ending at 42. The
// 300-column field exceeds the stack line, so the record must be built elsewhere.
TEST(WriteFormattedRecordTest, RecordEndsAtTheLastFieldWritten) {
  static constexpr FormatItem padded[] = {positionSkip(2), integerField(3), positionSkip(4)};
  static constexpr FormatItem wide[] = {fixedField(300, 4)};  // longer than the stack line
  const FieldValue integer[] = {42};
  const FieldValue real[] = {1.5};
  TempDir dir;
  const std::string path = dir.file("fields.dat");
  ASSERT_EQ(openUnit(3, path, false), 0);
  writeFormattedRecord(unitFile(3), padded, integer);
  writeFormattedRecord(unitFile(3), wide, real);
  closeUnit(3);
  EXPECT_EQ(readFile(path), "   42\r\n" + std::string(294, ' ') + "1.5000\r\n");
}

TEST(WriteFormattedRecordTest, LaidOutFormatWritesTheSameRecords) {
  static constexpr FormatItem padded[] = {positionSkip(2), integerField(3), positionSkip(4)};
  static constexpr FormatItem wide[] = {fixedField(300, 4)};
  static constexpr auto paddedFields = placeFields<1>(padded);
  static constexpr auto wideFields = placeFields<1>(wide);
  const FieldValue integer[] = {42};
  const FieldValue real[] = {1.5};
  const FieldValue resultValues[] = {3, 14, 5, 9, -99.9999008178711, 12.5, 7.25, 0.041669998317956924};
  TempDir dir;
  const std::string path = dir.file("fields.dat");
  ASSERT_EQ(openUnit(3, path, false), 0);
  writeFormattedRecord(unitFile(3), LineLayout{paddedFields, formatReach(padded)}, integer);
  writeFormattedRecord(unitFile(3), LineLayout{wideFields, formatReach(wide)}, real);
  writeFormattedRecord(unitFile(3), resultLineLayout, resultValues);
  closeUnit(3);
  EXPECT_EQ(readFile(path), "   42\r\n" + std::string(294, ' ') + "1.5000\r\n" +
                                "3 14 05 09 -99.9999  12.5000   7.2500  0.0417\r\n");
}

}  // namespace
}  // namespace shipmatch
