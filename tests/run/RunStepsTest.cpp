// The run's steps told to a listener, over small run directories: the order
// of what is told, mom.inp's items, refusals read on, each event's match
// whichever matcher serves, and that a listener changes nothing the run does.
#include "run/RunSteps.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "records/Units.h"
#include "run/UnitTableFiles.h"
#include "support/FullScanMatch.h"
#include "support/TestSupport.h"
#include "support/ToldRun.h"

namespace shipmatch {
namespace {

// The run's files in a folder of the tests' own: names the run gives
// relative are taken there.
class FolderFiles final : public RunFiles {
 public:
  explicit FolderFiles(std::string folder) : folder_(std::move(folder)) {}
  std::optional<Failure> open(RunFile file, std::string_view name) override {
    const std::string path = name.starts_with('/') ? std::string(name) : folder_ + "/" + std::string(name);
    return files_.open(file, path);
  }
  RecordFile& input(RunFile file) noexcept override { return files_.input(file); }
  std::optional<Failure> write(RunFile file, std::string_view record) override { return files_.write(file, record); }
  std::optional<Failure> close(RunFile file) noexcept override { return files_.close(file); }
  std::optional<Failure> closeAll() noexcept override { return files_.closeAll(); }

 private:
  std::string folder_;
  UnitTableFiles files_;
};

class RunStepsTest : public ::testing::Test {
 protected:
  void TearDown() override { closeAllUnitsQuietly(); }

  void write(const std::string& config, const std::string& events, const std::string& ship) {
    writeFile(dir_.file("mom.inp"), config);
    writeFile(dir_.file("times001.dat"), events);
    writeFile(dir_.file("ship.dat"), ship);
  }

  RunEnd walk(RunObserver* listener) {
    FolderFiles files(dir_.path());
    RunEnd end = walkRun(files, tables_, listener);
    closeAllUnitsQuietly();  // as the program does on a fatal end
    return end;
  }

