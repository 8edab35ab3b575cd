// Plain numbers, the text that makes up nearly every data file, scanned and
// converted exactly in one pass. Every reading path of the program uses this
// one scanner and this one short conversion; texts they decline go to the
// general conversion, which decides everything.
#pragma once

#include <cstddef>
#include <cstdint>

#include "numbers/DecimalDigits.h"
#include "values/NumericText.h"

namespace shipmatch {

// A plain number: value = digits * 10^scale, with its sign.
struct PlainNumber {
  std::uint64_t digits = 0;  // every digit of the mantissa as one integer
  int scale = 0;             // the exponent less the digits after the point
  bool negative = false;
  bool real = false;  // a point or an exponent: real text, not integer text
};

// Any text of up to 19 digits fits an unsigned 64-bit integer.
inline constexpr int plainDigitLimit = 19;
// Exponents of up to three digits: far beyond the exact range either way.
inline constexpr int plainExponentDigitLimit = 3;

// Reads a plain number at `p`, before `end`: an optional sign, digits with at
// most one point among them (at least one digit, at most plainDigitLimit),
// then optionally an exponent letter, an optional sign and one to three
// digits. Gives the first byte after it, or nullptr when the text there is
// not such a number. The byte after the number is not looked at.
[[nodiscard]] inline const char* scanPlainNumber(const char* p, const char* end, PlainNumber& number) {
  number = PlainNumber{};
  if (p != end && isSign(*p)) number.negative = *p++ == '-';
  const char* const integerStart = p;
  p = appendDigits(p, end, number.digits);
  std::ptrdiff_t count = p - integerStart;
  if (p != end && *p == '.') {
    number.real = true;
    const char* const fractionStart = ++p;
    p = appendDigits(p, end, number.digits);
    number.scale = static_cast<int>(fractionStart - p);
    count += p - fractionStart;
  }
  if (count == 0 || count > plainDigitLimit) return nullptr;
  if (p != end && isExponentLetter(*p)) {
    number.real = true;
    ++p;
    bool exponentNegative = false;
    if (p != end && isSign(*p)) exponentNegative = *p++ == '-';
    std::uint64_t exponent = 0;
    const char* const exponentStart = p;
    p = appendDigits(p, end, exponent);
    const std::ptrdiff_t exponentDigits = p - exponentStart;
    if (exponentDigits == 0 || exponentDigits > plainExponentDigitLimit) return nullptr;
    number.scale += exponentNegative ? -static_cast<int>(exponent) : static_cast<int>(exponent);
  }
  return p;
}

// The double nearest to the number, when one operation gives it: the digits
// are an exact double (at most 2^53) and so is the power of ten (at most
// 10^22), and IEEE division or multiplication rounds their exact result
// once, to nearest. False otherwise: such text needs the general conversion.
[[nodiscard]] inline bool plainToDouble(const PlainNumber& number, double& value) {
  constexpr std::uint64_t exactIntegerLimit = 1ULL << 53;
  constexpr int exactScaleLimit = static_cast<int>(exactPowersOfTen.size()) - 1;
  if (number.digits > exactIntegerLimit || number.scale < -exactScaleLimit || number.scale > exactScaleLimit) {
    return false;
  }
  // Signed: the conversion of a signed integer is one instruction.
  const double exact = static_cast<double>(static_cast<std::int64_t>(number.digits));
  const double magnitude = number.scale < 0 ? exact / exactPowersOfTen[static_cast<std::size_t>(-number.scale)]
                                            : exact * exactPowersOfTen[static_cast<std::size_t>(number.scale)];
  value = number.negative ? -magnitude : magnitude;
  return true;
}

// The 32-bit integer of integer text. False for real text and for a value
// outside the 32-bit range.
[[nodiscard]] inline bool plainToInt32(const PlainNumber& number, std::int32_t& value) {
  constexpr std::uint64_t negativeLimit = 2147483648u;
  if (number.real || number.digits > negativeLimit - (number.negative ? 0 : 1)) return false;
  const auto magnitude = static_cast<std::int64_t>(number.digits);
  value = static_cast<std::int32_t>(number.negative ? -magnitude : magnitude);
  return true;
}

}  // namespace shipmatch
