// What the check finds in a run directory, from the files alone, and that
// it agrees with the run and leaves the directory as it was.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <climits>
#include <filesystem>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

#include "CheckTestSupport.h"
#include "LockHolder.h"
#include "check/FindingKinds.h"
#include "check/FindingList.h"
#include "check/Inspection.h"
#include "check/Verdict.h"

namespace shipmatch::check {
namespace {

namespace fs = std::filesystem;

// Only mom.inp, or nothing by that name, is prepared, so the run ends on it: missing gives
// "forrtl: severe (24): end-of-file during read, unit 1, file <dir>/mom.inp", as a single line.
TEST(RunConfigFileTest, TheRunEndsOnTheFileBeforeReadingIt) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> prepare;
    const char* kind;
    int status;
    const char* message;
  };
  // A missing and an empty mom.inp end alike, at end-of-file with status 24; a directory in its
  // place gives status 9 and a permission message.
  const Case cases[] = {
      {"missing", [](const TempDir&) {}, "run-config-missing", 24, "end-of-file during read"},
      {"empty", [](const TempDir& d) { writeFile(d.file("mom.inp"), ""); }, "run-config-empty", 24,
       "end-of-file during read"},
      {"directory", [](const TempDir& d) { ::mkdir(d.file("mom.inp").c_str(), 0755); }, "run-config-not-accessible",
       9, "permission to access file denied"},
  };
  for (const Case& c : cases) {
    // The trace labels any failure below with the case name; each case gets its own TempDir, so no
    // case sees another's files.
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.prepare(dir);
    const CheckReport report = inspectRunDirectory(dir.path());
    EXPECT_TRUE(hasFinding(report, c.kind));
    EXPECT_EQ(report.outcome.kind, OutcomeKind::Fatal);
    EXPECT_EQ(report.outcome.exitStatus, c.status);
    ASSERT_EQ(report.outcome.diagnosticLines.size(), 1u);
    EXPECT_EQ(report.outcome.diagnosticLines[0], std::string("forrtl: severe (") + std::to_string(c.status) +
                                                     "): " + c.message + ", unit 1, file " + dir.path() + "/mom.inp");
    // A fatal outcome must map to checkRunStops in the check's own exit status.
    EXPECT_EQ(checkExitStatus(report), checkRunStops);
  }
}

// mom.inp read through the run's own reader: the number, where it was
// found, and what a person may not expect of it.
TEST(RunConfigReadingTest, TheRunNumberItsPlaceAndSurprises) {
  struct Case {
    const char* mom;
    std::int32_t runNumber;
    int line;
    int column;
    const char* kind;  // "" for none
  };
  const Case cases[] = {
      {"title\n17\ncruise017.dat\n", 17, 2, 1, ""},
      {"title\n\n   \n  17 34\ncruise017.dat\n", 17, 4, 3, ""},
      {"title\n7.9\ncruise017.dat\n", 7, 2, 1, "run-number-fraction-cut"},
      {"title\nten\ncruise017.dat\n", -1, 2, 1, "run-number-logical"},
      {"title\nfive\ncruise017.dat\n", 0, 2, 1, "run-number-logical"},
      {"title\n,\ncruise017.dat\n", 0, 2, 1, "run-number-missing"},
      {"title\n/\ncruise017.dat\n", 0, 2, 1, "run-number-missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mom);
    TempDir dir;
    writeSmallRun(dir);
    // Overwrites the small run's mom.inp after writeSmallRun, so only the run number line differs
    // between cases.
    writeFile(dir.file("mom.inp"), c.mom);
    const CheckReport report = inspectRunDirectory(dir.path());
    ASSERT_TRUE(report.config);
    EXPECT_EQ(report.config->runNumber, c.runNumber);
    ASSERT_TRUE(report.config->runNumberPlace);
    EXPECT_EQ(report.config->runNumberPlace->line, c.line);
    EXPECT_EQ(report.config->runNumberPlace->column, c.column);
    EXPECT_EQ(report.config->shipPath, "cruise017.dat");
    // An empty kind means the case checks only the number, its place and the path.
    if (*c.kind != '\0') {
      EXPECT_TRUE(hasFinding(report, c.kind));
    }
  }
}

TEST(RunConfigReadingTest, ALongPathIsCutAndShown) {
  TempDir dir;
  writeSmallRun(dir);
  // 95 'p's plus "/ship-data.dat  " make 111 characters: the first 100 end at "/ship", and the
  // rest, "-data.dat  " with its trailing blanks, is the cut text.
  const std::string path = std::string(95, 'p') + "/ship-data.dat  ";
  writeFile(dir.file("mom.inp"), "title\n17\n" + path + "\n");
  const CheckReport report = inspectRunDirectory(dir.path());
  ASSERT_TRUE(report.config);
  EXPECT_EQ(report.config->shipPath, path.substr(0, 100));
  EXPECT_TRUE(report.config->shipPathCut);
  EXPECT_EQ(report.config->shipPathCutText, path.substr(100));
  const Finding* cut = findingOf(report, "ship-path-cut");
  ASSERT_NE(cut, nullptr);
  ASSERT_TRUE(cut->place);
  EXPECT_EQ(cut->place->line, 3);
}

// Every value the run would refuse is shown, each at its place; the first
// one is the run's diagnostic.
TEST(InputReadingTest, EveryRefusedValueAtItsPlace) {
  TempDir dir;
  writeSmallRun(dir);
  writeFile(dir.file("times017.dat"), "1 0 201 6 0 0\n2 0 201 6 x 0\n3 0 201 20 0 0\n4 0 201 '7' 0 0\n");
  writeFile(dir.file("cruise017.dat"), "Time Lat Lon\n201.25 201.25 14.2 35.1 12.6\n201.26 2O.0 1 2 3\n1E400 1 1 1 1\n");
  const CheckReport report = inspectRunDirectory(dir.path());
  std::vector<std::tuple<std::string, int, int>> places;
  for (const Finding& finding : report.findings) {
    // Only value refusals are gathered, and each must carry a file, a line and a column; other
    // findings are ignored here.
    if (finding.kind != FindingKind::ValueRefused) continue;
    ASSERT_TRUE(finding.place && finding.place->line && finding.place->column);
    places.emplace_back(finding.place->file, *finding.place->line, *finding.place->column);
  }
  // The order follows the report: the event file first, then the ship data, each line by line.
  const std::vector<std::tuple<std::string, int, int>> expected = {
      {"times017.dat", 2, 11}, {"times017.dat", 4, 9}, {"cruise017.dat", 1, 6},
      {"cruise017.dat", 3, 8}, {"cruise017.dat", 4, 1}};
  EXPECT_EQ(places, expected);
  EXPECT_EQ(report.outcome.kind, OutcomeKind::Fatal);
  // The run stops at the first refusal, with status 59.
  EXPECT_EQ(report.outcome.exitStatus, 59);
  const Finding* header = findingOf(report, "value-refused");
  ASSERT_NE(header, nullptr);
}

// A file refusing every line: the first few refusals are kept whole, the
// rest counted, in the verdict's counts and the renderings alike.
TEST(InputReadingTest, ManyRefusedLinesAreCountedNotKept) {
  TempDir dir;
  writeSmallRun(dir);
  std::string refused;
  // Forty lines of a single 'x', each refused, so the refusals outnumber what the report keeps for
  // one kind.
  for (int line = 0; line < 40; ++line) refused += "x\n";
  writeFile(dir.file("cruise017.dat"), refused);
  const CheckReport report = inspectRunDirectory(dir.path());
  std::size_t kept = 0;
  for (const Finding& finding : report.findings) kept += finding.kind == FindingKind::ValueRefused ? 1 : 0;
  // Only findingsListedPerKind refusals stay as findings, while slot 2 of countFindings still
  // reaches 40 and the list's single notListed entry holds the other 40 - findingsListedPerKind.
  EXPECT_EQ(kept, static_cast<std::size_t>(findingsListedPerKind));
  EXPECT_EQ(countFindings(report)[2], 40);
  const FindingList list = listFindings(report);
  ASSERT_EQ(list.notListed.size(), 1u);
  EXPECT_EQ(list.notListed[0].count, 40 - findingsListedPerKind);
  EXPECT_EQ(report.outcome.exitStatus, 59);
}

TEST(InputReadingTest, SilentSurprisesOfTheData) {
  TempDir dir;
  writeSmallRun(dir);
  writeFile(dir.file("times017.dat"), "1 0 201 6 0 0\n2,0,,6,3,0\n3 0 201 20 0/\n4 0 201\n");
  writeFile(dir.file("cruise017.dat"),
            "201,25 201,25 14,2 35,1 12,6\n201.25 201.25 14.2 35.1 12.6\n201.26 201.26 T 2 3\n");
  const CheckReport report = inspectRunDirectory(dir.path());
  for (const char* kind : {"values-left-unchanged", "last-event-cut-short", "decimal-comma", "logical-values"}) {
    EXPECT_TRUE(hasFinding(report, kind)) << kind;
  }
  ASSERT_TRUE(report.eventsSummary);
  // Three events are read: the short fourth line is not one.
  EXPECT_EQ(report.eventsSummary->eventsRead, 3);
}

TEST(InputFileTest, EachStateGivesTheRunsOutcome) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> prepare;
    std::string shipPath;
    std::int32_t runNumber;
    const char* kind;
    OutcomeKind outcome;
    // Only the plain case, the pipe, the device and the cut path override this default.
    int checkStatus = checkRunStops;  // most give no usable result
  };
  // Paths as the run sees them: "cruise017.dat/x" goes through a regular file, so its directory
  // counts as missing; "  ./x/../times017.dat" resolves lexically to the event file though x does
  // not exist; a hard link makes cruise017.dat the result file itself.
  const Case cases[] = {
      {"plain", [](const TempDir&) {}, "cruise017.dat", 17, "missing-value-rows", OutcomeKind::Complete,
       checkNothingToFix},
      {"missing event file", [](const TempDir& d) { fs::remove(d.file("times017.dat")); }, "cruise017.dat", 17,
       "input-would-be-created-empty", OutcomeKind::Complete},
      {"missing ship file", [](const TempDir&) {}, "nothing.dat", 17, "input-would-be-created-empty",
       OutcomeKind::Complete},
      {"missing directory", [](const TempDir&) {}, "no/such/dir/cruise.dat", 17, "input-directory-missing",
       OutcomeKind::QuietStop},
      {"path through a file", [](const TempDir&) {}, "cruise017.dat/x", 17, "input-directory-missing",
       OutcomeKind::QuietStop},
      {"directory", [](const TempDir& d) { ::mkdir(d.file("data").c_str(), 0755); }, "data", 17,
       "input-is-directory", OutcomeKind::QuietStop},
      {"empty path", [](const TempDir&) {}, "", 17, "ship-path-empty", OutcomeKind::QuietStop},
      {"blank path", [](const TempDir&) {}, "     ", 17, "ship-path-empty", OutcomeKind::QuietStop},
      {"asterisk", [](const TempDir&) {}, "cruise*.dat", 17, "input-name-has-asterisk", OutcomeKind::QuietStop},
      {"run number 1000", [](const TempDir&) {}, "cruise017.dat", 1000, "run-number-out-of-range",
       OutcomeKind::QuietStop},
      {"run number -3", [](const TempDir&) {}, "cruise017.dat", -3, "run-number-out-of-range",
       OutcomeKind::QuietStop},
      {"ship path is the event file", [](const TempDir&) {}, "times017.dat", 17, "ship-path-names-event-file",
       OutcomeKind::QuietStop},
      {"ship path is the event file, spelt otherwise", [](const TempDir&) {}, "  ./x/../times017.dat", 17,
       "ship-path-names-event-file", OutcomeKind::QuietStop},
      {"ship path is the result file",
       [](const TempDir& d) { fs::copy_file(d.file("cruise017.dat"), d.file("shipcr017.dat")); }, "shipcr017.dat", 17,
       "ship-path-names-result-file", OutcomeKind::Complete},
      {"ship path is a link to the result file",
       [](const TempDir& d) { fs::create_hard_link(d.file("cruise017.dat"), d.file("shipcr017.dat")); },
       "cruise017.dat", 17, "ship-path-names-result-file", OutcomeKind::Complete},
      // Its words are no ship data: "title" reads as true, "mom.inp" is refused.
      {"ship path is mom.inp", [](const TempDir&) {}, "mom.inp", 17, "ship-path-names-run-config",
       OutcomeKind::Fatal},
      {"event file is a pipe",
       [](const TempDir& d) {
         // The event file is removed first, since mkfifo does not replace an existing name.
         fs::remove(d.file("times017.dat"));
         ::mkfifo(d.file("times017.dat").c_str(), 0644);
       },
       "cruise017.dat", 17, "file-is-pipe", OutcomeKind::Undetermined, checkWarnings},
      {"ship path is a device", [](const TempDir&) {}, "/dev/null", 17, "file-is-device", OutcomeKind::Undetermined,
       checkWarnings},
      {"result file is a directory", [](const TempDir& d) { ::mkdir(d.file("shipcr017.dat").c_str(), 0755); },
       "cruise017.dat", 17, "result-file-not-writable", OutcomeKind::Fatal},
      {"no record near any event", [](const TempDir& d) { writeFile(d.file("far.dat"), "300 300 1 2 3\n"); },
       "far.dat", 17, "every-event-unmatched", OutcomeKind::Complete},
      {"a fresh result, but the path is cut",
       [](const TempDir& d) { fs::copy_file(d.file("cruise017.dat"), d.file(std::string(100, 'c'))); },
       std::string(100, 'c') + "x", 17, "ship-path-cut", OutcomeKind::Complete, checkWarnings},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeSmallRun(dir);
    c.prepare(dir);
    // Each case's ship path and run number come in through configOf, while the small run's other
    // files stay as written.
    const CheckReport report = inspectRunDirectory(dir.path(), configOf(c.shipPath, c.runNumber));
    EXPECT_TRUE(hasFinding(report, c.kind));
    EXPECT_EQ(report.outcome.kind, c.outcome);
    EXPECT_EQ(checkExitStatus(report), c.checkStatus);
  }
}

