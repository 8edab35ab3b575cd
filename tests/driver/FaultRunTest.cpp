// Faults of the system as the program meets them: a full device, a result
// file it may not write or grow, no memory, a socket where a file should be,
// no file descriptor left, standard streams closed or without a reader. Each
// ends the run with its diagnostic and exit status, never with a signal.
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>

#include "RunGenerator.h"
#include "driver/FailedSystemCall.h"
#include "driver/FifoFeed.h"
#include "driver/RunFixture.h"

namespace shipmatch {
namespace {

// A run whose files may grow to `limit` bytes (RLIMIT_FSIZE).
ProgramSetup fileSizeLimited(rlim_t limit) {
  ProgramSetup setup;
  setup.beforeExec = [limit] {
    const rlimit fileSize{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0) _exit(126);
  };
  return setup;
}

// The content of a result file an earlier run left: `size` bytes of lines.
std::string olderResult(std::size_t size) {
  std::string older;
  while (older.size() < size) older += "older line " + std::to_string(older.size()) + "\r\n";
  older.resize(size);
  return older;
}

// The result file on a full device: the system's reason, then message 38.
TEST(ResultFileFaults, FullDevice) {
  RunDirectory run("1 0 1 0 0 0\n", "1 1 1 1 1\n");
  ASSERT_EQ(symlink("/dev/full", run.dir.file("shipcr001.dat").c_str()), 0);
  const ChildOutcome outcome = runIn(run.dir);
  const std::string systemLine = "forrtl: No space left on device\r\n";
  ASSERT_EQ(outcome.standardError.substr(0, systemLine.size()), systemLine);
  expectSevere(ChildOutcome{outcome.exitStatus, 0, outcome.standardError.substr(systemLine.size()), ""}, 38,
               "error during write, unit 3, file " + run.dir.file("shipcr001.dat"));
  EXPECT_EQ(readFile(run.dir.file("times001.dat")), "1 0 1 0 0 0\n");
  EXPECT_EQ(readFile(run.dir.file("ship.dat")), "1 1 1 1 1\n");
}

// A file size limit the result file runs into: SIGXFSZ does not end the run,
// the write fails with EFBIG (message 38), and the file keeps whole records
// only: a record cut short by the limit is taken back off. Each record is 47
// bytes; the limit falls inside the first record, inside the 88th, and just
// after the 90th. The limit binds the file standard error is captured in as
// well, so only so much of the diagnostic is seen.
TEST(ResultFileFaults, FileSizeLimitLeavesWholeRecords) {
  std::string events;
  for (int event = 1; event <= 100; ++event) {
    events += std::to_string(event) + " 0 1 0 0 " + std::to_string(event % 60) + "\n";
  }
  RunDirectory run(events, "1 1 1 1 1\n");
  expectQuiet(runIn(run.dir));
  const std::string complete = run.result();
  ASSERT_EQ(complete.size(), 100u * 47);
  const std::string diagnostic = "forrtl: File too large\r\nforrtl: severe (38): error during write, unit 3, file " +
                                 run.dir.file("shipcr001.dat") + "\r\r\n";
  struct Case {
    rlim_t limit;
    std::size_t kept;
  };
  for (const Case c : {Case{20, 0}, Case{4100, 87 * 47}, Case{90 * 47, 90 * 47}}) {
    SCOPED_TRACE(c.limit);
    std::filesystem::remove(run.dir.file("shipcr001.dat"));
    const ChildOutcome outcome = runIn(run.dir, fileSizeLimited(c.limit));
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.exitStatus, 38);
    const std::size_t shown = std::min<std::size_t>(diagnostic.size(), c.limit);
    EXPECT_EQ(outcome.standardError.substr(0, shown), diagnostic.substr(0, shown));
    EXPECT_EQ(run.result(), complete.substr(0, c.kept));
  }
}

// A file size limit inside the first record over an older result file: the
// bytes the record overwrote are put back, and the file keeps its former
// content byte for byte; one that the record made longer ends where it ended.
TEST(ResultFileFaults, FileSizeLimitInTheFirstRecordKeepsTheOlderFile) {
  RunDirectory run("1 0 1 0 0 0\n2 0 1 0 0 1\n", "1 1 1 1 1\n");
  struct Case {
    std::size_t olderSize;
    rlim_t limit;
  };
  for (const Case c : {Case{3100, 20}, Case{30, 40}, Case{10, 10}}) {
    SCOPED_TRACE(std::to_string(c.olderSize) + " bytes under a limit of " + std::to_string(c.limit));
    const std::string older = olderResult(c.olderSize);
    writeFile(run.dir.file("shipcr001.dat"), older);
    const ChildOutcome outcome = runIn(run.dir, fileSizeLimited(c.limit));
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.exitStatus, 38);
    EXPECT_EQ(run.result(), older);
  }
}

