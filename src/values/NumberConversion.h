// Conversions of numeric text, as the free-form reader accepts it.
#pragma once

#include <cstdint>
#include <string_view>

namespace shipmatch {

enum class ConversionStatus { Ok, Error };

// Integer text: an optional leading sign, then decimal digits (a lone sign
// reads as 0). A value outside the 32-bit range is an error.
[[nodiscard]] ConversionStatus convertInteger(std::string_view text, std::int32_t& value);

// Real text: sign, mantissa with at most one point, optional exponent that
// starts at an exponent letter (E, D, Q in either case) or at a sign after
// the mantissa. Only the first 27 significant digits count; the result is
// the correctly rounded double. Overflow is an error; underflow gives a
// zero with the sign of the text.
[[nodiscard]] ConversionStatus convertReal(std::string_view text, double& value);

// The number of significant digits of real text that take part in its value.
inline constexpr int realSignificantDigits = 27;

}  // namespace shipmatch
