#include "check/CheckCommand.h"

#include <CLI/CLI.hpp>

#include <fstream>
#include <ostream>

#include "check/Inspection.h"
#include "check/JsonRender.h"
#include "check/SvgRender.h"
#include "check/TextRender.h"
#include "check/Verdict.h"

#ifndef SHIPMATCH_VERSION
#define SHIPMATCH_VERSION "1.0.0"
#endif

namespace shipmatch::check {
namespace {

constexpr const char* description =
    "Tells what a shipmatch run in DIR would do and why, without touching anything there.\n"
    "Exit status: 0 nothing to fix, 1 warnings, 2 the run would stop quietly or fail,\n"
    "3 usage error or the check could not run.";

struct Options {
  std::string directory = ".";
  bool json = false;
  bool events = false;
  std::string svgFile;
};

// The picture is the only file the checker ever writes, and only here.
bool writeSvg(const std::string& path, const CheckReport& report, std::ostream& err) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << renderSvg(report);
  file.close();
  if (!file) {
    err << "shipmatch-check: cannot write " << path << "\n";
    return false;
  }
  return true;
}

}  // namespace

int runCheckCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                    const Terminal& terminal) {
  Options options;
  CLI::App app(description, "shipmatch-check");
  app.add_option("DIR", options.directory, "the run directory (default: the current directory)");
  app.add_flag("--json", options.json, "the report as JSON (schema shipmatch-check/1)");
  app.add_flag("--events", options.events, "add the per-event table");
  app.add_option("--svg", options.svgFile, "write a picture of the series and the events to FILE")
      ->type_name("FILE");
  app.set_version_flag("--version", SHIPMATCH_VERSION, "print the version and exit");
  try {
    app.parse(argc, argv);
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
    err << "shipmatch-check: " << error.what() << "\nRun with --help for more information.\n";
    return checkCouldNotRun;
  }

  try {
    const CheckReport report = inspectRunDirectory(options.directory);
    if (!options.svgFile.empty() && !writeSvg(options.svgFile, report, err)) return checkCouldNotRun;
    if (options.json) {
      out << renderJson(report, options.events, SHIPMATCH_VERSION);
    } else {
      out << renderText(report, TextOptions{terminal.outputIsTerminal && !terminal.noColour, options.events});
    }
    out.flush();
    return checkExitStatus(report);
  } catch (const std::exception& error) {
    err << "shipmatch-check: " << error.what() << "\n";
    return checkCouldNotRun;
  }
}

}  // namespace shipmatch::check
