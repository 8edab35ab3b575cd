#include "check/CheckCommand.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <ostream>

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

std::string description() {
  return "Tells what a shipmatch run in each DIR would do and why, without touching anything there.\n" +
         exitStatusHelp();
}

// Lists at least this long show a progress line on a terminal.
constexpr std::size_t progressFrom = 10;

struct Options {
  std::vector<std::string> directories;
  bool json = false;
  bool events = false;
  bool quiet = false;
  std::string colour = "auto";
  int jobs = 0;  // 0: one per processor
  std::string svgFile;
};

// The picture is the only file the checker ever writes, and only here.
bool writeSvg(const std::string& path, const CheckReport& report, std::ostream& err) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << renderSvg(report);
  file.close();
  if (!file) {
    err << "shipmatch-check: cannot write " << escapedText(path) << "\n";
    return false;
  }
  return true;
}

bool resultNotCurrent(const CheckReport& report) {
  const auto& result = report.outcome.resultFile;
  return result && result->current == false;
}

std::string paint(bool colour, std::string_view text, const char* code) {
  return colour ? fmt::format("\x1b[{}m{}\x1b[0m", code, text) : std::string(text);
}

// One directory of several: "DIR: exit 1: <verdict>; first: <finding>".
std::string directoryLine(const std::string& directory, const CheckReport& report, bool colour) {
  static constexpr std::array<const char*, 4> codes{"32", "33", "1;31", "1;31"};
  const int status = checkExitStatus(report);
  std::string line = fmt::format("{}: {}: {}", escapedText(directory),
                                 paint(colour, fmt::format("exit {}", status), codes[static_cast<std::size_t>(status)]),
                                 verdictSentence(report));
  const std::string first = firstFindingText(report, directory);
  if (!first.empty()) line += "; first: " + first;
  return line + "\n";
}

DirectoryOutcome checkOne(const std::string& directory, const Options& options, bool colour) {
  DirectoryOutcome outcome;
  try {
    const CheckReport report = inspectRunDirectory(directory);
    outcome.exitStatus = checkExitStatus(report);
    outcome.resultNotCurrent = resultNotCurrent(report);
    if (options.quiet) return outcome;
    outcome.output = options.json ? renderJson(report, options.events, SHIPMATCH_VERSION, true)
                                  : directoryLine(directory, report, colour);
  } catch (const std::exception& error) {
    outcome.exitStatus = checkCouldNotRun;
    if (options.quiet) return outcome;
    outcome.output = options.json ? renderJsonError(directory, error.what(), SHIPMATCH_VERSION)
                                  : fmt::format("{}: exit 3: {}\n", escapedText(directory), escapedText(error.what()));
  }
  return outcome;
}

std::string summaryLine(const std::array<int, 4>& byStatus, int notCurrent, std::size_t directories) {
  return fmt::format(
      "checked {} directories: {} would complete clean, {} with warnings, {} give no usable result, {} could not be "
      "checked; {} hold a result file that is not current\n",
      directories, byStatus[0], byStatus[1], byStatus[2], byStatus[3], notCurrent);
}

int checkSeveral(const Options& options, std::ostream& out, std::ostream& err, bool colour, bool showProgress) {
  std::array<int, 4> byStatus{};
  int notCurrent = 0;
  int worst = checkNothingToFix;
  const std::size_t total = options.directories.size();
  bool progressShown = false;
  const auto clearProgress = [&] {
    if (progressShown) err << "\r\x1b[K" << std::flush;
    progressShown = false;
  };
  ChildCheckPlan plan;
  plan.jobs = options.jobs > 0 ? options.jobs : processorCount();
  plan.check = [&](const std::string& directory) { return checkOne(directory, options, colour); };
  plan.done = [&](std::size_t index, const DirectoryOutcome& outcome) {
    const int status = std::clamp(outcome.exitStatus, 0, 3);
    worst = std::max(worst, status);
    ++byStatus[static_cast<std::size_t>(status)];
    if (outcome.resultNotCurrent) ++notCurrent;
    if (options.quiet) return;
    clearProgress();
    if (!outcome.failure.empty()) {
      const std::string& directory = options.directories[index];
      out << (options.json ? renderJsonError(directory, outcome.failure, SHIPMATCH_VERSION)
                           : fmt::format("{}: exit 3: {}\n", escapedText(directory), outcome.failure));
    } else {
      out << outcome.output;
    }
    out.flush();
  };
  plan.progress = [&](std::size_t ended) {
    if (!showProgress || ended == total) return;
    err << fmt::format("\rshipmatch-check: {} of {} checked", ended, total) << std::flush;
    progressShown = true;
  };
  checkInChildren(options.directories, plan);
  clearProgress();
  if (!options.quiet && !options.json) out << summaryLine(byStatus, notCurrent, total) << std::flush;
  return worst;
}

int checkSingle(const Options& options, std::ostream& out, std::ostream& err, bool colour) {
  const std::string& directory = options.directories.front();
  const CheckReport report = inspectRunDirectory(directory);
  if (!options.svgFile.empty() && !writeSvg(options.svgFile, report, err)) return checkCouldNotRun;
  if (options.quiet) return checkExitStatus(report);
  if (options.json) {
    out << renderJson(report, options.events, SHIPMATCH_VERSION);
  } else {
    out << renderText(report, TextOptions{colour, options.events, directory});
  }
  out.flush();
  return checkExitStatus(report);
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
      ->type_name("N")
      ->check(CLI::PositiveNumber);
  app.add_option("--color", options.colour, "colours: auto (on a terminal, unless NO_COLOR is set), always, never")
      ->type_name("WHEN")
      ->check(CLI::IsMember({"auto", "always", "never"}));
  app.set_version_flag("-V,--version", SHIPMATCH_VERSION, "print the version and exit");
  try {
    app.parse(argc, argv);
    if (options.directories.empty()) options.directories.emplace_back(".");
    if (options.directories.size() > 1 && !options.svgFile.empty()) {
      throw CLI::ValidationError("--svg", "a picture is of one DIR");
    }
    if (options.directories.size() > 1 && options.events && !options.json) {
      throw CLI::ValidationError("--events", "the per-event table is of one DIR (with --json, of each)");
    }
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return checkNothingToFix;
  } catch (const CLI::CallForAllHelp&) {
    out << app.help("", CLI::AppFormatMode::All);
    return checkNothingToFix;
  } catch (const CLI::CallForVersion& version) {
    out << "shipmatch-check " << version.what() << "\n";
    return checkNothingToFix;
  } catch (const CLI::ParseError& error) {
    err << "shipmatch-check: " << escapedText(error.what()) << "\nRun with --help for more information.\n";
    return checkCouldNotRun;
  }

  const bool colour = !options.json && (options.colour == "always" ||
                                        (options.colour == "auto" && terminal.outputIsTerminal && !terminal.noColour));
  try {
    if (options.directories.size() == 1) return checkSingle(options, out, err, colour);
    const bool showProgress = terminal.errorIsTerminal && options.directories.size() >= progressFrom;
    return checkSeveral(options, out, err, colour, showProgress && !options.quiet);
  } catch (const std::exception& error) {
    err << "shipmatch-check: " << escapedText(error.what()) << "\n";
    return checkCouldNotRun;
  }
}

}  // namespace shipmatch::check
