/*
 * Parses the shipmatch-check command line with CLI11, checks option values and how they combine,
 * then checks run directories, writes their reports to standard output and returns the exit
 * status. One DIR without --list is inspected in this process and rendered as text or JSON, with
 * an optional SVG. Several DIRs, or any --list, go through checkInChildren, whose in-order done
 * callback writes each directory's line, counts statuses and keeps the worst. All report text
 * passes through ReportOutput, so if standard output fails, the status at the end becomes
 * could-not-run whatever the verdicts were.
 */
#include "check/CheckCommand.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string_view>

#include "check/ChildChecks.h"
#include "check/Inspection.h"
#include "check/JsonRender.h"
#include "check/ShownText.h"
#include "check/SvgRender.h"
#include "check/TextRender.h"
#include "check/Verdict.h"

#ifndef SHIPMATCH_VERSION
#define SHIPMATCH_VERSION "1.0.0"
#endif

namespace shipmatch::check {
namespace {

// The --help header: one sentence, the exit-status text from exitStatusHelp, and the --list status
// line from CheckCommand.h.
std::string description() {
  return "Tells what a shipmatch run in each DIR would do and why, without touching anything there.\n" +
         exitStatusHelp() + fmt::format("\n  {}.", listStatus);
}

// The states --list selects by, each from the check's exit status and the
// result file: they split every directory into exactly one of them.
constexpr std::array<std::string_view, 4> listStates{"needs-run", "current", "unusable", "unchecked"};
// The enumerators must keep the same order as listStates, because wantedState casts a position in
// that array to a ListState.
enum class ListState { NeedsRun, Current, Unusable, Unchecked };

// Lists at least this long show a progress line on a terminal.
constexpr std::size_t progressFrom = 10;

// Filled by CLI11 in runCheckCommand. jobs and list stay strings so that checkJobs and the
// IsMember check can refuse bad text before it is used.
struct Options {
  std::vector<std::string> directories;
  bool json = false;
  bool events = false;
  bool quiet = false;
  std::string colour = "auto";
  std::string jobs;  // empty: one per processor
  std::string svgFile;
  std::string list;  // a state of listStates, or empty: no list
  bool nulTerminated = false;
};

// Runs a usable result would come from (0, 1) need a run unless the existing
// result file already holds what it would write.
ListState listState(const CheckReport& report) {
  const int status = checkExitStatus(report);
  // Statuses at or above could-not-run count as unchecked and the run-stops status as unusable.
  // Only the other statuses look at the result file.
  if (status >= checkCouldNotRun) return ListState::Unchecked;
  if (status == checkRunStops) return ListState::Unusable;
  const auto& result = report.outcome.resultFile;
  // A missing result entry, a file that does not exist, or a current not equal to true each give
  // needs-run.
  const bool current = result && result->exists && result->current == true;
  return current ? ListState::Current : ListState::NeedsRun;
}

ListState wantedState(const Options& options) {
  // Requires options.list to be a member of listStates, which CLI11 checks. An empty list would
  // give the position one past the end, which is no ListState.
  const auto found = std::find(listStates.begin(), listStates.end(), options.list);
  return static_cast<ListState>(found - listStates.begin());
}

// The directory as given, for xargs and the like: not escaped.
std::string listEntry(const std::string& directory, ListState state, const Options& options) {
  // A directory in any other state yields an empty string, so it adds nothing to the list.
  if (state != wantedState(options)) return {};
  return directory + (options.nulTerminated ? '\0' : '\n');
}

// The picture is the only file the checker ever writes, and only here.
bool writeSvg(const std::string& path, const CheckReport& report, std::ostream& err) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << renderSvg(report);
  file.close();
  // The state is checked after close, so a failure while opening, writing or doing the final flush
  // shows as the same single error.
  if (!file) {
    err << "shipmatch-check: cannot write " << escapedText(path) << "\n";
    return false;
  }
  return true;
}

// Standard output, and why it first refused a write (closed, a full disk, a
// reader gone): a report that is lost must not let a verdict's status pass
// for it.
class ReportOutput {
 public:
  explicit ReportOutput(std::ostream& out) : out_(out) {}

  void write(std::string_view text) {
    // Once the stream has failed nothing more is written, so errorNumber_ keeps the errno of the
    // write that failed. errno is cleared first so that an older value is not blamed.
    if (!out_) return;
    errno = 0;
    out_ << text;
    out_.flush();
    if (!out_) errorNumber_ = errno;
  }
  [[nodiscard]] bool lost() const { return !out_; }

