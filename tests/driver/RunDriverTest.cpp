// End-to-end runs of the shipmatch executable in temporary run directories.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "loading/RunConfig.h"
#include "support/TestSupport.h"

namespace shipmatch {
namespace {


// Each run starts the built executable with the temporary directory's path; the tests judge it
// only by the files left there, its exit status and its two output streams.
ChildOutcome runIn(const TempDir& dir) { return runProgram(SHIPMATCH_EXECUTABLE, dir.path()); }

// The severe diagnostic line, then the traceback header and its rows.
void expectSevere(const ChildOutcome& outcome, int messageNumber, const std::string& line) {
  // The exit status equals the message number, e.g. 24 for end-of-file.
  EXPECT_EQ(outcome.exitStatus, messageNumber);
  // The diagnostic line ends in "\r\r\n" while the padded header row ends in "\r\n"; both must
  // match byte for byte.
  const std::string expectedStart = "forrtl: severe (" + std::to_string(messageNumber) + "): " + line + "\r\r\n" +
                                    "Image              PC        Routine            Line        Source             \r\n";
  // ASSERT leaves the function here, so the row check never runs on a stream that started wrong.
  ASSERT_EQ(outcome.standardError.substr(0, expectedStart.size()), expectedStart) << outcome.standardError;
  const std::string rows = outcome.standardError.substr(expectedStart.size());
  // Each row is a 17-character field, a PC of eight uppercase hex digits, another 17-character
  // field and two "Unknown" columns. regex_match needs the whole remainder to be 1 to 20 such
  // rows, so any trailing text fails.
  static const std::regex row(R"(([^\r\n]{17}  [0-9A-F]{8}  [^\r\n]{17}     Unknown  Unknown\r\n){1,20})");
  EXPECT_TRUE(std::regex_match(rows, row)) << rows;
  EXPECT_EQ(outcome.standardOutput, "");
}

void expectQuiet(const ChildOutcome& outcome) {
  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_EQ(outcome.standardError, "");
  EXPECT_EQ(outcome.standardOutput, "");
}

TEST(RunCode, ThreeDigitsOrAsterisks) {
  const std::pair<std::int32_t, const char*> cases[] = {
      {0, "000"}, {5, "005"}, {7, "007"}, {42, "042"}, {999, "999"}, {1000, "***"}, {-1, "***"}, {-3, "***"},
      {INT32_MIN, "***"}, {INT32_MAX, "***"}};
  for (const auto& [number, code] : cases) EXPECT_EQ(runCodeText(number), code) << number;
}

// Only spaces are cut from the end: "ab\t " keeps its tab and gives 3.
TEST(RunCode, TrimmedLengthCountsOnlySpaces) {
  EXPECT_EQ(trimmedLength(""), 0u);
  EXPECT_EQ(trimmedLength("     "), 0u);
  EXPECT_EQ(trimmedLength("ab  "), 2u);
  EXPECT_EQ(trimmedLength("ab\t "), 3u);
}

// mom.inp contents and the event times file and result file names they lead to.
struct ConfigCase {
  const char* config;
  const char* eventFile;
  const char* resultFile;
};

TEST(RunConfiguration, RunNumberAndPathLines) {
  // Worked cases: "12 34" gives run 12, "7.9" gives 007, a lone "," or "/" gives 000, blank lines
  // are passed over until 42, and carriage returns and trailing spaces do not reach the ship data
  // name.
  const ConfigCase cases[] = {
      {"title\n5\nship.dat\n", "times005.dat", "shipcr005.dat"},
      {"not a number: 1,2,3\n12 34\nship.dat\n", "times012.dat", "shipcr012.dat"},
      {"t\n7.9\nship.dat\n", "times007.dat", "shipcr007.dat"},
      {"t\n,\nship.dat\n", "times000.dat", "shipcr000.dat"},
      {"t\n/\nship.dat\n", "times000.dat", "shipcr000.dat"},
      {"t\n\n   \n42\nship.dat\n", "times042.dat", "shipcr042.dat"},
      {"t\r\n8\r\nship.dat   \r\nignored\r\n", "times008.dat", "shipcr008.dat"},
  };
  for (const ConfigCase& c : cases) {
    TempDir dir;
    writeFile(dir.file("mom.inp"), c.config);
    expectQuiet(runIn(dir));
    EXPECT_TRUE(fileExists(dir.file(c.eventFile))) << c.config;
    EXPECT_TRUE(fileExists(dir.file(c.resultFile))) << c.config;
    EXPECT_TRUE(fileExists(dir.file("ship.dat"))) << c.config;  // created empty
    EXPECT_EQ(readFile(dir.file(c.resultFile)), "");
  }
}

TEST(RunConfiguration, PathIsTheFirstHundredCharacters) {
  TempDir dir;
  const std::string name(100, 'p');
  writeFile(dir.file("mom.inp"), "t\n1\n" + name + "tail-beyond-100\n");
  expectQuiet(runIn(dir));
  EXPECT_TRUE(fileExists(dir.file(name)));
  EXPECT_FALSE(fileExists(dir.file(name + "tail-beyond-100")));
}

// Both numbers give the code "***"; ship.dat also stays absent, so the run stops before it opens
// the path from the third line.
TEST(RunConfiguration, RunCodeOutsideRangeIsQuietStop) {
  for (const char* number : {"1000", "-3"}) {
    TempDir dir;
    writeFile(dir.file("mom.inp"), std::string("t\n") + number + "\nship.dat\n");
    expectQuiet(runIn(dir));
    EXPECT_FALSE(fileExists(dir.file("times***.dat")));
    EXPECT_FALSE(fileExists(dir.file("ship.dat")));
    EXPECT_FALSE(fileExists(dir.file("shipcr***.dat")));
  }
}

TEST(RunConfiguration, BlankPathIsQuietStopAfterTheEventFileOpened) {
  for (const char* path : {"", "      "}) {
    TempDir dir;
    writeFile(dir.file("mom.inp"), std::string("t\n3\n") + path + "\n");
    expectQuiet(runIn(dir));
    EXPECT_TRUE(fileExists(dir.file("times003.dat")));
    EXPECT_FALSE(fileExists(dir.file("shipcr003.dat")));
  }
}

// The event times file is written beforehand and read back afterwards to show that neither the
// failed open nor the stop alters it.
TEST(RunConfiguration, ShipDataPathThatCannotBeOpenedIsQuietStop) {
  // A directory, a missing directory, and the event times file itself (held by unit 1).
  for (const char* path : {"subdir", "missing/ship.dat", "times004.dat"}) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("subdir").c_str(), 0755), 0);
    writeFile(dir.file("times004.dat"), "1 0 1 0 0 0\n");
    writeFile(dir.file("mom.inp"), std::string("t\n4\n") + path + "\n");
    expectQuiet(runIn(dir));
    EXPECT_FALSE(fileExists(dir.file("shipcr004.dat"))) << path;
    EXPECT_EQ(readFile(dir.file("times004.dat")), "1 0 1 0 0 0\n");
  }
}

