#include "check/Inspection.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "check/ConfigReading.h"
#include "check/EventAnalysis.h"
#include "check/FileInspection.h"
#include "check/InputLoad.h"
#include "check/ReportNames.h"
#include "check/SeriesAnalysis.h"
#include "check/Wording.h"
#include "diagnostics/Condition.h"
#include "diagnostics/DiagnosticText.h"
#include "loading/RunConfig.h"

namespace shipmatch::check {
namespace {

namespace fs = std::filesystem;

constexpr int configUnit = 1;
constexpr int eventUnit = 1;
constexpr int shipUnit = 2;
constexpr int resultUnit = 3;
constexpr std::size_t gapsNamed = 3;
constexpr std::size_t unmatchedLinesNamed = 5;
const char* const quietly = "stop quietly (status 0, nothing printed, no result file written)";

// The directory as the run sees it from inside: symbolic links resolved,
// as its current directory would give it.
std::string canonicalDirectory(const std::string& directory) {
  std::error_code error;
  const fs::path path = fs::canonical(directory.empty() ? "." : directory, error);
  if (error) throw CheckError(fmt::format("{}: {}", directory, error.message()));
  if (!fs::is_directory(path, error)) throw CheckError(fmt::format("{}: not a directory", directory));
  return path.string();
}

// What the run writes before its traceback, as the lines a person sees,
// without their line ends.
std::vector<std::string> failureLines(const Failure& failure) {
  std::vector<std::string> lines;
  const std::string text = composeFailureLines(failure);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string line = text.substr(start, end - start);
    while (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

std::string_view messageText(int message) {
  std::string_view text = messageTemplate(message);
  text = text.substr(0, text.find(','));
  return text.substr(0, text.find('\r'));
}

bool hasRole(const FileFacts& file, FileRole role) {
  return std::find(file.sameFileAs.begin(), file.sameFileAs.end(), role) != file.sameFileAs.end();
}

class Inspection {
 public:
  explicit Inspection(const std::string& directory) { report_.runDirectory = canonicalDirectory(directory); }

  // mom.inp as a file: false when the run ends with it before any reading.
  bool runConfigFile() {
    const FileFacts& file = addFile(inspectFile(FileRole::RunConfig, report_.runDirectory, "mom.inp"));
    const Place place{file.name, {}, {}};
    switch (file.state) {
      case FileState::Regular:
        if (file.size > 0) return true;
        add(Severity::Stop, "run-config-empty", place, "mom.inp is empty", "end with end-of-file during read");
        fatal(message::endOfFile, configUnit, file.resolvedName);
        return false;
      case FileState::WouldBeCreatedEmpty:
        add(Severity::Stop, "run-config-missing", place, "mom.inp does not exist",
            "create it empty, then end with end-of-file during read");
        fatal(message::endOfFile, configUnit, file.resolvedName);
        return false;
      case FileState::Directory:
      case FileState::NoAccess:
        add(Severity::Stop, "run-config-not-accessible", place,
            file.state == FileState::Directory ? "mom.inp is a directory"
            : file.exists                      ? "mom.inp cannot be read"
                                               : "mom.inp does not exist and cannot be created",
            "end with permission to access file denied");
        fatal(message::permissionDenied, configUnit, file.resolvedName);
        return false;
      default:
        notRead(file, "read it as the run configuration");
        return false;
    }
  }

  // mom.inp read as the run reads it, then everything from the configuration on.
  void readConfig() {
    ConfigReading reading = readRunConfiguration(report_.files.front());
    for (Finding& finding : reading.findings) report_.findings.push_back(std::move(finding));
    if (reading.failure) return fatal(*reading.failure);
    if (!reading.config) {
      report_.outcome.kind = OutcomeKind::Undetermined;
      return;
    }
    fromConfig(*reading.config);
  }

  void fromConfig(const ConfigFacts& config) {
    report_.config = config;
    configFindings(config);
    const std::size_t eventIndex = addFileIndex(
        inspectFile(FileRole::EventTimes, report_.runDirectory, "times" + config.runCode + ".dat"));
    const std::size_t shipIndex = addFileIndex(inspectFile(FileRole::ShipData, report_.runDirectory, config.shipPath));
    resultIndex_ = addFileIndex(
        inspectFile(FileRole::Result, report_.runDirectory, "shipcr" + config.runCode + ".dat"));
    relateSameFiles(report_.files);
    const FileFacts& events = report_.files[eventIndex];
    const FileFacts& ship = report_.files[shipIndex];

    const bool outOfRange = config.runCode.find('*') != std::string::npos;
    if (!openInput(events, "event times file", "read no event", !outOfRange)) return stopBeforeResult();
    // The event times file is held open, locked against writers, when it
    // is a regular file: the ship file's open then fails.
    const bool eventsLocked = events.state == FileState::Regular || events.state == FileState::WouldBeCreatedEmpty;
    if (eventsLocked && hasRole(ship, FileRole::EventTimes)) {
      add(Severity::Stop, "ship-path-names-event-file", Place{ship.name, {}, {}},
          "the ship data path names the event times file, which the run holds open already", quietly);
      quietStop();
      return stopBeforeResult();
    }
    if (!openInput(ship, "ship data file", "read no record", true)) return stopBeforeResult();
    sameFileFindings(events, ship);
    load(events, ship);
  }

  CheckReport take() { return std::move(report_); }

 private:
  void add(Severity severity, std::string kind, std::optional<Place> place, std::string message,
           std::string runWould) {
    report_.findings.push_back(
        Finding{severity, std::move(kind), std::move(place), std::move(message), std::move(runWould)});
  }

  std::size_t addFileIndex(FileFacts file) {
    report_.files.push_back(std::move(file));
    return report_.files.size() - 1;
  }
  const FileFacts& addFile(FileFacts file) { return report_.files[addFileIndex(std::move(file))]; }

  void fatal(const Failure& failure) {
    report_.outcome.kind = OutcomeKind::Fatal;
    report_.outcome.exitStatus = failure.message;
    report_.outcome.diagnosticLines = failureLines(failure);
  }
  void fatal(int message, int unit, const std::string& name) { fatal(Failure{message, unit, name, 0, 0, 0}); }

  void quietStop() {
    report_.outcome.kind = OutcomeKind::QuietStop;
    report_.outcome.exitStatus = 0;
  }

  // A pipe, a device or something else again: the run would read it (or
  // fail on it) in a way the check cannot tell without reading it.
  void notRead(const FileFacts& file, std::string runWould) {
    const bool other = file.state != FileState::Pipe && file.state != FileState::Device;
    add(Severity::Warning, other ? "file-is-other" : fmt::format("file-is-{}", fileStateName(file.state)),
        Place{file.name, {}, {}},
        fmt::format("{} is {}: the check does not read it", file.name,
                    file.state == FileState::Pipe     ? "a pipe"
                    : file.state == FileState::Device ? "a device"
                                                      : "neither a regular file, a directory, a pipe nor a device"),
        std::move(runWould));
    report_.outcome.kind = OutcomeKind::Undetermined;
    unread_ = true;
  }

  void configFindings(const ConfigFacts& config) {
    std::optional<Place> pathPlace = Place{"mom.inp", {}, {}};
    if (config.runNumberPlace && config.runNumberPlace->line) pathPlace->line = *config.runNumberPlace->line + 1;
    if (config.runCode.find('*') != std::string::npos) {
      add(Severity::Stop, "run-number-out-of-range", config.runNumberPlace,
          fmt::format("run number {} is outside 0 to 999: the run code is ***", config.runNumber),
          fmt::format("refuse the name times***.dat and {}", quietly));
    }
    if (config.shipPathCut) {
      add(Severity::Warning, "ship-path-cut", pathPlace,
          fmt::format("the ship data path is longer than 100 characters: \"{}\" is cut away", config.shipPathCutText),
          fmt::format("open \"{}\"", config.shipPath));
    }
    if (config.shipPathTrailingBlanks > 0 && !config.shipPath.empty()) {
      add(Severity::Info, "ship-path-trailing-blanks", pathPlace,
          fmt::format("the ship data path ends in {} blank(s)", config.shipPathTrailingBlanks), "leave them out");
    }
  }

  // The open of an input file; false when the run stops quietly there.
  bool openInput(const FileFacts& file, std::string_view what, std::string_view emptyRead, bool explainName) {
    const Place place{file.name, {}, {}};
    const std::string stop =
        file.role == FileRole::ShipData
            ? fmt::format("{}; the event times file is opened first (and created empty if missing)", quietly)
            : std::string(quietly);
    switch (file.state) {
      case FileState::Regular:
        return true;
      case FileState::WouldBeCreatedEmpty:
        add(Severity::Warning, "input-would-be-created-empty", place,
            fmt::format("the {} {} does not exist", what, file.name), fmt::format("create it empty and {}", emptyRead));
        return true;
      case FileState::Pipe:
      case FileState::Device:
        notRead(file, "read from it");
        return true;
      case FileState::RefusedName:
        if (file.name.empty()) {
          add(Severity::Stop, "ship-path-empty", Place{"mom.inp", {}, {}}, "the ship data path is empty", stop);
        } else if (explainName) {
          add(Severity::Stop, "input-name-refused", place,
              fmt::format("the name of the {} is refused: it holds '*' or is too long", what), stop);
        }
        break;
      case FileState::Directory:
        add(Severity::Stop, "input-is-directory", place, fmt::format("the {} {} is a directory", what, file.name), stop);
        break;
      case FileState::MissingDirectory:
        add(Severity::Stop, "input-directory-missing", place,
            fmt::format("the directory of the {} {} does not exist", what, file.name), stop);
        break;
      case FileState::NoAccess:
        add(Severity::Stop, "input-not-accessible", place,
            fmt::format("the {} {} can be neither read nor created", what, file.name), stop);
        break;
      case FileState::Other:
        add(Severity::Stop, "input-not-openable", place,
            fmt::format("the {} {} is neither a file, a directory, a pipe nor a device", what, file.name), stop);
        break;
    }
    quietStop();
    return false;
  }

  void sameFileFindings(const FileFacts& events, const FileFacts& ship) {
    const Place place{ship.name, {}, {}};
    if (hasRole(ship, FileRole::RunConfig)) {
      add(Severity::Warning, "ship-path-names-run-config", place, "the ship data path names mom.inp",
          "read the run configuration as ship data");
    }
    if (hasRole(ship, FileRole::Result)) {
      add(Severity::Warning, "ship-path-names-result-file", place,
          fmt::format("the ship data path names the result file {}", report_.files[resultIndex_].name),
          "read it as ship data, then overwrite it with the results");
    }
    if (hasRole(events, FileRole::Result)) {
      add(Severity::Warning, "event-file-is-result-file", Place{events.name, {}, {}},
          "the event times file and the result file are one file",
          "read it as events, then overwrite it with the results");
    }
  }

  // The file the run would have written, when it stops before opening it.
  void stopBeforeResult() {
    if (resultIndex_ >= report_.files.size()) return;
    const FileFacts& file = report_.files[resultIndex_];
    ResultFileFacts result = resultFacts(file);
    result.fate = file.exists ? ResultFate::LeftAsItIs : ResultFate::NotCreated;
    if (report_.outcome.kind == OutcomeKind::Undetermined) result.fate = ResultFate::Undetermined;
    if (result.fate == ResultFate::LeftAsItIs) {
      add(Severity::Warning, "result-file-left-stale", Place{file.name, {}, {}},
          fmt::format("{} from an earlier run, modified {}, would be left as it is", file.name,
                      file.modified ? formatFileTime(*file.modified) : "at an unknown time"),
          "leave its former results in place, where they look fresh");
    }
    report_.outcome.resultFile = result;
  }

  static ResultFileFacts resultFacts(const FileFacts& file) {
    ResultFileFacts result;
    result.name = file.resolvedName;
    result.exists = file.exists;
    result.size = file.size;
    result.modified = file.modified;
    return result;
  }

  void load(const FileFacts& eventFile, const FileFacts& shipFile) {
    // ==== Reader-based findings ====
    // The tables come through loadInputs, which also hands back what the
    // reading found (refused values with line and column, values left
    // unchanged, decimal commas, header lines, cut events) and the first
    // value the run would refuse.
    LoadedInputs inputs = loadInputs(eventFile, shipFile);
    const auto shipFirst = std::stable_partition(inputs.findings.begin(), inputs.findings.end(), [&](const Finding& f) {
      return !f.place || f.place->file != shipFile.name;
    });
    report_.findings.insert(report_.findings.end(), inputs.findings.begin(), shipFirst);
    if (inputs.eventCapacityReached) {
      add(Severity::Warning, "events-past-capacity", Place{eventFile.name, inputs.firstEventLineNotRead, {}},
          fmt::format("more than {} events: line {} and the rest are never read", eventCapacity,
                      inputs.firstEventLineNotRead.value_or(0)),
          "drop them without a word");
    }
    report_.findings.insert(report_.findings.end(), shipFirst, inputs.findings.end());
    if (inputs.failure) {
      fatal(*inputs.failure);
      return stopBeforeResult();
    }
    if (unread_) return stopBeforeResult();
    analyse(inputs, eventFile, shipFile);
    resultFile(inputs.events->count);
  }

  void analyse(const LoadedInputs& inputs, const FileFacts& eventFile, const FileFacts& shipFile) {
    const ShipSeries& series = inputs.series;
    const std::vector<double> primary = sortedTimes(series, &ShipRecord::primaryTime);
    const std::vector<double> secondary = sortedTimes(series, &ShipRecord::secondaryTime);

    SeriesSummary summary;
    summary.recordsRead = inputs.shipReads;
    summary.recordsStored = series.count;
    summary.recordsRejected = inputs.shipRejected;
    summary.rejectedByColumn = inputs.rejectedByColumn;
    summary.firstRejectedLines = inputs.firstRejectedLines;
    summary.readLimitReached = inputs.shipLimitReached;
    summary.firstLineNotRead = inputs.firstShipLineNotRead;
    summary.primary = analyseCoverage(series, &ShipRecord::primaryTime, primary);
    summary.secondary = analyseCoverage(series, &ShipRecord::secondaryTime, secondary);

    report_.events = analyseEvents(*inputs.events, inputs.eventLines, series, primary, secondary);
    EventsSummary eventsSummary = summariseEvents(report_.events);
    eventsSummary.capacityReached = inputs.eventCapacityReached;
    eventsSummary.firstLineNotRead = inputs.firstEventLineNotRead;

    seriesFindings(summary, shipFile);
    eventFindings(eventsSummary, series.count, eventFile, shipFile);
    report_.series = std::move(summary);
    report_.eventsSummary = eventsSummary;
  }

  void seriesFindings(const SeriesSummary& summary, const FileFacts& shipFile) {
    const std::string& name = shipFile.name;
    if (summary.readLimitReached) {
      add(Severity::Warning, "reads-past-limit", Place{name, summary.firstLineNotRead, {}},
          fmt::format("more than {} records: line {} and the rest are never read", shipReadLimit,
                      summary.firstLineNotRead.value_or(0)),
          "drop them without a word");
    }
    if (summary.recordsRejected > 0) {
      std::optional<int> first;
      if (!summary.firstRejectedLines.empty()) first = summary.firstRejectedLines.front();
      add(Severity::Info, "missing-value-rows", Place{name, first, {}},
          fmt::format("{} record(s) carry the missing-value mark (column 3: {}, column 4: {}, column 5: {}); "
                      "first at line(s) {}",
                      summary.recordsRejected, summary.rejectedByColumn[0], summary.rejectedByColumn[1],
                      summary.rejectedByColumn[2], formatLines(summary.firstRejectedLines)),
          "leave them out of the series");
    }
    for (const auto& [which, coverage] : {std::pair{"primary", &summary.primary}, {"secondary", &summary.secondary}}) {
      if (coverage->outOfOrder > 0) {
        add(Severity::Warning, "times-out-of-order", Place{name, {}, {}},
            fmt::format("{} record(s) have a {} time below the record before (the first is stored record {})",
                        coverage->outOfOrder, which, coverage->firstOutOfOrderRow.value_or(0)),
            "match them all the same: nearest in time, the first in the file among equals");
      }
      if (coverage->repeated > 0) {
        add(Severity::Info, "times-repeated", Place{name, {}, {}},
            fmt::format("{} record(s) repeat a {} time of an earlier record", coverage->repeated, which),
            "take the first in the file among records at the same distance");
      }
      if (!coverage->gaps.empty()) {
        std::vector<std::string> named;
        for (std::size_t i = 0; i < std::min(gapsNamed, coverage->gaps.size()); ++i) {
          const Gap& gap = coverage->gaps[i];
          named.push_back(fmt::format("{} to {} ({})", formatDayClock(gap.from), formatDayClock(gap.to),
                                      formatDuration(gap.length())));
        }
        add(Severity::Info, "gap-longer-than-window", Place{name, {}, {}},
            fmt::format("{} gap(s) longer than the match window by {} time; the largest: {}", coverage->gaps.size(),
                        which, fmt::join(named, ", ")),
            "give events inside a gap, over an hour from both sides, the missing marker");
      }
    }
  }

  void eventFindings(const EventsSummary& summary, int records, const FileFacts& eventFile,
                     const FileFacts& shipFile) {
    const Place place{eventFile.name, {}, {}};
    if (summary.eventsRead == 0) {
      const FileFacts& result = report_.files[resultIndex_];
      add(Severity::Warning, "no-events", place, "the event times file holds no complete event",
          result.exists ? fmt::format("write no line and leave {} as it is", result.name)
                        : fmt::format("write no line: {} is created empty", result.name));
      return;
    }
    if (records == 0) {
      add(Severity::Warning, "empty-series", Place{shipFile.name, {}, {}},
          "the ship data file holds no usable record", "give every event the missing marker");
      return;
    }
    const int byPrimary = summary.eventsRead - summary.matchedByPrimary;
    const int bySecondary = summary.eventsRead - summary.matchedBySecondary;
    if (byPrimary == 0 && bySecondary == 0) return;
    std::vector<int> lines;
    std::optional<int> first;
    for (const EventFacts& event : report_.events) {
      if (event.matchedByPrimary && event.matchedBySecondary) continue;
      if (!first) first = event.line;
      if (event.line && lines.size() < unmatchedLinesNamed) lines.push_back(*event.line);
    }
    add(Severity::Warning, "events-unmatched", Place{eventFile.name, first, {}},
        fmt::format("{} of {} event(s) have no record within the match window by primary time, {} by secondary "
                    "time{}",
                    byPrimary, summary.eventsRead, bySecondary,
                    lines.empty() ? std::string() : fmt::format("; first at line(s) {}", formatLines(lines))),
        "write the missing marker -99.9999 in their value columns");
  }

  void resultFile(int lines) {
    const FileFacts& file = report_.files[resultIndex_];
    ResultFileFacts result = resultFacts(file);
    const Place place{file.name, {}, {}};
    report_.outcome.kind = OutcomeKind::Complete;
    report_.outcome.exitStatus = 0;
    switch (file.state) {
      case FileState::Regular:
        if (file.readOnly && lines > 0) {
          add(Severity::Stop, "result-file-read-only", place, fmt::format("{} is read-only", file.name),
              "end with write to READONLY file at the first line");
          fatal(message::writeToReadOnly, resultUnit, file.resolvedName);
          result.fate = ResultFate::LeftAsItIs;
        } else {
          result.fate = lines > 0 ? ResultFate::Written : ResultFate::LeftAsItIs;
        }
        break;
      case FileState::WouldBeCreatedEmpty:
        result.fate = lines > 0 ? ResultFate::Written : ResultFate::CreatedEmpty;
        break;
      case FileState::Directory:
      case FileState::NoAccess:
        add(Severity::Stop, "result-file-not-writable", place,
            file.state == FileState::Directory ? fmt::format("{} is a directory", file.name)
                                               : fmt::format("{} can be neither written nor created", file.name),
            fmt::format("end with {} after reading both inputs", messageText(message::permissionDenied)));
        fatal(message::permissionDenied, resultUnit, file.resolvedName);
        result.fate = file.exists ? ResultFate::LeftAsItIs : ResultFate::NotCreated;
        break;
      case FileState::MissingDirectory:
      case FileState::RefusedName: {
        const int message = file.state == FileState::MissingDirectory ? message::fileNotFound : message::badFileName;
        add(Severity::Stop, "result-file-not-writable", place, fmt::format("{} cannot be opened", file.name),
            fmt::format("end with {} after reading both inputs", messageText(message)));
        fatal(message, resultUnit, file.resolvedName);
        result.fate = ResultFate::NotCreated;
        break;
      }
      case FileState::Pipe:
      case FileState::Device:
      case FileState::Other:
        notRead(file, "write its results into it");
        result.fate = ResultFate::Undetermined;
        break;
    }
    if (result.fate == ResultFate::Written) result.linesWritten = lines;
    report_.outcome.resultFile = result;
  }

  CheckReport report_;
  bool unread_ = false;  // an input or the result is a file the check does not read
  std::size_t resultIndex_ = static_cast<std::size_t>(-1);
};

}  // namespace

ConfigFacts describeConfig(std::int32_t runNumber, std::optional<Place> where, std::string_view pathRecord) {
  ConfigFacts config;
  config.runNumber = runNumber;
  config.runNumberPlace = std::move(where);
  config.runCode = runCodeText(runNumber);
  const std::string_view field = pathRecord.substr(0, std::min(pathRecord.size(), shipDataPathWidth));
  config.shipPathCut = pathRecord.size() > shipDataPathWidth;
  if (config.shipPathCut) config.shipPathCutText = std::string(pathRecord.substr(shipDataPathWidth));
  const std::size_t length = trimmedLength(field);
  config.shipPath = std::string(field.substr(0, length));
  config.shipPathTrailingBlanks = static_cast<int>(field.size() - length);
  return config;
}

CheckReport inspectRunDirectory(const std::string& directory) {
  Inspection inspection(directory);
  if (inspection.runConfigFile()) inspection.readConfig();
  return inspection.take();
}

CheckReport inspectRunDirectory(const std::string& directory, const ConfigFacts& config) {
  Inspection inspection(directory);
  if (inspection.runConfigFile()) inspection.fromConfig(config);
  return inspection.take();
}

}  // namespace shipmatch::check
