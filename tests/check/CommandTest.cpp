// The command line: options, usage errors, colour and exit statuses.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "CheckTestSupport.h"
#include "check/CheckCommand.h"
#include "check/Verdict.h"

#include <fmt/format.h>
#include <sys/stat.h>

namespace shipmatch::check {
namespace {

struct CommandOutcome {
  int status;
  std::string out;
  std::string err;
};

CommandOutcome run(std::vector<const char*> arguments, Terminal terminal = {}) {
  arguments.insert(arguments.begin(), "shipmatch-check");
  std::ostringstream out;
  std::ostringstream err;
  const int status = runCheckCommand(static_cast<int>(arguments.size()), arguments.data(), out, err, terminal);
  return CommandOutcome{status, out.str(), err.str()};
}

TEST(CommandTest, HelpAndVersionSucceed) {
  const CommandOutcome help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: shipmatch-check"), std::string::npos);
  EXPECT_NE(help.out.find("--svg FILE"), std::string::npos);
  const CommandOutcome version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("shipmatch-check ", 0), 0u);
}

TEST(CommandTest, UsageErrorsGiveThree) {
  TempDir dir;
  const std::vector<std::vector<const char*>> cases = {
      {"--bogus"}, {"--svg", "p.svg", "one", "two"}, {"--events", "one", "two"}, {"--svg"}, {"-j", "0", "."},
      {"--color=sometimes", "."}, {"--events=maybe"}, {"/no/such/run/directory"},
      {"--svg", "/no/such/dir/picture.svg", "."}};
  for (const auto& arguments : cases) {
    SCOPED_TRACE(arguments.front());
    const CommandOutcome outcome = run(arguments);
    EXPECT_EQ(outcome.status, checkCouldNotRun);
    EXPECT_NE(outcome.err, "");
    EXPECT_EQ(outcome.out, "");
  }
}

// A run directory the check may not enter or list gets no prediction: the
// system's reason and status 3. The check runs bound by permission bits.
TEST(CommandTest, ADirectoryThatCannotBeEnteredOrListedGivesThree) {
  for (const mode_t mode : {0000, 0100, 0600}) {
    SCOPED_TRACE(mode);
    TempDir top;
    top.openToAll();
    const std::string run = top.file("run");
    ASSERT_EQ(::mkdir(run.c_str(), 0777), 0);
    writeFile(run + "/mom.inp", "title\n17\ncruise017.dat\n");
    ASSERT_EQ(::chmod(run.c_str(), mode), 0);
    const ChildOutcome child = runInChild(
        [&] {
          const CommandOutcome outcome = ::shipmatch::check::run({run.c_str()});
          const bool refused = outcome.status == checkCouldNotRun && outcome.out.empty() &&
                               outcome.err.find("Permission denied") != std::string::npos;
          ::_exit(refused ? 0 : 1);
        },
        true);
    EXPECT_EQ(child.exitStatus, 0) << child.standardError;
    ::chmod(run.c_str(), 0777);
  }
}

// Several directories: checked in children at once, reported in the order
// given, one line each and a summary; the exit status is the worst.
TEST(CommandTest, SeveralDirectoriesInTheOrderGiven) {
  TempDir dir;
  for (const char* name : {"small", "bare", "small2"}) ASSERT_EQ(::mkdir(dir.file(name).c_str(), 0755), 0);
  writeSmallRun(dir);
  for (const char* name : {"small/", "small2/"}) {
    for (const char* file : {"mom.inp", "times017.dat", "cruise017.dat"}) {
      writeFile(dir.file(name) + file, readFile(dir.file(file)));
    }
  }
  const std::string small = dir.file("small");
  const std::string bare = dir.file("bare");
  const std::string missing = dir.file("missing");
  const int smallStatus = run({small.c_str()}).status;
  ASSERT_LT(smallStatus, checkRunStops);
  const std::vector<std::string> order = {small, bare, missing, dir.file("small2"), bare};

  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    std::vector<const char*> arguments = {"-j", jobs};
    for (const std::string& each : order) arguments.push_back(each.c_str());
    const CommandOutcome text = run(arguments);
    EXPECT_EQ(text.status, checkCouldNotRun);
    std::istringstream lines(text.out);
    std::string line;
    for (const std::string& each : order) {
      ASSERT_TRUE(std::getline(lines, line));
      EXPECT_EQ(line.rfind(each + ": exit ", 0), 0u) << line;
    }
    EXPECT_NE(text.out.find(bare + ": exit 2: "), std::string::npos);
    EXPECT_NE(text.out.find("; first: " + bare + "/mom.inp: error: run-config-missing"), std::string::npos);
    EXPECT_NE(text.out.find(missing + ": exit 3: "), std::string::npos);
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line.rfind(fmt::format("checked 5 directories: {} would complete clean, {} with warnings, 2 give no "
                                     "usable result, 1 could not be checked;",
                                     smallStatus == 0 ? 2 : 0, smallStatus == 1 ? 2 : 0),
                         0),
              0u)
        << line;
    EXPECT_FALSE(std::getline(lines, line));

    arguments.insert(arguments.begin(), "--json");
    const CommandOutcome json = run(arguments);
    EXPECT_EQ(json.status, checkCouldNotRun);
    EXPECT_TRUE(followsTheSchema(json.out));
    std::istringstream jsonLines(json.out);
    for (const std::string& each : order) {
      ASSERT_TRUE(std::getline(jsonLines, line));
      const auto report = nlohmann::json::parse(line);
      EXPECT_EQ(report["runDirectory"], each == missing ? missing : each);
      EXPECT_EQ(report["verdict"]["exitStatus"], each == missing ? 3 : each == bare ? 2 : smallStatus);
    }
    EXPECT_FALSE(std::getline(jsonLines, line));