  // The status for a report that did not reach standard output.
  int lostReport(std::ostream& err) const {
    // errorNumber_ can be 0 when the stream failed without setting errno; then no reason is
    // appended.
    err << "shipmatch-check: the report could not be written to standard output"
        << (errorNumber_ != 0 ? fmt::format(": {}", std::strerror(errorNumber_)) : std::string()) << "\n"
        << std::flush;
    return checkCouldNotRun;
  }

 private:
  std::ostream& out_;
  int errorNumber_ = 0;
};

// Only a result whose current compares equal to false counts; with no result file entry this gives
// false.
bool resultNotCurrent(const CheckReport& report) {
  const auto& result = report.outcome.resultFile;
  return result && result->current == false;
}

std::string paint(bool colour, std::string_view text, const char* code) {
  return colour ? fmt::format("\x1b[{}m{}\x1b[0m", code, text) : std::string(text);
}

// One directory of several: "DIR: exit 1: <verdict>; first: <finding>".
std::string directoryLine(const std::string& directory, const CheckReport& report, bool colour) {
  // Indexed by exit status 0 to 3: green, yellow, then bold red twice. The status must lie in 0..3
  // to stay inside the array.
  static constexpr std::array<const char*, 4> codes{"32", "33", "1;31", "1;31"};
  const int status = checkExitStatus(report);
  std::string line = fmt::format("{}: {}: {}", escapedText(directory),
                                 paint(colour, fmt::format("exit {}", status), codes[static_cast<std::size_t>(status)]),
                                 verdictSentence(report));
  const std::string first = firstFindingText(report, directory);
  if (!first.empty()) line += "; first: " + first;
  return line + "\n";
}

// Passed as plan.check, so it runs in a child process, and its outcome reaches the parent only as
// encoded pipe text. Any exception from the inspection becomes the could-not-run status with an
// error line or a JSON error object, so the child still gives a report.
DirectoryOutcome checkOne(const std::string& directory, const Options& options, bool colour) {
  DirectoryOutcome outcome;
  try {
    const CheckReport report = inspectRunDirectory(directory);
    outcome.exitStatus = checkExitStatus(report);
    outcome.resultNotCurrent = resultNotCurrent(report);
    // In list mode only the list entry is kept, which may be empty; with --quiet only the status
    // is kept.
    if (!options.list.empty()) {
      outcome.output = listEntry(directory, listState(report), options);
      return outcome;
    }
    if (options.quiet) return outcome;
    outcome.output = options.json ? renderJson(report, options.events, SHIPMATCH_VERSION, true)
                                  : directoryLine(directory, report, colour);
  } catch (const std::exception& error) {
    outcome.exitStatus = checkCouldNotRun;
    if (!options.list.empty()) {
      outcome.output = listEntry(directory, ListState::Unchecked, options);
      return outcome;
    }
    if (options.quiet) return outcome;
    outcome.output = options.json ? renderJsonError(directory, error.what(), SHIPMATCH_VERSION)
                                  : fmt::format("{}: exit 3: {}\n", escapedText(directory), escapedText(error.what()));
  }
  return outcome;
}

// byStatus is indexed by exit status. For example, {3, 1, 0, 2} over 6 DIRs reads as 3 clean, 1
// with warnings, 0 unusable and 2 could not be checked.
std::string summaryLine(const std::array<int, 4>& byStatus, int notCurrent, std::size_t directories) {
  return fmt::format(
      "checked {} directories: {} would complete clean, {} with warnings, {} give no usable result, {} could not be "
      "checked; {} hold a result file that is not current\n",
      directories, byStatus[0], byStatus[1], byStatus[2], byStatus[3], notCurrent);
}

// std::stoi cannot overflow here because checkJobs has already limited jobs to six digits.
int jobsOf(const Options& options) { return options.jobs.empty() ? processorCount() : std::stoi(options.jobs); }

int checkSeveral(const Options& options, ReportOutput& out, std::ostream& err, bool colour, bool showProgress) {
  std::array<int, 4> byStatus{};
  int notCurrent = 0;
  int worst = checkNothingToFix;
  const std::size_t total = options.directories.size();
  bool progressShown = false;
  // The progress line is drawn after a carriage return and erased with ESC [K before any report
  // line is written, so the two never share a terminal line.
  const auto clearProgress = [&] {
    if (progressShown) err << "\r\x1b[K" << std::flush;
    progressShown = false;
  };
  ChildCheckPlan plan;
  plan.jobs = jobsOf(options);
  plan.check = [&](const std::string& directory) { return checkOne(directory, options, colour); };
  plan.done = [&](std::size_t index, const DirectoryOutcome& outcome) {
    // A child's status comes from decoded pipe text and may be any integer; clamping keeps the
    // byStatus index within 0..3.
    const int status = std::clamp(outcome.exitStatus, 0, 3);
    worst = std::max(worst, status);
    ++byStatus[static_cast<std::size_t>(status)];
    if (outcome.resultNotCurrent) ++notCurrent;
    // Counting goes on even when nothing is written, so the exit status stays right under --quiet
    // or after standard output has failed.
    if (options.quiet || out.lost()) return;
    clearProgress();
    const std::string& directory = options.directories[index];
    if (!options.list.empty()) {
      // A child that gave nothing left its directory unchecked.
      out.write(outcome.failure.empty() ? outcome.output : listEntry(directory, ListState::Unchecked, options));
    } else if (!outcome.failure.empty()) {
      out.write(options.json ? renderJsonError(directory, outcome.failure, SHIPMATCH_VERSION)
                           : fmt::format("{}: exit 3: {}\n", escapedText(directory), outcome.failure));
    } else {
      out.write(outcome.output);
    }
  };
  plan.progress = [&](std::size_t ended) {
    // Skipped once every directory has ended, since clearProgress would erase the line at once.
    if (!showProgress || ended == total) return;
    err << fmt::format("\rshipmatch-check: {} of {} checked", ended, total) << std::flush;
    progressShown = true;
  };
  checkInChildren(options.directories, plan);
  clearProgress();
  // With --list the status is nothing-to-fix whatever states were found, as listStatus says. A
  // lost report still overrides it in runCheckCommand.
  if (!options.list.empty()) return checkNothingToFix;
  // There is no summary with --json, so that the output stays one JSON document per line.
  if (!options.quiet && !options.json) out.write(summaryLine(byStatus, notCurrent, total));
  return worst;
}

int checkSingle(const Options& options, ReportOutput& out, std::ostream& err, bool colour) {
  const std::string& directory = options.directories.front();
  const CheckReport report = inspectRunDirectory(directory);
  // The picture is written before the report, even under --quiet. A failed write ends with
  // could-not-run and no report.
  if (!options.svgFile.empty() && !writeSvg(options.svgFile, report, err)) return checkCouldNotRun;
  if (options.quiet) return checkExitStatus(report);
  out.write(options.json ? renderJson(report, options.events, SHIPMATCH_VERSION)
                         : renderText(report, TextOptions{colour, options.events, directory}));
  return checkExitStatus(report);
}

// A flag takes no value: CLI11 would read "--events=yes" as true.
void refuseFlagValues(int argc, const char* const* argv) {
  // Scanning stops at "--", since later arguments are DIRs. Only the long forms followed directly
  // by '=' are refused: "--events=yes" throws, while "-e" or other spellings are left to CLI11.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") return;
    for (const std::string_view flag : {"--json", "--events", "--quiet"}) {
      if (argument.size() > flag.size() && argument.substr(0, flag.size()) == flag && argument[flag.size()] == '=') {
        throw CLI::ValidationError(std::string(flag), "a flag takes no value");
      }
    }
  }
}