  TempDir dir_;
  RunTables tables_;
};

const std::string runOne = "title\n1\nship.dat\n";

TEST_F(RunStepsTest, TellsWhatTheRunDoesInItsOrder) {
  write(runOne, "1 0 201 6 0 0\n2 0 201 7 0 0\n", "201.25 201.25 1 2 3\n201.26 201.26 999 2 3\n201.3 201.3 4 5 6\n");
  ToldRun told;
  const RunEnd end = walk(&told);
  EXPECT_TRUE(std::holds_alternative<RunComplete>(end));
  EXPECT_EQ(told.lines, (std::vector<std::string>{
                            "open config mom.inp",
                            "number 1 code 001 text '1' at 2:1",
                            "path 'ship.dat' of 8 characters at line 3",
                            "close config",
                            "open events times001.dat",
                            "open ship ship.dat",
                            "event 0 tag 1 lines 1-1",
                            "event 1 tag 2 lines 2-2",
                            "close events",
                            "ship 0 lines 1-1",
                            "ship 1 lines 2-2 screened 1",
                            "ship 2 lines 3-3",
                            "close ship",
                            "matched 0 primary 0 secondary 0",
                            "matched 1 primary 1 secondary 1",
                            "open result shipcr001.dat",
                            "close result",
                        }));
  // The listener changes nothing the run writes.
  const std::string told_result = readFile(dir_.file("shipcr001.dat"));
  writeFile(dir_.file("shipcr001.dat"), "");
  RunTables untold;
  FolderFiles files(dir_.path());
  EXPECT_TRUE(std::holds_alternative<RunComplete>(walkRun(files, untold)));
  EXPECT_EQ(readFile(dir_.file("shipcr001.dat")), told_result);
  EXPECT_EQ(told_result.size(), 2 * 47U);
}

TEST_F(RunStepsTest, QuietStopTellsTheFailedOpenAndClosesWhatIsOpen) {
  write("title\n1\nmissing/ship.dat\n", "1 0 201 6 0 0\n", "");
  ToldRun told;
  const RunEnd end = walk(&told);
  ASSERT_TRUE(std::holds_alternative<RunQuietStop>(end));
  EXPECT_EQ(std::get<RunQuietStop>(end).input, RunFile::Ship);
  EXPECT_EQ(std::vector<std::string>(told.lines.begin() + 4, told.lines.end()),
            (std::vector<std::string>{"open events times001.dat", "open ship missing/ship.dat failed 29",
                                      "close events"}));
}

// The run number's text and place, the ship path record whole and as used.
TEST_F(RunStepsTest, ConfigurationItemsWithTheirPlaces) {
  const std::string longPath = "ship.dat" + std::string(92, ' ') + "cut off";
  const struct {
    std::string config;
    std::vector<std::string> told;
  } cases[] = {
      {"title\n\n  7.9 12\nship.dat   \n",
       {"number 7 code 007 text '7.9' at 3:3", "path 'ship.dat' of 11 characters at line 4"}},
      {"title\n,\n" + longPath + "\n", {"number 0 code 000 text '' at 2:1", "path 'ship.dat' of 107 characters at line 3"}},
      {"title\nten\nship.dat\n", {"number -1 code *** text 'ten' at 2:1", "path 'ship.dat' of 8 characters at line 3"}},
      {"title\n  abc\nship.dat\n", {"refused 59 unit 1 at 2:3 'abc'"}},
      {"title\n5\n", {}},
  };
  for (const auto& c : cases) {
    write(c.config, "", "");
    ToldRun told;
    (void)walk(&told);
    ASSERT_GE(told.lines.size(), 1U);
    std::vector<std::string> items(told.lines.begin() + 1, told.lines.end());
    items.resize(std::min(items.size(), c.told.size()));
    EXPECT_EQ(items, c.told) << c.config;
  }
}

// Asked to read on, the run's loaders go on past each refused value, the run
// reads the ship file too, and it ends with the first failure, as it ends
// without a listener.
TEST_F(RunStepsTest, RefusalsReadOnThroughBothInputsAndTheFirstFailureEnds) {
  write(runOne, "1 0 201 6 0 0\n2 0 x 6 0 0\n3 0 201 7 0 0\n", "201.25 201.25 1 2 3\n1 1 1 1 '1'\n201.3 201.3 4 5 6\n");
  FolderFiles files(dir_.path());
  RunTables untold;
  const RunEnd runEnd = walkRun(files, untold);
  closeAllUnitsQuietly();
  ASSERT_TRUE(std::holds_alternative<RunFailed>(runEnd));
  const Failure& runFailure = std::get<RunFailed>(runEnd).failure;

  ToldRun reading(AfterRefusal::ReadOn);
  const RunEnd end = walk(&reading);
  ASSERT_TRUE(std::holds_alternative<RunFailed>(end));
  const Failure& failure = std::get<RunFailed>(end).failure;
  EXPECT_EQ(failure.message, runFailure.message);
  EXPECT_EQ(failure.unit, runFailure.unit);
  EXPECT_EQ(failure.name, runFailure.name);
  EXPECT_EQ(failure.line, 2);
  EXPECT_EQ(failure.column, runFailure.column);
  EXPECT_EQ(std::vector<std::string>(reading.lines.begin() + 6, reading.lines.end()),
            (std::vector<std::string>{"event 0 tag 1 lines 1-1", "refused 59 unit 1 at 2:5 'x'", "event 1 tag 3 lines 3-3",
                                      "ship 0 lines 1-1", "refused 64 unit 2 at 2:9 ''1''", "ship 1 lines 3-3"}));
  EXPECT_EQ(tables_.events->count, 2);
  ASSERT_TRUE(tables_.series);
  EXPECT_EQ(tables_.series->count, 2);
  EXPECT_FALSE(fileExists(dir_.file("shipcr001.dat")));

  ToldRun stopping;
  RunTables again;
  FolderFiles files2(dir_.path());
  const RunEnd stop = walkRun(files2, again, &stopping);
  closeAllUnitsQuietly();
  ASSERT_TRUE(std::holds_alternative<RunFailed>(stop));
  EXPECT_EQ(std::get<RunFailed>(stop).failure.line, 2);
  EXPECT_EQ(stopping.lines.back(), "refused 59 unit 1 at 2:5 'x'");
  EXPECT_TRUE(stopping.shipReads.empty());
}

// Each event's nearest records, told the same whether the stream or the index
// serves the run, and as a scan of the kept series finds them: ties to the
// first record, screened rows not counted, times out of order.
TEST_F(RunStepsTest, EachEventsMatchIsTheFullScansWhicheverMatcherServes) {
  std::string ship;
  for (int i = 0; i < 3000; ++i) {
    const double primary = 201.0 + (i % 997 == 5 ? 0.5 - i * 1e-4 : i * 1e-4);  // a few out of order
    const double secondary = 201.0 + (i / 2) * 2e-4;                          // pairs of equal times
    ship += std::to_string(primary) + " " + std::to_string(secondary) + (i % 13 == 0 ? " 999 1 1\n" : " 1 2 3\n");
  }
  for (const bool crowded : {false, true}) {
    std::string events;
    for (int i = 0; i < 200; ++i) {
      const int seconds = crowded ? 21600 + i : i * 1800 - 7200;  // crowded: 200 events within a few minutes
      events += std::to_string(i % 10) + " 0 201 " + std::to_string(seconds / 3600) + " " +
                std::to_string(seconds / 60 % 60) + " " + std::to_string(seconds % 60) + "\n";
    }
    write(runOne, events, ship);
    ToldRun told;
    RunTables tables;
    FolderFiles files(dir_.path());
    ASSERT_TRUE(std::holds_alternative<RunComplete>(walkRun(files, tables, &told)));
    EXPECT_EQ(tables.stream->streams(), !crowded);
    ShipSeries series;
    for (const ShipRecord& record : told.keptRecords()) series.rows[static_cast<std::size_t>(series.count++)] = record;
    ASSERT_EQ(told.matches.size(), static_cast<std::size_t>(tables.events->count));
    int matched = 0;
    for (std::size_t i = 0; i < told.matches.size(); ++i) {
      const NearestRecords expected = fullScanNearest(tables.events->rows[i].eventDay, series);
      EXPECT_EQ(told.matches[i].primary.row, expected.primary.row) << i;
      EXPECT_EQ(told.matches[i].primary.distance, expected.primary.distance) << i;
      EXPECT_EQ(told.matches[i].secondary.row, expected.secondary.row) << i;
      EXPECT_EQ(told.matches[i].secondary.distance, expected.secondary.distance) << i;
      matched += expected.primary.row >= 0 ? 1 : 0;
    }
    EXPECT_GT(matched, 0);
    if (!crowded) {
      EXPECT_LT(matched, tables.events->count);  // some before or after the series
    }
  }
}

}  // namespace
}  // namespace shipmatch
