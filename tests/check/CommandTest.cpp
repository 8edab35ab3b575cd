// The command line: options, usage errors, colour and exit statuses.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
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

// The exit status and both output streams of one run of the command, taken in this process.
struct CommandOutcome {
  int status;
  std::string out;
  std::string err;
};

// Runs runCheckCommand in this process with string streams in place of standard output and error,
// so the tests see both without a child; a default Terminal brings neither colour nor progress, as
// the colour and progress tests below check.
CommandOutcome run(std::vector<const char*> arguments, Terminal terminal = {}) {
  // The program's name goes first as argv[0], so the count passed includes it.
  arguments.insert(arguments.begin(), "shipmatch-check");
  std::ostringstream out;
  std::ostringstream err;
  const int status = runCheckCommand(static_cast<int>(arguments.size()), arguments.data(), out, err, terminal);
  return CommandOutcome{status, out.str(), err.str()};
}

// Both --help and --version succeed; the version line is checked only for starting with the
// program's name.
TEST(CommandTest, HelpAndVersionSucceed) {
  const CommandOutcome help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: shipmatch-check"), std::string::npos);
  EXPECT_NE(help.out.find("--svg FILE"), std::string::npos);
  const CommandOutcome version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  // rfind with position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(version.out.rfind("shipmatch-check ", 0), 0u);
}

// Every usage error gives checkCouldNotRun, writes nothing to standard output, and sends standard
// error a short message that begins with the program's name.
TEST(CommandTest, UsageErrorsGiveThree) {
  TempDir dir;
  struct Case {
    std::vector<const char*> arguments;
    // An empty start checks only the "shipmatch-check: " prefix.
    const char* said;  // the start of the message, after "shipmatch-check: "
  };
  // The cases are an unknown option, --svg or --events with two directories, --svg with no value,
  // a --jobs value that is zero, not a number, negative or too big, --color with a bad value, a
  // flag given a value, --list with a bad state or beside --json or -q, -0 given without --list, a
  // missing directory and an --svg file that cannot be made.
  const std::vector<Case> cases = {
      {{"--bogus"}, ""},
      {{"--svg", "p.svg", "one", "two"}, "--svg: "},
      {{"--events", "one", "two"}, "--events: "},
      {{"--svg"}, ""},
      {{"-j", "0", "."}, "--jobs: a positive whole number"},
      {{"-j", "abc", "."}, "--jobs: a positive whole number"},
      {{"--jobs=-3", "."}, "--jobs: a positive whole number"},
      {{"-j", "99999999999999999999999999", "."}, "--jobs: a positive whole number"},
      {{"--color=sometimes", "."}, "--color: "},
      {{"--events=maybe"}, "--events: a flag takes no value"},
      {{"--events=yes", "."}, "--events: a flag takes no value"},
      {{"--json=true", "."}, "--json: a flag takes no value"},
      {{"--quiet=1", "."}, "--quiet: a flag takes no value"},
      {{"--list", "fresh", "."}, "--list: "},
      {{"--list", "current", "--json", "."}, "--list: "},
      {{"--list", "current", "-q", "."}, "--list: "},
      {{"-0", "."}, "-0: "},
      {{"/no/such/run/directory"}, ""},
      {{"--svg", "/no/such/dir/picture.svg", "."}, ""}};
  for (const Case& each : cases) {
    // The trace joins the arguments with spaces, so a failing case shows its own command line.
    SCOPED_TRACE(fmt::format("{}", fmt::join(each.arguments, " ")));
    const CommandOutcome outcome = run(each.arguments);
    EXPECT_EQ(outcome.status, checkCouldNotRun);
    EXPECT_EQ(outcome.err.rfind(std::string("shipmatch-check: ") + each.said, 0), 0u) << outcome.err;
    // A short message keeps the error to one line and a pointer to help.
    EXPECT_LT(outcome.err.size(), 200u) << outcome.err;  // one short line, then where to look
    EXPECT_EQ(outcome.out, "");
  }
  // A flag's name may stand as a directory after "--".
  EXPECT_EQ(run({"-q", "--", "--events=yes"}).status, checkCouldNotRun);
  // The same command runs again: it still fails, because no directory of that name exists, but not
  // as the flag-value usage error.
  EXPECT_EQ(run({"-q", "--", "--events=yes"}).err.find("a flag takes no value"), std::string::npos);
}

