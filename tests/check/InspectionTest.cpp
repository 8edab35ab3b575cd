// What the check finds in a run directory, from the files alone, and that
// it agrees with the run and leaves the directory as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "CheckTestSupport.h"
#include "check/Inspection.h"
#include "check/Verdict.h"

namespace shipmatch::check {
namespace {

namespace fs = std::filesystem;

TEST(RunConfigFileTest, TheRunEndsOnTheFileBeforeReadingIt) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> prepare;
    const char* kind;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"missing", [](const TempDir&) {}, "run-config-missing", 24, "end-of-file during read"},
      {"empty", [](const TempDir& d) { writeFile(d.file("mom.inp"), ""); }, "run-config-empty", 24,
       "end-of-file during read"},
      {"directory", [](const TempDir& d) { ::mkdir(d.file("mom.inp").c_str(), 0755); }, "run-config-not-accessible",
       9, "permission to access file denied"},
  };
  for (const Case& c : cases) {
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
    EXPECT_EQ(checkExitStatus(report), checkRunStops);
  }
}

TEST(RunConfigFileTest, ARegularFileWaitsForTheReader) {
  TempDir dir;
  writeSmallRun(dir);
  const CheckReport report = inspectRunDirectory(dir.path());
  EXPECT_TRUE(hasFinding(report, "run-config-not-read"));
  EXPECT_EQ(report.outcome.kind, OutcomeKind::Undetermined);
  EXPECT_FALSE(report.config);
}

TEST(InputFileTest, EachStateGivesTheRunsOutcome) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> prepare;
    std::string shipPath;
    std::int32_t runNumber;
    const char* kind;
    OutcomeKind outcome;
  };
  const Case cases[] = {
      {"plain", [](const TempDir&) {}, "cruise017.dat", 17, "missing-value-rows", OutcomeKind::Complete},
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
      {"asterisk", [](const TempDir&) {}, "cruise*.dat", 17, "input-name-refused", OutcomeKind::QuietStop},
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
      {"ship path is mom.inp", [](const TempDir&) {}, "mom.inp", 17, "ship-path-names-run-config",
       OutcomeKind::Complete},
      {"event file is a pipe",
       [](const TempDir& d) {
         fs::remove(d.file("times017.dat"));
         ::mkfifo(d.file("times017.dat").c_str(), 0644);
       },
       "cruise017.dat", 17, "file-is-pipe", OutcomeKind::Undetermined},
      {"ship path is a device", [](const TempDir&) {}, "/dev/null", 17, "file-is-device", OutcomeKind::Undetermined},
      {"result file is a directory", [](const TempDir& d) { ::mkdir(d.file("shipcr017.dat").c_str(), 0755); },
       "cruise017.dat", 17, "result-file-not-writable", OutcomeKind::Fatal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeSmallRun(dir);
    c.prepare(dir);
    const CheckReport report = inspectRunDirectory(dir.path(), configOf(c.shipPath, c.runNumber));
    EXPECT_TRUE(hasFinding(report, c.kind));
    EXPECT_EQ(report.outcome.kind, c.outcome);
    // The small run has an unmatched event: a warning at least.
    const bool stops = c.outcome == OutcomeKind::QuietStop || c.outcome == OutcomeKind::Fatal;
    EXPECT_EQ(checkExitStatus(report), stops ? checkRunStops : checkWarnings);
  }
}

TEST(InputFileTest, NamesAreCleanedAndResolvedAsTheRunDoes) {
  TempDir dir;
  writeSmallRun(dir);
  const std::string longPath = std::string(96, 'a') + ".dat" + "cut-away";
  const CheckReport report = inspectRunDirectory(dir.path(), configOf(longPath + "  "));
  ASSERT_TRUE(report.config);
  EXPECT_TRUE(report.config->shipPathCut);
  EXPECT_EQ(report.config->shipPathCutText, "cut-away  ");
  EXPECT_EQ(report.config->shipPath, std::string(96, 'a') + ".dat");
  EXPECT_TRUE(hasFinding(report, "ship-path-cut"));
  const FileFacts* ship = fileOf(report, FileRole::ShipData);
  ASSERT_NE(ship, nullptr);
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
  EXPECT_EQ(report.series->recordsRead, 253);
  EXPECT_EQ(report.events.size(), 40u);
}

