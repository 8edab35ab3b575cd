// Small pieces shared by every exact decimal conversion of the program.
#pragma once

#include <array>
#include <cstdint>

namespace shipmatch {

// 10^0 to 10^22, the powers of ten a double holds exactly: a product or
// quotient with one of them is rounded once, which makes it exact enough.
inline constexpr std::array<double, 23> exactPowersOfTen = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Appends the decimal digits from `p` on to `digits`; gives the first byte
// after them. Past 19 digits the sum wraps: callers reject such texts.
inline const char* appendDigits(const char* p, const char* end, std::uint64_t& digits) {
  std::uint64_t sum = digits;
  for (; p != end; ++p) {
    const auto digit = static_cast<std::uint64_t>(static_cast<unsigned char>(*p)) - '0';
    if (digit >= 10) break;
    sum = sum * 10 + digit;
  }
  digits = sum;
  return p;
}

}  // namespace shipmatch
