// Searches over positions [first, last) of anything ordered by time.
#pragma once

#include <algorithm>
#include <cstddef>

namespace shipmatch {

using Position = std::ptrdiff_t;

// The searches of the matcher rest on one fact: rounding is monotone, so over
// times in ascending order the rounded distance |fl(time - day)| never grows
// up to the day and never shrinks after it. Hence the nearest records are the
// neighbours of the day, and the records at the same smallest distance form
// one run of positions on each side of it (a long one when many distinct
// times round to the same distance, as tiny times seen from a day near 0.5).
// Equal times (-0.0 and 0.0 among them) are in order either way round: a run
// that never steps back, `!(t[i] < t[i-1])`, is ordered for these searches.

// First position of [first, last) where `isBefore` is false, `isBefore`
// holding on a prefix of the range. The halving is written as a select, not
// a branch: its outcome is a coin toss that a branch would mispredict.
template <class Pred>
Position partitionPoint(Position first, Position last, Pred isBefore) {
  Position count = last - first;
  if (count <= 0) return first;
  while (count > 1) {
    const Position half = count / 2;
    first = isBefore(first + half) ? first + half : first;
    count -= half;
  }
  return first + (isBefore(first) ? 1 : 0);
}

// The same, in steps logarithmic in the distance of the answer from `first`.
template <class Pred>
Position gallopForward(Position first, Position last, Pred isBefore) {
  // Events in time order land a few dozen rows apart: a short forward walk
  // reads memory in order, which the processor fetches ahead, where the
  // probes of a galloping search each wait for their own cache miss.
  constexpr Position walkLimit = 48;
  const Position walkEnd = std::min(last, first + walkLimit);
  while (first < walkEnd && isBefore(first)) ++first;
  if (first < walkEnd || first == last) return first;
  Position known = first;  // isBefore holds on [first, known)
  Position probe = first;
  Position step = 1;
  while (probe < last && isBefore(probe)) {
    known = probe + 1;
    probe = known + step;
    step *= 2;
  }
  return partitionPoint(known, std::min(probe, last), isBefore);
}

// The same, in steps logarithmic in the distance of the answer from `last`.
template <class Pred>
Position gallopBackward(Position first, Position last, Pred isBefore) {
  Position known = last;  // isBefore fails on [known, last)
  Position probe = last - 1;
  Position step = 1;
  while (probe >= first && !isBefore(probe)) {
    known = probe;
    step *= 2;
    probe = known - step;
  }
  return partitionPoint(std::max(probe + 1, first), known, isBefore);
}

// The partition point of [first, last) found from `start`, a position in
// [first, last] near it (such as the previous event's).
template <class Pred>
Position partitionPointFrom(Position first, Position last, Position start, Pred isBefore) {
  return start < last && isBefore(start) ? gallopForward(start + 1, last, isBefore)
                                         : gallopBackward(first, start, isBefore);
}

}  // namespace shipmatch