    arguments.insert(arguments.begin(), "-q");
    const CommandOutcome quiet = run(arguments);
    EXPECT_EQ(quiet.status, checkCouldNotRun);
    EXPECT_EQ(quiet.out + quiet.err, "");
  }
  const CommandOutcome one = run({"-q", bare.c_str()});
  EXPECT_EQ(one.status, checkRunStops);
  EXPECT_EQ(one.out, "");
  const CommandOutcome single = run({"--json", "--events", small.c_str()});
  EXPECT_EQ(single.out.find("{\n"), 0u);  // one directory: one object, pretty
  EXPECT_TRUE(followsTheSchema(single.out));
}

// A long list shows its progress on a terminal's standard error, and clears
// it before each line of output; short lists and other streams show none.
TEST(CommandTest, ProgressOnlyForLongListsOnATerminal) {
  TempDir dir;
  const std::vector<const char*> shortList(3, dir.path().c_str());
  const std::vector<const char*> longList(12, dir.path().c_str());
  const Terminal errorOnTerminal{false, false, true};
  EXPECT_EQ(run(shortList, errorOnTerminal).err, "");
  EXPECT_EQ(run(longList, Terminal{}).err, "");
  const CommandOutcome shown = run(longList, errorOnTerminal);
  EXPECT_EQ(shown.status, checkRunStops);
  const std::string& progress = shown.err;
  EXPECT_NE(progress.find("\rshipmatch-check: 1 of 12 checked"), std::string::npos);
  EXPECT_EQ(progress.find("12 of 12"), std::string::npos);
  EXPECT_EQ(progress.substr(progress.size() - 4), "\r\x1b[K");
  std::vector<const char*> quiet = longList;
  quiet.insert(quiet.begin(), "-q");
  EXPECT_EQ(run(quiet, errorOnTerminal).err, "");
}

TEST(CommandTest, ColourOnlyOnATerminalWithoutNoColor) {
  TempDir dir;
  const char* path = dir.path().c_str();
  EXPECT_NE(run({path}, Terminal{true, false}).out.find('\x1b'), std::string::npos);
  EXPECT_EQ(run({path}, Terminal{true, true}).out.find('\x1b'), std::string::npos);
  EXPECT_EQ(run({path}, Terminal{}).out.find('\x1b'), std::string::npos);
  EXPECT_EQ(run({"--json", path}, Terminal{true, false}).out.find('\x1b'), std::string::npos);
  // --color overrules the terminal and NO_COLOR.
  EXPECT_NE(run({"--color=always", path}, Terminal{false, true}).out.find('\x1b'), std::string::npos);
  EXPECT_EQ(run({"--color", "never", path}, Terminal{true, false}).out.find('\x1b'), std::string::npos);
  EXPECT_NE(run({"--color=always", path, path}).out.find("\x1b[1;31mexit 2\x1b[0m"), std::string::npos);
}

// The program with its standard output on a terminal, NO_COLOR set to
// `noColor` or unset; gives what it wrote there.
std::string runOnTerminal(const std::string& directory, const char* noColor) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return {};
  }
  const std::string terminal = ::ptsname(master);
  const pid_t child = ::fork();
  if (child == 0) {
    const int slave = ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
    if (slave < 0 || ::dup2(slave, STDOUT_FILENO) < 0) ::_exit(126);
    if (noColor != nullptr) {
      ::setenv("NO_COLOR", noColor, 1);
    } else {
      ::unsetenv("NO_COLOR");
    }
    ::execl(SHIPMATCH_CHECK_EXECUTABLE, SHIPMATCH_CHECK_EXECUTABLE, directory.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Read until the child's side is gone: EIO once it has exited.
  std::string output;
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::read(master, chunk, sizeof chunk);
    if (got > 0) {
      output.append(chunk, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(master);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), checkRunStops);
  return output;
}

TEST(CommandTest, TheProgramColoursOnlyATerminalWithoutNoColor) {
  TempDir dir;
  EXPECT_NE(runOnTerminal(dir.path(), nullptr).find("\x1b["), std::string::npos);
  for (const char* value : {"1", ""}) {
    const std::string output = runOnTerminal(dir.path(), value);
    EXPECT_NE(output.find("run-config-missing"), std::string::npos);
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << value;
  }
}

TEST(CommandTest, TheProgramChecksTheCurrentDirectoryByDefault) {
  TempDir dir;
  const ChildOutcome bare = runChecker({}, dir.path());
  EXPECT_EQ(bare.exitStatus, checkRunStops);  // no mom.inp: the run would fail
  EXPECT_NE(bare.standardOutput.find("shipmatch-check: " + dir.path() + "\n"), std::string::npos);
  EXPECT_NE(bare.standardOutput.find("run-config-missing"), std::string::npos);
  EXPECT_EQ(bare.standardOutput.find('\x1b'), std::string::npos);
  EXPECT_EQ(runChecker({"--help"}, dir.path()).exitStatus, 0);
  EXPECT_EQ(runChecker({"--version"}, dir.path()).exitStatus, 0);
  EXPECT_EQ(runChecker({"--nonsense"}, dir.path()).exitStatus, checkCouldNotRun);
}

}  // namespace
}  // namespace shipmatch::check
