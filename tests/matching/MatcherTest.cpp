#include "matching/Matcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "matching/RangeMinimum.h"
#include "matching/StreamMatcher.h"
#include "support/FullScanMatch.h"

namespace shipmatch {
namespace {

std::string hex(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%a", value);
  return text;
}

std::string describe(const MatchRow& row) {
  return "{" + std::to_string(row.tag) + " " + std::to_string(row.hour) + ":" + std::to_string(row.minute) + ":" +
         std::to_string(row.second) + " scaled " + hex(row.scaledValue) + " secondary " + hex(row.secondaryValue) +
         " primary " + hex(row.primaryValue) + " offset " + hex(row.primaryOffset) + "}";
}

testing::AssertionResult sameBits(const MatchRow& actual, const MatchRow& expected, double day) {
  static_assert(sizeof(MatchRow) == 4 * sizeof(std::int32_t) + 4 * sizeof(double), "no padding to compare");
  if (std::memcmp(&actual, &expected, sizeof(MatchRow)) == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "event day " << hex(day) << "\n  matcher gives " << describe(actual)
                                     << "\n  full scan     " << describe(expected);
}

std::string describe(NearestRecords nearest) {
  return "{primary row " + std::to_string(nearest.primary.row) + " at " + hex(nearest.primary.distance) +
         ", secondary row " + std::to_string(nearest.secondary.row) + " at " + hex(nearest.secondary.distance) + "}";
}

testing::AssertionResult sameRecords(NearestRecords actual, NearestRecords expected, double day) {
  const auto same = [](NearestRecord a, NearestRecord b) {
    return a.row == b.row && std::bit_cast<std::uint64_t>(a.distance) == std::bit_cast<std::uint64_t>(b.distance);
  };
  if (same(actual.primary, expected.primary) && same(actual.secondary, expected.secondary)) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "event day " << hex(day) << "\n  matcher tells " << describe(actual)
                                     << "\n  full scan     " << describe(expected);
}

struct Times {
  double primary;
  double secondary;
};

// Row i carries values that name it, so any other row taken shows.
ShipSeries makeSeries(std::span<const Times> times) {
  ShipSeries series;
  for (const Times& t : times) {
    const double row = series.count;
    series.rows[static_cast<std::size_t>(series.count++)] = {t.primary, t.secondary, 1000.0 + row, 2000.0 + row,
                                                             3000.0 + row};
  }
  return series;
}

// The same, with both times of each row equal.
ShipSeries makeSeriesOfTimes(std::span<const double> times) {
  std::vector<Times> both;
  for (double time : times) both.push_back({time, time});
  return makeSeries(both);
}

// Matches `days` through the index in several orders and cursors (given order
// with one cursor, ascending, descending, a fresh search each) and through
// the stream, and compares every row with the full scan's.
void expectSameAsScan(std::span<const Times> times, std::span<const double> days) {
  const ShipSeries series = makeSeries(times);
  const ShipIndex index = buildShipIndex(series);

  std::vector<EventRecord> events;
  for (std::size_t i = 0; i < days.size(); ++i) {
    const auto n = static_cast<std::int32_t>(i);
    events.push_back({n + 1, n % 24, n % 60, (7 * n) % 60, days[i]});
  }
  std::vector<MatchRow> expected;
  std::vector<NearestRecords> expectedRecords;
  for (const EventRecord& event : events) {
    expected.push_back(fullScanMatch(event, series));
    expectedRecords.push_back(fullScanNearest(event.eventDay, series));
  }

  std::vector<std::size_t> ascending(events.size());
  std::iota(ascending.begin(), ascending.end(), std::size_t{0});
  std::stable_sort(ascending.begin(), ascending.end(),
                   [&](std::size_t a, std::size_t b) { return events[a].eventDay < events[b].eventDay; });
  std::vector<std::size_t> given(ascending.size());
  std::iota(given.begin(), given.end(), std::size_t{0});
  std::vector<std::size_t> descending(ascending.rbegin(), ascending.rend());

  int failures = 0;
  for (const auto* order : {&given, &ascending, &descending}) {
    MatchCursor cursor;
    for (std::size_t i : *order) {
      const MatchedRows rows = findMatchedRows(events[i].eventDay, series, index, cursor);
      const auto same = sameBits(matchRowOf(events[i], series, rows), expected[i], events[i].eventDay);
      EXPECT_TRUE(same);
      const auto told = sameRecords(nearestRecordsOf(events[i].eventDay, series, rows), expectedRecords[i],
                                    events[i].eventDay);
      EXPECT_TRUE(told);
      if ((!same || !told) && ++failures > 10) return;
    }
  }
  for (std::size_t i = 0; i < events.size(); ++i) {
    const auto same = sameBits(matchEvent(events[i], series, index), expected[i], events[i].eventDay);
    EXPECT_TRUE(same);
    if (!same && ++failures > 10) return;
  }

  // The stream, offered the series once (in chunks in and out of order, as
  // the arrangement has them), for the events in the given order
  // and in ascending days (the tables it keeps differ).
  for (const auto* order : {&given, &ascending}) {
    const auto table = std::make_unique<EventTable>();
    for (std::size_t i : *order) table->rows[static_cast<std::size_t>(table->count++)] = events[i];
    std::optional<StreamMatcher> matcher = StreamMatcher::forEvents(*table);
    ASSERT_TRUE(matcher);
    for (int row = 0; row < series.count; ++row) matcher->offer(series.rows[static_cast<std::size_t>(row)]);
    matcher->flush();
    for (std::size_t row = 0; row < order->size(); ++row) {
      const std::size_t i = (*order)[row];
      const auto same = sameBits(matcher->matchRow(table->rows[row], row), expected[i], events[i].eventDay);
      EXPECT_TRUE(same);
      const auto told = sameRecords(matcher->nearestRecords(row), expectedRecords[i], events[i].eventDay);
      EXPECT_TRUE(told);
      if ((!same || !told) && ++failures > 10) return;
    }
  }
}

// Arrangements of a series in time order that break the order in a few rows
// or throughout, as ship data files do.
void swapNeighbours(std::vector<Times>& times, int pairs, std::mt19937_64& random) {
  for (int swaps = 0; swaps < pairs && times.size() > 1; ++swaps) {
    const std::size_t at = std::uniform_int_distribution<std::size_t>(0, times.size() - 2)(random);
    std::swap(times[at], times[at + 1]);
  }
}

// Moves the row at `from` to `to`, the rows between closing up.
void displaceRow(std::vector<Times>& times, std::size_t from, std::size_t to) {
  const auto at = [&](std::size_t i) { return times.begin() + static_cast<std::ptrdiff_t>(i); };
  if (from < to) {
    std::rotate(at(from), at(from + 1), at(to + 1));
  } else {
    std::rotate(at(to), at(from), at(from + 1));
  }
}

// The second half of the cruise first.
void joinLegsOutOfOrder(std::vector<Times>& times) {
  std::rotate(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
}

// The series in time order, in time order but for a few swapped neighbours,
// with one row far from its place (later and earlier), as two legs joined
// out of order, and in random order, each matched against the same days.
void expectSameAsScanInEveryArrangement(std::vector<Times> times, std::span<const double> days, std::mt19937_64& random) {
  std::stable_sort(times.begin(), times.end(), [](const Times& a, const Times& b) { return a.primary < b.primary; });
  {
    SCOPED_TRACE("in time order");
    expectSameAsScan(times, days);
  }
  std::vector<Times> arranged = times;
  swapNeighbours(arranged, 5, random);
  {
    SCOPED_TRACE("nearly in time order");
    expectSameAsScan(arranged, days);
  }
  if (times.size() > 4) {
    const std::size_t near = times.size() / 10;
    const std::size_t far = times.size() - 1 - times.size() / 10;
    arranged = times;
    displaceRow(arranged, near, far);
    {
      SCOPED_TRACE("one row far after its place");
      expectSameAsScan(arranged, days);
    }
    arranged = times;
    displaceRow(arranged, far, near);
    {
      SCOPED_TRACE("one row far before its place");
      expectSameAsScan(arranged, days);
    }
  }
  arranged = times;
  joinLegsOutOfOrder(arranged);
  {
    SCOPED_TRACE("two legs joined out of order");
    expectSameAsScan(arranged, days);
  }
  std::shuffle(times.begin(), times.end(), random);
  {
    SCOPED_TRACE("in random order");
    expectSameAsScan(times, days);
  }
}

struct NamedCase {
  const char* name;
  std::vector<Times> times;
  double day;
  double scaledValue;
  double secondaryValue;
  double primaryValue;
  double primaryOffset;
};

TEST(MatcherTest, NamedCases) {
  const double none = missingMarker;
  const NamedCase cases[] = {
      {"empty series", {}, 1.0, none, none, none, matchWindow},
      {"same primary time twice: the first", {{1.01, 9.0}, {1.01, 9.0}}, 1.0, 3000, none, 2000, std::fabs(1.01 - 1.0)},
      {"equal distances on both sides: the earlier, before the day", {{0.99, 9.0}, {1.01, 9.0}}, 1.0, 3000, none,
       2000, std::fabs(0.99 - 1.0)},
      {"equal distances on both sides: the earlier, after the day", {{57.51, 9.0}, {57.49, 9.0}}, 57.5, 3000, none,
       2000, std::fabs(57.51 - 57.5)},
      {"within the window by secondary time only", {{9.0, 1.02}}, 1.0, none, 1000, none, matchWindow},
      {"distance 0 is kept", {{2.0, 9.0}, {2.01, 9.0}, {2.0, 9.0}}, 2.0, 3000, none, 2000, 0.0},
      {"0.0416 day away matches", {{1.0416, 1.0416}}, 1.0, 3000, 1000, 2000, std::fabs(1.0416 - 1.0)},
      {"0.0417 day away does not", {{1.0417, 0.9583}}, 1.0, none, none, none, matchWindow},
      {"exactly the window away does not", {{1.0 + matchWindow, 1.0 - matchWindow}}, 1.0, none, none, none,
       matchWindow},
      {"one step inside the window does",
       {{std::nextafter(1.0 + matchWindow, 0.0), std::nextafter(1.0 - matchWindow, 2.0)}},
       1.0,
       3000,
       1000,
       2000,
       std::fabs(std::nextafter(1.0 + matchWindow, 0.0) - 1.0)},
      {"nearer later record replaces", {{1.03, 1.03}, {1.02, 1.01}, {1.025, 1.0}}, 1.0, 3001, 1002, 2001,
       std::fabs(1.02 - 1.0)},
      {"-0.0 and 0.0 are the same time", {{-0.0, 0.0}, {0.0, -0.0}}, 0.0, 3000, 1000, 2000, 0.0},
  };
  // The tie cases rest on these distances being equal as doubles.
  ASSERT_EQ(std::fabs(0.99 - 1.0), std::fabs(1.01 - 1.0));
  ASSERT_EQ(std::fabs(57.51 - 57.5), std::fabs(57.49 - 57.5));

  for (const NamedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ShipSeries series = makeSeries(c.times);
    const EventRecord event{7, 13, 45, 30, c.day};
    MatchRow expected;
    expected.tag = 7;
    expected.hour = 13;
    expected.minute = 45;
    expected.second = 30;
    expected.scaledValue = c.scaledValue;
    expected.secondaryValue = c.secondaryValue;
    expected.primaryValue = c.primaryValue;
    expected.primaryOffset = c.primaryOffset;
    EXPECT_TRUE(sameBits(fullScanMatch(event, series), expected, c.day)) << "the reference itself";
    EXPECT_TRUE(sameBits(matchEvent(event, series, buildShipIndex(series)), expected, c.day));
  }
}

// Only the rows that break the time order are sorted apart; the others are
// searched in place. Were a few rows out of order to send the whole series
// to be sorted, every match would still be right, only slow and large.
TEST(MatcherTest, OnlyRowsOutOfOrderAreSortedApart) {
  struct SplitCase {
    const char* name;
    std::vector<double> times;
    std::size_t inOrderRanges;
    std::size_t rowsOutOfOrder;
  };
  std::vector<double> minutes(1000);
  for (std::size_t i = 0; i < minutes.size(); ++i) minutes[i] = 57.0 + static_cast<double>(i) / 1440.0;
  std::vector<double> twentySwaps = minutes;
  for (std::size_t at = 10; at < 1000; at += 50) std::swap(twentySwaps[at], twentySwaps[at + 1]);
  std::vector<double> legs = minutes;
  std::rotate(legs.begin(), legs.begin() + 500, legs.end());

  const SplitCase cases[] = {
      {"empty", {}, 0, 0},
      {"one row", {3.0}, 1, 0},
      {"equal times and signed zeros are in order", {-0.0, 0.0, -0.0, 0.5, 0.5}, 1, 0},
      {"a swapped pair", {1.0, 2.0, 4.0, 3.0, 5.0}, 2, 1},
      {"a swapped pair at the start", {2.0, 1.0, 3.0}, 1, 1},
      {"a stamp far ahead of its place", {1.0, 2.0, 90.0, 3.0, 4.0, 5.0}, 2, 1},
      {"a stamp far behind its place", {1.0, 2.0, 3.0, 0.5, 4.0, 5.0}, 2, 1},
      {"twenty swapped pairs", twentySwaps, 21, 20},
      {"two legs joined out of order", legs, 1, 500},
      {"running backwards: all but one apart", {5.0, 4.0, 3.0, 2.0, 1.0}, 1, 4},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ShipSeries series = makeSeriesOfTimes(c.times);
    const ShipIndex index = buildShipIndex(series);
    for (const TimeIndex* time : {&index.primary, &index.secondary}) {
      EXPECT_EQ(time->inOrderRanges(), c.inOrderRanges);
      EXPECT_EQ(time->rowsOutOfOrder(), c.rowsOutOfOrder);
    }
  }
}

// Equal rounded distances (and equal times) shared between a row in order
// and one set apart: the first in the series wins, whichever part it is in.
TEST(MatcherTest, TiesBetweenRowsInOrderAndRowsSetApart) {
  struct TieCase {
    const char* name;
    std::vector<double> times;  // row 0 first
    std::int32_t expectedRow;
  };
  // From the day 1.0, 0.99 and 1.01 are at the same rounded distance.
  const TieCase cases[] = {
      {"set apart after the day, first in the series", {1.01, 0.5, 0.6, 0.99}, 0},
      {"set apart before the day, first in the series", {0.99, 0.5, 0.6, 1.01}, 0},
      {"set apart after the day, later in the series", {0.5, 0.99, 1.2, 1.3, 1.01}, 1},
      {"set apart before the day, later in the series", {0.5, 1.01, 1.2, 1.3, 0.99}, 1},
      {"equal times, the one set apart first", {1.01, 0.5, 0.6, 1.01}, 0},
      {"equal times, the one set apart later", {0.5, 1.01, 1.2, 1.3, 1.01}, 1},
  };
  ASSERT_EQ(std::fabs(0.99 - 1.0), std::fabs(1.01 - 1.0));
  for (const TieCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ShipSeries series = makeSeriesOfTimes(c.times);
    const ShipIndex index = buildShipIndex(series);
    ASSERT_EQ(index.primary.rowsOutOfOrder(), 1u) << "the case must put one tied row apart";
    const EventRecord event{1, 0, 0, 0, 1.0};
    const MatchRow row = matchEvent(event, series, index);
    EXPECT_EQ(row.primaryValue, 2000.0 + c.expectedRow);
    EXPECT_EQ(row.secondaryValue, 1000.0 + c.expectedRow);
    EXPECT_TRUE(sameBits(row, fullScanMatch(event, series), 1.0));
  }
}

// A run of equal distances can reach back over rows set apart into the
// ranges before them: its first row is in the first of those ranges.
TEST(MatcherTest, EqualDistancesAcrossRangesInOrder) {
  const std::vector<double> times = {0.99, 0.99, 5.0, 0.99, 7.0, 0.99, 1.5};
  const ShipSeries series = makeSeriesOfTimes(times);
  const ShipIndex index = buildShipIndex(series);
  ASSERT_EQ(index.primary.inOrderRanges(), 3u);
  for (double day : {1.0, 0.995}) {
    const EventRecord event{1, 0, 0, 0, day};
    const MatchRow row = matchEvent(event, series, index);
    EXPECT_EQ(row.primaryValue, 2000.0);
    EXPECT_TRUE(sameBits(row, fullScanMatch(event, series), day));
  }
}

TEST(MatcherTest, RangeMinimumAgreesWithScan) {
  std::mt19937_64 random(11);
  for (std::size_t size : {1u, 31u, 32u, 33u, 64u, 65u, 97u, 1000u, 4099u}) {
    std::vector<std::int32_t> values(size);
    std::iota(values.begin(), values.end(), 0);
    std::shuffle(values.begin(), values.end(), random);
    const RangeMinimum minimum(values);
    std::uniform_int_distribution<std::size_t> pick(0, size);
    for (int query = 0; query < 2000; ++query) {
      std::size_t first = pick(random);
      std::size_t last = pick(random);
      if (first > last) std::swap(first, last);
      if (first == last) continue;
      ASSERT_EQ(minimum.minimum(values, first, last),
                *std::min_element(values.begin() + static_cast<std::ptrdiff_t>(first),
                                  values.begin() + static_cast<std::ptrdiff_t>(last)))
          << "size " << size << " range [" << first << ", " << last << ")";
    }
  }
}

// Few distinct times, many collisions: duplicates, ties on both sides, the
// window edge and one step around it, signed zeros.
TEST(MatcherDifferential, SmallSeriesOfCollidingTimes) {
  const double w = matchWindow;
  const double up = std::numeric_limits<double>::infinity();
  std::vector<double> pool = {0.0,  -0.0, 5e-324, -5e-324, 1e-17, -1e-17, 0.01, -0.01, 0.5,  0.49, 0.51,
                              0.46, 0.54, 1.0,    0.99,    1.01,  0.98,   1.02, 57.5, 57.49, 57.51};
  for (double at : {0.0, 0.5, 1.0}) {
    for (double edge : {at + w, at - w}) {
      pool.insert(pool.end(), {edge, std::nextafter(edge, up), std::nextafter(edge, -up)});
    }
    pool.insert(pool.end(), {std::nextafter(at, up), std::nextafter(at, -up)});
  }

  std::mt19937_64 random(7);
  std::uniform_int_distribution<std::size_t> fromPool(0, pool.size() - 1);
  for (int trial = 0; trial < 1500; ++trial) {
    const std::size_t count = std::uniform_int_distribution<std::size_t>(0, 30)(random);
    std::vector<Times> times;
    for (std::size_t i = 0; i < count; ++i) times.push_back({pool[fromPool(random)], pool[fromPool(random)]});
    // Either time in order, or in order but for a swapped pair or a row out
    // of its place, or neither: colliding times then fall on both sides of
    // the split between the rows in order and those set apart.
    switch (trial % 3) {
      case 0:
        std::stable_sort(times.begin(), times.end(), [](Times a, Times b) { return a.primary < b.primary; });
        break;
      case 1:
        std::stable_sort(times.begin(), times.end(), [](Times a, Times b) { return a.secondary < b.secondary; });
        break;
      default:
        break;
    }
    if (trial % 3 != 2 && count > 1 && trial % 4 != 0) {
      if (trial % 4 == 1) {
        swapNeighbours(times, 1, random);
      } else {
        std::uniform_int_distribution<std::size_t> anyRow(0, count - 1);
        displaceRow(times, anyRow(random), anyRow(random));
      }
    }
    SCOPED_TRACE("trial " + std::to_string(trial));
    expectSameAsScan(times, pool);
    if (HasFailure()) return;
  }
}

// One reading a minute over a few days, some stamps repeated, the secondary
// time a little off the primary; days anywhere, on samples and half-way
// between them.
TEST(MatcherDifferential, MinuteSampledSeries) {
  std::mt19937_64 random(3);
  std::vector<Times> times;
  const double start = 57.0;
  for (int minute = 0; minute < 5000; ++minute) {
    const double primary = start + minute / 1440.0;
    const double secondary = primary + std::uniform_real_distribution<double>(-0.002, 0.002)(random);
    times.push_back({primary, secondary});
    if (minute % 9 == 0) times.push_back({primary, secondary + 1e-4});  // repeated stamp
  }
  std::vector<double> days;
  std::uniform_real_distribution<double> anyDay(start - 0.2, start + 5000 / 1440.0 + 0.2);
  for (int i = 0; i < 600; ++i) days.push_back(anyDay(random));
  for (int minute = -80; minute < 5080; minute += 37) {
    days.push_back(start + minute / 1440.0);
    days.push_back(start + (minute + 0.5) / 1440.0);
  }
  expectSameAsScanInEveryArrangement(times, days, random);
}

// Tiny distinct times seen from a day of 0.01 all round to the distance 0.01,
// as do 0.02 and 0.0 (and likewise from 0.5, outside the window): long runs
// of ties on both sides of the day, where the first row must come from the
// whole of both runs and not from their ends.
TEST(MatcherDifferential, TinyTimesGiveLongRunsOfEqualDistances) {
  std::mt19937_64 random(5);
  const auto tiny = [&random] {
    const double magnitude = std::pow(10.0, std::uniform_real_distribution<double>(-320, -19)(random));
    return (random() & 1) ? magnitude : -magnitude;
  };
  std::vector<Times> times;
  for (int i = 0; i < 3000; ++i) {
    times.push_back({tiny(), tiny()});
    if (i % 10 == 0) times.push_back({0.02, -0.02});
    if (i % 10 == 5) times.push_back({-0.02, 0.02});
  }
  times.insert(times.end(), {{0.0, -0.0}, {-0.0, 0.0}, {5e-324, -5e-324}, {0.49, 0.51}, {0.51, 0.49}, {0.3, 0.3}});

  const double w = matchWindow;
  const double up = std::numeric_limits<double>::infinity();
  const std::vector<double> days = {0.0,   -0.0, 0.5,  -0.5,  0.01, -0.01, 0.03, 0.5 + 1e-17, 0.5 - 1e-17,
                                    1e-17, 1e-300, w,  -w,    std::nextafter(w, 0.0), std::nextafter(w, up),
                                    0.47,  0.53, 0.51, 0.49,  std::nextafter(0.5, 0.0), 0.3 + w, 0.3 - w};
  expectSameAsScanInEveryArrangement(times, days, random);
}

// Large days where one step of the time is a sizeable part of the window (so
// times on both sides lie at exactly equal distances), huge and negative
// magnitudes that never match, and days far from every time.
TEST(MatcherDifferential, HugeAndNegativeTimes) {
  std::mt19937_64 random(9);
  const double coarse = std::ldexp(1.0, 40);  // steps of 2^-12 day
  const double step = std::ldexp(1.0, -12);
  std::vector<Times> times;
  std::vector<double> days;
  for (int k = -300; k <= 300; k += 1 + static_cast<int>(random() % 3)) {
    times.push_back({coarse + k * step, -coarse - k * step});
    if (k % 50 == 0) days.insert(days.end(), {coarse + k * step, -coarse - k * step});
  }
  const double max = std::numeric_limits<double>::max();
  for (double huge : {1e300, -1e300, max, -max, 1e15, -1e15, 1e15 + 0.125, -3.7, -3.71, -3.69}) {
    times.push_back({huge, -huge});
    days.push_back(huge);
  }
  days.insert(days.end(), {0.0, 1e9, -1e9, -3.7 + 0.03, coarse + 1e6, 2147483647.0, -2147483648.0});
  expectSameAsScanInEveryArrangement(times, days, random);
}

// Records at the window edge and one step either side of it, at 0.0416 and
// 0.0417, at ±0.01 (equal distances) and on the day, for several days.
TEST(MatcherDifferential, WindowEdges) {
  std::mt19937_64 random(13);
  const double w = matchWindow;
  const double up = std::numeric_limits<double>::infinity();
  std::vector<Times> times;
  std::vector<double> days;
  for (double day : {0.5, 1.0, 10.0, 57.5, 100.25, 12345.3, -3.7}) {
    days.insert(days.end(), {day, std::nextafter(day, up), std::nextafter(day, -up)});
    for (double offset : {w, -w, 0.0416, -0.0416, 0.0417, -0.0417, 0.01, -0.01, 0.0}) {
      const double time = day + offset;
      for (double near : {time, std::nextafter(time, up), std::nextafter(time, -up), time}) {
        times.push_back({near, day - offset});
      }
    }
  }
  expectSameAsScanInEveryArrangement(times, days, random);
}

// The stream serves events spread as event times are; more than crowdLimit
// events within twice the window of one another make every record near them
// cost that many comparisons, and the run keeps the series instead.
TEST(StreamMatcherTest, EventsCrowdedCloserThanTheWindowAreTold) {
  struct Case {
    int events;
    double spacing;  // days between consecutive events
    bool streams;
  };
  const double w = matchWindow;
  const std::size_t limit = StreamMatcher::crowdLimit;
  const int crowd = static_cast<int>(limit) + 1;
  for (const Case c : {Case{0, 0.0, true}, Case{eventCapacity, 1.0 / 48, true}, Case{crowd - 1, 0.0, true},
                       Case{crowd, 0.0, false}, Case{crowd, 2 * w / limit * 1.01, true},
                       Case{crowd, 2 * w / limit * 0.99, false}, Case{eventCapacity, w / 100, false}}) {
    const auto table = std::make_unique<EventTable>();
    for (int i = 0; i < c.events; ++i) {
      table->rows[static_cast<std::size_t>(table->count++)].eventDay = 100.0 + i * c.spacing;
    }
    std::optional<StreamMatcher> matcher = StreamMatcher::forEvents(*table);
    ASSERT_TRUE(matcher);
    EXPECT_EQ(matcher->streams(), c.streams) << c.events << " events " << c.spacing << " apart";
  }
}

}  // namespace
}  // namespace shipmatch