// A directory in each state --list selects by: a fresh run with no result
// file and one with a stale result both need a run; a result file a run has
// just written is current; no mom.inp is unusable; no directory is unchecked.
TEST(CommandTest, ListSelectsTheDirectoriesInOneState) {
  TempDir dir;
  writeSmallRun(dir);
  // Copies the small run's three files into a new subdirectory, so each directory is a separate
  // run that can be put into its own state.
  const auto runDirectory = [&](const std::string& name) {
    const std::string path = dir.file(name);
    EXPECT_EQ(::mkdir(path.c_str(), 0755), 0);
    for (const char* file : {"mom.inp", "times017.dat", "cruise017.dat"}) {
      writeFile(path + "/" + file, readFile(dir.file(file)));
    }
    return path;
  };
  const std::string fresh = runDirectory("fresh");
  // The space in the name checks that listed paths come out whole.
  const std::string stale = runDirectory("stale with space");
  const std::string current = runDirectory("current");
  // The real program runs in stale and current so that each gets its result file; it must succeed,
  // or the later states mean nothing.
  for (const std::string& ran : {stale, current}) {
    // The child moves into the directory first, since the program is started there with no
    // arguments.
    const ChildOutcome shipmatch = runInChild([&] {
      if (::chdir(ran.c_str()) != 0) ::_exit(126);
      ::execl(SHIPMATCH_EXECUTABLE, SHIPMATCH_EXECUTABLE, static_cast<char*>(nullptr));
      ::_exit(127);
    });
    ASSERT_EQ(shipmatch.exitStatus, 0);
  }
  // One extra line makes the stale directory's result file differ from what the run wrote, so that
  // directory needs a run again.
  const std::string result = stale + "/shipcr017.dat";
  writeFile(result, readFile(result) + "one line too many\n");
  // bare has no mom.inp and so is unusable; missing is never made and so is unchecked.
  const std::string bare = dir.file("bare");
  ASSERT_EQ(::mkdir(bare.c_str(), 0755), 0);
  const std::string missing = dir.file("missing");

  // The list printed keeps the order of these arguments: needs-run gives fresh before stale
  // because fresh comes first here.
  const std::vector<std::string> all = {missing, current, fresh, bare, stale};
  const std::vector<std::pair<const char*, std::vector<std::string>>> states = {
      {"needs-run", {fresh, stale}}, {"current", {current}}, {"unusable", {bare}}, {"unchecked", {missing}}};
  for (const auto& [state, listed] : states) {
    // One job and four must print the same list in the same order.
    for (const char* jobs : {"1", "4"}) {
      SCOPED_TRACE(fmt::format("{} -j {}", state, jobs));
      std::vector<const char*> arguments = {"--list", state, "-j", jobs};
      for (const std::string& each : all) arguments.push_back(each.c_str());
      std::string lines;
      // With -0 each path ends in a NUL instead of an LF, for example fresh then NUL then stale
      // then NUL.
      std::string nulEnded;
      for (const std::string& each : listed) {
        lines += each + "\n";
        nulEnded += each + '\0';
      }
      const CommandOutcome outcome = run(arguments);
      // A --list run exits with checkNothingToFix whichever directories match.
      EXPECT_EQ(outcome.status, checkNothingToFix);
      EXPECT_EQ(outcome.out, lines);
      EXPECT_EQ(outcome.err, "");
      arguments.insert(arguments.begin(), "-0");
      EXPECT_EQ(run(arguments).out, nulEnded);
    }
  }
  // One directory is listed too, and an empty list is no failure.
  EXPECT_EQ(run({"--list", "current", current.c_str()}).out, current + "\n");
  // No directory in the state still succeeds, printing nothing.
  const CommandOutcome none = run({"--list", "current", fresh.c_str()});
  EXPECT_EQ(none.status, checkNothingToFix);
  EXPECT_EQ(none.out, "");
}

