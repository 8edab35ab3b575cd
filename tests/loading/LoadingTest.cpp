// The event table and the ship series, loaded from real files.
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <optional>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "loading/EventTable.h"
#include "loading/ShipSeries.h"
#include "loading/RunConfig.h"
#include "records/Units.h"
#include "support/TestSupport.h"

namespace shipmatch {
namespace {


constexpr int testUnit = 4;

// Loads `content` through a real connected unit; gives the load's failure.
template <typename Table, typename Load>
std::optional<Failure> loadFrom(const std::string& content, Table& table, Load load) {
  TempDir dir;
  writeFile(dir.file("input.dat"), content);
  EXPECT_FALSE(openUnit(testUnit, dir.file("input.dat")));
  std::optional<Failure> failure = load(unitFile(testUnit), table);
  EXPECT_FALSE(closeUnit(testUnit));
  return failure;
}

std::unique_ptr<EventTable> loadEvents(const std::string& content) {
  auto table = std::make_unique<EventTable>();
  EXPECT_FALSE(loadFrom(content, *table, loadEventTable));
  return table;
}

std::unique_ptr<ShipSeries> loadShips(const std::string& content) {
  auto series = std::make_unique<ShipSeries>();
  EXPECT_FALSE(loadFrom(content, *series, loadShipSeries));
  return series;
}

TEST(DecimalDay, AddsInTheStatedOrder) {
  EXPECT_EQ(decimalDay(100, 12, 30, 0), 100.52083333333333);
  EXPECT_EQ(decimalDay(45, 23, 59, 59), 45.99998842592593);
  EXPECT_EQ(decimalDay(365, 25, 61, 61), 366.08473379629635);
  EXPECT_EQ(decimalDay(0, -1, 0, -30), ((0.0 + -1.0 / 24) + 0.0 / 1440) + -30.0 / 86400);
}

TEST(EventTable, RowsFromLinesAndRecordsSpanned) {
  const auto table = loadEvents(
      "1 9 100 12 30 0\n"
      "2 9 45 23 59 59 77 88\n"   // extra values ignored
      "3 9 365\n25 61 61 5\n"     // one event over two lines; the 5 is dropped
      "4,1,,10,20,30\n"           // null day: the previous event's day
      "5 9 10 1\n");              // cut short by the end of the file: dropped
  ASSERT_EQ(table->count, 4);
  const EventRecord& first = table->rows[0];
  EXPECT_EQ(first.tag, 1);
  EXPECT_EQ(first.hour, 12);
  EXPECT_EQ(first.minute, 30);
  EXPECT_EQ(first.second, 0);
  EXPECT_EQ(first.eventDay, 100.52083333333333);
  EXPECT_EQ(table->rows[1].eventDay, 45.99998842592593);
  EXPECT_EQ(table->rows[2].eventDay, 366.08473379629635);
  EXPECT_EQ(table->rows[3].tag, 4);
  EXPECT_EQ(table->rows[3].eventDay, decimalDay(365, 10, 20, 30));
}

TEST(EventTable, NullRowFieldsStayZero) {
  const auto table = loadEvents("7 0 3 4 5 6\n,,,,,,\n");
  ASSERT_EQ(table->count, 2);
  EXPECT_EQ(table->rows[1].tag, 0);
  EXPECT_EQ(table->rows[1].hour, 0);
  EXPECT_EQ(table->rows[1].eventDay, 3.0);  // the day carries over, the clock does not
}

TEST(EventTable, EmptyFileAndCapacity) {
  EXPECT_EQ(loadEvents("")->count, 0);
  std::string lines;
  for (int i = 0; i < eventCapacity; ++i) lines += std::to_string(i) + " 0 1 2 3 4\n";
  lines += "never read: not a number\n";
  const auto table = loadEvents(lines);
  EXPECT_EQ(table->count, eventCapacity);
  EXPECT_EQ(table->rows[eventCapacity - 1].tag, eventCapacity - 1);
}

// A malformed value ends the load with its failure and place; the events
// before it are in the table.
TEST(Loaders, MalformedValuesGiveTheirFailureAndPlace) {
  const struct {
    bool events;
    const char* content;
    int message;
    int line;
    int column;
    int loaded;
  } cases[] = {
      {true, "1 0 1 0 0 0\n2 word 1 0 0 0\n", 59, 2, 3, 1},  // the ignored value too
      {true, "1 0 1 0 0 0\r\n\r\n3 0 1 0 0 '12'\r\n", 64, 3, 11, 1},
      {false, "1 1 1 1 1\n2 2 2 2 2\n3 3 3 1E400 3\n", 64, 3, 7, 2},
      {false, "  200.5  200.5 1 2x0 3\n", 59, 1, 18, 0},
  };
  for (const auto& c : cases) {
    std::optional<Failure> failure;
    int loaded = 0;
    if (c.events) {
      auto table = std::make_unique<EventTable>();
      failure = loadFrom(c.content, *table, loadEventTable);
      loaded = table->count;
    } else {
      auto series = std::make_unique<ShipSeries>();
      failure = loadFrom(c.content, *series, loadShipSeries);
      loaded = series->count;
    }
    ASSERT_TRUE(failure) << c.content;
    EXPECT_EQ(failure->message, c.message) << c.content;
    EXPECT_EQ(failure->unit, testUnit) << c.content;
    EXPECT_EQ(failure->line, c.line) << c.content;
    EXPECT_EQ(failure->column, c.column) << c.content;
    EXPECT_EQ(failure->osError, 0) << c.content;
    EXPECT_EQ(loaded, c.loaded) << c.content;
  }
}

TEST(RunConfig, ReadsNumberAndPathOrGivesTheFailure) {
  const struct {
    const char* content;
    int message;  // 0: read
    int line;
  } cases[] = {
      {"title\n17\ncruise.dat   \n", 0, 3},
      {"", 24, 1},
      {"title\n\n", 24, 3},         // no number before the end
      {"title\n5\n", 24, 3},        // no path line
      {"title\nabc\nx\n", 59, 2},
      {"title\n3000000000\nx\n", 64, 2},
  };
  for (const auto& c : cases) {
    RunConfig config;
    const std::optional<Failure> failure = loadFrom(c.content, config, readRunConfig);
    if (c.message == 0) {
      ASSERT_FALSE(failure) << c.content;
      EXPECT_EQ(config.runNumber, 17);
      EXPECT_EQ(config.runCode, "017");
      EXPECT_EQ(shipDataName(config), "cruise.dat");
      EXPECT_EQ(config.shipDataPath.size(), shipDataPathWidth);
      EXPECT_EQ(eventFileName(config), "times017.dat");
      EXPECT_EQ(resultFileName(config), "shipcr017.dat");
      continue;
    }
    ASSERT_TRUE(failure) << c.content;
    EXPECT_EQ(failure->message, c.message) << c.content;
    EXPECT_EQ(failure->line, c.line) << c.content;
  }
}

TEST(ShipSeries, ScreeningAndScaling) {
  const auto series = loadShips(
      "1 2 3 998 4\n"          // 998 itself is kept
      "1 2 3 4 998.0001\n"     // above the threshold: rejected
      "1 2 -999 4 -50\n"       // negative values are kept
      "999 999 3 4 1.0\n"      // times are not screened
      "1 2 999.9 4 5\n"        // column 3
      "1 2 3 999.9 5\n"        // column 4
      "5 6 7 8 100 11\n"       // a sixth value is ignored
      "1 2 3 4\n9 10 11\n"     // the fifth value from the next line; 10 and 11 dropped
      "1 2\n");                // cut short by the end: dropped
  ASSERT_EQ(series->count, 5);
  const ShipRecord& first = series->rows[0];
  EXPECT_EQ(first.primaryTime, 1.0);
  EXPECT_EQ(first.secondaryTime, 2.0);
  EXPECT_EQ(first.secondaryValue, 3.0);
  EXPECT_EQ(first.primaryValue, 998.0);
  EXPECT_EQ(first.scaledValue, 4.0 * 0.5148000121116638);
  EXPECT_EQ(series->rows[1].secondaryValue, -999.0);
  EXPECT_EQ(series->rows[1].scaledValue, -25.74000060558319);
  EXPECT_EQ(series->rows[2].primaryTime, 999.0);
  EXPECT_EQ(series->rows[2].scaledValue, 0.5148000121116638);
  EXPECT_EQ(series->rows[3].scaledValue, 51.48000121116638);
  EXPECT_EQ(series->rows[4].primaryValue, 4.0);
  EXPECT_EQ(series->rows[4].scaledValue, 9.0 * 0.5148000121116638);
}

TEST(ShipSeries, NullValuesRepeatThePreviousReadEvenIfRejected) {
  const auto series = loadShips(
      "1 1 1 1 1\n"
      "2 2 2 2 999\n"   // rejected, but its values stay current
      "3,3,3,3,,\n"     // column 5 null: still 999, rejected again
      "4 4 4 / 5\n"     // slash: columns 4 and 5 keep 3 and 999
      "5 5 5 5 998\n"
      ",,,,,\n");       // a copy of the record before
  ASSERT_EQ(series->count, 3);
  EXPECT_EQ(series->rows[1].primaryTime, 5.0);
  EXPECT_EQ(series->rows[1].scaledValue, 513.7704120874405);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(series->rows[2].scaledValue),
            std::bit_cast<std::uint64_t>(series->rows[1].scaledValue));
}

TEST(ShipSeries, ReadLimitCountsRejectedReads) {
  std::string lines;
  for (int i = 0; i < shipReadLimit; ++i) lines += i % 20000 == 0 ? "1 1 1 1 999\n" : "1 1 1 1 1\n";
  lines += "never read\n";
  const auto series = loadShips(lines);
  EXPECT_EQ(series->count, shipReadLimit - 10);
  EXPECT_EQ(loadShips("")->count, 0);
}

}  // namespace
}  // namespace shipmatch
