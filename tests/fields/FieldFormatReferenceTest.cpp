// renderFixedField against glibc's printf, which also rounds the exact binary
// value with ties to even, on a large sample of doubles of every magnitude.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fields/FieldFormat.h"
#include "fields/ScaledRounding.h"

namespace shipmatch {
namespace {

// The field rules applied to printf's "%.*f" text of the value.
class ReferenceText {
 public:
  ReferenceText(double value, int decimals) : value_(value) {
    std::vector<char> buffer(400 + static_cast<std::size_t>(decimals));
    std::snprintf(buffer.data(), buffer.size(), "%.*f", decimals, value);
    digits_ = buffer.data();
    if (!digits_.empty() && digits_[0] == '-') digits_.erase(0, 1);
  }

  std::string field(int width) const {
    const auto w = static_cast<std::size_t>(width);
    if (value_ != 0.0 && std::fabs(value_) < std::numeric_limits<double>::min()) return std::string(w, '*');
    const bool roundsToZero = digits_.find_first_not_of("0.") == std::string::npos;
    const bool negative = std::signbit(value_) && !roundsToZero;
    const bool integerIsZero = digits_.starts_with("0.");
    std::string text = integerIsZero ? digits_.substr(1) : digits_;
    if (integerIsZero && text.size() + (negative ? 1 : 0) < w) text.insert(0, "0");
    if (negative) text.insert(0, "-");
    if (text.size() > w) return std::string(w, '*');
    return std::string(w - text.size(), ' ') + text;
  }

 private:
  double value_;
  std::string digits_;
};

struct Layout {
  int width;
  int decimals;
};

class FixedFieldReferenceTest : public ::testing::Test {
 protected:
  void check(double value) {
    if (!std::isfinite(value)) return;
    ++checked_;
    const ReferenceText four(value, 4);
    for (const int width : {5, 6, 7, 8, 40}) expectSame(value, width, 4, four.field(width));
    const ReferenceText nine(value, 9);
    expectSame(value, 30, 9, nine.field(30));
  }

  void expectSame(double value, int width, int decimals, const std::string& expected) {
    const std::string actual = renderFixedField(value, width, decimals);
    if (actual != expected && ++failures_ <= 20) {
      ADD_FAILURE() << std::hexfloat << value << std::defaultfloat << " (" << value << ") w" << width << " d"
                    << decimals << ": got \"" << actual << "\", printf gives \"" << expected << "\"";
    }
  }

  void TearDown() override { EXPECT_EQ(failures_, 0) << "of " << checked_ << " values"; }