// A name the run would not find: what stands near it, and the place in
// mom.inp where the name is made.
TEST(InputFileTest, HintsNameTheFixAndWhatStandsNear) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> prepare;
    const char* kind;
    const char* hint;  // a part of the hint
    int line;          // of the hint's place in mom.inp
    int column;
  };
  const Case cases[] = {
      {"event file with two digits",
       [](const TempDir& d) { fs::rename(d.file("times017.dat"), d.file("times17.dat")); },
       "input-would-be-created-empty", "did you mean times17.dat?", 2, 1},
      {"event file of another run",
       [](const TempDir& d) { fs::rename(d.file("times017.dat"), d.file("times018.dat")); },
       "input-would-be-created-empty", "event files stand here for run(s) 18", 2, 1},
      {"ship file mistyped",
       [](const TempDir& d) { writeFile(d.file("mom.inp"), "title\n17\n  cruise17.dat\n"); },
       "input-would-be-created-empty", "did you mean cruise017.dat?", 3, 3},
      {"event file left empty by an earlier run", [](const TempDir& d) { writeFile(d.file("times017.dat"), ""); },
       "no-events", "times017.dat is empty (0 bytes, modified ", 2, 1},
      {"ship file left empty by an earlier run", [](const TempDir& d) { writeFile(d.file("cruise017.dat"), ""); },
       "empty-series", "cruise017.dat is empty (0 bytes, modified ", 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeSmallRun(dir);
    c.prepare(dir);
    const CheckReport report = inspectRunDirectory(dir.path());
    const Finding* finding = findingOf(report, c.kind);
    ASSERT_NE(finding, nullptr);
    // Only a part of the hint is matched; the empty-file hints go on with a modification time that
    // varies from run to run.
    EXPECT_NE(finding->hint.find(c.hint), std::string::npos) << finding->hint;
    ASSERT_TRUE(finding->hintPlace);
    EXPECT_EQ(finding->hintPlace->file, "mom.inp");
    EXPECT_EQ(finding->hintPlace->line, c.line);
    EXPECT_EQ(finding->hintPlace->column, c.column);
    // Every case here must leave the run without a usable result.
    EXPECT_EQ(checkExitStatus(report), checkRunStops);
  }
}

