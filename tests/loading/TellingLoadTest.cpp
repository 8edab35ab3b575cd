// The loaders telling a listener what they read: the lines of each read, the
// screening of each ship read, the end of a file inside a read, capacities.
#include "loading/TellingLoad.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "records/Units.h"
#include "support/TestSupport.h"
#include "support/ToldRun.h"

namespace shipmatch {
namespace {

constexpr int testUnit = 4;

// Loads `content` through a real connected unit with `load`, told to `told`.
template <typename Load>
TellingLoadEnd loadTold(const std::string& content, ToldRun& told, Load load) {
  TempDir dir;
  writeFile(dir.file("input.dat"), content);
  EXPECT_FALSE(openUnit(testUnit, dir.file("input.dat")));
  TellingLoadEnd end = load(unitFile(testUnit), told);
  EXPECT_FALSE(closeUnit(testUnit));
  return end;
}

TellingLoadEnd loadShipsTold(const std::string& content, ToldRun& told, ShipSeries& series) {
  return loadTold(content, told, [&](RecordFile& file, ToldRun& listener) {
    return loadShipSeriesTelling(file, series, listener);
  });
}

TellingLoadEnd loadEventsTold(const std::string& content, ToldRun& told, EventTable& table) {
  return loadTold(content, told, [&](RecordFile& file, ToldRun& listener) {
    return loadEventTableTelling(file, table, listener);
  });
}

// The mask names the columns above the threshold, strictly above: 998 itself
// is a value the series keeps.
TEST(TellingLoad, ScreeningMaskByColumn) {
  const struct {
    const char* record;
    unsigned screenedOut;
  } cases[] = {
      {"1 1 998 998 998", 0},        {"1 1 998.0001 0 0", 1},  {"1 1 0 998.0001 0", 2},
      {"1 1 0 0 998.0001", 4},       {"1 1 999.9 999.9 0", 3}, {"1 1 1E3 1E3 1E3", 7},
      {"1 1 -999.9 -999.9 -999.9", 0},
  };
  std::string content;
  for (const auto& c : cases) content += std::string(c.record) + "\n";
  ToldRun told;
  auto series = std::make_unique<ShipSeries>();
  ASSERT_FALSE(loadShipsTold(content, told, *series).failure);
  ASSERT_EQ(told.shipReads.size(), std::size(cases));
  int kept = 0;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(told.shipReads[i].screenedOut, cases[i].screenedOut) << cases[i].record;
    EXPECT_EQ(screenedOutColumns(told.shipReads[i].columns), cases[i].screenedOut) << cases[i].record;
    if (cases[i].screenedOut == 0) ++kept;
  }
  // The series holds exactly the reads told as kept, as the plain loader keeps them.
  EXPECT_EQ(series->count, kept);
  const std::vector<ShipRecord> keptTold = told.keptRecords();
  for (int row = 0; row < series->count; ++row) {
    EXPECT_EQ(series->rows[static_cast<std::size_t>(row)].scaledValue, keptTold[static_cast<std::size_t>(row)].scaledValue);
  }
}

// A read that runs short on its line takes its last values from the next
// line; what follows them there is skipped, and the next read starts on the
// line after.
TEST(TellingLoad, ALineThatRunsShortSpansTwoLinesAndSkipsTheRest) {
  std::string content;
  for (int line = 1; line < 500; ++line) content += std::to_string(line) + " " + std::to_string(line) + " 1 2 3\n";
  content += "500 500 1\n";
  content += "4 5 77 88\n";
  content += "\n\n502 502 1 2 3\n";  // two blank lines passed over before the next read's first value
  ToldRun told;
  auto series = std::make_unique<ShipSeries>();
  ASSERT_FALSE(loadShipsTold(content, told, *series).failure);
  ASSERT_EQ(told.shipReads.size(), 501U);
  const ToldReadCopy& plain = told.shipReads[498].read;
  EXPECT_EQ(plain.lines.first, 499);
  EXPECT_EQ(plain.lines.last, 499);
  EXPECT_EQ(plain.skipped(), "");
  const ToldReadCopy& shortLine = told.shipReads[499].read;
  EXPECT_EQ(shortLine.lines.first, 500);
  EXPECT_EQ(shortLine.lines.last, 501);
  EXPECT_EQ(shortLine.lastRecord, "4 5 77 88");
  EXPECT_EQ(shortLine.skipped(), " 77 88");
  EXPECT_EQ(told.shipReads[499].columns, (ShipColumns{500, 500, 1, 4, 5}));
  const ToldReadCopy& afterBlanks = told.shipReads[500].read;
  EXPECT_EQ(afterBlanks.lines.first, 504);
  EXPECT_EQ(afterBlanks.lines.last, 504);
}

// Events: a read over two lines, a slash, the end of the file inside a read.
TEST(TellingLoad, EventReadsAndTheEndInsideARead) {
  ToldRun told;
  auto table = std::make_unique<EventTable>();
  ASSERT_FALSE(loadEventsTold("1 0 100 1 2 3\n2 0 100\n4 5 6 extra\n3 0 / 9\n4 0 101 1\n", told, *table).failure);
  EXPECT_EQ(told.lines, (std::vector<std::string>{"event 0 tag 1 lines 1-1", "event 1 tag 2 lines 2-3",
                                                  "event 2 tag 3 lines 4-4",
                                                  "ended inside a read of unit 4 lines 5-5 after 4"}));
  EXPECT_EQ(table->count, 3);
  EXPECT_EQ(told.events[1].skipped(), " extra");
  EXPECT_EQ(told.events[2].notes.itemsLeftUnchanged, 4);  // day, hour, minute, second
  EXPECT_TRUE(told.events[2].notes.slash);
  EXPECT_EQ(told.events[2].skipped(), " 9");
}

// At its capacity a loader names the first line it never reads that holds
// anything; blank lines do not count.
TEST(TellingLoad, CapacityWithTheFirstLineNeverRead) {
  std::string events;
  for (int i = 0; i < eventCapacity; ++i) events += "1 0 1 2 3 4\n";
  const struct {
    std::string after;
    const char* told;
  } cases[] = {
      {"", "capacity of unit 4 next none"},
      {" \t\n\n", "capacity of unit 4 next none"},
      {"  \n\t\n5 0 1 2 3 4\n", "capacity of unit 4 next 9003"},
      {"x\n", "capacity of unit 4 next 9001"},
  };
  for (const auto& c : cases) {
    ToldRun told;
    auto table = std::make_unique<EventTable>();
    ASSERT_FALSE(loadEventsTold(events + c.after, told, *table).failure);
    EXPECT_EQ(table->count, eventCapacity);
    EXPECT_EQ(told.lines.back(), c.told);
  }
  // One short of the capacity: no capacity told.
  ToldRun told;
  auto table = std::make_unique<EventTable>();
  ASSERT_FALSE(loadEventsTold(events.substr(events.find('\n') + 1), told, *table).failure);
  EXPECT_EQ(told.lines.back(), "event 8998 tag 1 lines 8999-8999");

  std::string ships;
  for (int i = 0; i < shipReadLimit; ++i) ships += "1 1 1 1 1\n";
  ToldRun shipTold;
  auto series = std::make_unique<ShipSeries>();
  ASSERT_FALSE(loadShipsTold(ships + "\n2 2 2 2 2\n", shipTold, *series).failure);
  EXPECT_EQ(shipTold.lines.back(), "capacity of unit 4 next 200002");
}

// A refused value is told with its place and text; asked to, the loader goes
// on at the next record and keeps the first failure. It never reads on past
// a failed read of the system, nor unasked.
TEST(TellingLoad, RefusalsReadOnWhereAskedAndKeepTheFirstFailure) {
  const std::string content = "1 1 1 1 1\n2 2 2..0 2 2\n3 3 3 3 3\n4 4 '4' 4 4\n5 5 5 5 5\n";
  ToldRun reading(AfterRefusal::ReadOn);
  auto series = std::make_unique<ShipSeries>();
  const TellingLoadEnd end = loadShipsTold(content, reading, *series);
  ASSERT_TRUE(end.failure);
  EXPECT_TRUE(end.readOnAsked);
  EXPECT_EQ(end.failure->message, 59);
  EXPECT_EQ(end.failure->line, 2);
  EXPECT_EQ(end.failure->column, 5);
  EXPECT_EQ(reading.lines,
            (std::vector<std::string>{"ship 0 lines 1-1", "refused 59 unit 4 at 2:5 '2..0'", "ship 1 lines 3-3",
                                      "refused 64 unit 4 at 4:5 ''4''", "ship 2 lines 5-5"}));
  EXPECT_EQ(series->count, 3);

  ToldRun stopping;
  auto stopped = std::make_unique<ShipSeries>();
  const TellingLoadEnd stop = loadShipsTold(content, stopping, *stopped);
  ASSERT_TRUE(stop.failure);
  EXPECT_FALSE(stop.readOnAsked);
  EXPECT_EQ(stop.failure->line, 2);
  EXPECT_EQ(stopping.lines, (std::vector<std::string>{"ship 0 lines 1-1", "refused 59 unit 4 at 2:5 '2..0'"}));
  EXPECT_EQ(stopped->count, 1);
}

}  // namespace
}  // namespace shipmatch
