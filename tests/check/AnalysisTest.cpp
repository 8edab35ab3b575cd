// Coverage, gaps and order of a series, and where each event lies.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "check/EventAnalysis.h"
#include "check/SeriesAnalysis.h"
#include "support/FullScanMatch.h"

namespace shipmatch::check {
namespace {

// A series whose primary times are `primary` and secondary times
// `secondary` (the primary ones when empty), values numbered by row.
std::unique_ptr<ShipSeries> seriesOf(const std::vector<double>& primary, std::vector<double> secondary = {}) {
  if (secondary.empty()) secondary = primary;
  auto series = std::make_unique<ShipSeries>();
  for (std::size_t row = 0; row < primary.size(); ++row) {
    const double value = static_cast<double>(row);
    series->rows[row] = ShipRecord{primary[row], secondary[row], value, value + 0.5, value * scaleFactor};
  }
  series->count = static_cast<int>(primary.size());
  return series;
}

TimeCoverage primaryCoverage(const ShipSeries& series) {
  return analyseCoverage(series, &ShipRecord::primaryTime, sortedTimes(series, &ShipRecord::primaryTime));
}

TEST(CoverageTest, GapsAreLargestFirstAndSplitTheIntervals) {
  const auto series = seriesOf({10.0, 10.01, 10.02, 10.2, 10.21, 11.0, 11.01});
  const TimeCoverage coverage = primaryCoverage(*series);
  ASSERT_TRUE(coverage.range);
  EXPECT_EQ(coverage.range->from, 10.0);
  EXPECT_EQ(coverage.range->to, 11.01);
  ASSERT_EQ(coverage.gaps.size(), 2u);
  EXPECT_EQ(coverage.gaps[0].from, 10.21);
  EXPECT_EQ(coverage.gaps[0].to, 11.0);
  EXPECT_EQ(coverage.gaps[1].from, 10.02);
  EXPECT_EQ(coverage.gaps[1].to, 10.2);
  ASSERT_EQ(coverage.intervals.size(), 3u);
  EXPECT_EQ(coverage.intervals[0].from, 10.0);
  EXPECT_EQ(coverage.intervals[0].to, 10.02);
  EXPECT_EQ(coverage.intervals[1].from, 10.2);
  EXPECT_EQ(coverage.intervals[1].to, 10.21);
  EXPECT_EQ(coverage.intervals[2].from, 11.0);
  EXPECT_EQ(coverage.intervals[2].to, 11.01);
  EXPECT_EQ(coverage.outOfOrder, 0);
  EXPECT_EQ(coverage.repeated, 0);
}

TEST(CoverageTest, AGapIsLongerThanTheWindowNotEqualToIt) {
  struct Case {
    double second;
    std::size_t gaps;
  };
  const Case cases[] = {
      {matchWindow, 0},
      {std::nextafter(matchWindow, 1.0), 1},
      {0.04167, 1},  // the nominal window lies above the one used
      {std::nextafter(matchWindow, 0.0), 0},
  };
  for (const Case& c : cases) {
    const auto series = seriesOf({0.0, c.second});
    EXPECT_EQ(primaryCoverage(*series).gaps.size(), c.gaps) << c.second;
  }
}

TEST(CoverageTest, OrderAndRepeatsAreCountedInFileOrder) {
  // Out of order at rows 3, 5 and 7; 5.0 three times and 2.0 twice.
  const auto series = seriesOf({5.0, 6.0, 5.0, 7.0, 2.0, 5.0, 2.0});
  const TimeCoverage coverage = primaryCoverage(*series);
  EXPECT_EQ(coverage.outOfOrder, 3);
  EXPECT_EQ(coverage.firstOutOfOrderRow, 3);
  EXPECT_EQ(coverage.repeated, 3);
  ASSERT_TRUE(coverage.range);
  EXPECT_EQ(coverage.range->from, 2.0);
  EXPECT_EQ(coverage.range->to, 7.0);
  // Sorted 2 2 5 5 5 6 7: each step between distinct times is a gap.
  EXPECT_EQ(coverage.gaps.size(), 3u);
  EXPECT_EQ(coverage.gaps.front().length(), 3.0);
}

TEST(CoverageTest, AnEmptySeriesHasNoRangeAndOneRowNoGap) {
  const auto empty = seriesOf({});
  const TimeCoverage none = primaryCoverage(*empty);
  EXPECT_FALSE(none.range);
  EXPECT_TRUE(none.intervals.empty());
  EXPECT_TRUE(none.gaps.empty());
  const auto single = seriesOf({3.5});
  const TimeCoverage one = primaryCoverage(*single);
  ASSERT_EQ(one.intervals.size(), 1u);
  EXPECT_EQ(one.intervals[0].from, 3.5);
  EXPECT_EQ(one.intervals[0].to, 3.5);
}

EventTable tableOf(const std::vector<double>& days) {
  EventTable table;
  for (const double day : days) {
    EventRecord& row = table.rows[static_cast<std::size_t>(table.count++)];
    row.tag = table.count;
    row.eventDay = day;
  }
  return table;
}

std::vector<EventFacts> analyse(const std::vector<double>& days, const ShipSeries& series,
                                const std::vector<int>& lines = {}) {
  const auto table = std::make_unique<EventTable>(tableOf(days));
  return analyseEvents(*table, lines, series, sortedTimes(series, &ShipRecord::primaryTime),
                       sortedTimes(series, &ShipRecord::secondaryTime));
}

TEST(EventPlacementTest, UnmatchedEventsLieBeforeAfterOrInAGap) {
  const auto series = seriesOf({10.0, 10.01, 10.5, 10.51});
  struct Case {
    double day;
    EventWhere where;
    double nearest;
  };
  const Case cases[] = {
      {9.9, EventWhere::BeforeSeries, 10.0 - 9.9},
      {10.02, EventWhere::Matched, std::fabs(10.01 - 10.02)},
      {10.3, EventWhere::InGap, std::fabs(10.5 - 10.3)},
      {10.6, EventWhere::AfterSeries, std::fabs(10.51 - 10.6)},
      {10.0, EventWhere::Matched, 0.0},
  };
  const std::vector<double> days = {9.9, 10.02, 10.3, 10.6, 10.0};
  const std::vector<EventFacts> facts = analyse(days, *series, {3, 4, 7, 8, 9});
  ASSERT_EQ(facts.size(), std::size(cases));
  for (std::size_t i = 0; i < facts.size(); ++i) {
    SCOPED_TRACE(cases[i].day);
    EXPECT_EQ(facts[i].primary.where, cases[i].where);
    ASSERT_TRUE(facts[i].primary.nearestDistance);
    EXPECT_EQ(*facts[i].primary.nearestDistance, cases[i].nearest);
    EXPECT_EQ(facts[i].line, std::vector<int>({3, 4, 7, 8, 9})[i]);
  }
  ASSERT_TRUE(facts[2].primary.gap);
  EXPECT_EQ(facts[2].primary.gap->from, 10.01);
  EXPECT_EQ(facts[2].primary.gap->to, 10.5);
}

TEST(EventPlacementTest, AnEmptySeriesMatchesNothing) {
  const auto series = seriesOf({});
  const std::vector<EventFacts> facts = analyse({1.0, 2.0}, *series);
  for (const EventFacts& event : facts) {
    EXPECT_FALSE(event.matchedByPrimary);
    EXPECT_FALSE(event.matchedBySecondary);
    EXPECT_EQ(event.primary.where, EventWhere::EmptySeries);
    EXPECT_FALSE(event.primary.nearestDistance);
    EXPECT_EQ(event.primaryOffset, matchWindow);
    EXPECT_FALSE(event.line);
  }
  const EventsSummary summary = summariseEvents(facts);
  EXPECT_EQ(summary.eventsRead, 2);
  EXPECT_EQ(summary.unmatched, 2);
}

// The verdict must be the run's: matched exactly when the literal scan
// finds a record, by each time on its own, also for a shuffled series with
// repeated times and events on the window's edge.
TEST(EventPlacementTest, VerdictAgreesWithAScanOfTheWholeSeries) {
  std::vector<double> primary;
  std::vector<double> secondary;
  for (int i = 0; i < 400; ++i) {
    const double t = 100.0 + static_cast<double>((i * 37) % 400) / 96.0 + (i % 7 == 0 ? 0.3 : 0.0);
    primary.push_back(t);
    secondary.push_back(t + (i % 3 == 0 ? 0.05 : 0.0));
  }
  const auto series = seriesOf(primary, secondary);
  std::vector<double> days;
  for (int i = 0; i < 300; ++i) days.push_back(99.9 + static_cast<double>(i) * 0.0173);
  days.push_back(primary[5] + matchWindow);
  days.push_back(primary[5] - std::nextafter(matchWindow, 0.0));
  const auto table = std::make_unique<EventTable>(tableOf(days));
  const std::vector<EventFacts> facts = analyse(days, *series);
  int unmatched = 0;
  for (std::size_t i = 0; i < facts.size(); ++i) {
    const MatchRow scan = fullScanMatch(table->rows[i], *series);
    SCOPED_TRACE(days[i]);
    EXPECT_EQ(facts[i].matchedByPrimary, scan.primaryOffset < matchWindow);
    EXPECT_EQ(facts[i].matchedBySecondary, scan.secondaryValue != missingMarker);
    EXPECT_EQ(facts[i].primaryOffset, scan.primaryOffset);
    if (!facts[i].matchedByPrimary) {
      ++unmatched;
      EXPECT_NE(facts[i].primary.where, EventWhere::Matched);
      EXPECT_GE(*facts[i].primary.nearestDistance, matchWindow);
    } else {
      EXPECT_EQ(*facts[i].primary.nearestDistance, scan.primaryOffset);
    }
  }
  EXPECT_GT(unmatched, 0);
}

}  // namespace
}  // namespace shipmatch::check
