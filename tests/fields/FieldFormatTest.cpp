/*
 * Tests the text of single fields and of whole lines built from format items. renderFixedField
 * right-justifies a value rounded to the given decimals and fills the whole width with asterisks
 * when the result does not fit or the value is not finite or is subnormal. renderIntegerField puts
 * zeros after the sign up to a minimum digit count. formatToText lays items out in order (fields,
 * position skips, repeated groups) and pairs each field with the next value. buildLine writes into
 * a line of fixed length and returns how far its fields reach.
 */
#include "fields/FieldFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace shipmatch {
namespace {

// One value with its expected text at width 8 and at width 7, both with four decimals.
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
    // Each failure is labelled with the value that caused it.
    SCOPED_TRACE(c.value);
    EXPECT_EQ(renderFixedField(c.value, 8, 4), c.width8);
    EXPECT_EQ(renderFixedField(c.value, 7, 4), c.width7);
  }
}

// 99.99996 rounds up to "100.0000", which is eight characters and fits. 999.99996 becomes
// "1000.0000" and -99.99996 becomes "-100.0000", each nine characters, so both overflow.
TEST(FixedFieldTest, RoundingAcrossAPowerOfTenCanOverflow) {
  EXPECT_EQ(renderFixedField(999.99996, 8, 4), "********");
  EXPECT_EQ(renderFixedField(99.99996, 8, 4), "100.0000");
  EXPECT_EQ(renderFixedField(-99.99996, 8, 4), "********");
}

// The zero before the point is given up first. -0.5 needs "-0.5000", which is seven characters, so
// at width 6 it becomes "-.5000". At width 5 even that is too long.
TEST(FixedFieldTest, LeadingZeroOnlyWhereThereIsRoom) {
  EXPECT_EQ(renderFixedField(-0.5, 6, 4), "-.5000");
  EXPECT_EQ(renderFixedField(0.5, 6, 4), "0.5000");
  EXPECT_EQ(renderFixedField(0.5, 5, 4), ".5000");
  EXPECT_EQ(renderFixedField(-0.5, 5, 4), "*****");
  EXPECT_EQ(renderFixedField(-0.00004, 5, 4), ".0000");  // no sign, so it fits
  // ".2500" still needs five columns, so width 4 cannot hold it.
  EXPECT_EQ(renderFixedField(0.25, 4, 4), "****");
}

// The smallest normal value prints as a zero with no sign. One step below it is subnormal and
// gives asterisks.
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

// 2.5 fills three columns, leaving two blanks. 0.375 is an exact tie and rounds to the even 0.38.
// -1e15 with four decimals needs exactly 22 columns.
TEST(FixedFieldTest, OtherDecimalCountsAndWideFields) {
  EXPECT_EQ(renderFixedField(2.5, 5, 1), "  2.5");
  EXPECT_EQ(renderFixedField(0.125, 6, 2), "  0.12");  // exact tie, to even
  EXPECT_EQ(renderFixedField(0.375, 6, 2), "  0.38");
  EXPECT_EQ(renderFixedField(-1e15, 22, 4), "-1000000000000000.0000");
  EXPECT_EQ(renderFixedField(-1e15, 21, 4), "*********************");
  EXPECT_EQ(renderFixedField(1.5, 300, 4), std::string(294, ' ') + "1.5000");  // beyond the stack text
  EXPECT_EQ(renderFixedField(1.0, 3, 4), "***");  // decimals alone overflow
}

// One value with its expected text where width and minimum digits are both 1, 2 or 3.
struct IntegerCase {
  std::int32_t value;
  const char* width1;
  const char* width2;
  const char* width3;
};

// When the minimum digits equal the width, no column is left for a sign, so every negative value
// becomes asterisks.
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

// -5 with two minimum digits is "-05", three columns, so width 2 overflows.
TEST(IntegerFieldTest, SignStandsBeforeTheAddedZeros) {
  EXPECT_EQ(renderIntegerField(-5, 3, 2), "-05");
  EXPECT_EQ(renderIntegerField(-5, 2, 2), "**");
  EXPECT_EQ(renderIntegerField(-5, 4, 1), "  -5");
  EXPECT_EQ(renderIntegerField(0, 4, 1), "   0");
  EXPECT_EQ(renderIntegerField(12, 6, 4), "  0012");
}

// INT32_MIN needs eleven characters. Padded to twelve digits it becomes "-002147483648", thirteen
// characters, with one blank at width 14.
TEST(IntegerFieldTest, ExtremesOfThirtyTwoBits) {
  EXPECT_EQ(renderIntegerField(INT32_MIN, 11, 1), "-2147483648");
  EXPECT_EQ(renderIntegerField(INT32_MIN, 10, 1), "**********");
  EXPECT_EQ(renderIntegerField(INT32_MIN, 14, 12), " -002147483648");
  EXPECT_EQ(renderIntegerField(INT32_MAX, 10, 1), "2147483647");
  EXPECT_EQ(renderIntegerField(INT32_MAX, 9, 1), "*********");
}

