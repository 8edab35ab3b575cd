/*
 * Tests text-to-number conversion. convertInteger checks 32-bit integers; convertReal converts to
 * double with its own sign, exponent and rounding rules. convertPlainReal is a quick path that
 * claims only a plain leading number and returns 0 to defer the rest to convertReal. Reals are
 * compared bit for bit through bitsOf, so -0.0 and 0.0 differ. Any error leaves the target value
 * unchanged.
 */
#include "recordio/NumberConversion.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "ParseNumberVectors.h"

namespace shipmatch {
namespace {

std::uint64_t bitsOf(double value) { return std::bit_cast<std::uint64_t>(value); }

// A lone sign reads as 0. Leading zeros are unlimited, and only the magnitude is checked against
// the range.
TEST(ConvertInteger, AcceptsSignDigitsAndTheFull32BitRange) {
  struct Case {
    const char* text;
    std::int32_t expected;
  };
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
    std::int32_t value = 99;
    EXPECT_EQ(convertInteger(c.text, value), ConversionStatus::Ok) << c.text;
    EXPECT_EQ(value, c.expected) << c.text;
  }
}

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

struct RealCase {
  std::string text;
  double expected;
};

void expectReal(const RealCase& c) {
  double value = 12345.0;
  ASSERT_EQ(convertReal(c.text, value), ConversionStatus::Ok) << c.text;
  EXPECT_EQ(bitsOf(value), bitsOf(c.expected)) << c.text << " gave " << value << ", expected " << c.expected;
}

// Besides E, the letters D and Q start an exponent, as does a sign after the mantissa: "1-2" is 1
// × 10^-2. An exponent without digits counts as 0.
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

// Underflow keeps the text's sign, so -1E-400 gives -0.0; only a mantissa with no digit at all
// forces +0.0.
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

// 1E400 overflows and is an error, unlike 1E-400, which reads as zero.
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

// Rounding is exact at the subnormal edge: just above half of denorm_min rounds up to it, and just
// below rounds to zero with its sign kept.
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

  const char* const overflows[] = {"1.7976931348623159E308", "1E309", "-1E309", "1E99999"};
  for (const char* text : overflows) {
    double value = 0.0;
    EXPECT_EQ(convertReal(text, value), ConversionStatus::Error) << text;
  }
}

// Only the magnitude decides: however many zeros or exponent digits it takes.
TEST(ConvertReal, LongExponentsAndManyZerosDependOnlyOnTheMagnitude) {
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

// Trace of the last case: the first 27 of 30 integer digits are 9007199254740993 followed by
// zeros; 10^3 for the dropped digits and E-14 bring it to exactly 9007199254740993, a tie that
// goes to 2^53.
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

// Up to 15 digits, with a power of ten up to 1e22, each input converts exactly through one
// correctly rounded multiply or divide. 1E23 is also checked.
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

// The quick path claims exactly the plain text at the start, and nothing
// that needs the general conversion.
TEST(ConvertPlainReal, ClaimsOnlyTheLeadingPlainText) {
  struct Case {
    const char* text;
    std::size_t length;
    double expected;
  };
  const Case cases[] = {
      {"120.250694 120.250729", 10, 120.250694},
      {"-14.255,", 7, -14.255},
      {"+.5)", 3, 0.5},
      {"5./", 2, 5.0},
      {"1.5E+3*2", 6, 1500.0},
      {"1.5d-3", 6, 0.0015},
      {"1.5+3", 3, 1.5},  // what follows is for the caller to judge
      {"1.5.2", 3, 1.5},
      {"123456789012345", 15, 123456789012345.0},
      // Left to the general conversion:
      {"1234567890123456", 0, 0.0},
      {"0", 0, 0.0},
      {"-0.0", 0, 0.0},
      {".", 0, 0.0},
      {"1E", 0, 0.0},
      {"1E+ ", 0, 0.0},
      {"1E1234", 0, 0.0},
      {"1E23", 0, 0.0},
      {"E5", 0, 0.0},
      {".T.", 0, 0.0},
      {"", 0, 0.0},
  };
  for (const Case& c : cases) {
    double value = -1.0;
    EXPECT_EQ(convertPlainReal(c.text, value), c.length) << c.text;
    EXPECT_EQ(value, c.length == 0 ? -1.0 : c.expected) << c.text;
  }
}

// The vectors come from an external directory; if none are found the test is skipped, not failed.
// Overflowing entries must be errors, and the recorded count covers only the values compared bit
// for bit.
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
  RecordProperty("checked", static_cast<int>(checked));
}

}  // namespace
}  // namespace shipmatch