TEST(InputFileTest, NamesAreCleanedAndResolvedAsTheRunDoes) {
  TempDir dir;
  writeSmallRun(dir);
  // 96 'a's and ".dat" fill exactly 100 characters; "cut-away" and the two blanks added below fall
  // past them, and the cut text keeps those trailing blanks.
  const std::string longPath = std::string(96, 'a') + ".dat" + "cut-away";
  const CheckReport report = inspectRunDirectory(dir.path(), configOf(longPath + "  "));
  ASSERT_TRUE(report.config);
  EXPECT_TRUE(report.config->shipPathCut);
  EXPECT_EQ(report.config->shipPathCutText, "cut-away  ");
  EXPECT_EQ(report.config->shipPath, std::string(96, 'a') + ".dat");
  EXPECT_TRUE(hasFinding(report, "ship-path-cut"));
  const FileFacts* ship = fileOf(report, FileRole::ShipData);
  ASSERT_NE(ship, nullptr);
  // No file has that name, so the resolved name is the run directory plus the kept path, and the
  // file would be created empty.
  EXPECT_EQ(ship->resolvedName, dir.path() + "/" + std::string(96, 'a') + ".dat");
  EXPECT_EQ(ship->state, FileState::WouldBeCreatedEmpty);

  // Leading blanks dropped, a NUL ends the name, resolved lexically.
  const CheckReport spelt = inspectRunDirectory(dir.path(), configOf(std::string("  none/../cruise017.dat\0x", 26)));
  const FileFacts* same = fileOf(spelt, FileRole::ShipData);
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(same->name, "none/../cruise017.dat");
  EXPECT_EQ(same->resolvedName, dir.path() + "/cruise017.dat");
  EXPECT_EQ(same->state, FileState::Regular);
}

// In a directory whose absolute names would need 256 characters or more,
// the run keeps the names as they are, relative to the run directory.
TEST(InputFileTest, ALongDirectoryKeepsNamesRelative) {
  TempDir top;
  // Two components of 120 characters each make the absolute names under deep long enough for the
  // run to keep them relative.
  const std::string deep = top.path() + "/" + std::string(120, 'd') + "/" + std::string(120, 'e');
  fs::create_directories(deep);
  for (const char* name : {"mom.inp", "times017.dat", "cruise017.dat"}) {
    fs::copy_file(std::string(SHIPMATCH_SOURCE_DIR) + "/examples/run/" + name, deep + "/" + name);
  }
  const CheckReport report = inspectRunDirectory(deep, configOf("cruise017.dat"));
  const FileFacts* ship = fileOf(report, FileRole::ShipData);
  ASSERT_NE(ship, nullptr);
  EXPECT_EQ(ship->resolvedName, "cruise017.dat");
  EXPECT_EQ(ship->state, FileState::Regular);
  ASSERT_TRUE(report.series);
  // The example's ship file gives 253 records and its event file 40 events, as in a directory with
  // a short path.
  EXPECT_EQ(report.series->recordsRead, 253);
  EXPECT_EQ(report.events.size(), 40u);
}