TEST(ResultFileTest, AStopLeavesAnEarlierResultFileAsItIs) {
  TempDir dir;
  writeSmallRun(dir);
  writeFile(dir.file("shipcr017.dat"), "old results\r\n");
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
    EXPECT_EQ(report.outcome.resultFile->fate, exists ? ResultFate::LeftAsItIs : ResultFate::CreatedEmpty);
  }
}

TEST(ResultFileTest, AReadOnlyResultFailsAtItsFirstLine) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
  TempDir dir;
  writeSmallRun(dir);
  writeFile(dir.file("shipcr017.dat"), "old\r\n");
  ::chmod(dir.file("shipcr017.dat").c_str(), 0444);
  const CheckReport report = inspectRunDirectory(dir.path(), configOf("cruise017.dat"));
  EXPECT_TRUE(hasFinding(report, "result-file-read-only"));
  EXPECT_EQ(report.outcome.exitStatus, 47);
  ASSERT_EQ(report.outcome.diagnosticLines.size(), 1u);
  EXPECT_EQ(report.outcome.diagnosticLines[0],
            "forrtl: severe (47): write to READONLY file, unit 3, file " + dir.path() + "/shipcr017.dat");
}

TEST(InputFileTest, AnUnreadableInputIsAQuietStop) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may read any file";
  TempDir dir;
  writeSmallRun(dir);
  ::chmod(dir.file("cruise017.dat").c_str(), 0200);
  const CheckReport report = inspectRunDirectory(dir.path(), configOf("cruise017.dat"));
  EXPECT_TRUE(hasFinding(report, "input-not-accessible"));
  EXPECT_EQ(report.outcome.kind, OutcomeKind::QuietStop);
}

TEST(SmallRunTest, ARefusedValueIsFatalAtItsPlace) {
  TempDir dir;
  writeSmallRun(dir);
  writeFile(dir.file("cruise017.dat"), "201.25 201.25 1 2 3\n201.26   2O.0 1 2 3\n");
  const CheckReport report = inspectRunDirectory(dir.path(), configOf("cruise017.dat"));
  const Finding* refused = findingOf(report, "value-refused");
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(refused->severity, Severity::Stop);
  ASSERT_TRUE(refused->place);
  EXPECT_EQ(refused->place->file, "cruise017.dat");
  EXPECT_EQ(refused->place->line, 2);
  EXPECT_EQ(refused->place->column, 10);
  EXPECT_EQ(report.outcome.kind, OutcomeKind::Fatal);
  EXPECT_EQ(report.outcome.exitStatus, 59);
  ASSERT_TRUE(report.outcome.resultFile);
  EXPECT_EQ(report.outcome.resultFile->fate, ResultFate::NotCreated);
  EXPECT_FALSE(report.series);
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
    const std::string line = expected.substr(i * 47, 45);
    SCOPED_TRACE(line);
    EXPECT_EQ(report.events[i].matchedByPrimary, line.substr(29, 8) != "-99.9999");
    EXPECT_EQ(report.events[i].matchedBySecondary, line.substr(20, 8) != "-99.9999");
  }
  ASSERT_TRUE(report.series);
  EXPECT_EQ(report.series->recordsRejected, 9);  // the rows holding 999.9
  EXPECT_FALSE(report.series->primary.gaps.empty());
}

// Every name, type, mode, size, modification and change time and content
// below `root`, the directory itself included.
std::map<std::string, std::string> snapshot(const std::string& root) {
  std::map<std::string, std::string> entries;
  const auto describe = [&](const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::string("gone");
    std::string text = std::to_string(info.st_mode) + " " + std::to_string(info.st_size) + " " +
                       std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) + " " +
                       std::to_string(info.st_ctim.tv_sec) + "." + std::to_string(info.st_ctim.tv_nsec);
    if (S_ISREG(info.st_mode)) text += " " + readFile(path.string());
    return text;
  };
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
    EXPECT_LE(checked.exitStatus, checkRunStops) << checked.standardError;
    const ChildOutcome asJson = runChecker({"--json", "--events", dir.path()}, elsewhere.path());
    EXPECT_LE(asJson.exitStatus, checkRunStops) << asJson.standardError;
    inspectRunDirectory(dir.path(), configOf("cruise017.dat"));
    inspectRunDirectory(dir.path(), configOf("missing.dat"));
    EXPECT_EQ(snapshot(dir.path()), before);
  }
}

