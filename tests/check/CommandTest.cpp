// The command line: options, usage errors, colour and exit statuses.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "CheckTestSupport.h"
#include "check/CheckCommand.h"
#include "check/Verdict.h"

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
      {"--bogus"}, {"one", "two"}, {"--svg"}, {"--events=maybe"}, {"/no/such/run/directory"},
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

TEST(CommandTest, ColourOnlyOnATerminalWithoutNoColor) {
  TempDir dir;
  const char* path = dir.path().c_str();
  EXPECT_NE(run({path}, Terminal{true, false}).out.find('\x1b'), std::string::npos);
  EXPECT_EQ(run({path}, Terminal{true, true}).out.find('\x1b'), std::string::npos);
  EXPECT_EQ(run({path}, Terminal{false, false}).out.find('\x1b'), std::string::npos);
  EXPECT_EQ(run({"--json", path}, Terminal{true, false}).out.find('\x1b'), std::string::npos);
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
