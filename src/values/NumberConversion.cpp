#include "values/NumberConversion.h"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

#include "values/NumericText.h"
#include "values/PlainNumber.h"

namespace shipmatch {

namespace {

int digitValue(char c) { return c - '0'; }

// Exponents saturate here: far beyond the range of a double either way, and
// small enough that adding the digit shift of any text cannot overflow.
constexpr std::int64_t exponentLimit = 1'000'000'000;

// With the point after the first significant digit, every double lies
// between these decimal exponents; beyond them the outcome is known without
// rounding (the smallest subnormal is about 4.9e-324, the largest double
// about 1.8e308).
constexpr std::int64_t maxPointPosition = 310;
constexpr std::int64_t minPointPosition = -325;

// The powers of ten of the short exact conversion.
constexpr std::int64_t exactScaleReach = static_cast<std::int64_t>(exactPowersOfTen.size()) - 1;

constexpr int maxExactDigits = 15;  // any 15-digit integer is exact in a double; one more is not

// Real text normalised: value = digits (an integer) * 10^scale.
struct DecimalValue {
  bool negative = false;
  bool anyDigit = false;
  int count = 0;  // significant digits kept, at most realSignificantDigits
  std::int64_t scale = 0;
  std::array<char, realSignificantDigits> digits{};
};

// Splits real text into its parts. False when the text is not well formed.
bool parseReal(std::string_view text, DecimalValue& decimal) {
  std::size_t i = 0;
  const std::size_t size = text.size();
  if (i < size && (text[i] == '+' || text[i] == '-')) {
    decimal.negative = text[i] == '-';
    ++i;
  }

  bool pointSeen = false;
  for (; i < size; ++i) {
    const char c = text[i];
    if (isDigit(c)) {
      decimal.anyDigit = true;
      if (decimal.count == 0 && c == '0') {
        if (pointSeen) --decimal.scale;
      } else if (decimal.count < realSignificantDigits) {
        decimal.digits[static_cast<std::size_t>(decimal.count++)] = c;
        if (pointSeen) --decimal.scale;
      } else if (!pointSeen) {
        ++decimal.scale;  // a digit beyond the kept ones only moves the point
      }
    } else if (c == '.' && !pointSeen) {
      pointSeen = true;
    } else {
      break;
    }
  }
  if (i == size) return true;

  // The exponent starts at its letter or at a sign right after the mantissa.
  bool exponentNegative = false;
  if (isExponentLetter(text[i])) {
    ++i;
    if (i < size && (text[i] == '+' || text[i] == '-')) exponentNegative = text[i++] == '-';
  } else if (text[i] == '+' || text[i] == '-') {
    exponentNegative = text[i++] == '-';
  } else {
    return false;
  }
  std::int64_t exponent = 0;
  for (; i < size; ++i) {
    if (!isDigit(text[i])) return false;
    if (exponent < exponentLimit) exponent = exponent * 10 + digitValue(text[i]);
  }
  decimal.scale += exponentNegative ? -exponent : exponent;
  return true;
}

// The nearest double to digits * 10^scale (positive, digits not all zero).
[[nodiscard]] ConversionStatus roundDecimal(DecimalValue& decimal, double& magnitude) {
  while (decimal.digits[static_cast<std::size_t>(decimal.count - 1)] == '0') {
    --decimal.count;
    ++decimal.scale;
  }
  // The scale is checked here first, where it is still a 64-bit number.
  if (decimal.count <= maxExactDigits && decimal.scale >= -exactScaleReach && decimal.scale <= exactScaleReach) {
    PlainNumber exact;
    appendDigits(decimal.digits.data(), decimal.digits.data() + decimal.count, exact.digits);
    exact.scale = static_cast<int>(decimal.scale);
    if (plainToDouble(exact, magnitude)) return ConversionStatus::Ok;
  }

  const std::int64_t pointPosition = decimal.scale + decimal.count;
  if (pointPosition > maxPointPosition) return ConversionStatus::Error;
  if (pointPosition < minPointPosition) {
    magnitude = 0.0;
    return ConversionStatus::Ok;
  }

  // Digits, "e", exponent: at most 27 + 1 + 5 characters here.
  std::array<char, realSignificantDigits + 24> buffer{};
  char* end = buffer.data();
  for (int k = 0; k < decimal.count; ++k) *end++ = decimal.digits[static_cast<std::size_t>(k)];
  *end++ = 'e';
  end = std::to_chars(end, buffer.data() + buffer.size(), decimal.scale).ptr;

  double rounded = 0.0;
  const auto result = std::from_chars(buffer.data(), end, rounded);
  if (result.ec == std::errc::result_out_of_range) {
    if (pointPosition > 0) return ConversionStatus::Error;
    rounded = 0.0;
  }
  if (std::isinf(rounded)) return ConversionStatus::Error;
  magnitude = rounded;
  return ConversionStatus::Ok;
}

// Every other text; kept out of line so that the short path stays lean.
[[gnu::noinline]] ConversionStatus convertLongReal(std::string_view text, double& value) {
  DecimalValue decimal;
  if (!parseReal(text, decimal)) return ConversionStatus::Error;
  if (!decimal.anyDigit) {
    value = 0.0;  // a mantissa without digits is +0.0, whatever its sign
    return ConversionStatus::Ok;
  }
  double magnitude = 0.0;
  if (decimal.count > 0 && roundDecimal(decimal, magnitude) != ConversionStatus::Ok) return ConversionStatus::Error;
  value = decimal.negative ? -magnitude : magnitude;
  return ConversionStatus::Ok;
}

}  // namespace

ConversionStatus convertInteger(std::string_view text, std::int32_t& value) {
  std::size_t i = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    i = 1;
  }
  constexpr std::uint64_t negativeLimit = 2147483648u;
  std::uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    if (!isDigit(text[i])) return ConversionStatus::Error;
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(digitValue(text[i]));
    if (magnitude > negativeLimit) return ConversionStatus::Error;
  }
  if (!negative && magnitude == negativeLimit) return ConversionStatus::Error;
  value = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                   : static_cast<std::int32_t>(magnitude);
  return ConversionStatus::Ok;
}

ConversionStatus convertReal(std::string_view text, double& value) {
  const char* const end = text.data() + text.size();
  PlainNumber number;
  if (scanPlainNumber(text.data(), end, number) == end && plainToDouble(number, value)) return ConversionStatus::Ok;
  return convertLongReal(text, value);
}

}  // namespace shipmatch