// A run directory whose path is longer than PATH_MAX: the run works in it
// by its relative names, and the check reaches it by descriptor.
TEST(InputFileTest, ADirectoryPathLongerThanPathMax) {
  TempDir top;
  const std::string step(200, 's');
  std::string deep = top.path();
  int folder = ::open(top.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::vector<int> steps;
  // Each level is made and opened relative to the open descriptor of the one above, as the full
  // path soon grows past what a path argument may hold; the loop stops once deep exceeds PATH_MAX.
  while (deep.size() <= PATH_MAX) {
    ASSERT_EQ(::mkdirat(folder, step.c_str(), 0755), 0);
    const int next = ::openat(folder, step.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(next, 0);
    ::close(folder);
    // The descriptor of the level above is closed and replaced, so only the deepest level's stays
    // open.
    folder = next;
    deep += "/" + step;
  }
  for (const auto& [name, content] : {std::pair{"mom.inp", "title\n17\ncruise017.dat\n"},
                                      {"times017.dat", "1 0 201 6 0 0\n2 0 201 6 3 0\n3 0 201 20 0 0\n"},
                                      {"cruise017.dat", "201.25 201.25 14.2 35.1 12.6\n201.254 201.254 1 2 3\n"}}) {
    // Files are created through the deepest descriptor, by their bare names.
    const int fd = ::openat(folder, name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_EQ(::write(fd, content, std::strlen(content)), static_cast<ssize_t>(std::strlen(content)));
    ::close(fd);
  }
  const CheckReport report = inspectRunDirectory(deep);
  EXPECT_EQ(report.outcome.kind, OutcomeKind::Complete);
  ASSERT_TRUE(report.outcome.resultFile);
  EXPECT_EQ(report.outcome.resultFile->fate, ResultFate::Written);
  // Three events give three result lines, and the result file keeps its relative name.
  EXPECT_EQ(report.outcome.resultFile->linesWritten, 3);
  EXPECT_EQ(report.outcome.resultFile->name, "shipcr017.dat");

  // The child enters the deep directory by descriptor and starts the program there with no
  // arguments; 126 marks a failed fchdir and 127 a failed execl.
  const ChildOutcome run = runInChild([&] {
    if (::fchdir(folder) != 0) ::_exit(126);
    ::execl(SHIPMATCH_EXECUTABLE, SHIPMATCH_EXECUTABLE, static_cast<char*>(nullptr));
    ::_exit(127);
  });
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  struct stat result {};
  EXPECT_EQ(::fstatat(folder, "shipcr017.dat", &result, 0), 0);
  // Each result line takes 47 bytes, as checkThenRun also counts, so three lines make 141.
  EXPECT_EQ(result.st_size, 3 * 47);
  ::close(folder);
  // Removed from the inside out: the whole path is too long to be named.
  const ChildOutcome cleanup = runInChild([&] {
    // Done in a child so the test's own working directory stays put: it walks down by chdir,
    // counting levels, removes the four files at the bottom, then climbs and removes each level in
    // turn.
    if (::chdir(top.path().c_str()) != 0) ::_exit(1);
    std::size_t depth = 0;
    while (::chdir(step.c_str()) == 0) ++depth;
    for (const char* name : {"mom.inp", "times017.dat", "cruise017.dat", "shipcr017.dat"}) ::unlink(name);
    for (; depth > 0; --depth) {
      if (::chdir("..") != 0 || ::rmdir(step.c_str()) != 0) ::_exit(1);
    }
    ::_exit(0);
  });
  EXPECT_EQ(cleanup.exitStatus, 0);
}

TEST(ResultFileTest, AStopLeavesAnEarlierResultFileAsItIs) {
  TempDir dir;
  writeSmallRun(dir);
  // Thirteen bytes with the CR LF; result.size below must equal that.
  writeFile(dir.file("shipcr017.dat"), "old results\r\n");
  // A missing directory in the ship path stops the run quietly before it touches the result file.
  const CheckReport report = inspectRunDirectory(dir.path(), configOf("no/dir/cruise.dat"));
  EXPECT_EQ(report.outcome.kind, OutcomeKind::QuietStop);
  EXPECT_TRUE(hasFinding(report, "result-file-left-stale"));
  ASSERT_TRUE(report.outcome.resultFile);
  const ResultFileFacts& result = *report.outcome.resultFile;
  EXPECT_EQ(result.fate, ResultFate::LeftAsItIs);
  EXPECT_EQ(result.name, dir.path() + "/shipcr017.dat");
  EXPECT_EQ(result.size, 13);
  struct stat info {};
  ASSERT_EQ(::stat(dir.file("shipcr017.dat").c_str(), &info), 0);
  ASSERT_TRUE(result.modified);
  // The modification time must match stat to the nanosecond, so the file is described as the run
  // leaves it.
  EXPECT_EQ(result.modified->seconds, info.st_mtim.tv_sec);
  EXPECT_EQ(result.modified->nanoseconds, info.st_mtim.tv_nsec);
}

TEST(ResultFileTest, NoEventsLeaveItOrCreateItEmpty) {
  for (const bool exists : {false, true}) {
    SCOPED_TRACE(exists);
    TempDir dir;
    writeSmallRun(dir);
    writeFile(dir.file("times017.dat"), "1 0 201\n");  // cut short: dropped
    if (exists) writeFile(dir.file("shipcr017.dat"), "old\r\n");
    const CheckReport report = inspectRunDirectory(dir.path(), configOf("cruise017.dat"));
    EXPECT_TRUE(hasFinding(report, "no-events"));
    EXPECT_EQ(report.outcome.kind, OutcomeKind::Complete);
    ASSERT_TRUE(report.outcome.resultFile);
    // With no events, an existing result file stays as it was and a missing one is created empty.
    EXPECT_EQ(report.outcome.resultFile->fate, exists ? ResultFate::LeftAsItIs : ResultFate::CreatedEmpty);
  }
}

// Permission cases: the check runs in a child that permission bits bind
// (dropped to another user when the tests run as root). The child's exit
// status holds one bit for each expectation that failed.
TEST(ResultFileTest, AReadOnlyResultFailsAtItsFirstLine) {
  TempDir dir;
  // openToAll lets a child dropped to another user reach the directory; the result file is then
  // made 0444 so the run's write fails.
  dir.openToAll();
  writeSmallRun(dir);
  writeFile(dir.file("shipcr017.dat"), "old\r\n");
  ::chmod(dir.file("shipcr017.dat").c_str(), 0444);
  const std::string line =
      "forrtl: severe (47): write to READONLY file, unit 3, file " + dir.path() + "/shipcr017.dat";
  // Passing true makes this the child bound by permission bits, as AgreementTest's bound flag
  // does.
  const ChildOutcome child = runInChild(
      [&] {
        const CheckReport report = inspectRunDirectory(dir.path(), configOf("cruise017.dat"));
        // Bits 1, 2 and 4 mark a missing finding, a wrong status and wrong diagnostic lines, so
        // one exit status tells which expectations failed.
        int failed = hasFinding(report, "result-file-read-only") ? 0 : 1;
        if (report.outcome.exitStatus != 47) failed |= 2;
        if (report.outcome.diagnosticLines != std::vector<std::string>{line}) failed |= 4;
        ::_exit(failed);
      },
      true);
  EXPECT_EQ(child.exitStatus, 0) << child.standardError;
}

TEST(InputFileTest, AnUnreadableInputIsAQuietStop) {
  TempDir dir;
  dir.openToAll();
  // The ship file is then made write-only for its owner (0200), so a bound child may not read it
  // and the run stops quietly.
  writeSmallRun(dir);
  ::chmod(dir.file("cruise017.dat").c_str(), 0200);
  const ChildOutcome child = runInChild(
      [&] {
        const CheckReport report = inspectRunDirectory(dir.path(), configOf("cruise017.dat"));
        int failed = hasFinding(report, "input-not-accessible") ? 0 : 1;
        if (report.outcome.kind != OutcomeKind::QuietStop) failed |= 2;
        ::_exit(failed);
      },
      true);
  EXPECT_EQ(child.exitStatus, 0) << child.standardError;
}

TEST(SmallRunTest, ARefusedValueIsFatalAtItsPlace) {
  TempDir dir;
  writeSmallRun(dir);
  writeFile(dir.file("cruise017.dat"), "201.25 201.25 1 2 3\n201.26   2O.0 1 2 3\n");
  const CheckReport report = inspectRunDirectory(dir.path(), configOf("cruise017.dat"));
  const Finding* refused = findingOf(report, "value-refused");
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(refused->severity, Severity::Error);
  ASSERT_TRUE(refused->place);
  EXPECT_EQ(refused->place->file, "cruise017.dat");
  EXPECT_EQ(refused->place->line, 2);
  EXPECT_EQ(refused->place->column, 10);
  EXPECT_EQ(report.outcome.kind, OutcomeKind::Fatal);
  EXPECT_EQ(report.outcome.exitStatus, 59);
  ASSERT_TRUE(report.outcome.resultFile);
  // The fatal stop comes before any result file is made.
  EXPECT_EQ(report.outcome.resultFile->fate, ResultFate::NotCreated);
  // What could be read is still described, for the picture: the record
  // before the refused one.
  ASSERT_TRUE(report.series);
  EXPECT_EQ(report.series->recordsStored, 1);
  EXPECT_FALSE(report.eventsSummary);
}

TEST(SmallRunTest, TheSeriesAndEventsAreSummarised) {
  TempDir dir;
  writeSmallRun(dir);
  const CheckReport report = inspectRunDirectory(dir.path(), configOf("cruise017.dat"));
  ASSERT_TRUE(report.series);
  EXPECT_EQ(report.series->recordsRead, 5);
  EXPECT_EQ(report.series->recordsStored, 4);
  EXPECT_EQ(report.series->rejectedByColumn, (std::array<int, 3>{0, 1, 0}));
  EXPECT_EQ(report.series->firstRejectedLines, std::vector<int>{2});
  ASSERT_EQ(report.events.size(), 3u);
  EXPECT_TRUE(report.events[0].matchedByPrimary);
  EXPECT_FALSE(report.events[2].matchedByPrimary);
  EXPECT_EQ(report.events[2].primary.where, EventWhere::AfterSeries);
  EXPECT_EQ(report.events[2].line, 3);
  EXPECT_TRUE(hasFinding(report, "events-unmatched"));
  ASSERT_TRUE(report.outcome.resultFile);
  EXPECT_EQ(report.outcome.resultFile->fate, ResultFate::Written);
  EXPECT_EQ(report.outcome.resultFile->linesWritten, 3);
}

TEST(SmallRunTest, AgreesWithTheExampleResultLineByLine) {
  TempDir dir;
  for (const char* name : {"mom.inp", "times017.dat", "cruise017.dat"}) {
    fs::copy_file(std::string(SHIPMATCH_SOURCE_DIR) + "/examples/run/" + name, dir.file(name));
  }
  const CheckReport report = inspectRunDirectory(dir.path(), configOf("cruise017.dat"));
  const std::string expected = readFile(std::string(SHIPMATCH_SOURCE_DIR) + "/examples/expected/shipcr017.dat");
  ASSERT_EQ(report.events.size(), 40u);
  for (std::size_t i = 0; i < report.events.size(); ++i) {
    // Each result line takes 47 bytes; the first 45 of line i are compared.
    const std::string line = expected.substr(i * 47, 45);
    SCOPED_TRACE(line);
    // "-99.9999" at columns 30 to 37 marks no primary match, and at columns 21 to 28 no secondary
    // match.
    EXPECT_EQ(report.events[i].matchedByPrimary, line.substr(29, 8) != "-99.9999");
    EXPECT_EQ(report.events[i].matchedBySecondary, line.substr(20, 8) != "-99.9999");
  }
  // The run's own lines, as it would write them.
  EXPECT_EQ(report.outcome.resultText, expected);
  ASSERT_TRUE(report.series);
  EXPECT_EQ(report.series->recordsRejected, 9);  // the rows holding 999.9
  EXPECT_FALSE(report.series->primary.gaps.empty());
}

// A result file that is a link out of the run directory, or to a file of
// another owner: a warning naming the file the run would overwrite.
TEST(SmallRunTest, AResultFileLinkedElsewhereNamesItsTarget) {
  struct Case {
    const char* name;
    std::function<std::string(const TempDir& run, const TempDir& other)> prepare;  // gives the target, or ""
  };
  // A link that stays inside the run directory gives no finding, so its target is ""; the others
  // lead out, whether directly, dangling, or through an intermediate link.
  const Case cases[] = {
      {"a link within the run directory",
       [](const TempDir& run, const TempDir&) {
         writeFile(run.file("old.dat"), "old\r\n");
         fs::create_symlink("old.dat", run.file("shipcr017.dat"));
         return std::string();
       }},
      {"a link to another folder",
       [](const TempDir& run, const TempDir& other) {
         writeFile(other.file("kept.dat"), "kept\r\n");
         fs::create_symlink(other.file("kept.dat"), run.file("shipcr017.dat"));
         return other.file("kept.dat");
       }},
      {"a dangling link to another folder",
       [](const TempDir& run, const TempDir& other) {
         fs::create_symlink(other.file("new.dat"), run.file("shipcr017.dat"));
         return other.file("new.dat");
       }},
      {"a link through a link",
       [](const TempDir& run, const TempDir& other) {
         fs::create_symlink(other.file("new.dat"), run.file("hop"));
         fs::create_symlink("hop", run.file("shipcr017.dat"));
         return other.file("new.dat");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir run;
    TempDir other;
    writeSmallRun(run);
    const std::string target = c.prepare(run, other);
    const CheckReport report = inspectRunDirectory(run.path());
    const Finding* linked = findingOf(report, "result-file-link-elsewhere");
    // The finding must appear exactly when a target outside the run directory is expected.
    EXPECT_EQ(linked != nullptr, !target.empty());
    if (linked != nullptr) {
      // weakly_canonical resolves what exists of the target and keeps the rest, so a dangling
      // target can be compared too.
      EXPECT_NE(linked->message.find(fs::weakly_canonical(target).string()), std::string::npos) << linked->message;
    }
  }
}

// Checked with more rights than the run directory's owner has, the values of
// a file the owner may not read are not quoted; a result file linked to
// another owner's file is a warning.
TEST(SmallRunTest, WhatTheOwnerMayNotReadOrOwn) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give the run directory another owner";
  TempDir top;
  top.openToAll();
  const std::string run = top.file("run");
  ASSERT_EQ(::mkdir(run.c_str(), 0755), 0);
  // Readable only by the test's root user and named below as the ship path, which the run
  // directory's new owner may not read.
  writeFile(top.file("secret.dat"), "topsecret words\n");
  ASSERT_EQ(::chmod(top.file("secret.dat").c_str(), 0600), 0);
  writeFile(run + "/mom.inp", "title\n17\n" + top.file("secret.dat") + "\n");
  writeFile(run + "/times017.dat", "1 0 201 6 0 0\n");
  writeFile(run + "/mine.dat", "");
  fs::create_symlink("mine.dat", run + "/shipcr017.dat");
  // Handing the run directory to another uid makes its owner differ from the user doing the check.
  ASSERT_EQ(::chown(run.c_str(), 65534, 65534), 0);
  const CheckReport report = inspectRunDirectory(run);
  const Finding* refused = findingOf(report, "value-refused");
  ASSERT_NE(refused, nullptr);
  // The refusal must not quote the file's words, and must say that they are not quoted.
  EXPECT_EQ(refused->message.find("secret"), std::string::npos) << refused->message;
  EXPECT_NE(refused->message.find("not quoted"), std::string::npos);
  // mine.dat is root's, in a directory of nobody's.
  const Finding* linked = findingOf(report, "result-file-link-elsewhere");
  ASSERT_NE(linked, nullptr);
  EXPECT_NE(linked->message.find("another owner"), std::string::npos);
}

// An existing result file against what the example's inputs give: current,
// or a warning at its first difference.
TEST(SmallRunTest, TheResultFileIsCurrentOrAWarningWhereItDiffers) {
  const std::string expected = readFile(std::string(SHIPMATCH_SOURCE_DIR) + "/examples/expected/shipcr017.dat");
  std::string changed = expected;
  // Offset 11 * 47 + 35 is byte 36 of the twelfth 47-byte line; whichever of '1' or '2' stands
  // there, the other is written.
  changed[11 * 47 + 35] = changed[11 * 47 + 35] == '1' ? '2' : '1';  // line 12, column 36
  struct Case {
    const char* name;
    std::optional<std::string> held;  // none: no result file
    std::optional<bool> current;
    int line;
    int column;
  };
  const Case cases[] = {
      {"none", std::nullopt, std::nullopt, 0, 0},
      {"current", expected, true, 0, 0},
      {"a value changed", changed, false, 12, 36},
      {"a line more", expected + expected.substr(0, 47), false, 41, 1},
      {"cut short", expected.substr(0, 100), false, 3, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const char* name : {"mom.inp", "times017.dat", "cruise017.dat"}) {
      fs::copy_file(std::string(SHIPMATCH_SOURCE_DIR) + "/examples/run/" + name, dir.file(name));
    }
    if (c.held) writeFile(dir.file("shipcr017.dat"), *c.held);
    const CheckReport report = inspectRunDirectory(dir.path());
    ASSERT_TRUE(report.outcome.resultFile);
    const ResultFileFacts& result = *report.outcome.resultFile;
    EXPECT_EQ(result.current, c.current);
    const Finding* stale = findingOf(report, "result-file-not-current");
    EXPECT_EQ(stale != nullptr, c.current == false);
    // Only a result file known to differ raises the status to warnings; none and a current one
    // both leave nothing to fix.
    EXPECT_EQ(checkExitStatus(report), c.current == false ? checkWarnings : checkNothingToFix);
    // Skips the difference checks when current is true or unset.
    if (c.current != false) continue;
    ASSERT_TRUE(result.firstDifference);
    EXPECT_EQ(result.firstDifference->line, c.line);
    EXPECT_EQ(result.firstDifference->column, c.column);
    ASSERT_TRUE(stale->place);
    EXPECT_EQ(stale->place->line, c.line);
    EXPECT_EQ(stale->place->column, c.column);
  }
}

// Every name, type, mode, size, modification and change time and content
// below `root`, the directory itself included.
std::map<std::string, std::string> snapshot(const std::string& root) {
  std::map<std::string, std::string> entries;
  const auto describe = [&](const fs::path& path) {
    struct stat info {};
    // lstat describes a link itself, not its target, and a name gone between listing and lstat
    // reads "gone".
    if (::lstat(path.c_str(), &info) != 0) return std::string("gone");
    // Change time is included so that a chmod or another metadata change shows even where the
    // modification time is kept.
    std::string text = std::to_string(info.st_mode) + " " + std::to_string(info.st_size) + " " +
                       std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) + " " +
                       std::to_string(info.st_ctim.tv_sec) + "." + std::to_string(info.st_ctim.tv_nsec);
    // Only regular files are read; reading the pipe case's FIFO would wait.
    if (S_ISREG(info.st_mode)) text += " " + readFile(path.string());
    return text;
  };
  // The root is added by hand, as recursive_directory_iterator lists only what lies below it.
  entries[root] = describe(root);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    entries[entry.path().string()] = describe(entry.path());
  }
  return entries;
}

TEST(UnchangedDirectoryTest, ACheckChangesNothing) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> prepare;
  };
  const Case cases[] = {
      {"empty directory", [](const TempDir&) {}},
      {"small run", [](const TempDir& d) { writeSmallRun(d); }},
      {"missing inputs and a stale result",
       [](const TempDir& d) {
         writeFile(d.file("mom.inp"), "title\n17\nmissing.dat\n");
         writeFile(d.file("shipcr017.dat"), "old\r\n");
       }},
      {"a pipe for the events",
       [](const TempDir& d) {
         writeSmallRun(d);
         fs::remove(d.file("times017.dat"));
         ::mkfifo(d.file("times017.dat").c_str(), 0644);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TempDir elsewhere;
    c.prepare(dir);
    const auto before = snapshot(dir.path());
    // The program on its own, with every output, and the inspection with
    // the configuration given so that the tables are loaded too.
    const ChildOutcome checked = runChecker({"--events", "--svg", elsewhere.file("picture.svg")}, dir.path());
    // Any status up to checkRunStops is accepted, whatever the verdict; a higher one fails the
    // case.
    EXPECT_LE(checked.exitStatus, checkRunStops) << checked.standardError;
    // Run from elsewhere with the directory as argument, so both ways of naming it are covered.
    const ChildOutcome asJson = runChecker({"--json", "--events", dir.path()}, elsewhere.path());
    EXPECT_LE(asJson.exitStatus, checkRunStops) << asJson.standardError;
    EXPECT_TRUE(followsTheSchema(asJson.standardOutput));
    // Two direct inspections with a given configuration, one naming a present ship file and one a
    // missing one.
    inspectRunDirectory(dir.path(), configOf("cruise017.dat"));
    inspectRunDirectory(dir.path(), configOf("missing.dat"));
    // Compared once, after every form of the check has run.
    EXPECT_EQ(snapshot(dir.path()), before);
  }
}

// The check of `directory`, then the run in it (of `program`): what they
// disagree on, or nothing. The check's verdict is what the run does: its
// exit status, its diagnostic lines (the system error line and the message
// line) and its result file.
std::string checkThenRun(const std::string& directory, const std::string& program = SHIPMATCH_EXECUTABLE) {
  const CheckReport report = inspectRunDirectory(directory);
  const ChildOutcome run = runProgram(program, directory);
  std::string disagreement;
  // Each disagreement adds a line to the text returned, so an empty string means full agreement.
  const auto expect = [&](bool agree, const std::string& what) {
    if (!agree) disagreement += what + "\n";
  };
  // An Undetermined verdict is itself a disagreement here: the run's behaviour must be predicted.
  expect(report.outcome.kind != OutcomeKind::Undetermined, "the check cannot tell");
  for (const Finding& finding : report.findings) {
    const std::string kind(kindName(finding.kind));
    // Each finding must have a kind listed with its severity, and a hint that is not empty.
    expect(findingKindNamed(kind).has_value(), kind + " has no severity of its own");
    expect(!finding.hint.empty(), kind + " says nothing of what to do");
  }
  // The run's standard error is quoted so a failed case shows what the run wrote.
  expect(report.outcome.exitStatus == run.exitStatus,
         "status " + std::to_string(report.outcome.exitStatus) + " predicted, " + std::to_string(run.exitStatus) +
             " given; the run wrote: " + run.standardError);
  if (report.outcome.kind == OutcomeKind::Fatal) {
    // Each predicted line, as the run writes it: the system error line ends
    // CR LF, the message line CR CR LF.
    std::string lines;
    for (const std::string& line : report.outcome.diagnosticLines) {
      // The last line is found by address, not by text, so equal lines still get the right
      // endings: lines a and b give "a\r\nb\r\r\n".
      lines += line + (&line == &report.outcome.diagnosticLines.back() ? "\r\r\n" : "\r\n");
    }
    // Only a prefix is compared; the run may write more after the predicted lines.
    expect(run.standardError.substr(0, lines.size()) == lines,
           "predicted lines " + lines + "the run wrote " + run.standardError);
  } else {
    // A run that is not fatal must write nothing to standard error.
    expect(run.standardError.empty(), "the run wrote " + run.standardError);
  }
  if (report.outcome.resultFile) {
    const ResultFileFacts& result = *report.outcome.resultFile;
    // fs::exists follows links, so a dangling link counts as no file; a result file must exist
    // unless its fate is NotCreated.
    const bool exists = fs::exists(result.name);  // through links
    expect(exists == (result.fate != ResultFate::NotCreated), "the result file's existence");
    if (result.fate == ResultFate::Written) {
      // A written result holds 47 bytes per line.
      expect(readFile(result.name).size() == static_cast<std::size_t>(result.linesWritten) * 47,
             "the result file's lines");
    } else if (result.fate == ResultFate::LeftAsItIs && exists && !fs::is_directory(result.name) &&
               fs::is_regular_file(result.name)) {
      // A file left as it was must keep the size the check recorded; directories and files that
      // are not regular are not read.
      expect(readFile(result.name).size() == static_cast<std::size_t>(result.size), "the result file left as it was");
    }
  }
  return disagreement;
}

// The run itself on the same directories: the predicted status, message
// line and result file agree with what it does.
// The check's verdict is what the run does: its exit status, its diagnostic
// lines (the system error line and the message line) and its result file.
TEST(AgreementTest, ThePredictionIsWhatTheRunDoes) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> prepare;
  };
  // Helpers that build cases writing mom.inp, writing an input file, or putting a directory where
  // a file was.
  const auto mom = [](const char* name, std::string content) {
    return Case{name, [content](const TempDir& d) { writeFile(d.file("mom.inp"), content); }};
  };
  const auto input = [](const char* name, const char* fileName, std::string content) {
    return Case{name, [fileName, content](const TempDir& d) { writeFile(d.file(fileName), content); }};
  };
  const auto folder = [](const char* name, const char* path) {
    return Case{name, [path](const TempDir& d) {
                  // The file is removed first, since create_directory does not replace an existing
                  // file.
                  fs::remove(d.file(path));
                  fs::create_directory(d.file(path));
                }};
  };
  // Every case starts from the small run and changes one thing; the run itself then shows whether
  // the check predicted it.
  std::vector<Case> cases = {
      {"a complete run", [](const TempDir&) {}},
      {"no mom.inp", [](const TempDir& d) { fs::remove(d.file("mom.inp")); }},
      mom("empty mom.inp", ""),
      folder("mom.inp a directory", "mom.inp"),
      mom("title only", "title\n"),
      mom("no path line", "title\n17\n"),
      mom("letters for the run number", "title\nabc\ncruise017.dat\n"),
      mom("a run number beyond 32 bits", "title\n3000000000\ncruise017.dat\n"),
      mom("a quoted run number", "title\n'17'\ncruise017.dat\n"),
      mom("a run number beyond the doubles", "title\n1E400\ncruise017.dat\n"),
      mom("run number 1000", "title\n1000\ncruise017.dat\n"),
      mom("run number -3", "title\n-3\ncruise017.dat\n"),
      mom("a word starting with T", "title\nten\ncruise017.dat\n"),
      mom("a word starting with F", "title\nfive\ncruise017.dat\n"),
      mom("a lone comma", "title\n,\ncruise017.dat\n"),
      mom("a fraction", "title\n17.9\ncruise017.dat\n"),
      mom("an empty path", "title\n17\n\n"),
      mom("a blank path", "title\n17\n     \n"),
      mom("a missing directory", "title\n17\nno/dir/x.dat\n"),
      mom("an asterisk in the path", "title\n17\nship*.dat\n"),
      mom("a missing ship file", "title\n17\nmissing.dat\n"),
      mom("the ship path names the event file", "title\n17\ntimes017.dat\n"),
      mom("the ship path names mom.inp", "title\n17\nmom.inp\n"),
      {"the ship path names the result file",
       [](const TempDir& d) {
         writeFile(d.file("mom.inp"), "title\n17\nshipcr017.dat\n");
         fs::copy_file(d.file("cruise017.dat"), d.file("shipcr017.dat"));
       }},
      folder("the ship file a directory", "cruise017.dat"),
      folder("the event file a directory", "times017.dat"),
      {"no event file", [](const TempDir& d) { fs::remove(d.file("times017.dat")); }},
      {"no complete event, an earlier result",
       [](const TempDir& d) {
         writeFile(d.file("times017.dat"), "1 0 201 6\n");
         writeFile(d.file("shipcr017.dat"), "old\r\n");
       }},
      input("letters in an event", "times017.dat", "1 0 201 6 0 0\n2 0 201 six 0 0\n"),
      input("letters in the ignored event value", "times017.dat", "1 word 201 6 0 0\n"),
      input("an event value beyond 32 bits", "times017.dat", "1 0 201 6 3000000000 0\n"),
      input("a header line in the event file", "times017.dat", "tag x day hour minute second\n1 0 201 6 0 0\n"),
      input("a byte-order mark", "times017.dat", "\xEF\xBB\xBF" "1 0 201 6 0 0\n"),
      input("a malformed value in the ship data", "cruise017.dat", "201.25 201.25 1 2 3\n201.26 2O.0 1 2 3\n"),
      input("two points", "cruise017.dat", "201.25 201.25 1 2 3\n201.26 11..0 1 2 3\n"),
      input("a ship value beyond the doubles", "cruise017.dat", "201.25 201.25 1 2 1E400\n"),
      input("quoted text in the ship data", "cruise017.dat", "201.25 201.25 1 2 '3'\n"),
      input("decimal commas", "cruise017.dat", "201,25 201,25 14,2 35,1 12,6\n"),
      input("a header line in the ship data", "cruise017.dat", "Time Lat Lon Depth Temp\n201.25 201.25 1 2 3\n"),
      input("a Ctrl-Z line", "cruise017.dat", "201.25 201.25 1 2 3\n\x1A\nrubbish\n"),
      folder("the result file a directory", "shipcr017.dat"),
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeSmallRun(dir);
    c.prepare(dir);
    // An empty result means the check and the run agree on status, diagnostic lines and result
    // file.
    EXPECT_EQ(checkThenRun(dir.path()), "");
  }
}