  std::mt19937_64 random_{20240611};
  int failures_ = 0;
  long checked_ = 0;
};

TEST_F(FixedFieldReferenceTest, RandomBitPatterns) {
  for (int i = 0; i < 400000; ++i) check(std::bit_cast<double>(random_()));
}

TEST_F(FixedFieldReferenceTest, RandomValuesAroundTheFieldRange) {
  // Binary exponents from 2^-24 to 2^12: every digit the fields show is busy.
  std::uniform_int_distribution<int> exponent(-24, 12);
  for (int i = 0; i < 800000; ++i) {
    const std::uint64_t bits = random_();
    const std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    const auto biased = static_cast<std::uint64_t>(1023 + exponent(random_));
    check(std::bit_cast<double>((bits & (std::uint64_t{1} << 63)) | (biased << 52) | mantissa));
  }
}

TEST_F(FixedFieldReferenceTest, NearHalfwayBetweenFourDecimalValues) {
  // (k + 0.5) / 10^4 is the double nearest a decimal ending in 5, a little
  // above or below the exact halfway point; its neighbours straddle it.
  std::uniform_int_distribution<std::int64_t> k(-20000000, 20000000);
  for (int i = 0; i < 300000; ++i) {
    const double nearHalf = (static_cast<double>(k(random_)) + 0.5) / 1e4;
    check(nearHalf);
    check(std::nextafter(nearHalf, 1e9));
    check(std::nextafter(nearHalf, -1e9));
  }
}

TEST_F(FixedFieldReferenceTest, ExactTiesAndDyadicFractions) {
  // m/32 with m odd is exactly halfway at the fourth decimal.
  std::uniform_int_distribution<std::int64_t> m(-(std::int64_t{1} << 25), std::int64_t{1} << 25);
  std::uniform_int_distribution<int> n(1, 60);
  for (int i = 0; i < 200000; ++i) {
    check(static_cast<double>(m(random_) | 1) / 32.0);
    check(std::ldexp(static_cast<double>(m(random_)), -n(random_)));
  }
}

TEST_F(FixedFieldReferenceTest, SubnormalAndSmallestNormalRegion) {
  const double smallestNormal = std::numeric_limits<double>::min();
  for (double x = smallestNormal; x > 0.0 && x > smallestNormal / 4; x = std::nextafter(x, 0.0)) {
    if (checked_ > 20000) break;
    check(x);
    check(-x);
  }
  check(std::nextafter(smallestNormal, 1.0));
  check(std::numeric_limits<double>::denorm_min());
  check(std::numeric_limits<double>::max());
  check(-std::numeric_limits<double>::max());
}

// printf's rounding of magnitude * 10^decimals, as an integer.
std::uint64_t printfScaled(double magnitude, int decimals) {
  char text[400];
  std::snprintf(text, sizeof text, "%.*f", decimals, magnitude);
  std::string digits(text);
  digits.erase(digits.find('.'), 1);
  return std::strtoull(digits.c_str(), nullptr, 10);
}

// The quick path's own verdicts where they are hardest: the scaled value lies
// within a few ulps of n + 1/2, on both sides of the filter's margin, at every
// magnitude the quick path takes. Each value also goes through the field
// renderer against printf, whichever path decides it.
TEST_F(FixedFieldReferenceTest, QuickRoundingAtItsMarginAroundHalfIntegers) {
  std::uniform_int_distribution<int> binade(0, 52);
  for (const int decimals : {1, 2, 4, 9, 15, 22}) {
    SCOPED_TRACE(decimals);
    const double scale = std::pow(10.0, decimals);
    long decided = 0;
    long refused = 0;
    for (int i = 0; i < 20000; ++i) {
      const int e = binade(random_);
      const std::uint64_t n = (std::uint64_t{1} << e) | (random_() & ((std::uint64_t{1} << e) - 1));
      const double nearHalf = (static_cast<double>(n) + 0.5) / scale;
      double x = nearHalf;
      for (int step = 0; step < 6; ++step) x = std::nextafter(x, 0.0);
      for (int step = -6; step <= 6; ++step, x = std::nextafter(x, 1e300)) {
        const std::optional<std::uint64_t> quick = nearestScaledWhenClear(x, decimals);
        if (quick) {
          ++decided;
          const std::uint64_t expected = printfScaled(x, decimals);
          if (*quick != expected && ++failures_ <= 20) {
            ADD_FAILURE() << std::hexfloat << x << std::defaultfloat << " (" << x << ") d" << decimals
                          << ": quick " << *quick << ", printf " << expected;
          }
        } else {
          ++refused;
        }
        if (decimals == 4) check(x);
      }
    }
    // Both sides of the margin were reached.
    EXPECT_GT(decided, 0);
    EXPECT_GT(refused, 0);
  }
}

TEST(QuickRoundingTest, LeavesExactTiesAndLargeProductsToTheExactPath) {
  // m/32 with m odd, times 10^4, is exactly m * 312.5.
  for (const int m : {1, 3, 45, 395041}) EXPECT_EQ(nearestScaledWhenClear(m / 32.0, 4), std::nullopt) << m;
  EXPECT_EQ(nearestScaledWhenClear(0.5, 0), std::nullopt);
  EXPECT_EQ(nearestScaledWhenClear(2.5, 0), std::nullopt);
  EXPECT_EQ(nearestScaledWhenClear(0x1p52, 0), std::nullopt);
  EXPECT_EQ(nearestScaledWhenClear(1e15, 4), std::nullopt);
  EXPECT_EQ(nearestScaledWhenClear(1.0, 23), std::nullopt);
  EXPECT_EQ(nearestScaledWhenClear(std::numeric_limits<double>::infinity(), 4), std::nullopt);

  EXPECT_EQ(nearestScaledWhenClear(0.0, 4), 0U);
  EXPECT_EQ(nearestScaledWhenClear(0x1p50 - 1, 0), (std::uint64_t{1} << 50) - 1);
  EXPECT_EQ(nearestScaledWhenClear(99.9999008178711, 4), 999999U);
  EXPECT_EQ(nearestScaledWhenClear(0.041669998317956924, 4), 417U);
}

}  // namespace
}  // namespace shipmatch