// Up to a bound no machine reaches, so that the number always fits.
void checkJobs(const std::string& jobs) {
  // Six digits bound the value to 999999, which fits an int for std::stoi. Leading zeros pass, so
  // "0004" is 4, while "0" or "000" is refused as zero.
  constexpr std::size_t mostDigits = 6;
  const bool digits = !jobs.empty() && jobs.size() <= mostDigits &&
                      std::all_of(jobs.begin(), jobs.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits || std::stoi(jobs) == 0) throw CLI::ValidationError("--jobs", "a positive whole number (up to 999999)");
}

// Refuses option sets that do not fit together. --svg and a plain-text --events need a single DIR,
// -0 needs --list, and --list must come without --json, --events, --quiet or --svg.
void checkCombinations(const Options& options) {
  const bool several = options.directories.size() > 1;
  if (several && !options.svgFile.empty()) throw CLI::ValidationError("--svg", "a picture is of one DIR");
  if (several && options.events && !options.json) {
    throw CLI::ValidationError("--events", "the per-event table is of one DIR (with --json, of each)");
  }
  if (options.nulTerminated && options.list.empty()) throw CLI::ValidationError("-0", "ends the lines of --list");
  if (!options.list.empty() && (options.json || options.events || options.quiet || !options.svgFile.empty())) {
    throw CLI::ValidationError("--list", "writes the list alone: not with --json, --events, --quiet or --svg");
  }
}