TEST(FormatToTextTest, ThreeColumnsOfAtLeastThreeDigits) {
  constexpr FormatItem items[] = {integerField(3, 3)};
  const struct {
    std::int32_t value;
    const char* text;
  } cases[] = {{5, "005"}, {0, "000"}, {17, "017"}, {999, "999"}, {1000, "***"}, {-1, "***"}, {INT32_MIN, "***"}};
  for (const auto& c : cases) {
    const FieldValue values[] = {c.value};
    EXPECT_EQ(formatToText(items, values, 3), c.text) << c.value;
  }
}

// Tracing the layout: 1.25 at one decimal ties to " 1.2". The group repeats the skip and the
// integer twice, giving "  3" and "  4". The final skip adds three blanks, for a reach of 13.
TEST(FormatToTextTest, SkipsGroupsAndLength) {
  static constexpr FormatItem pair[] = {positionSkip(2), integerField(1)};
  constexpr FormatItem items[] = {fixedField(4, 1), group(2, pair), positionSkip(3)};
  const FieldValue values[] = {1.25, 3, 4};
  // Columns beyond the extent are blanks; a shorter text is cut.
  EXPECT_EQ(formatToText(items, values, 12), " 1.2  3  4  ");
  EXPECT_EQ(formatToText(items, values, 12).size(), 12U);
  EXPECT_EQ(formatToText(items, values, 5), " 1.2 ");
}

// The double 1.0 against an integer field gives "**", and the int 2 against the fixed field gives
// "****". A field with no value left also gets asterisks.
TEST(FormatToTextTest, FieldWithoutAValueOfItsTypeGetsAsterisks) {
  constexpr FormatItem items[] = {integerField(2), fixedField(4, 1), integerField(2)};
  const FieldValue wrongType[] = {1.0, 2, 3};
  EXPECT_EQ(formatToText(items, wrongType, 8), "****** 3");
  const FieldValue tooFew[] = {7};
  EXPECT_EQ(formatToText(items, tooFew, 8), " 7******");
}

TEST(FormatToTextTest, WideFields) {
  constexpr FormatItem wide[] = {positionSkip(2), fixedField(300, 4)};
  const FieldValue real[] = {1.5};
  EXPECT_EQ(formatToText(wide, real, 302), std::string(296, ' ') + "1.5000");
}

// The layout reach is 6 + 2×(2+2) + 5 + 3 = 22. The negative skip and the zero-count group add
// nothing. integerField(-1) is a field that takes no columns.
TEST(BuildLineTest, ShortBuffersKeepTheFieldsThatFit) {
  // Groups, skips, a trailing skip and counts below 1, which count as none.
  static constexpr FormatItem pair[] = {positionSkip(2), integerField(2, 2)};
  static constexpr FormatItem items[] = {fixedField(6, 2), group(2, pair), positionSkip(-3), group(0, pair),
                                         integerField(-1), fixedField(5, 1), positionSkip(3)};
  static constexpr auto fields = placeFields<dataFieldCount(items)>(items);
  static_assert(fields.size() == 5);
  const LineLayout layout{fields, formatReach(items)};
  ASSERT_EQ(layout.reach, 22U);
  // The column where each of the five placed fields ends, in order.
  const std::size_t fieldEnds[] = {6, 10, 14, 14, 19};

  const std::vector<std::vector<FieldValue>> valueLists = {
      {-1.005, 7, -3, 0, 2.25},  // every field with a value of its type
      {1.5, 8},                  // too few
      {4, 9.5, 1, 2, 3, 4},      // the wrong types, and one surplus
      {},
  };
  // -3 cannot fit in width 2 with two digits, so it shows "**". The zero-width field adds nothing,
  // and 2.25 ties to "  2.2".
  EXPECT_EQ(formatToText(items, valueLists[0], 22), " -1.00  07  **  2.2   ");
  for (std::size_t list = 0; list < valueLists.size(); ++list) {
    const auto& values = valueLists[list];
    const std::string full = formatToText(items, values, 22);
    // Lengths run two past the reach to cover lines longer than the layout.
    for (std::size_t length = 0; length <= layout.reach + 2; ++length) {
      std::string line(length, '?');
      std::size_t expectedExtent = 0;
      // The extent is the end of the last field that fits wholly within the line. A field cut by
      // the line's end is not written at all.
      for (const std::size_t end : fieldEnds) {
        if (end <= length) expectedExtent = end;
      }
      EXPECT_EQ(buildLine(line, layout, values), expectedExtent) << length;
      // Every column from the extent onward becomes a blank, overwriting the '?' filler.
      EXPECT_EQ(line, full.substr(0, expectedExtent) + std::string(length - expectedExtent, ' ')) << length;
    }
  }
}

}  // namespace
}  // namespace shipmatch
