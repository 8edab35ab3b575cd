// Whole runs: the result file from event and ship data, the capacities, and
// run directories and inputs of unusual shape.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "driver/FifoFeed.h"
#include "driver/RunFixture.h"

namespace shipmatch {
namespace {

TEST(WholeRun, WorkedExamplesOfTheResultLine) {
  RunDirectory run("3 0 1 14 5 9\n1 0 100 12 30 0\n", "100.52 100.53 12.5 7.25 100\n");
  expectQuiet(runIn(run.dir));
  EXPECT_EQ(run.result(),
            "3 14 05 09 -99.9999 -99.9999 -99.9999  0.0417\r\n"
            "1 12 30 00  51.4800  12.5000   7.2500  0.0008\r\n");
}

TEST(WholeRun, ScaleFactorIsTheSinglePrecisionValue) {
  RunDirectory run("1 0 10 0 0 0\n", "10 10 1 2 997.76\n");
  expectQuiet(runIn(run.dir));
  EXPECT_EQ(run.result(), "1 00 00 00 513.6469   1.0000   2.0000  0.0000\r\n");
}

TEST(WholeRun, NullDayTakesThePreviousEventsDay) {
  RunDirectory run("1 0 57 0 0 0\n3,1,,10,20,30\n", "57.430902777777774 57 5 6 10\n");
  expectQuiet(runIn(run.dir));
  const std::string lines = run.result();
  EXPECT_EQ(lines.substr(47), "3 10 20 30   5.1480 -99.9999   6.0000  0.0000\r\n");
}

TEST(WholeRun, ResultFileReplacedOnlyWhenALineIsWritten) {
  std::string former;
  for (int i = 0; i < 1000; ++i) former += "former line " + std::to_string(i) + "\r\n";
  {
    RunDirectory run("1 0 1 0 0 0\n2 0 1 0 0 0\n3 0 1 0 0 0\n", "");
    writeFile(run.dir.file("shipcr001.dat"), former);
    expectQuiet(runIn(run.dir));
    const std::string line = " 00 00 00 -99.9999 -99.9999 -99.9999  0.0417\r\n";
    EXPECT_EQ(run.result(), "1" + line + "2" + line + "3" + line);
  }
  {
    RunDirectory run("", "1 1 1 1 1\n");
    writeFile(run.dir.file("shipcr001.dat"), former);
    expectQuiet(runIn(run.dir));
    EXPECT_EQ(run.result(), former);
  }
}

TEST(WholeRun, EventCapacityIsNineThousand) {
  std::string events;
  for (int i = 1; i <= 9001; ++i) events += std::to_string(i % 10) + " 0 1 2 3 4\n";
  events += "this line is never read\n";
  RunDirectory run(events, "");
  expectQuiet(runIn(run.dir));
  const std::string lines = run.result();
  EXPECT_EQ(lines.size(), 9000u * 47u);
}

// Events crowded within the window of one another are matched over the kept
// series, events spread as usual while the series is read: each event's line
// is the same either way, whatever the order of the records.
TEST(WholeRun, CrowdedAndSpreadEventsGiveTheSameLines) {
  const std::string ship =
      "57.9 57.95 1 2 3\n58.02 57.98 4 5 6\n57.98 58.02 7 8 9\n58.0 58.05 10 11 12\n57.97 58.0 13 14 15\n";
  const std::string event = " 0 58 0 0 0\n";
  RunDirectory spread("1" + event, ship);
  expectQuiet(runIn(spread.dir));
  const std::string line = " 00 00 00   6.1776  13.0000  11.0000  0.0000\r\n";
  EXPECT_EQ(spread.result(), "1" + line);
  std::string crowdedEvents;
  std::string expected;
  for (int i = 0; i < 100; ++i) {
    crowdedEvents += std::to_string(i % 10) + event;
    expected += std::to_string(i % 10) + line;
  }
  RunDirectory crowded(crowdedEvents, ship);
  expectQuiet(runIn(crowded.dir));
  EXPECT_EQ(crowded.result(), expected);
}

TEST(WholeRun, ShipReadLimitCountsRejectedRecords) {
  // 200000 reads, ten of them rejected, then a record that is never read.
  std::string ship;
  ship.reserve(200001 * 24);
  for (int i = 0; i < 200000; ++i) {
    const bool rejected = i % 20000 == 19999;
    ship += std::to_string(i) + " " + std::to_string(i) + (rejected ? " 1 2 999\n" : " 1 2 3\n");
  }
  ship += "500000 500000 4 5 6\n";
  // Events at the last record read, at a rejected record, and at the record never read.
  RunDirectory run("1 0 199999 0 0 0\n2 0 19999 0 0 0\n3 0 500000 0 0 0\n", ship);
  expectQuiet(runIn(run.dir));
  EXPECT_EQ(run.result(),
            "1 00 00 00 -99.9999 -99.9999 -99.9999  0.0417\r\n"  // the 200000th read was rejected
            "2 00 00 00 -99.9999 -99.9999 -99.9999  0.0417\r\n"
            "3 00 00 00 -99.9999 -99.9999 -99.9999  0.0417\r\n");
  RunDirectory nearby("1 0 199998 0 0 0\n", ship);
  expectQuiet(runIn(nearby.dir));
  EXPECT_EQ(nearby.result(), "1 00 00 00   1.5444   1.0000   2.0000  0.0000\r\n");
}

TEST(WholeRun, FatalErrorInShipDataAfterEventsLoaded) {
  RunDirectory run("1 0 1 0 0 0\n", "1 1 1 1 1\n1 1 x 1 1\n");
  expectSevere(runIn(run.dir), 59, "list-directed I/O syntax error, unit 2, file " + run.dir.file("ship.dat"));
  EXPECT_FALSE(fileExists(run.dir.file("shipcr001.dat")));
}

TEST(WholeRun, ExampleRunDirectoryGivesItsExpectedResult) {
  TempDir dir;
  const std::string examples = std::string(SHIPMATCH_SOURCE_DIR) + "/examples";
  for (const char* name : {"mom.inp", "times017.dat", "cruise017.dat"}) {
    writeFile(dir.file(name), readFile(examples + "/run/" + name));
  }
  expectQuiet(runIn(dir));
  EXPECT_EQ(readFile(dir.file("shipcr017.dat")), readFile(examples + "/expected/shipcr017.dat"));
}

// Input that arrives in pieces reads as if it were there whole: a record cut
// in two is joined; the file ends at a Ctrl-Z line, or when its writer
// closes the FIFO (the run is no writer of its own pipe).
TEST(WholeRun, ShipDataFromAFifoInPieces) {
  for (const char* ending : {"\x1A\n", ""}) {
    SCOPED_TRACE(*ending != '\0' ? "ended by Ctrl-Z" : "ended by the writer");
    TempDir dir;
    writeFile(dir.file("mom.inp"), "t\n1\nship.fifo\n");
    writeFile(dir.file("times001.dat"), "1 0 100 12 30 0\n");
    ASSERT_EQ(mkfifo(dir.file("ship.fifo").c_str(), 0644), 0);
    RunningProgram program = startIn(dir);
    {
      FifoFeed ship(dir.file("ship.fifo"), program);
      ASSERT_TRUE(ship.opened());
      // Each piece is read before the next is written.
      EXPECT_TRUE(ship.feed("100.52 100.5"));
      EXPECT_TRUE(ship.feed("3 12.5 7.2"));
      EXPECT_TRUE(ship.feed(std::string("5 100\n") + ending));
    }
    expectQuiet(program.finish());
    EXPECT_EQ(readFile(dir.file("shipcr001.dat")), "1 12 30 00  51.4800  12.5000   7.2500  0.0008\r\n");
  }
}

// "zcat cruise.dat.gz | shipmatch": the ship path /dev/stdin reads the pipe
// to its end, as it would read the file.
TEST(WholeRun, ShipDataFromStandardInputPiped) {
  const std::string records = "100.52 100.53 12.5 7.25 100\n100.6 100.6 1 2 3\n";
  TempDir dir;
  writeFile(dir.file("mom.inp"), "t\n1\n/dev/stdin\n");
  writeFile(dir.file("times001.dat"), "1 0 100 12 30 0\n");
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ProgramSetup setup;
  setup.beforeExec = [&] {
    ::dup2(ends[0], 0);
    ::close(ends[0]);
    ::close(ends[1]);
  };
  RunningProgram program = startIn(dir, setup);
  ::close(ends[0]);
  ::signal(SIGPIPE, SIG_IGN);
  EXPECT_EQ(::write(ends[1], records.data(), records.size()), static_cast<ssize_t>(records.size()));
  ::close(ends[1]);
  ::signal(SIGPIPE, SIG_DFL);
  expectQuiet(program.finish());

  TempDir plain;
  writeFile(plain.file("mom.inp"), "t\n1\nship.dat\n");
  writeFile(plain.file("times001.dat"), "1 0 100 12 30 0\n");
  writeFile(plain.file("ship.dat"), records);
  expectQuiet(runIn(plain));
  EXPECT_EQ(readFile(dir.file("shipcr001.dat")), readFile(plain.file("shipcr001.dat")));
}

// A run directory whose own path holds '*': only the names the program makes
// or reads are refused for it, never the folders above them.
TEST(WholeRun, AsteriskInTheRunDirectoryPath) {
  const std::pair<const char*, bool> cases[] = {{"ship.dat", true}, {"sh*p.dat", false}};
  for (const auto& [shipPath, completes] : cases) {
    SCOPED_TRACE(shipPath);
    TempDir top;
    ASSERT_EQ(mkdir(top.file("s*x").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(top.file("s*x/run").c_str(), 0755), 0);
    const std::string run = top.file("s*x/run/");
    writeFile(run + "mom.inp", std::string("t\n1\n") + shipPath + "\n");
    writeFile(run + "times001.dat", "1 0 100 12 30 0\n");
    writeFile(run + "ship.dat", "100.52 100.53 12.5 7.25 100\n");
    expectQuiet(runIn(run));
    if (completes) {
      EXPECT_EQ(readFile(run + "shipcr001.dat"), "1 12 30 00  51.4800  12.5000   7.2500  0.0008\r\n");
    } else {
      EXPECT_FALSE(fileExists(run + "shipcr001.dat"));
      EXPECT_FALSE(fileExists(run + shipPath));
    }
  }
}

}  // namespace
}  // namespace shipmatch
