// Plain decimal text, the numbers that make up nearly every data file, read
// and converted in one pass without the general value grammar.
#pragma once

#include <cstddef>
#include <cstdint>

#include "recordio/DecimalDigits.h"

namespace shipmatch {

// Plain decimal text: an optional sign, digits, optionally a point and more
// digits; at least one digit in all.
struct PlainDecimal {
  std::uint64_t digits = 0;  // every digit of the text as one integer
  int digitCount = 0;        // at most plainDigitLimit; longer texts are not taken
  int fractionDigits = 0;    // digits after the point
  bool pointSeen = false;
  bool negative = false;
};

// Any text of up to 19 digits fits an unsigned 64-bit integer.
inline constexpr int plainDigitLimit = 19;

// Reads plain decimal text at `p`, before `end`. Gives the first byte after
// the text, or nullptr when the text there is not plain decimal text of at
// most plainDigitLimit digits. The byte after the text is not looked at.
inline const char* scanPlainDecimal(const char* p, const char* end, PlainDecimal& decimal) {
  decimal = PlainDecimal{};
  if (p != end && (*p == '-' || *p == '+')) decimal.negative = *p++ == '-';
  const char* const integerStart = p;
  p = appendDigits(p, end, decimal.digits);
  std::ptrdiff_t fractionCount = 0;
  if (p != end && *p == '.') {
    decimal.pointSeen = true;
    const char* const fractionStart = ++p;
    p = appendDigits(p, end, decimal.digits);
    fractionCount = p - fractionStart;
  }
  const std::ptrdiff_t count = p - integerStart - (decimal.pointSeen ? 1 : 0);
  if (count == 0 || count > plainDigitLimit) return nullptr;
  decimal.digitCount = static_cast<int>(count);
  decimal.fractionDigits = static_cast<int>(fractionCount);
  return p;
}

// The double nearest to the text's value, when one division gives it: the
// digits are an exact double (at most 2^53) and so is the power of ten (at
// most 10^19 here), and IEEE division rounds their exact quotient once, to
// nearest. False otherwise: such text needs the general conversion.
inline bool plainToDouble(const PlainDecimal& decimal, double& value) {
  constexpr std::uint64_t exactIntegerLimit = 1ULL << 53;
  static_assert(plainDigitLimit < exactPowersOfTen.size());
  if (decimal.digits > exactIntegerLimit) return false;
  // Signed: the conversion of a signed integer is one instruction.
  const double magnitude = static_cast<double>(static_cast<std::int64_t>(decimal.digits)) /
                           exactPowersOfTen[static_cast<std::size_t>(decimal.fractionDigits)];
  value = decimal.negative ? -magnitude : magnitude;
  return true;
}

// The 32-bit integer of integer text (no point). False for real text and
// for a value outside the 32-bit range.
inline bool plainToInt32(const PlainDecimal& decimal, std::int32_t& value) {
  constexpr std::uint64_t negativeLimit = 2147483648u;
  if (decimal.pointSeen || decimal.digits > negativeLimit - (decimal.negative ? 0 : 1)) return false;
  const auto magnitude = static_cast<std::int64_t>(decimal.digits);
  value = static_cast<std::int32_t>(decimal.negative ? -magnitude : magnitude);
  return true;
}

}  // namespace shipmatch
