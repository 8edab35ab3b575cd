// Console events: a signal ends the run with its line and exit status, every
// file closed, what was written kept.
//
// The run is held in a read of a FIFO that it has already read everything
// from. A signal may still land just before the program is back in that read:
// its handler is in place before it opens mom.inp, so the outcome is the same
// wherever the signal finds it.
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>

#include "driver/FifoFeed.h"
#include "driver/HeldSystemCall.h"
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

// Whether `signalNumber` waits in the program: sent to it, and held back.
bool holdsBack(pid_t pid, int signalNumber) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  const unsigned long long bit = 1ull << (signalNumber - 1);
  unsigned long long blocked = 0;
  unsigned long long pending = 0;
  for (std::string line; std::getline(status, line);) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string field = line.substr(0, colon);
    if (field == "SigBlk") blocked = std::stoull(line.substr(colon + 1), nullptr, 16);
    if (field == "SigPnd" || field == "ShdPnd") pending |= std::stoull(line.substr(colon + 1), nullptr, 16);
  }
  return (blocked & bit) != 0 && (pending & bit) != 0;
}

// The first record is written over an older result file, and the file is
// then cut after it. A console event or SIGTERM that comes between the two
// waits for the cut: the file holds the run's own record alone, never the
// new first line followed by the rest of the older file. The run is held in
// that cut (at 47 bytes, one record) while the signal is sent.
TEST(ConsoleEvents, SignalBetweenTheFirstRecordAndItsCutWaitsForTheCut) {
  struct Case {
    int signalNumber;
    const char* eventName;  // none: SIGTERM, which ends the program
    int status;
  };
  const Case cases[] = {
      {SIGINT, "control-C", 0}, {SIGQUIT, "control-BREAK", 1}, {SIGHUP, "window-CLOSE", 2}, {SIGTERM, nullptr, 0}};
  RunDirectory run("1 0 1 0 0 0\n2 0 1 12 0 0\n", "1 1 1 1 1\n");
  expectQuiet(runIn(run.dir));
  const std::string firstRecord = run.result().substr(0, 47);
  std::string older;
  for (int line = 0; line < 12; ++line) older += "an older result line, longer than the run's own\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signalNumber);
    writeFile(run.dir.file("shipcr001.dat"), older);
    HeldSystemCall cut(SYS_ftruncate, 47);
    ProgramSetup setup;
    setup.beforeExec = [&cut] { cut.installInChild(); };
    RunningProgram program = startIn(run.dir, setup);
    const HeldSystemCall::Wait wait = cut.awaitCall();
    if (wait == HeldSystemCall::Wait::NoFilter) GTEST_SKIP() << cut.why();
    ASSERT_EQ(wait, HeldSystemCall::Wait::InCall) << cut.why();
    ASSERT_EQ(kill(program.pid(), c.signalNumber), 0);
    // The call is let go only once the signal has been taken, or is held
    // back: a program that takes it there ends inside the window.
    while (!program.hasEnded() && !holdsBack(program.pid(), c.signalNumber)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    cut.letGo();
    const ChildOutcome outcome = program.finish();
    if (c.eventName != nullptr) {
      EXPECT_EQ(outcome.signal, 0);
      EXPECT_EQ(outcome.exitStatus, c.status);
      EXPECT_EQ(outcome.standardError, consoleEventLine(c.eventName));
    } else {
      EXPECT_EQ(outcome.signal, SIGTERM);
      EXPECT_EQ(outcome.standardError, "");
    }
    EXPECT_EQ(run.result(), firstRecord);
  }
}

}  // namespace
}  // namespace shipmatch