// Links, locks held by another process and files of unusual kinds, as the
// tests' user and as a user whom permission bits bind. A lock is held on
// each of the four files in turn.
TEST(AgreementTest, LinksLocksAndSpecialFiles) {
  struct Case {
    std::string name;
    std::function<void(const TempDir&)> prepare;
    const char* locked = nullptr;  // the file another process locks
    // Lock::None with no file locked, for cases that only prepare the directory.
    Lock lock = Lock::None;
  };
  const auto link = [](const char* name, const char* target) {
    // Removes the file first so create_symlink can take its name.
    return [name, target](const TempDir& d) {
      fs::remove(d.file(name));
      fs::create_symlink(target, d.file(name));
    };
  };
  const auto socketAt = [](const char* name) {
    return [name](const TempDir& d) {
      fs::remove(d.file(name));
      // Binding a Unix socket creates a socket file at the path, and closing the descriptor leaves
      // only that file; the zeroed address and strncpy's bound keep sun_path NUL-terminated.
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, d.file(name).c_str(), sizeof address.sun_path - 1);
      ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
      ::close(fd);
      ::chmod(d.file(name).c_str(), 0666);
    };
  };
  // Lock cases need an earlier result file, so that the lock on shipcr017.dat has a file to hold.
  const auto oldResult = [](const TempDir& d) { writeFile(d.file("shipcr017.dat"), "old\r\n"); };
  std::vector<Case> cases = {
      {"the event file a dangling link into a missing folder", link("times017.dat", "none/times.dat")},
      {"the result file a dangling link into a missing folder", link("shipcr017.dat", "none/result.dat")},
      {"the result file a dangling link", link("shipcr017.dat", "result.dat")},
      {"mom.inp a dangling link into a missing folder", link("mom.inp", "none/mom.inp")},
      {"mom.inp a loop of links",
       [&](const TempDir& d) {
         link("mom.inp", "loop.inp")(d);
         link("loop.inp", "mom.inp")(d);
       }},
      {"mom.inp a socket", socketAt("mom.inp")},
      {"the result file a socket", socketAt("shipcr017.dat")},
      {"the ship path names the read-only event file",
       [](const TempDir& d) {
         writeFile(d.file("mom.inp"), "title\n17\ntimes017.dat\n");
         ::chmod(d.file("times017.dat").c_str(), 0444);
       }},
  };
  // Four lock kinds on each of the four files add sixteen cases, each with an earlier result file
  // in place.
  for (const char* file : {"mom.inp", "times017.dat", "cruise017.dat", "shipcr017.dat"}) {
    for (const Lock lock : {Lock::RecordWrite, Lock::RecordRead, Lock::DescriptionWrite, Lock::Whole}) {
      cases.push_back({std::string(file) + " under " + lockName(lock), oldResult, file, lock});
    }
  }
  for (const Case& c : cases) {
    // Each case runs once as the tests' user and once bound by permission bits.
    for (const bool bound : {false, true}) {
      SCOPED_TRACE(c.name + (bound ? ", bound by permission bits" : ""));
      TempDir dir;
      dir.openToAll();
      writeSmallRun(dir);
      // Inputs made 0666 so the bound child may read and write them as the unbound one can.
      for (const char* name : {"mom.inp", "times017.dat", "cruise017.dat"}) ::chmod(dir.file(name).c_str(), 0666);
      c.prepare(dir);
      // Another process holds the lock for holder's lifetime, covering both the check and the run.
      LockHolder holder(c.lock, c.locked != nullptr ? std::vector<std::string>{dir.file(c.locked)}
                                                    : std::vector<std::string>{});
      // A child bound by permission bits starts the program from where it
      // can reach it: the build may sit in a private folder.
      const std::string program = bound ? reachableProgram(SHIPMATCH_EXECUTABLE) : SHIPMATCH_EXECUTABLE;
      const ChildOutcome child = runInChild(
          [&] {
            // The disagreement goes to the child's standard error, so it appears in the failure
            // message.
            const std::string disagreement = checkThenRun(dir.path(), program);
            ::write(2, disagreement.data(), disagreement.size());
            ::_exit(disagreement.empty() ? 0 : 1);
          },
          bound);
      EXPECT_EQ(child.exitStatus, 0) << child.standardError;
    }
  }
  // An append-only result file: the run may only read it, and fails at its
  // first line. Only root may set the flag, where the file system has it.
  TempDir dir;
  writeSmallRun(dir);
  oldResult(dir);
  // Skipped where setAppendOnly fails, that is, where the flag cannot be set.
  if (setAppendOnly(dir.file("shipcr017.dat"), true)) {
    const CheckReport report = inspectRunDirectory(dir.path());
    // The run's write to an append-only file fails, with status 47 as for a read-only one.
    EXPECT_EQ(report.outcome.exitStatus, 47);
    EXPECT_EQ(checkThenRun(dir.path()), "");
    // The flag is cleared so the TempDir can remove the file afterwards.
    setAppendOnly(dir.file("shipcr017.dat"), false);
  }
}

