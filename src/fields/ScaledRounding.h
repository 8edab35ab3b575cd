// The quick path of fixed-point rounding: one double product settles most values.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

#include "numbers/DecimalDigits.h"

namespace shipmatch {

// N, the integer nearest to the exact value of magnitude * 10^decimals, when
// the double product of the two proves it; nothing when it does not (values
// near or at a tie, products of 2^52 and above, decimals beyond 22), and the
// caller must round exactly. `magnitude` is zero or a non-negative normal
// double.
//
// Why the answer is exact: 10^decimals is exact, so y = fl(magnitude * 10^d)
// lies within ulp(y)/2 of the exact product z. Below 2^52, r = y rounded to an
// integer and y - r are exact, and y lies 1/2 - |y - r| from the nearest
// half-integer. When that exceeds ulp(y), z lies more than ulp(y)/2 from it,
// inside the same interval (r - 1/2, r + 1/2): z rounds to r, and is no tie.
inline std::optional<std::uint64_t> nearestScaledWhenClear(double magnitude, int decimals) {
  if (decimals < 0 || decimals >= static_cast<int>(exactPowersOfTen.size())) return std::nullopt;
  const double y = magnitude * exactPowersOfTen[static_cast<std::size_t>(decimals)];
  if (!(y < 0x1p52)) return std::nullopt;  // also refuses infinities and NaNs
  // The sum's ulp is 1: adding 2^52 rounds y to an integer and taking it away
  // again is exact, which spares a round trip through an integer register.
  const double nearest = (y + 0x1p52) - 0x1p52;
  const double distanceFromHalf = 0.5 - std::fabs(y - nearest);
  // ulp(y) is 2^-52 times y's power of two. For a subnormal y this gives 0,
  // which is still safe: such a y is nowhere near a half-integer.
  constexpr std::uint64_t exponentBits = 0x7ffULL << 52;
  const double ulp = std::bit_cast<double>(std::bit_cast<std::uint64_t>(y) & exponentBits) * 0x1p-52;
  if (!(distanceFromHalf > ulp)) return std::nullopt;
  return static_cast<std::uint64_t>(nearest);
}

}  // namespace shipmatch