TEST(RunConfiguration, ShortOrMissingConfigurationEndsWithEndOfFile) {
  // A missing mom.inp is created by the run, which then meets end-of-file on its first read, as an
  // empty or short file does.
  for (const char* config : std::initializer_list<const char*>{nullptr, "", "title only\n", "title\n17\n", "title\n\n\n"}) {
    TempDir dir;
    if (config != nullptr) writeFile(dir.file("mom.inp"), config);
    const ChildOutcome outcome = runIn(dir);
    expectSevere(outcome, 24, "end-of-file during read, unit 1, file " + dir.file("mom.inp"));
    EXPECT_TRUE(fileExists(dir.file("mom.inp")));  // a missing one is created and stays
  }
}

TEST(RunConfiguration, MalformedRunNumberIsFatal) {
  // 59 is for text that does not read as a number ("abc", "1.5.2"); 64 for the rest, such as
  // 3000000000, beyond a 32-bit integer.
  const std::pair<const char*, int> cases[] = {
      {"abc", 59}, {"1.5.2", 59}, {"3000000000", 64}, {"'12'", 64}, {"1E400", 64}};
  for (const auto& [number, messageNumber] : cases) {
    TempDir dir;
    writeFile(dir.file("mom.inp"), std::string("t\n") + number + "\nship.dat\n");
    const std::string text = messageNumber == 59 ? "list-directed I/O syntax error" : "input conversion error";
    expectSevere(runIn(dir), messageNumber, text + ", unit 1, file " + dir.file("mom.inp"));
    EXPECT_FALSE(fileExists(dir.file("ship.dat")));
  }
}