// The run itself on the same directories: the predicted status, message
// line and result file agree with what it does.
TEST(AgreementTest, ThePredictionIsWhatTheRunDoes) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> prepare;
    std::optional<ConfigFacts> config;  // none: nothing of mom.inp is read
  };
  const auto withConfig = [](const std::string& path, std::int32_t number, const char* mom) {
    return Case{mom, [=](const TempDir& d) { writeFile(d.file("mom.inp"), std::string("title\n") + mom + "\n"); },
                configOf(path, number)};
  };
  std::vector<Case> cases = {
      {"no mom.inp", [](const TempDir& d) { fs::remove(d.file("mom.inp")); }, std::nullopt},
      {"empty mom.inp", [](const TempDir& d) { writeFile(d.file("mom.inp"), ""); }, std::nullopt},
      {"mom.inp a directory",
       [](const TempDir& d) {
         fs::remove(d.file("mom.inp"));
         ::mkdir(d.file("mom.inp").c_str(), 0755);
       },
       std::nullopt},
      withConfig("cruise017.dat", 17, "17\ncruise017.dat"),
      withConfig("no/dir/x.dat", 17, "17\nno/dir/x.dat"),
      withConfig("cruise017.dat", 1000, "1000\ncruise017.dat"),
      withConfig("   ", 17, "17\n   "),
      withConfig("times017.dat", 17, "17\ntimes017.dat"),
      withConfig("missing.dat", 17, "17\nmissing.dat"),
      {"ship path names the result file",
       [](const TempDir& d) {
         writeFile(d.file("mom.inp"), "title\n17\nshipcr017.dat\n");
         fs::copy_file(d.file("cruise017.dat"), d.file("shipcr017.dat"));
       },
       configOf("shipcr017.dat")},
      {"no complete event, an earlier result",
       [](const TempDir& d) {
         writeFile(d.file("times017.dat"), "1 0 201 6\n");
         writeFile(d.file("shipcr017.dat"), "old\r\n");
       },
       configOf("cruise017.dat")},
      {"a malformed value in the ship data",
       [](const TempDir& d) { writeFile(d.file("cruise017.dat"), "201.25 201.25 1 2 3\n201.26 2O.0 1 2 3\n"); },
       configOf("cruise017.dat")},
      {"result a directory",
       [](const TempDir& d) { ::mkdir(d.file("shipcr017.dat").c_str(), 0755); }, configOf("cruise017.dat")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeSmallRun(dir);
    c.prepare(dir);
    const CheckReport report =
        c.config ? inspectRunDirectory(dir.path(), *c.config) : inspectRunDirectory(dir.path());
    const ChildOutcome run = runProgram(SHIPMATCH_EXECUTABLE, dir.path());
    EXPECT_EQ(report.outcome.exitStatus, run.exitStatus);
    const std::string firstLine = run.standardError.substr(0, run.standardError.find('\r'));
    if (report.outcome.kind == OutcomeKind::Fatal) {
      ASSERT_EQ(report.outcome.diagnosticLines.size(), 1u);
      EXPECT_EQ(report.outcome.diagnosticLines[0], firstLine);
    } else {
      EXPECT_EQ(run.standardError, "");
    }
    if (report.outcome.resultFile) {
      const ResultFileFacts& result = *report.outcome.resultFile;
      const bool exists = fileExists(result.name);
      EXPECT_EQ(exists, result.fate != ResultFate::NotCreated);
      if (result.fate == ResultFate::Written) {
        EXPECT_EQ(readFile(result.name).size(), static_cast<std::size_t>(result.linesWritten) * 47);
      } else if (result.fate == ResultFate::LeftAsItIs && exists && !fs::is_directory(result.name)) {
        EXPECT_EQ(readFile(result.name).size(), static_cast<std::size_t>(result.size));
      }
    }
  }
}

}  // namespace
}  // namespace shipmatch::check