// The first record written over a longer older file, and then the file cannot
// be cut after it (a file system that refuses, a device error): the record's
// bytes are put back, and the file keeps its former content byte for byte.
TEST(ResultFileFaults, FileThatCannotBeCutAfterTheFirstRecordKeepsTheOlderFile) {
  RunDirectory run("1 0 1 0 0 0\n2 0 1 0 0 1\n", "1 1 1 1 1\n");
  const std::string older = olderResult(3100);
  writeFile(run.dir.file("shipcr001.dat"), older);
  ProgramSetup setup;
  setup.beforeExec = [] { failSystemCallInChild(SYS_ftruncate, EIO); };
  const ChildOutcome outcome = runIn(run.dir, setup);
  if (outcome.exitStatus == noFilterStatus) GTEST_SKIP() << "this system allows no seccomp filter";
  const std::string systemLine = "forrtl: Input/output error\r\n";
  ASSERT_EQ(outcome.standardError.substr(0, systemLine.size()), systemLine) << outcome.standardError;
  expectSevere(ChildOutcome{outcome.exitStatus, 0, outcome.standardError.substr(systemLine.size()), ""}, 38,
               "error during write, unit 3, file " + run.dir.file("shipcr001.dat"));
  EXPECT_EQ(run.result(), older);
}

// A result file the user may not write, in a run without privileges.
TEST(ResultFileFaults, ReadOnlyResultFile) {
  for (const bool withEvents : {true, false}) {
    RunDirectory run(withEvents ? "1 0 1 0 0 0\n" : "", "1 1 1 1 1\n");
    run.dir.openToAll();
    writeFile(run.dir.file("shipcr001.dat"), "former content\r\n");
    ASSERT_EQ(chmod(run.dir.file("shipcr001.dat").c_str(), 0444), 0);
    ProgramSetup setup;
    setup.unprivileged = true;
    const ChildOutcome outcome = runIn(run.dir, setup);
    if (withEvents) {
      expectSevere(outcome, 47, "write to READONLY file, unit 3, file " + run.dir.file("shipcr001.dat"));
    } else {
      expectQuiet(outcome);
    }
    EXPECT_EQ(run.result(), "former content\r\n");
  }
}

// A line too long for the memory the program may have: a gibibyte without LF,
// in a sparse file that takes no disk space, under a 64 MiB address space.
TEST(MemoryFaults, RecordTooLongForMemory) {
#ifdef SHIPMATCH_SANITIZE
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
  constexpr rlim_t addressSpace = rlim_t{64} << 20;
  constexpr off_t lineLength = off_t{1} << 30;
  const std::pair<int, const char*> cases[] = {{1, "times001.dat"}, {2, "ship.dat"}};
  for (const auto& [unit, name] : cases) {
    SCOPED_TRACE(name);
    RunDirectory run("1 0 1 0 0 0\n", "1 1 1 1 1\n");
    ASSERT_EQ(truncate(run.dir.file(name).c_str(), lineLength), 0) << std::strerror(errno);
    ProgramSetup setup;
    setup.beforeExec = [] {
      const rlimit limit{addressSpace, addressSpace};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    };
    expectSevere(runIn(run.dir, setup), 22,
                 "input record too long, unit " + std::to_string(unit) + ", file " + run.dir.file(name));
    EXPECT_FALSE(fileExists(run.dir.file("shipcr001.dat")));
  }
}

// No memory for the buffer of a file: every allocation of 64 KiB or more
// fails, and the first file opened, mom.inp, already needs one. With every
// allocation of 16 bytes or more failing, not even the traceback can be
// composed: the line comes alone. The same preload with a limit of a
// gibibyte leaves the run whole. The program is the same, linked dynamically
// so that its allocator can be replaced.
TEST(MemoryFaults, NoMemoryForAFileBuffer) {
#ifdef SHIPMATCH_SANITIZE
  GTEST_SKIP() << "the sanitizers' allocator cannot be replaced by a preloaded one";
#else
  struct Case {
    const char* failingFrom;
    bool fails;
    bool traceback;
  };
  const Case cases[] = {{"65536", true, true}, {"16", true, false}, {"1073741824", false, false}};
  for (const auto& [failingFrom, fails, traceback] : cases) {
    SCOPED_TRACE(failingFrom);
    RunDirectory run("1 0 1 0 0 0\n", "1 1 1 1 1\n");
    ProgramSetup setup;
    setup.environment = {std::string("LD_PRELOAD=") + SHIPMATCH_FAILING_MALLOC,
                         std::string("FAILING_MALLOC_FROM=") + failingFrom};
    const ChildOutcome outcome = runProgram(SHIPMATCH_DYNAMIC_EXECUTABLE, run.dir.path(), setup);
    if (fails) {
      expectSevere(outcome, 41, "insufficient virtual memory", traceback ? Traceback::Required : Traceback::Optional);
      if (!traceback) {
        EXPECT_EQ(outcome.standardError, "forrtl: severe (41): insufficient virtual memory\r\r\n");
      }
      EXPECT_FALSE(fileExists(run.dir.file("shipcr001.dat")));
    } else {
      expectQuiet(outcome);
      EXPECT_EQ(run.result(), "1 00 00 00   0.5148   1.0000   1.0000  0.0000\r\n");
    }
    EXPECT_EQ(readFile(run.dir.file("mom.inp")), "t\n1\nship.dat\n");
  }
#endif
}