// A run directory for run 1 with the given event and ship data.
struct RunDirectory {
  TempDir dir;
  explicit RunDirectory(const std::string& events, const std::string& ship) {
    writeFile(dir.file("mom.inp"), "t\n1\nship.dat\n");
    writeFile(dir.file("times001.dat"), events);
    writeFile(dir.file("ship.dat"), ship);
  }
  std::string result() const { return readFile(dir.file("shipcr001.dat")); }
};

TEST(WholeRun, WorkedExamplesOfTheResultLine) {
  // Each result line is 47 bytes with its CRLF. The event at 1 has no nearby ship record and gets
  // -99.9999 three times; the event at 100 gets values from the ship record. Event fields 4 to 6
  // print as two digits: 5 gives 05.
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
  // In "3,1,,10,20,30" the empty third field is a null value; substr(47) skips the first event's
  // line.
  RunDirectory run("1 0 57 0 0 0\n3,1,,10,20,30\n", "57.430902777777774 57 5 6 10\n");
  expectQuiet(runIn(run.dir));
  const std::string lines = run.result();
  EXPECT_EQ(lines.substr(47), "3 10 20 30   5.1480 -99.9999   6.0000  0.0000\r\n");
}

TEST(WholeRun, ResultFileReplacedOnlyWhenALineIsWritten) {
  // The former file is far longer than the new result, so equality shows the file is truncated,
  // not overwritten in place. With no events no line is written and the former bytes survive.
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
  // 9001 event lines give 9000 result lines of 47 bytes each.
  for (int i = 1; i <= 9001; ++i) events += std::to_string(i % 10) + " 0 1 2 3 4\n";
  events += "this line is never read\n";
  RunDirectory run(events, "");
  expectQuiet(runIn(run.dir));
  const std::string lines = run.result();
  EXPECT_EQ(lines.size(), 9000u * 47u);
}

TEST(WholeRun, ShipReadLimitCountsRejectedRecords) {
  // 200000 reads, ten of them rejected, then a record that is never read.
  std::string ship;
  ship.reserve(200001 * 24);
  for (int i = 0; i < 200000; ++i) {
    // Records 19999, 39999 and so on up to 199999 end in 999 and are rejected: ten in all, the
    // last being the 200000th read.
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
  // The record just before the last read one is accepted and gives its 1.0000 and 2.0000.
  RunDirectory nearby("1 0 199998 0 0 0\n", ship);
  expectQuiet(runIn(nearby.dir));
  EXPECT_EQ(nearby.result(), "1 00 00 00   1.5444   1.0000   2.0000  0.0000\r\n");
}

TEST(WholeRun, FatalErrorInShipDataAfterEventsLoaded) {
  RunDirectory run("1 0 1 0 0 0\n", "1 1 1 1 1\n1 1 x 1 1\n");
  // The second ship record fails on unit 2 and no result file exists, so the result file is opened
  // only after the ship data is read.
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

// Runs shipmatch in `dir` until it sits in a read of a FIFO, then sends it `signalNumber`.
ChildOutcome signalRunBlockedOnFifo(const TempDir& dir, int signalNumber) {
  const std::string errorPath = dir.file("stderr");
  const pid_t pid = fork();
  // Exit codes 120 and 121 mark a failed chdir or exec, apart from the program's own statuses.
  // stdin is /dev/null and stdout is not captured, so standardOutput stays empty.
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(120);
    const int err = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    dup2(err, 2);
    dup2(in, 0);
    execl(SHIPMATCH_EXECUTABLE, SHIPMATCH_EXECUTABLE, static_cast<char*>(nullptr));
    _exit(121);
  }
  const std::string wchan = "/proc/" + std::to_string(pid) + "/wchan";
  // Waits up to 500 × 10 ms = 5 s for a wait channel naming a pipe, then signals anyway.
  for (int i = 0; i < 500; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (readFile(wchan).find("pipe") != std::string::npos) break;
  }
  kill(pid, signalNumber);
  int status = 0;
  waitpid(pid, &status, 0);
  ChildOutcome outcome;
  // A program that exits after handling the signal gives signal 0; one the signal killed gives
  // status -1.
  outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  outcome.standardError = readFile(errorPath);
  return outcome;
}

std::string consoleEventLine(const char* eventName) {
  return std::string("forrtl: error (200): program aborting due to ") + eventName + " event\r\r\n";
}

TEST(ConsoleEvents, EachSignalGivesItsLineAndStatus) {
  const std::tuple<int, const char*, int> cases[] = {
      {SIGINT, "control-C", 0}, {SIGQUIT, "control-BREAK", 1}, {SIGHUP, "window-CLOSE", 2}};
  for (const auto& [signalNumber, eventName, status] : cases) {
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("mom.inp").c_str(), 0644), 0);  // the run waits for its first line
    const ChildOutcome outcome = signalRunBlockedOnFifo(dir, signalNumber);
    // Signal 0 with statuses 0, 1 and 2 shows the program catches each signal and exits itself.
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.exitStatus, status);
    EXPECT_EQ(outcome.standardError, consoleEventLine(eventName));
  }
}