// Standard output that refuses the report: a full device, closed, a pipe
// whose reader is gone. The status is 3 with one line saying so, whatever
// the verdict, for every kind of output.
TEST(CommandTest, AReportThatCannotBeWrittenIsExitThree) {
  TempDir dir;
  writeSmallRun(dir);
  // Three ways standard output can refuse a write, each paired with the system's text for the
  // error the checker must report.
  enum class Refusal { FullDevice, Closed, ReaderGone };
  const std::vector<std::pair<Refusal, const char*>> refusals = {
      {Refusal::FullDevice, "No space left on device"}, {Refusal::Closed, "Bad file descriptor"},
      {Refusal::ReaderGone, "Broken pipe"}};
  // This string hides the run helper, so the test starts the checker in children through
  // execChecker.
  const std::string run = dir.path();
  const std::vector<std::vector<std::string>> commands = {
      {run}, {"--json", "-e", run}, {run, run}, {"--json", run, run}, {"--list", "needs-run", run}, {"--help"}};
  for (const auto& [refusal, reason] : refusals) {
    for (const auto& arguments : commands) {
      SCOPED_TRACE(fmt::format("{} {}", reason, fmt::join(arguments, " ")));
      const ChildOutcome outcome = runInChild([&, refusal = refusal] {
        if (refusal == Refusal::FullDevice) {
          // Writes to /dev/full fail with no space left; 126 marks a setup failure, apart from the
          // 127 of a failed exec.
          const int full = ::open("/dev/full", O_WRONLY);
          if (full < 0 || ::dup2(full, STDOUT_FILENO) < 0) ::_exit(126);
        } else if (refusal == Refusal::Closed) {
          ::close(STDOUT_FILENO);
        } else {
          // Both ends are closed once the write end is standard output, so the pipe has no reader;
          // the checker must neither die of the signal (signal 0 below) nor stay silent, but
          // report a broken pipe.
          int ends[2];
          if (::pipe(ends) != 0 || ::dup2(ends[1], STDOUT_FILENO) < 0) ::_exit(126);
          ::close(ends[0]);
          ::close(ends[1]);
        }
        execChecker(arguments);
      });
      EXPECT_EQ(outcome.signal, 0);
      EXPECT_EQ(outcome.exitStatus, checkCouldNotRun);
      EXPECT_EQ(outcome.standardError,
                fmt::format("shipmatch-check: the report could not be written to standard output: {}\n", reason));
    }
  }
  // Nothing to write, nothing lost: the verdict's status stands.
  const ChildOutcome quiet = runInChild([&] {
    ::close(STDOUT_FILENO);
    ::execl(SHIPMATCH_CHECK_EXECUTABLE, SHIPMATCH_CHECK_EXECUTABLE, "-q", run.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  });
  // With -q nothing is written, so a closed standard output loses nothing and the status is the
  // verdict's, below checkRunStops.
  EXPECT_LT(quiet.exitStatus, checkRunStops);
  EXPECT_EQ(quiet.standardError, "");
}

// The exit status of --list reads the same in --help, the manual page and
// the README, beside the others.
TEST(CommandTest, TheListStatusReadsTheSameInHelpManualAndReadme) {
  const std::string source = SHIPMATCH_SOURCE_DIR;
  std::string manual = readFile(source + "/man/shipmatch-check.1");
  // Drops the backslash of each troff hyphen escape, so the manual page's text reads as plain
  // hyphens.
  for (std::size_t at = manual.find("\\-"); at != std::string::npos; at = manual.find("\\-", at)) manual.erase(at, 1);
  // Lines become spaces so that a sentence wrapped in the source still matches.
  std::replace(manual.begin(), manual.end(), '\n', ' ');
  // In the manual page the status starts a sentence, so its first letter is upper case there.
  std::string sentence(listStatus);  // a sentence of its own in the manual page
  sentence[0] = static_cast<char>(std::toupper(sentence[0]));
  // In --help the text stands at the start of a line indented two spaces; in the README it is a
  // list item ending with a full stop.
  EXPECT_NE(run({"--help"}).out.find(fmt::format("\n  {}", listStatus)), std::string::npos);
  EXPECT_NE(manual.find(sentence), std::string::npos);
  EXPECT_NE(readFile(source + "/README.md").find(fmt::format("- {}.", listStatus)), std::string::npos);
}

// A run directory the check may not enter or list gets no prediction: the
// system's reason and status 3. The check runs bound by permission bits.
TEST(CommandTest, ADirectoryThatCannotBeEnteredOrListedGivesThree) {
  // No permission, execute only (entered but not listed), and read and write without execute
  // (listed but not entered).
  for (const mode_t mode : {0000, 0100, 0600}) {
    SCOPED_TRACE(mode);
    TempDir top;
    top.openToAll();
    // This string hides the run helper, so the child below names it in full.
    const std::string run = top.file("run");
    ASSERT_EQ(::mkdir(run.c_str(), 0777), 0);
    writeFile(run + "/mom.inp", "title\n17\ncruise017.dat\n");
    ASSERT_EQ(::chmod(run.c_str(), mode), 0);
    // The child's whole verdict is its exit status: 0 only when it refused with status 3, printed
    // nothing and gave the system's "Permission denied".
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
  // Whether the small run gives warnings sets its status, and the expected summary and JSON
  // statuses below are worked out from it; it must be below checkRunStops.
  const int smallStatus = run({small.c_str()}).status;
  ASSERT_LT(smallStatus, checkRunStops);
  // bare appears twice and each time gets its own line; missing is never created.
  const std::vector<std::string> order = {small, bare, missing, dir.file("small2"), bare};

  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    std::vector<const char*> arguments = {"-j", jobs};
    for (const std::string& each : order) arguments.push_back(each.c_str());
    const CommandOutcome text = run(arguments);
    // The worst status wins: the missing directory's 3 outweighs bare's 2.
    EXPECT_EQ(text.status, checkCouldNotRun);
    std::istringstream lines(text.out);
    std::string line;
    for (const std::string& each : order) {
      ASSERT_TRUE(std::getline(lines, line));
      EXPECT_EQ(line.rfind(each + ": exit ", 0), 0u) << line;
    }
    EXPECT_NE(text.out.find(bare + ": exit 2: "), std::string::npos);
    // The line for bare names its first finding, with the file and kind.
    EXPECT_NE(text.out.find("; first: " + bare + "/mom.inp: error: run-config-missing"), std::string::npos);
    EXPECT_NE(text.out.find(missing + ": exit 3: "), std::string::npos);
    ASSERT_TRUE(std::getline(lines, line));
    // Duplicates count: five directories, where the two small runs are either both clean (status
    // 0) or both with warnings (status 1), bare twice gives no usable result and missing once
    // could not be checked.
    EXPECT_EQ(line.rfind(fmt::format("checked 5 directories: {} would complete clean, {} with warnings, 2 give no "
                                     "usable result, 1 could not be checked;",
                                     smallStatus == 0 ? 2 : 0, smallStatus == 1 ? 2 : 0),
                         0),
              0u)
        << line;
    EXPECT_FALSE(std::getline(lines, line));

    // Several directories with --json give JSON Lines, one compact object per directory in the
    // order given, and the whole output must follow the schema.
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

    // -q prints nothing on either stream, but the exit status is still the worst.
    arguments.insert(arguments.begin(), "-q");
    const CommandOutcome quiet = run(arguments);
    EXPECT_EQ(quiet.status, checkCouldNotRun);
    EXPECT_EQ(quiet.out + quiet.err, "");
  }
  // One bare directory alone with -q gives checkRunStops.
  const CommandOutcome one = run({"-q", bare.c_str()});
  EXPECT_EQ(one.status, checkRunStops);
  EXPECT_EQ(one.out, "");
  const CommandOutcome single = run({"--json", "--events", small.c_str()});
  // A single directory's JSON is one pretty-printed object rather than a line.
  EXPECT_EQ(single.out.find("{\n"), 0u);  // one directory: one object, pretty
  EXPECT_TRUE(followsTheSchema(single.out));
}

// A long list shows its progress on a terminal's standard error, and clears
// it before each line of output; short lists and other streams show none.
TEST(CommandTest, ProgressOnlyForLongListsOnATerminal) {
  TempDir dir;
  // The same empty directory repeated; with no mom.inp each check gives checkRunStops.
  const std::vector<const char*> shortList(3, dir.path().c_str());
  const std::vector<const char*> longList(12, dir.path().c_str());
  // Only standard error counts as a terminal here, the stream the progress goes to.
  const Terminal errorOnTerminal{false, false, true};
  EXPECT_EQ(run(shortList, errorOnTerminal).err, "");
  EXPECT_EQ(run(longList, Terminal{}).err, "");
  const CommandOutcome shown = run(longList, errorOnTerminal);
  EXPECT_EQ(shown.status, checkRunStops);
  const std::string& progress = shown.err;
  // Each progress line starts with a carriage return so the next one writes over it; the last
  // count is never shown, and the stream ends by returning to the line's start and erasing it.
  EXPECT_NE(progress.find("\rshipmatch-check: 1 of 12 checked"), std::string::npos);
  EXPECT_EQ(progress.find("12 of 12"), std::string::npos);
  EXPECT_EQ(progress.substr(progress.size() - 4), "\r\x1b[K");
  std::vector<const char*> quiet = longList;
  quiet.insert(quiet.begin(), "-q");
  // -q silences the progress as well.
  EXPECT_EQ(run(quiet, errorOnTerminal).err, "");
}

TEST(CommandTest, ColourOnlyOnATerminalWithoutNoColor) {
  TempDir dir;
  const char* path = dir.path().c_str();
  // Standard output on a terminal with NO_COLOR unset is the only case that colours by default,
  // and JSON is never coloured.
  EXPECT_NE(run({path}, Terminal{true, false}).out.find('\x1b'), std::string::npos);
  EXPECT_EQ(run({path}, Terminal{true, true}).out.find('\x1b'), std::string::npos);
  EXPECT_EQ(run({path}, Terminal{}).out.find('\x1b'), std::string::npos);
  EXPECT_EQ(run({"--json", path}, Terminal{true, false}).out.find('\x1b'), std::string::npos);
  // --color overrules the terminal and NO_COLOR.
  EXPECT_NE(run({"--color=always", path}, Terminal{false, true}).out.find('\x1b'), std::string::npos);
  EXPECT_EQ(run({"--color", "never", path}, Terminal{true, false}).out.find('\x1b'), std::string::npos);
  // With two directories the summary's "exit 2" is bold red, then reset.
  EXPECT_NE(run({"--color=always", path, path}).out.find("\x1b[1;31mexit 2\x1b[0m"), std::string::npos);
}

// The program with its standard output on a terminal, NO_COLOR set to
// `noColor` or unset; gives what it wrote there.
std::string runOnTerminal(const std::string& directory, const char* noColor) {
  // grantpt and unlockpt must succeed before the pseudo-terminal's other side can be opened.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return {};
  }
  // The name is copied before the fork, as ptsname returns a buffer of its own that a later call
  // may overwrite.
  const std::string terminal = ::ptsname(master);
  const pid_t child = ::fork();
  if (child == 0) {
    // The child's standard output becomes the pseudo-terminal, so the checker finds a terminal
    // there; O_NOCTTY keeps it from becoming the child's controlling terminal.
    const int slave = ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
    if (slave < 0 || ::dup2(slave, STDOUT_FILENO) < 0) ::_exit(126);
    // NO_COLOR is set to the given value, an empty one included, or removed entirely.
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
    // Reads are retried after a signal; end of file or any other error ends the loop.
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
  // The directory given has no mom.inp, so the check must end with checkRunStops.
  EXPECT_EQ(WEXITSTATUS(status), checkRunStops);
  return output;
}

TEST(CommandTest, TheProgramColoursOnlyATerminalWithoutNoColor) {
  TempDir dir;
  EXPECT_NE(runOnTerminal(dir.path(), nullptr).find("\x1b["), std::string::npos);
  // An empty NO_COLOR turns colour off just as "1" does, while the report itself still appears.
  for (const char* value : {"1", ""}) {
    const std::string output = runOnTerminal(dir.path(), value);
    EXPECT_NE(output.find("run-config-missing"), std::string::npos);
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << value;
  }
}

// With no directory given the checker checks the directory it runs in, and the options still work
// there.
TEST(CommandTest, TheProgramChecksTheCurrentDirectoryByDefault) {
  TempDir dir;
  const ChildOutcome bare = runChecker({}, dir.path());
  EXPECT_EQ(bare.exitStatus, checkRunStops);  // no mom.inp: the run would fail
  // The report's heading names the directory checked, here the current one.
  EXPECT_NE(bare.standardOutput.find("shipmatch-check: " + dir.path() + "\n"), std::string::npos);
  EXPECT_NE(bare.standardOutput.find("run-config-missing"), std::string::npos);
  EXPECT_EQ(bare.standardOutput.find('\x1b'), std::string::npos);
  EXPECT_EQ(runChecker({"--help"}, dir.path()).exitStatus, 0);
  EXPECT_EQ(runChecker({"--version"}, dir.path()).exitStatus, 0);
  // An unknown option still exits with checkCouldNotRun when run as a program.
  EXPECT_EQ(runChecker({"--nonsense"}, dir.path()).exitStatus, checkCouldNotRun);
}

}  // namespace
}  // namespace shipmatch::check