// The whole program on the full-size run under address space limits from
// 1 MiB up, a MiB at a time, to the first at which it completes. Below the
// least at which the program can be started at all, the kernel (a failed
// exec, SIGSEGV) or the dynamic loader (status 127) ends it before any of its
// own code runs. From there on every run ends with message 41 and leaves the
// earlier result file as it was, or completes.
TEST(MemoryFaults, EveryAddressSpaceLimitUpToACompleteRun) {
#ifdef SHIPMATCH_SANITIZE
  GTEST_SKIP() << "the sanitizers reserve more address space than the limits allow";
#else
  TempDir dir;
  ASSERT_TRUE(bench::writeRunDirectory(dir.path(), bench::generateRun({}))) << std::strerror(errno);
  expectQuiet(runIn(dir));
  const std::string result = dir.file("shipcr001.dat");
  const std::string complete = readFile(result);
  const std::string earlier = "result of an earlier run\r\n";

  constexpr rlim_t mebibyte = rlim_t{1} << 20;
  constexpr rlim_t highest = 256 * mebibyte;
  bool started = false;
  rlim_t limit = mebibyte;
  for (; limit <= highest; limit += mebibyte) {
    SCOPED_TRACE(std::to_string(limit / mebibyte) + " MiB");
    writeFile(result, earlier);
    ProgramSetup setup;
    setup.beforeExec = [limit] {
      const rlimit addressSpace{limit, limit};
      if (setrlimit(RLIMIT_AS, &addressSpace) != 0) _exit(126);
    };
    const ChildOutcome outcome = runIn(dir, setup);
    const bool neverStarted =
        outcome.signal == SIGSEGV ||
        (outcome.exitStatus == 127 && outcome.standardError.find("error while loading shared libraries") != std::string::npos) ||
        (outcome.exitStatus == 125 && outcome.standardError.starts_with("test child: execve"));
    if (!started && neverStarted) {
      EXPECT_EQ(readFile(result), earlier);
      continue;
    }
    started = true;
    if (outcome.exitStatus == 0) {
      expectQuiet(outcome);
      EXPECT_EQ(readFile(result), complete);
      break;
    }
    expectSevere(outcome, 41, "insufficient virtual memory", Traceback::Optional);
    EXPECT_EQ(readFile(result), earlier);
  }
  ASSERT_LE(limit, highest) << "no run completed";
  std::cout << "the least address space limit at which the run completes: " << limit / mebibyte << " MiB\n";
#endif
}

// A Unix domain socket where mom.inp or the result file should be: open(2)
// gives ENXIO, the file is no device the program can use.
TEST(OpenFaults, SocketIsNoSuchDevice) {
  const std::pair<int, const char*> cases[] = {{1, "mom.inp"}, {3, "shipcr001.dat"}};
  for (const auto& [unit, name] : cases) {
    SCOPED_TRACE(name);
    RunDirectory run("1 0 1 0 0 0\n", "1 1 1 1 1\n");
    const std::string path = run.dir.file(name);
    std::filesystem::remove(path);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    close(listener);  // the socket stays in the folder
    expectSevere(runIn(run.dir), 42, "no such device, unit " + std::to_string(unit) + ", file " + path);
  }
}

