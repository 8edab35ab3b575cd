// Faults of the system as the program meets them: a full device, a result
// file it may not write, no memory, a socket where a file should be, no file
// descriptor left. Each ends the run with its diagnostic and exit status.
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

#include "driver/FifoFeed.h"
#include "driver/RunFixture.h"

namespace shipmatch {
namespace {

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
// fails, and the first file opened, mom.inp, already needs one. The same
// preload with a limit of a gibibyte leaves the run whole. The program is
// the same, linked dynamically so that its allocator can be replaced.
TEST(MemoryFaults, NoMemoryForAFileBuffer) {
#ifdef SHIPMATCH_SANITIZE
  GTEST_SKIP() << "the sanitizers' allocator cannot be replaced by a preloaded one";
#else
  const std::pair<const char*, bool> cases[] = {{"65536", true}, {"1073741824", false}};
  for (const auto& [failingFrom, fails] : cases) {
    SCOPED_TRACE(failingFrom);
    RunDirectory run("1 0 1 0 0 0\n", "1 1 1 1 1\n");
    ProgramSetup setup;
    setup.environment = {std::string("LD_PRELOAD=") + SHIPMATCH_FAILING_MALLOC,
                         std::string("FAILING_MALLOC_FROM=") + failingFrom};
    const ChildOutcome outcome = runProgram(SHIPMATCH_DYNAMIC_EXECUTABLE, run.dir.path(), setup);
    if (fails) {
      expectSevere(outcome, 41, "insufficient virtual memory");
      EXPECT_FALSE(fileExists(run.dir.file("shipcr001.dat")));
    } else {
      expectQuiet(outcome);
      EXPECT_EQ(run.result(), "1 00 00 00   0.5148   1.0000   1.0000  0.0000\r\n");
    }
    EXPECT_EQ(readFile(run.dir.file("mom.inp")), "t\n1\nship.dat\n");
  }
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

}  // namespace
}  // namespace shipmatch
