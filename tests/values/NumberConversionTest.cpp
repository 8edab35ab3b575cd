/*
 * Tests the two ways of turning text into numbers. The general conversions, convertInteger and
 * convertReal, judge a whole text and report Ok or Error. The short path first runs
 * scanPlainNumber over the start of a text to fill a PlainNumber with its digits, scale, sign and
 * real flag. plainToDouble and plainToInt32 then either give an exact result or decline. A
 * randomized test checks that the two paths agree wherever the short one accepts, and the shared
 * vector files check rounding against known doubles.
 */
#include "values/NumberConversion.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "ParseNumberVectors.h"
#include "values/PlainNumber.h"

namespace shipmatch {
namespace {

// Comparing bit patterns rather than doubles tells -0.0 from +0.0 and catches any result that is
// one unit off, which EXPECT_EQ on doubles would not.
std::uint64_t bitsOf(double value) { return std::bit_cast<std::uint64_t>(value); }

TEST(ConvertInteger, AcceptsSignDigitsAndTheFull32BitRange) {
  struct Case {
    const char* text;
    std::int32_t expected;
  };
  // The minimum is written as -2147483647 - 1 because the literal 2147483648 does not fit in
  // int32_t. A lone sign reads as 0, and leading zeros never count against the range.
  const Case cases[] = {
      {"5", 5},
      {"007", 7},
      {"+12", 12},
      {"-12", -12},
      {"+", 0},
      {"-", 0},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"-0", 0},
      {"0000000000000000000000000000000000000000042", 42},
      {"-00000000000000000000000000000002147483648", -2147483647 - 1},
  };
  for (const Case& c : cases) {
    // The 99 sentinel shows that Ok really writes the value, for example "+" must store 0.
    std::int32_t value = 99;
    EXPECT_EQ(convertInteger(c.text, value), ConversionStatus::Ok) << c.text;
    EXPECT_EQ(value, c.expected) << c.text;
  }
}

// The last case has only ten significant digits but is still out of range: leading zeros are
// skipped, not counted, so the magnitude alone decides.
TEST(ConvertInteger, RejectsMisplacedSignsOtherCharactersAndOutOfRange) {
  const char* const cases[] = {"1-2",         "+-1",        "--1",       "12+",          "12.7",
                               "1E3",         "2147483648", "-2147483649", "3000000000",
                               "99999999999999999999999999999999999999", "00000000000000000000002147483648"};
  for (const char* text : cases) {
    std::int32_t value = 99;
    EXPECT_EQ(convertInteger(text, value), ConversionStatus::Error) << text;
    EXPECT_EQ(value, 99) << text << ": an error leaves the value alone";
  }
}

// The text is a std::string so that later tests can build long texts by concatenation.
struct RealCase {
  std::string text;
  double expected;
};

// ASSERT_EQ inside a helper returns only from the helper, so a failed status skips the value check
// for that case alone. The 12345.0 start makes a missing write visible.
void expectReal(const RealCase& c) {
  double value = 12345.0;
  ASSERT_EQ(convertReal(c.text, value), ConversionStatus::Ok) << c.text;
  EXPECT_EQ(bitsOf(value), bitsOf(c.expected)) << c.text << " gave " << value << ", expected " << c.expected;
}

// The exponent letter may be E, D or Q in either case. Fractions such as 12.7 are expected as
// 127.0 / 10.0, one correctly rounded division, which equals the correctly rounded 12.7.
TEST(ConvertReal, LayoutOfSignMantissaAndExponent) {
  const RealCase cases[] = {
      {"5", 5.0},
      {"007", 7.0},
      {"12.7", 127.0 / 10.0},
      {"-12.7", -127.0 / 10.0},
      {"0.1", 1.0 / 10.0},
      {".5", 0.5},
      {"5.", 5.0},
      {"+2.5", 2.5},
      {"1E3", 1000.0},
      {"1e3", 1000.0},
      {"1.5D2", 150.0},
      {"1.5d-2", 0.015},
      {"2Q1", 20.0},
      {"2q+1", 20.0},
      {"1.5+3", 1500.0},  // a sign after the mantissa starts the exponent
      {"1-2", 0.01},
      {"-1-2", -0.01},
      {"3E9", 3000000000.0},
      {"3000000000", 3000000000.0},
      {"1E", 1.0},  // an exponent without digits counts as 0
      {"1E+", 1.0},
      {"1-", 1.0},
      {"123.456789", 123.456789},
      {"0.000001", 1e-6},
  };
  for (const RealCase& c : cases) expectReal(c);
}

// For example "-1E-400" has a digit, underflows and keeps its sign as -0.0, while "-E+300" has no
// mantissa digit and reads as +0.0.
TEST(ConvertReal, ZerosKeepTheSignOfTheTextUnlessThereAreNoDigits) {
  const double minusZero = -0.0;
  const RealCase cases[] = {
      {"0", 0.0},        {"-0", minusZero},  {"-0.000E5", minusZero}, {"+0.0", 0.0},
      {"-00.00", minusZero},
      // A mantissa without any digit reads as +0.0, whatever its sign.
      {"+", 0.0},        {"-", 0.0},         {".", 0.0},              {"-.", 0.0},
      {"-.E5", 0.0},     {"-E+300", 0.0},    {"-1E-400", minusZero},  {"1E-400", 0.0},
  };
  for (const RealCase& c : cases) expectReal(c);
}

// Each case breaks a different rule: a second exponent letter, a point or a sign after the
// exponent, two signs, a stray letter, or overflow such as "1E400".
TEST(ConvertReal, MalformedTextIsAnError) {
  // The exponent rules apply whatever the mantissa holds, digits or not.
  const char* const cases[] = {"1+E2", "1E5E3", "1E5.3", "1E+-2", "1E5+", "1.5.2", "+-1E2", "1x",
                               "E5x",  ".+E2",  "-.E5E", "1E400", "-1E400"};
  for (const char* text : cases) {
    double value = 12345.0;
    EXPECT_EQ(convertReal(text, value), ConversionStatus::Error) << text;
    EXPECT_EQ(value, 12345.0) << text << ": an error leaves the value alone";
  }
}

TEST(ConvertReal, EdgesOfTheDoubleRange) {
  const double maxDouble = std::numeric_limits<double>::max();
  const double minSubnormal = std::numeric_limits<double>::denorm_min();
  const RealCase cases[] = {
      {"1.7976931348623157E308", maxDouble},
      {"-1.7976931348623158e308", -maxDouble},  // still rounds down to the largest
      {"2.2250738585072014E-308", std::numeric_limits<double>::min()},
      {"4.9406564584124654E-324", minSubnormal},
      {"-4.9406564584124654E-324", -minSubnormal},
      {"2.4703282292062328E-324", minSubnormal},  // just above half the smallest
      {"2.4703282292062327E-324", 0.0},            // just below: zero
      {"-2.4703282292062327E-324", -0.0},
      {"1E-330", 0.0},
  };
  for (const RealCase& c : cases) expectReal(c);

  // Overflow is an Error rather than infinity, for either sign.
  const char* const overflows[] = {"1.7976931348623159E308", "1E309", "-1E309", "1E99999"};
  for (const char* text : overflows) {
    double value = 0.0;
    EXPECT_EQ(convertReal(text, value), ConversionStatus::Error) << text;
  }
}

// Only the magnitude decides: however many zeros or exponent digits it takes.
TEST(ConvertReal, LongExponentsAndManyZerosDependOnlyOnTheMagnitude) {
  // Four hundred zeros exceed any fixed digit buffer. For example "0." + zeros400 + "1E401" is
  // 10^-401 times 10^401, which is exactly 1.0. An exponent with 29 nines must underflow or
  // overflow by its sign rather than wrap around.
  const std::string zeros400(400, '0');
  const RealCase cases[] = {
      {"1" + zeros400 + "E-400", 1.0},
      {"0." + zeros400 + "1E401", 1.0},
      {"-0." + zeros400 + "25E401", -2.5},
      {zeros400 + "3.5", 3.5},
      {"1E" + zeros400 + "5", 1e5},
      {"1E-" + zeros400 + "5", 1e-5},
      {"1E-99999999999999999999999999999", 0.0},
      {"-1E-99999999999999999999999999999", -0.0},
      {"0E99999999999999999999999999999", 0.0},
  };
  for (const RealCase& c : cases) expectReal(c);

  // "0." + zeros400 + "1E710" is 10^-401 times 10^710 = 1e309, which is beyond the largest double.
  const std::string overflows[] = {
      "1E99999999999999999999999999999",
      "1" + zeros400,
      "0." + zeros400 + "1E710",
      "-1E+0000000000000000000000000000000000000000000000000000000309",
  };
  for (const std::string& text : overflows) {
    double value = 0.0;
    EXPECT_EQ(convertReal(text, value), ConversionStatus::Error) << text;
  }
}

// The fourth case keeps the 27 digits 900719925474099300000000000; the dropped "19999" still adds
// five places, giving 9.007199254740993e31. In the fifth, keeping 27 digits drops "199" before the
// point, so the value is those digits times 10^3 times 10^-14. That is exactly 9007199254740993, a
// tie that rounds to even.
TEST(ConvertReal, OnlyTheFirst27SignificantDigitsCount) {
  // 2^53 + 1 lies exactly halfway between two doubles; the tie goes to even
  // (2^53) and anything above it rounds up (2^53 + 2).
  const RealCase cases[] = {
      {"9007199254740993", 9007199254740992.0},
      {"9007199254740993.00000000001", 9007199254740994.0},  // 27 digits: above the tie
      {"9007199254740993.000000000001", 9007199254740992.0},  // the 28th digit is dropped
      // Dropped digits before the point still move it.
      {"90071992547409930000000000019999", 9007199254740993e16},
      {"900719925474099300000000000199.99E-14", 9007199254740992.0},
  };
  for (const RealCase& c : cases) expectReal(c);
}

// 1e22 is the largest power of ten a double holds exactly, and 1E23 still converts correctly
// beyond it.
TEST(ConvertReal, ShortTextsAreExactWithinTheExactPowersOfTen) {
  // Each of these is one correctly rounded division or multiplication.
  const RealCase cases[] = {
      {"123456789012345E-22", 123456789012345.0 / 1e22},
      {"123456789012345E22", 123456789012345.0 * 1e22},
      {"999999999999999", 999999999999999.0},
      {"7.25", 7.25},
      {"100.0", 100.0},
      {"1E22", 1e22},
      {"1E23", 1e23},
  };
  for (const RealCase& c : cases) expectReal(c);
}

// The plain number at the start of `text`: its length, or nullopt when the
// scanner declines the text.
std::optional<std::size_t> scanPlain(const std::string& text, PlainNumber& number) {
  // The scanner takes a begin and end pointer and returns the first unread position, or nullptr
  // when it declines.
  const char* const after = scanPlainNumber(text.data(), text.data() + text.size(), number);
  if (after == nullptr) return std::nullopt;
  return static_cast<std::size_t>(after - text.data());
}

// The scanner takes the plain text at the start and never looks past it; it
// declines what only the general conversion can judge.
TEST(PlainNumber, ScansSignDigitsPointAndAShortExponent) {
  struct Case {
    std::string text;
    std::size_t length;
    std::uint64_t digits;
    int scale;
    bool negative;
    bool real;
  };
  // The scale is the exponent minus the count of digits after the point. For example "-14.255,"
  // stops before the comma with digits 14255 and scale -3, and "1.5E+3*2" gives digits 15 and
  // scale -1 + 3 = 2.
  const Case cases[] = {
      {"5", 1, 5, 0, false, false},
      {"007", 3, 7, 0, false, false},
      {"-0", 2, 0, 0, true, false},
      {"+12", 3, 12, 0, false, false},
      {"-14.255,", 7, 14255, -3, true, true},
      {"+.5)", 3, 5, -1, false, true},
      {"5./", 2, 5, 0, false, true},
      {"120.250694 120.250729", 10, 120250694, -6, false, true},
      {"1.5E+3*2", 6, 15, 2, false, true},
      {"1.5d-3", 6, 15, -4, false, true},
      {"2q10", 4, 2, 10, false, true},
      {"-7e-123", 7, 7, -123, true, true},
      {"1E007", 5, 1, 7, false, true},
      {"1.5+3", 3, 15, -1, false, true},  // what follows is for the caller to judge
      {"1.5.2", 3, 15, -1, false, true},
      {"1E5x", 3, 1, 5, false, true},
      {"1234567890123456789", 19, 1234567890123456789u, 0, false, false},
      {"-123456789.0123456789", 21, 1234567890123456789u, -10, true, true},
      {"0000000000000000001", 19, 1, 0, false, false},
  };
  for (const Case& c : cases) {
    PlainNumber number;
    EXPECT_EQ(scanPlain(c.text, number), std::optional<std::size_t>(c.length)) << c.text;
    EXPECT_EQ(number.digits, c.digits) << c.text;
    EXPECT_EQ(number.scale, c.scale) << c.text;
    EXPECT_EQ(number.negative, c.negative) << c.text;
    EXPECT_EQ(number.real, c.real) << c.text;
  }

  // The scanner accepts at most 19 digits, counting leading zeros, and every 19-digit string fits
  // in std::uint64_t. It also accepts at most three exponent digits: "1E007" passes, but "1E1234"
  // and "1e-0001" are declined.
  const std::string declined[] = {
      "",      "+",    "-",     ".",     "+.",    "-.E5",  "E5",    ".T.",  "x",     " 5",
      "1E",    "1E+",  "1E+ ",  "1D-x",  "1E1234", "1e-0001",
      "12345678901234567890",   // 20 digits
      "1234567890.1234567890",  // 20 digits with a point
      "00000000000000000001",   // leading zeros count
  };
  for (const std::string& text : declined) {
    PlainNumber number;
    EXPECT_EQ(scanPlain(text, number), std::nullopt) << testing::PrintToString(text);
  }
}

// The short conversion gives the correctly rounded double exactly when the
// digits and the power of ten are exact doubles, and declines the rest.
TEST(PlainNumber, ConvertsToDoubleOnlyWithinTheExactRange) {
  // std::strtod serves as the correctly rounded reference. Each accepted text has digits no
  // greater than 2^53 and a scale whose power of ten is exact, so one multiplication or division
  // rounds once.
  const char* const exact[] = {
      "0",  "-0", "-0.000", "5", "0.1", "-12.7", "120.250694", ".5", "5.",
      "9007199254740992",  // 2^53
      "-9007199254740992", "900719925474099.2", "1E22", "-1E22", "1E-22", "123456789012345E-22",
      "123456789012345E22", "1.5e-3", "9.007199254740992E-7",
  };
  for (const char* text : exact) {
    PlainNumber number;
    ASSERT_TRUE(scanPlain(text, number).has_value()) << text;
    double value = 12345.0;
    ASSERT_TRUE(plainToDouble(number, value)) << text;
    EXPECT_EQ(bitsOf(value), bitsOf(std::strtod(text, nullptr))) << text << " gave " << value;
  }

  // The digits 30000000000000001 exceed 2^53, and 10^23 is not an exact double, so both are
  // declined.
  const char* const declined[] = {
      "9007199254740993",   // above 2^53
      "1234567890123456789", "4503599627370496.5", "0.30000000000000001",
      "1E23", "1E-23", "-1E23",
      "1.0E-22",              // the point's digit moves the scale to -23
  };
  for (const char* text : declined) {
    PlainNumber number;
    ASSERT_TRUE(scanPlain(text, number).has_value()) << text;
    double value = 12345.0;
    EXPECT_FALSE(plainToDouble(number, value)) << text;
  }
}

// Anything the scanner marked real is declined even when its value is whole, as with "5." and
// "0e0".
TEST(PlainNumber, ConvertsIntegerTextToInt32) {
  struct Case {
    const char* text;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"0", 0}, {"-0", 0}, {"+7", 7}, {"007", 7}, {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
      {"0000000000000000042", 42},
  };
  for (const Case& c : cases) {
    PlainNumber number;
    ASSERT_TRUE(scanPlain(c.text, number).has_value()) << c.text;
    std::int32_t value = 99;
    ASSERT_TRUE(plainToInt32(number, value)) << c.text;
    EXPECT_EQ(value, c.expected) << c.text;
  }

  const char* const declined[] = {"2147483648", "-2147483649", "9999999999999999999", "1.0", "5.", "1E2", "0e0"};
  for (const char* text : declined) {
    PlainNumber number;
    ASSERT_TRUE(scanPlain(text, number).has_value()) << text;
    std::int32_t value = 99;
    EXPECT_FALSE(plainToInt32(number, value)) << text;
  }
}

// Wherever the short conversion accepts a text, the general one gives the
// same value: the reader takes either way for the same text.
TEST(PlainNumber, AgreesWithTheGeneralConversionWhereverItAccepts) {
  // The fixed seed makes every run the same. Only the high bits of the linear congruential state
  // are used, because its low bits repeat with short periods.
  std::uint64_t state = 0x853C49E6748FEA9BU;
  auto next = [&state](std::uint64_t bound) {
    state = state * 6364136223846793005U + 1442695040888963407U;
    return (state >> 33) % bound;
  };
  int doubles = 0;
  int integers = 0;
  for (int i = 0; i < 200000; ++i) {
    std::string text;
    if (const std::uint64_t sign = next(4); sign < 2) text += sign == 0 ? '-' : '+';
    const std::uint64_t count = 1 + next(20);
    // Values of count or above never match d, so those texts get no point.
    const std::uint64_t point = next(count + 3);  // past the digits: no point
    for (std::uint64_t d = 0; d < count; ++d) {
      if (d == point) text += '.';
      // The first digit is forced to zero about a third of the time, so that texts with leading
      // zeros come up often.
      text += static_cast<char>('0' + (d == 0 && next(3) == 0 ? 0 : next(10)));
    }
    if (next(3) == 0) {
      text += "EeDdQq"[next(6)];
      if (const std::uint64_t sign = next(3); sign < 2) text += sign == 0 ? '-' : '+';
      text += std::to_string(next(30));
    }
    PlainNumber number;
    // Only texts the scanner takes whole are compared, because the general conversion judges the
    // entire text.
    if (scanPlain(text, number) != std::optional<std::size_t>(text.size())) continue;
    double plain = 0.0;
    if (plainToDouble(number, plain)) {
      double general = 0.0;
      ASSERT_EQ(convertReal(text, general), ConversionStatus::Ok) << text;
      ASSERT_EQ(bitsOf(plain), bitsOf(general)) << text << ": " << plain << " against " << general;
      ++doubles;
    }
    std::int32_t plainInteger = 0;
    if (plainToInt32(number, plainInteger)) {
      std::int32_t general = 0;
      ASSERT_EQ(convertInteger(text, general), ConversionStatus::Ok) << text;
      ASSERT_EQ(plainInteger, general) << text;
      ++integers;
    }
  }
  // The generator must reach both conversions often, or the test proves little.
  EXPECT_GT(doubles, 100000);
  EXPECT_GT(integers, 15000);
}

// The test is skipped when the vector folder is absent. An entry that overflows must give Error
// instead of a value.
TEST(ConvertReal, ParseNumberVectors) {
  const std::vector<NumberVector> vectors = loadParseNumberVectors();
  if (vectors.empty()) GTEST_SKIP() << "no parse-number vectors in " << parseNumberVectorsDir();

  std::size_t checked = 0;
  for (const NumberVector& vector : vectors) {
    double value = 0.0;
    const ConversionStatus status = convertReal(vector.text, value);
    if (vector.overflows()) {
      EXPECT_EQ(status, ConversionStatus::Error) << vector.where;
      continue;
    }
    ASSERT_EQ(status, ConversionStatus::Ok) << vector.where;
    EXPECT_EQ(bitsOf(value), vector.expectedBits()) << vector.where;
    ++checked;
  }
  // The count is stored as a test property, so reports show how many vectors were actually
  // compared.
  RecordProperty("checked", static_cast<int>(checked));
}

}  // namespace
}  // namespace shipmatch