// No file descriptor left for the result file. The ship data comes through a
// FIFO: once the program holds it open, its descriptor limit is lowered to 3
// (standard input, output and error), then the records and the Ctrl-Z line
// that ends them are written. The only open after that is the result file's.
// There is no system error line. The traceback may be missing, since walking
// the call frames may first need to open the unwinder's library.
TEST(OpenFaults, TooManyOpenFilesForTheResultFile) {
  TempDir dir;
  writeFile(dir.file("mom.inp"), "t\n1\nship.fifo\n");
  writeFile(dir.file("times001.dat"), "1 0 1 0 0 0\n");
  ASSERT_EQ(mkfifo(dir.file("ship.fifo").c_str(), 0644), 0);
  ProgramSetup setup;
#ifdef SHIPMATCH_SANITIZE
  // The leak check at exit needs descriptors of its own.
  const char* options = std::getenv("ASAN_OPTIONS");
  setup.environment = {std::string("ASAN_OPTIONS=") + (options != nullptr ? options : "") + ":detect_leaks=0"};
#endif
  RunningProgram program = startIn(dir, setup);
  FifoFeed ship(dir.file("ship.fifo"), program);
  ASSERT_TRUE(ship.opened());
  const rlimit noMoreFiles{3, 3};
  ASSERT_EQ(prlimit(program.pid(), RLIMIT_NOFILE, &noMoreFiles, nullptr), 0) << std::strerror(errno);
  ASSERT_TRUE(ship.feed("1 1 1 1 1\n\x1A\n"));
  expectSevere(program.finish(), 30, "open failure, unit 3, file " + dir.file("shipcr001.dat"),
               Traceback::Optional);
  EXPECT_FALSE(fileExists(dir.file("shipcr001.dat")));
}

// A standard descriptor closed when the program starts: /dev/null takes its
// place, so no file of the run becomes standard input, output or error, and
// a diagnostic never lands in an input file. With standard error closed the
// diagnostic goes nowhere, but the exit status still tells it.
TEST(StandardStreams, ClosedDescriptorNeverBecomesAFileOfTheRun) {
  struct Scenario {
    const char* what;
    std::string runConfig;
    std::string events;
    int status;
    std::string diagnostic;  // the start of standard error
  };
  const Scenario scenarios[] = {
      {"complete run", "t\n1\nship.dat\n", "1 0 1 0 0 0\n", 0, ""},
      {"bad run number", "t\nx\nship.dat\n", "1 0 1 0 0 0\n", 59, "forrtl: severe (59): list-directed I/O syntax error, unit 1"},
      {"bad event value", "t\n1\nship.dat\n", "1 0 x 0 0 0\n", 59, "forrtl: severe (59): list-directed I/O syntax error, unit 1"},
  };
  for (const int closed : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    for (const Scenario& scenario : scenarios) {
      SCOPED_TRACE(std::string(scenario.what) + ", descriptor " + std::to_string(closed) + " closed");
      RunDirectory run(scenario.events, "1 1 1 1 1\n");
      writeFile(run.dir.file("mom.inp"), scenario.runConfig);
      ProgramSetup setup;
      setup.beforeExec = [closed] { close(closed); };
      const ChildOutcome outcome = runIn(run.dir, setup);
      EXPECT_EQ(outcome.exitStatus, scenario.status);
      EXPECT_EQ(outcome.standardOutput, "");
      if (closed == STDERR_FILENO || scenario.status == 0) {
        EXPECT_EQ(outcome.standardError, "");
      } else {
        EXPECT_EQ(outcome.standardError.substr(0, scenario.diagnostic.size()), scenario.diagnostic);
      }
      EXPECT_EQ(readFile(run.dir.file("mom.inp")), scenario.runConfig);
      EXPECT_EQ(readFile(run.dir.file("times001.dat")), scenario.events);
      EXPECT_EQ(readFile(run.dir.file("ship.dat")), "1 1 1 1 1\n");
      if (scenario.status == 0) {
        EXPECT_EQ(run.result(), "1 00 00 00   0.5148   1.0000   1.0000  0.0000\r\n");
      }
    }
  }
}

// Standard error a pipe nobody reads any more: SIGPIPE does not end the run,
// which goes on to its exit status as if the diagnostic had been read.
TEST(StandardStreams, StandardErrorWithoutReaderIsNoReasonToStop) {
  struct Case {
    const char* events;
    int status;
  };
  for (const Case c : {Case{"1 0 1 0 0 0\n", 0}, Case{"1 0 x 0 0 0\n", 59}}) {
    SCOPED_TRACE(c.events);
    RunDirectory run(c.events, "1 1 1 1 1\n");
    ProgramSetup setup;
    setup.beforeExec = [] {
      int ends[2];
      if (pipe(ends) != 0 || dup2(ends[1], STDERR_FILENO) < 0) _exit(126);
      close(ends[0]);
      close(ends[1]);
    };
    const ChildOutcome outcome = runIn(run.dir, setup);
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.exitStatus, c.status);
    if (c.status == 0) {
      EXPECT_EQ(run.result(), "1 00 00 00   0.5148   1.0000   1.0000  0.0000\r\n");
    }
  }
}

}  // namespace
}  // namespace shipmatch
