// The command line: options, usage errors, colour and exit statuses.
#include <gtest/gtest.h>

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

TEST(CommandTest, ColourOnlyOnATerminalWithoutNoColor) {
  TempDir dir;
  const char* path = dir.path().c_str();
  EXPECT_NE(run({path}, Terminal{true, false}).out.find('\x1b'), std::string::npos);
  EXPECT_EQ(run({path}, Terminal{true, true}).out.find('\x1b'), std::string::npos);
  EXPECT_EQ(run({path}, Terminal{false, false}).out.find('\x1b'), std::string::npos);
  EXPECT_EQ(run({"--json", path}, Terminal{true, false}).out.find('\x1b'), std::string::npos);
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
