// Coverage, gaps and order of a series, and where each event lies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <memory>
#include <vector>

#include "check/EventAnalysis.h"
#include "check/SeriesAnalysis.h"
#include "matching/MatchRow.h"

namespace shipmatch::check {
namespace {

// The coverage of `times` told in this order.
TimeCoverage primaryCoverage(const std::vector<double>& times) {
  CoverageBuilder builder;
  for (const double time : times) builder.add(time);
  return builder.coverage();
}

TEST(CoverageTest, GapsAreLargestFirstAndSplitTheIntervals) {
  const TimeCoverage coverage = primaryCoverage({10.0, 10.01, 10.02, 10.2, 10.21, 11.0, 11.01});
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
    EXPECT_EQ(primaryCoverage({0.0, c.second}).gaps.size(), c.gaps) << c.second;
  }
}

TEST(CoverageTest, OrderAndRepeatsAreCountedInFileOrder) {
  // Out of order at rows 3 and 6; rows 4 and 7 repeat the row before.
  const TimeCoverage coverage = primaryCoverage({5.0, 6.0, 5.0, 5.0, 7.0, 2.0, 2.0});
  EXPECT_EQ(coverage.outOfOrder, 2);
  EXPECT_EQ(coverage.firstOutOfOrderRow, 3);
  EXPECT_EQ(coverage.repeated, 2);
  ASSERT_TRUE(coverage.range);
  EXPECT_EQ(coverage.range->from, 2.0);
  EXPECT_EQ(coverage.range->to, 7.0);
  // Sorted 2 2 5 5 5 6 7: each step between distinct times is a gap.
  EXPECT_EQ(coverage.gaps.size(), 3u);
  EXPECT_EQ(coverage.gaps.front().length(), 3.0);
}

// Told in any order, the intervals are those of the times sorted: a time
// out of order joins the interval it falls in or near, bridges two, or
// stands alone in a gap.
TEST(CoverageTest, TheIntervalsOfAnyOrderAreThoseOfTheSortedTimes) {
  const double w = matchWindow;
  std::vector<double> shuffled;
  for (int i = 0; i < 400; ++i) shuffled.push_back(static_cast<double>((i * 37) % 400) * 0.02);
  std::vector<double> reversed;
  for (int i = 0; i < 60; ++i) reversed.push_back(10.0 - i * (i % 4 == 0 ? 0.1 : 0.01));
  const std::vector<std::vector<double>> cases = {
      {1.0, 1.01, 1.5, 1.51, 1.2},            // alone in a gap
      {1.0, 1.01, 1.5, 1.51, 1.01 + w},       // joins the interval before, exactly the window
      {1.0, 1.01, 1.5, 1.51, 1.5 - w},        // joins the interval after
      {1.0, 1.01, 1.08, 1.005},               // inside
      {1.0, 1.0 + 2 * w, 1.0 + w},            // bridges two
      {5.0, 6.0, 0.5, 7.0, 8.0, 0.5 + w / 2}, // before the first
      reversed,
      shuffled,
  };
  for (const std::vector<double>& times : cases) {
    SCOPED_TRACE(::testing::PrintToString(times));
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    const TimeCoverage told = primaryCoverage(times);
    const TimeCoverage inOrder = primaryCoverage(sorted);
    ASSERT_EQ(told.intervals.size(), inOrder.intervals.size());
    for (std::size_t i = 0; i < told.intervals.size(); ++i) {
      EXPECT_EQ(told.intervals[i].from, inOrder.intervals[i].from);
      EXPECT_EQ(told.intervals[i].to, inOrder.intervals[i].to);
    }
    // In order, an interval ends exactly where the next sorted time lies
    // more than the window away.
    for (std::size_t i = 1; i < sorted.size(); ++i) {
      const bool split = sorted[i] - sorted[i - 1] > w;
      const bool ends = std::any_of(inOrder.gaps.begin(), inOrder.gaps.end(),
                                    [&](const Gap& gap) { return gap.from == sorted[i - 1] && gap.to == sorted[i]; });
      EXPECT_EQ(split, ends) << sorted[i - 1] << " " << sorted[i];
    }
  }
}

TEST(CoverageTest, AnEmptySeriesHasNoRangeAndOneRowNoGap) {
  const TimeCoverage none = primaryCoverage({});
  EXPECT_FALSE(none.range);
  EXPECT_TRUE(none.intervals.empty());
  EXPECT_TRUE(none.gaps.empty());
  const TimeCoverage one = primaryCoverage({3.5});
  ASSERT_EQ(one.intervals.size(), 1u);
  EXPECT_EQ(one.intervals[0].from, 3.5);
  EXPECT_EQ(one.intervals[0].to, 3.5);
}

// Each event described with the match the run told, or none: `matched`
// holds the primary distance of each, infinite for no match.
std::vector<EventFacts> describe(const std::vector<double>& days, const std::vector<double>& times,
                                 const std::vector<double>& matched, const std::vector<int>& lines = {}) {
  std::vector<EventRecord> events;
  std::vector<EventMatch> matches;
  for (std::size_t i = 0; i < days.size(); ++i) {
    EventRecord event;
    event.tag = static_cast<std::int32_t>(i) + 1;
    event.eventDay = days[i];
    events.push_back(event);
    if (i < matched.size()) {
      EventMatch match;
      match.primary = matched[i];
      matches.push_back(match);
    }
  }
  SeriesSummary series;
  series.primary = primaryCoverage(times);
  series.secondary = series.primary;
  return describeEvents(events, lines, matches, series);
}

TEST(EventPlacementTest, UnmatchedEventsLieBeforeAfterOrInAGap) {
  const std::vector<double> times = {10.0, 10.01, 10.5, 10.51};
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
  const double none = INFINITY;
  const std::vector<EventFacts> facts =
      describe(days, times, {none, std::fabs(10.01 - 10.02), none, none, 0.0}, {3, 4, 7, 8, 9});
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
  const std::vector<EventFacts> facts = describe({1.0, 2.0}, {}, {INFINITY, INFINITY});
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

// The offset written is the primary match's distance; an event the run
// did not get to match is described, but matched by neither time.
TEST(EventPlacementTest, TheRunsMatchIsTheVerdict) {
  const std::vector<EventFacts> facts = describe({10.0, 10.02, 10.3}, {10.0, 10.01}, {0.0, 0.01});
  ASSERT_EQ(facts.size(), 3u);
  EXPECT_TRUE(facts[0].matchedByPrimary);
  EXPECT_EQ(facts[1].primaryOffset, 0.01);
  EXPECT_FALSE(facts[1].matchedBySecondary);
  EXPECT_FALSE(facts[2].matchedByPrimary);
  EXPECT_EQ(facts[2].primaryOffset, matchWindow);
  EXPECT_EQ(facts[2].primary.where, EventWhere::AfterSeries);
}

}  // namespace
}  // namespace shipmatch::check