// Where the run would wait for another program, or read or write what the
// files alone do not tell, the check says so at once and reads nothing.
TEST(AgreementTest, WhatTheFilesAloneDoNotTellIsUndetermined) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> prepare;
  };
  const auto ship = [](const char* path) {
    return [path](const TempDir& d) { writeFile(d.file("mom.inp"), std::string("title\n17\n") + path + "\n"); };
  };
  const Case cases[] = {
      {"the ship path a FIFO",
       [](const TempDir& d) {
         fs::remove(d.file("cruise017.dat"));
         ::mkfifo(d.file("cruise017.dat").c_str(), 0666);
       }},
      {"the ship path /dev/zero", ship("/dev/zero")},
      {"the ship path a pseudo-file that makes a read wait", ship("/proc/kmsg")},
      {"the result file a FIFO", [](const TempDir& d) { ::mkfifo(d.file("shipcr017.dat").c_str(), 0666); }},
      {"the result file a link to the run's own memory",
       [](const TempDir& d) { fs::create_symlink("/proc/self/mem", d.file("shipcr017.dat")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeSmallRun(dir);
    c.prepare(dir);
    const CheckReport report = inspectRunDirectory(dir.path());
    // Where /proc/kmsg may not be read, the run stops quietly at its open.
    if (report.outcome.kind == OutcomeKind::QuietStop) {
      // Only the /proc/kmsg case may stop quietly; any other quiet stop fails by naming its case.
      EXPECT_EQ(std::string(c.name), "the ship path a pseudo-file that makes a read wait");
      continue;
    }
    // Every other case must be Undetermined, not a guessed outcome.
    EXPECT_EQ(report.outcome.kind, OutcomeKind::Undetermined);
  }
}

// What the run does without a word, in a copy of the shipped example: each
// a warning at its place; the example itself exits 0.
TEST(SilentFaultTest, EachAWarningAtItsPlace) {
  const auto editLine = [](const std::string& path, int number, const std::function<std::string(std::string)>& edit) {
    const std::string text = readFile(path);
    std::string edited;
    std::size_t start = 0;
    // Line numbers start at 1; each line is written back with a '\n' after it, and only line
    // number passes through edit.
    for (int line = 1; start < text.size(); ++line) {
      const std::size_t end = text.find('\n', start);
      const std::string content = text.substr(start, end - start);
      edited += (line == number ? edit(content) : content) + "\n";
      start = end + 1;
    }
    writeFile(path, edited);
  };
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> prepare;
    const char* kind;  // "" for none of these
    int status;
    const char* file;
    int line;
    const char* said;  // a part of the message
  };
  const Case cases[] = {
      {"the shipped example", [](const TempDir&) {}, "", checkNothingToFix, "", 0, ""},
      {"a ship line loses its last value",
       [&](const TempDir& d) {
         editLine(d.file("cruise017.dat"), 100, [](std::string l) { return l.substr(0, l.rfind(' ')); });
       },
       "line-ran-short", checkWarnings, "cruise017.dat", 100, "from line 101, whose \"201.319468 14.715"},
      {"an event line loses a value",
       [&](const TempDir& d) {
         editLine(d.file("times017.dat"), 10, [](std::string l) { return l.substr(0, l.find(' ')) + l.substr(l.find(" 0 ") + 2); });
       },
       "line-ran-short", checkWarnings, "times017.dat", 10, "from line 11"},
      {"the ship file cut after its first 25 lines",
       [](const TempDir& d) {
         const std::string ship = readFile(d.file("cruise017.dat"));
         std::size_t end = 0;
         // end moves past the 25th newline, so exactly 25 lines are kept.
         for (int line = 0; line < 25; ++line) end = ship.find('\n', end) + 1;
         writeFile(d.file("cruise017.dat"), ship.substr(0, end));
       },
       "events-beyond-series", checkWarnings, "times017.dat", 1, "31 of 40 event(s)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const char* name : {"mom.inp", "times017.dat", "cruise017.dat"}) {
      fs::copy_file(std::string(SHIPMATCH_SOURCE_DIR) + "/examples/run/" + name, dir.file(name));
    }
    c.prepare(dir);
    const CheckReport report = inspectRunDirectory(dir.path());
    EXPECT_EQ(checkExitStatus(report), c.status);
    // Each case still completes; only the check's status tells of a warning.
    EXPECT_EQ(report.outcome.kind, OutcomeKind::Complete);
    for (const char* kind : {"line-ran-short", "events-beyond-series"}) {
      // Each of the two kinds must be present exactly when it is the case's kind; the shipped
      // example has neither.
      EXPECT_EQ(hasFinding(report, kind), std::string(kind) == c.kind) << kind;
    }
    if (*c.kind == '\0') continue;
    const Finding* finding = findingOf(report, c.kind);
    ASSERT_TRUE(finding != nullptr && finding->place);
    EXPECT_EQ(finding->place->file, c.file);
    EXPECT_EQ(finding->place->line, c.line);
    EXPECT_NE(finding->message.find(c.said), std::string::npos) << finding->message;
  }
}

// Hints that fit the cause: who holds a lock, where the system says; a
// link loop, an over-long name and a '*' each a kind of its own; a file an
// earlier run left empty is no near name.
TEST(HintTest, EachFitsItsCause) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> prepare;
    const char* locked;  // the file another process locks, or nullptr
    Lock lock;
    const char* kind;
    const char* said;  // a part of the message, "" for none
    const char* hint;  // a part of the hint, "" for none; "PID": the holder's process
  };
  const auto ship = [](std::string path) {
    return [path](const TempDir& d) { writeFile(d.file("mom.inp"), "title\n17\n" + path + "\n"); };
  };
  // "PID" in said or hint stands for the lock holder's process id, put in by withPid; a
  // description lock gives no holder, so its text speaks of another program.
  const Case cases[] = {
      {"a record lock on the ship file", [](const TempDir&) {}, "cruise017.dat", Lock::RecordWrite, "input-locked",
       "PID", "let process PID"},
      {"a description lock on the ship file", [](const TempDir&) {}, "cruise017.dat", Lock::DescriptionWrite,
       "input-locked", "another program holds a lock", "let the program that holds the lock finish first"},
      {"a record lock on the result file",
       [](const TempDir& d) { writeFile(d.file("shipcr017.dat"), "old\r\n"); }, "shipcr017.dat", Lock::RecordRead,
       "result-file-locked", "PID", "let process PID"},
      {"a loop of links",
       [](const TempDir& d) {
         // a.dat and b.dat point at each other, and mom.inp names a.dat as the ship path.
         fs::create_symlink("b.dat", d.file("a.dat"));
         fs::create_symlink("a.dat", d.file("b.dat"));
         writeFile(d.file("mom.inp"), "title\n17\na.dat\n");
       },
       nullptr, Lock::None, "input-name-link-loop", "loop", "point the link"},
      {"mom.inp a loop of links",
       [](const TempDir& d) {
         fs::remove(d.file("mom.inp"));
         fs::create_symlink("run.inp", d.file("mom.inp"));
         fs::create_symlink("mom.inp", d.file("run.inp"));
       },
       nullptr, Lock::None, "run-config-link-loop", "loop", "point the link mom.inp"},
      {"a record lock on mom.inp", [](const TempDir&) {}, "mom.inp", Lock::RecordWrite, "run-config-locked", "PID",
       "let process PID"},
      {"a '*'", ship("cruise*.dat"), nullptr, Lock::None, "input-name-has-asterisk", "'*'", "remove the '*'"},
      {"a near name left empty by an earlier run",
       [](const TempDir& d) {
         // cruise17.dat holds the data and cruise017.dat is an empty file left from an earlier
         // run; the path cruise0017.dat names neither.
         fs::rename(d.file("cruise017.dat"), d.file("cruise17.dat"));
         writeFile(d.file("cruise017.dat"), "");
         writeFile(d.file("mom.inp"), "title\n17\ncruise0017.dat\n");
       },
       nullptr, Lock::None, "input-would-be-created-empty", "", "did you mean cruise17.dat?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeSmallRun(dir);
    c.prepare(dir);
    LockHolder holder(c.lock, c.locked != nullptr ? std::vector<std::string>{dir.file(c.locked)}
                                                  : std::vector<std::string>{});
    const CheckReport report = inspectRunDirectory(dir.path());
    const Finding* finding = findingOf(report, c.kind);
    ASSERT_NE(finding, nullptr);
    const auto withPid = [&](std::string text) {
      const std::size_t at = text.find("PID");
      // Only the first "PID" is replaced, with the holder's process id.
      if (at != std::string::npos) text.replace(at, 3, std::to_string(holder.pid()));
      return text;
    };
    EXPECT_NE(finding->message.find(withPid(c.said)), std::string::npos) << finding->message;
    EXPECT_NE(finding->hint.find(withPid(c.hint)), std::string::npos) << finding->hint;
    // No hint may propose cruise017.dat: in the last case it is the empty file, which is no near
    // name.
    EXPECT_EQ(finding->hint.find("cruise017.dat?"), std::string::npos) << finding->hint;
  }
}

