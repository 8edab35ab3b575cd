// Console events: a signal ends the run with its line and exit status, every
// file closed, what was written kept.
//
// The run is held in a read of a FIFO that it has already read everything
// from. A signal may still land just before the program is back in that read:
// its handler is in place before it opens mom.inp, so the outcome is the same
// wherever the signal finds it.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>

#include "driver/FifoFeed.h"
#include "driver/RunFixture.h"

namespace shipmatch {
namespace {

TEST(ConsoleEvents, EachSignalGivesItsLineAndStatus) {
  const std::tuple<int, const char*, int> cases[] = {
      {SIGINT, "control-C", 0}, {SIGQUIT, "control-BREAK", 1}, {SIGHUP, "window-CLOSE", 2}};
  for (const auto& [signalNumber, eventName, status] : cases) {
    SCOPED_TRACE(eventName);
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("mom.inp").c_str(), 0644), 0);
    RunningProgram program = startIn(dir);
    FifoFeed config(dir.file("mom.inp"), program);
    ASSERT_TRUE(config.opened());
    ASSERT_TRUE(config.feed("title\n"));  // the run now waits for its run number
    ASSERT_EQ(kill(program.pid(), signalNumber), 0);
    const ChildOutcome outcome = program.finish();
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.exitStatus, status);
    EXPECT_EQ(outcome.standardError, consoleEventLine(eventName));
    EXPECT_EQ(outcome.standardOutput, "");
    EXPECT_FALSE(fileExists(dir.file("times000.dat")));
  }
}

// Whether the program waits in the open of a FIFO for the other end.
bool waitsForPartner(pid_t pid) {
  std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
  std::string where;
  return std::getline(wchan, where) && where == "wait_for_partner";
}

// The event file is a FIFO no one writes: the run waits in its open.
TEST(ConsoleEvents, SignalWhileWaitingForAFifosWriter) {
  TempDir dir;
  writeFile(dir.file("mom.inp"), "t\n1\nship.dat\n");
  ASSERT_EQ(mkfifo(dir.file("times001.dat").c_str(), 0644), 0);
  RunningProgram program = startIn(dir);
  // Looked at again until it gets there; how long that takes does not matter.
  while (!waitsForPartner(program.pid())) {
    ASSERT_FALSE(program.hasEnded());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(kill(program.pid(), SIGINT), 0);
  const ChildOutcome outcome = program.finish();
  EXPECT_EQ(outcome.signal, 0);
  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_EQ(outcome.standardError, consoleEventLine("control-C"));
  EXPECT_FALSE(fileExists(dir.file("shipcr001.dat")));
}

TEST(ConsoleEvents, SignalWhileLoadingTheShipSeries) {
  TempDir dir;
  writeFile(dir.file("mom.inp"), "t\n1\nship.fifo\n");
  const std::string events = "1 0 1 0 0 0\n2 0 1 12 0 0\n";
  writeFile(dir.file("times001.dat"), events);
  ASSERT_EQ(mkfifo(dir.file("ship.fifo").c_str(), 0644), 0);
  RunningProgram program = startIn(dir);
  FifoFeed ship(dir.file("ship.fifo"), program);
  ASSERT_TRUE(ship.opened());
  // Far more records than any FIFO holds at once; the run reads them all,
  // then waits for more.
  std::string records;
  for (int i = 0; i < 20000; ++i) records += std::to_string(1 + i / 20000.0) + " 1 12.5 7.25 100\n";
  ASSERT_TRUE(ship.feed(records));
  ASSERT_EQ(kill(program.pid(), SIGINT), 0);
  const ChildOutcome outcome = program.finish();
  EXPECT_EQ(outcome.signal, 0);
  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_EQ(outcome.standardError, consoleEventLine("control-C"));
  EXPECT_EQ(readFile(dir.file("times001.dat")), events);
  EXPECT_FALSE(fileExists(dir.file("shipcr001.dat")));
}

}  // namespace
}  // namespace shipmatch