int runParsed(const Options& options, ReportOutput& out, std::ostream& err, const Terminal& terminal) {
  // JSON is never coloured. "always" forces colour, and "auto" needs standard output on a terminal
  // with NO_COLOR unset.
  const bool colour = !options.json && (options.colour == "always" ||
                                        (options.colour == "auto" && terminal.outputIsTerminal && !terminal.noColour));
  try {
    // A single DIR with --list still goes through checkSeveral, so the list format and the child
    // process apply to it. Exceptions from the in-process inspection end up here as could-not-run.
    if (options.directories.size() == 1 && options.list.empty()) return checkSingle(options, out, err, colour);
    // The progress line needs at least progressFrom directories, standard error on a terminal, and
    // no --quiet.
    const bool showProgress = terminal.errorIsTerminal && options.directories.size() >= progressFrom;
    return checkSeveral(options, out, err, colour, showProgress && !options.quiet);
  } catch (const std::exception& error) {
    err << "shipmatch-check: " << escapedText(error.what()) << "\n";
    return checkCouldNotRun;
  }
}

}  // namespace

int runCheckCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                    const Terminal& terminal) {
  Options options;
  CLI::App app(description(), "shipmatch-check");
  app.add_option("DIR", options.directories, "the run directories (default: the current directory)");
  app.add_flag("--json", options.json,
               fmt::format("the report as JSON (schema {}); for several DIRs one line of JSON each", jsonSchema));
  app.add_flag("-e,--events", options.events, "add the per-event table (one DIR, or with --json)");
  app.add_option("-s,--svg", options.svgFile, "write a picture of the series and the events to FILE (one DIR)")
      ->type_name("FILE");
  app.add_flag("-q,--quiet", options.quiet, "write nothing: the exit status alone");
  app.add_option("-j,--jobs", options.jobs, "check N directories at a time (default: one per processor)")
      ->type_name("N");
  app.add_option("--list", options.list,
                 "write only the DIRs in state WHICH, one a line, as given: needs-run (exit 0 or 1, and the result "
                 "file missing or not what a run would write now), current (exit 0 or 1, the result file what a "
                 "run would write now), unusable (exit 2), unchecked (exit 3)")
      ->type_name("WHICH")
      ->check(CLI::IsMember(std::vector<std::string>(listStates.begin(), listStates.end())));
  app.add_flag("-0,--null", options.nulTerminated, "end each name of --list with a NUL byte, not a newline");
  app.add_option("--color", options.colour, "colours: auto (on a terminal, unless NO_COLOR is set), always, never")
      ->type_name("WHEN")
      ->check(CLI::IsMember({"auto", "always", "never"}));
  app.set_version_flag("-V,--version", SHIPMATCH_VERSION, "print the version and exit");
  ReportOutput report(out);
  int status = checkNothingToFix;
  try {
    // Runs before CLI11 parses, since CLI11 would accept a value given to these flags.
    refuseFlagValues(argc, argv);
    app.parse(argc, argv);
    // Checked after parsing, because CLI11 only stores the text.
    if (!options.jobs.empty()) checkJobs(options.jobs);
    // No DIR given means the current directory; this is set before checkCombinations counts the
    // DIRs.
    if (options.directories.empty()) options.directories.emplace_back(".");
    checkCombinations(options);
    status = runParsed(options, report, err, terminal);
  } catch (const CLI::CallForHelp&) {
    // CLI11 signals help and version with exceptions that derive from ParseError, so these
    // handlers must come before the ParseError one. Their text still passes through ReportOutput,
    // and the status stays nothing-to-fix.
    report.write(app.help());
  } catch (const CLI::CallForAllHelp&) {
    report.write(app.help("", CLI::AppFormatMode::All));
  } catch (const CLI::CallForVersion& version) {
    report.write(fmt::format("shipmatch-check {}\n", version.what()));
  } catch (const CLI::ParseError& error) {
    // This also catches the CLI::ValidationError thrown by refuseFlagValues, checkJobs and
    // checkCombinations.
    err << "shipmatch-check: " << escapedText(error.what()) << "\nRun with --help for more information.\n";
    return checkCouldNotRun;
  }
  // A report that failed to reach standard output replaces whatever status the checks gave.
  return report.lost() ? report.lostReport(err) : status;
}

}  // namespace shipmatch::check