// A lease another process holds on an input: the run's open would wait for
// the system to break it.
TEST(HintTest, ALeaseOnAnInputIsAWarning) {
  TempDir dir;
  writeSmallRun(dir);
  // ready carries one byte from the holder saying whether it took the lease; release is never
  // written to, and closing it ends the holder's wait.
  int ready[2];
  int release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t holder = forkOrFail();
  if (holder == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    const int fd = ::open(dir.file("cruise017.dat").c_str(), O_RDONLY);
    // A read lease needs a descriptor opened read-only; held is 0 if open or F_SETLEASE fails.
    const char held = fd >= 0 && ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0 ? 1 : 0;
    if (::write(ready[1], &held, 1) != 1) ::_exit(1);
    char ignored;
    // Reads until end of file, which comes only when the parent closes release[1].
    while (::read(release[0], &ignored, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  char held = 0;
  // Blocks until the holder reports, so any lease is in place before the check runs.
  ASSERT_EQ(::read(ready[0], &held, 1), 1);
  ::close(ready[0]);
  if (held == 1) {
    const CheckReport report = inspectRunDirectory(dir.path());
    const Finding* leased = findingOf(report, "input-leased");
    ASSERT_NE(leased, nullptr);
    EXPECT_NE(leased->message.find("process " + std::to_string(holder)), std::string::npos) << leased->message;
    // runWould must mention lease-break-time, the system setting that bounds how long a lease
    // holder is given before the lease is broken.
    EXPECT_NE(leased->runWould.find("lease-break-time"), std::string::npos) << leased->runWould;
    EXPECT_EQ(checkExitStatus(report), checkWarnings);
  }
  ::close(release[1]);
  // The holder is joined before any skip, so no process is left behind.
  EXPECT_EQ(waitFor(holder), 0);
  // Skipped only after the fact, when the system refused the lease.
  if (held != 1) GTEST_SKIP() << "no lease could be taken here";
}

// An input linked to a pseudo-file: the check reports it and reads none
// of it, in the report and in every rendering.
TEST(AgreementTest, APseudoFileIsReportedNotQuoted) {
  for (const char* input : {"times017.dat", "cruise017.dat"}) {
    SCOPED_TRACE(input);
    TempDir dir;
    writeSmallRun(dir);
    fs::remove(dir.file(input));
    // /proc/self/status shows whichever process opens it.
    fs::create_symlink("/proc/self/status", dir.file(input));
    const CheckReport report = inspectRunDirectory(dir.path());
    EXPECT_EQ(report.outcome.kind, OutcomeKind::Undetermined);
    const Finding* other = findingOf(report, "file-is-other");
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->place);
    EXPECT_EQ(other->place->file, input);
    // Neither events nor a series may be read from the pseudo-file.
    EXPECT_TRUE(report.events.empty());
    EXPECT_FALSE(report.series);
    const ChildOutcome checked = runChecker({"--events", "--json"}, dir.path());
    // Field names of /proc/self/status: none may appear in the JSON output with events.
    for (const char* quoted : {"Tgid", "PPid", "SigQ", "Cpus_allowed"}) {
      EXPECT_EQ(checked.standardOutput.find(quoted), std::string::npos) << quoted << checked.standardOutput;
    }
  }
}

}  // namespace
}  // namespace shipmatch::check
