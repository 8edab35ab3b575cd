// Conversions of numeric text, as the free-form reader accepts it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace shipmatch {

enum class ConversionStatus { Ok, Error };

// Integer text: an optional leading sign, then decimal digits (a lone sign
// reads as 0). A value outside the 32-bit range is an error.
ConversionStatus convertInteger(std::string_view text, std::int32_t& value);

// Real text: sign, mantissa with at most one point, optional exponent that
// starts at an exponent letter (E, D, Q in either case) or at a sign after
// the mantissa. Only the first 27 significant digits count; the result is
// the correctly rounded double. Overflow is an error; underflow gives a
// zero with the sign of the text.
ConversionStatus convertReal(std::string_view text, double& value);

// The quick way for the common plain text at the start of `text`: optional
// sign, at most 15 digits with at most one point, optionally an exponent
// letter, optional sign and one to three digits. Gives the length of that
// text and sets `value`, exact as convertReal gives it; gives 0 and leaves
// `value` alone when `text` does not start so (the text may still be valid
// real text for convertReal, such as a zero or a long number). What follows
// the plain text is not looked at.
std::size_t convertPlainReal(std::string_view text, double& value);

// The number of significant digits of real text that take part in its value.
inline constexpr int realSignificantDigits = 27;

inline constexpr bool isExponentLetter(char c) {
  return c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q';
}

}  // namespace shipmatch