TEST(ConsoleEvents, SignalWhileLoadingTheShipSeries) {
  TempDir dir;
  writeFile(dir.file("mom.inp"), "t\n1\nship.fifo\n");
  const std::string events = "1 0 1 0 0 0\n2 0 1 12 0 0\n";
  writeFile(dir.file("times001.dat"), events);
  ASSERT_EQ(mkfifo(dir.file("ship.fifo").c_str(), 0644), 0);
  // Thousands of records wait in the FIFO; the run reads them all, then waits for more.
  const int fifo = open(dir.file("ship.fifo").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(fifo, 0);
  std::string records;
  // to_string prints six decimals, so each record is 25 bytes, 50000 in all; the check below needs
  // the nonblocking write to take them in one call.
  for (int i = 0; i < 2000; ++i) records += std::to_string(1 + i / 2000.0) + " 1 12.5 7.25 100\n";
  ASSERT_EQ(write(fifo, records.data(), records.size()), static_cast<ssize_t>(records.size()));
  const ChildOutcome outcome = signalRunBlockedOnFifo(dir, SIGINT);
  close(fifo);
  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_EQ(outcome.standardError, consoleEventLine("control-C"));
  EXPECT_EQ(readFile(dir.file("times001.dat")), events);
  EXPECT_FALSE(fileExists(dir.file("shipcr001.dat")));
}

// The result file on a full device: the system's reason, then message 38.
TEST(ResultFileFaults, FullDevice) {
  RunDirectory run("1 0 1 0 0 0\n", "1 1 1 1 1\n");
  // Writes through the link to /dev/full fail with no space left.
  ASSERT_EQ(symlink("/dev/full", run.dir.file("shipcr001.dat").c_str()), 0);
  const ChildOutcome outcome = runIn(run.dir);
  const std::string systemLine = "forrtl: No space left on device\r\n";
  ASSERT_EQ(outcome.standardError.substr(0, systemLine.size()), systemLine);
  // The rest of the stream, after the system's line, is checked as a fresh outcome with empty
  // output.
  expectSevere(ChildOutcome{outcome.exitStatus, 0, outcome.standardError.substr(systemLine.size()), ""}, 38,
               "error during write, unit 3, file " + run.dir.file("shipcr001.dat"));
  EXPECT_EQ(readFile(run.dir.file("times001.dat")), "1 0 1 0 0 0\n");
  EXPECT_EQ(readFile(run.dir.file("ship.dat")), "1 1 1 1 1\n");
}

// A result file the user may not write, in a run as an unprivileged user.
TEST(ResultFileFaults, ReadOnlyResultFile) {
  // With no events no line is written, so the read-only file is never opened for writing and the
  // run stays quiet; both cases leave the former content as it was.
  for (const bool withEvents : {true, false}) {
    RunDirectory run(withEvents ? "1 0 1 0 0 0\n" : "", "1 1 1 1 1\n");
    run.dir.openToAll();
    writeFile(run.dir.file("shipcr001.dat"), "former content\r\n");
    ASSERT_EQ(chmod(run.dir.file("shipcr001.dat").c_str(), 0444), 0);
    const ChildOutcome outcome = runProgram(SHIPMATCH_EXECUTABLE, run.dir.path(), true);
    if (withEvents) {
      expectSevere(outcome, 47, "write to READONLY file, unit 3, file " + run.dir.file("shipcr001.dat"));
    } else {
      expectQuiet(outcome);
    }
    EXPECT_EQ(run.result(), "former content\r\n");
  }
}

}  // namespace
}  // namespace shipmatch
