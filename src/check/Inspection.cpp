#include "check/Inspection.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "check/EventAnalysis.h"
#include "check/InputLoad.h"
#include "check/NearNames.h"
#include "check/ResultComparison.h"
#include "check/ReportNames.h"
#include "check/RunDirectoryView.h"
#include "check/SeriesAnalysis.h"
#include "check/FindingKinds.h"
#include "check/Wording.h"
#include "diagnostics/Condition.h"
#include "diagnostics/DiagnosticText.h"
#include "loading/RunConfig.h"
#include "run/RunSteps.h"

namespace shipmatch::check {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t gapsNamed = 3;
constexpr std::size_t unmatchedLinesNamed = 5;
const char* const quietly = "stop quietly (status 0, nothing printed, no result file written)";

std::string_view messageText(int message) {
  std::string_view text = messageTemplate(message);
  text = text.substr(0, text.find(','));
  return text.substr(0, text.find('\r'));
}

bool hasRole(const FileFacts& file, FileRole role) {
  return std::find(file.sameFileAs.begin(), file.sameFileAs.end(), role) != file.sameFileAs.end();
}

// The run configuration the run would have read, from what the check read.
RunConfig runConfigOf(const ConfigFacts& facts) {
  RunConfig config;
  config.runNumber = facts.runNumber;
  config.runCode = runCodeText(facts.runNumber);
  config.shipDataPath = facts.shipPath;
  config.shipDataPath.resize(shipDataPathWidth, ' ');
  config.shipDataPathLength = facts.shipPath.size();
  return config;
}

// A read the run makes that would wait for data: a pseudo-file with
// nothing to give yet, read without waiting.
bool readWouldWait(const Failure& failure) {
  return failure.message == message::readError && (failure.osError == EAGAIN || failure.osError == EWOULDBLOCK);
}

// The run walked over a view of the directory: its own steps decide how it
// ends. What the check adds above them (the files described, findings, the
// reading past the first refusal, the analysis) is this class's own.
class Inspection {
 public:
  explicit Inspection(const std::string& directory) : view_(directory) { report_.runDirectory = view_.path(); }

  // The whole run, mom.inp read as the run reads it.
  void wholeRun() {
    RunConfig config;
    std::optional<Failure> failure;
    try {
      failure = readConfiguration(view_, config);
    } catch (const RunUnforeseen& where) {
      return notRead(configFile(), where.state, false);
    }
    if (!configOpened(configFile(), failure)) return;
    // ==== The check's own reading of mom.inp, for what the run does not say ====
    RecordFile records;
    if (!view_.reread(RunFile::Config, records)) {
      report_.outcome.kind = OutcomeKind::Undetermined;
      return;
    }
    ConfigReading reading = readRunConfiguration(records, report_.files.front().name);
    for (Finding& finding : reading.findings) report_.findings.push_back(std::move(finding));
    if (failure) return fatal(*failure);
    if (!reading.config) {
      report_.outcome.kind = OutcomeKind::Undetermined;
      return;
    }
    fromConfig(*reading.config);
  }

  // The run with `config` standing for what it would read from mom.inp.
  void givenConfig(const ConfigFacts& config) {
    std::optional<Failure> failure;
    try {
      failure = view_.open(RunFile::Config, runConfigName);
    } catch (const RunUnforeseen& where) {
      return notRead(configFile(), where.state, false);
    }
    const FileFacts& file = configFile();
    if (!failure && file.exists && file.state == FileState::Regular && file.size > 0) {
      static_cast<void>(view_.close(RunFile::Config));
      return fromConfig(config);
    }
    // The run would read nothing from it: end of file at the first read.
    if (configOpened(file, failure ? failure : Failure{message::endOfFile, unitOf(RunFile::Config), file.resolvedName, 0, 1, 0})) {
      report_.outcome.kind = OutcomeKind::Undetermined;
    }
  }

  CheckReport take() {
    placeHints();
    return std::move(report_);
  }

 private:
  void add(std::string kind, std::optional<Place> place, std::string message,
           std::string runWould) {
    report_.findings.push_back(
        makeFinding(std::move(kind), std::move(place), std::move(message), std::move(runWould)));
  }

  std::size_t addFileIndex(FileFacts file) {
    report_.files.push_back(std::move(file));
    return report_.files.size() - 1;
  }

  const FileFacts& configFile() {
    if (report_.files.empty()) addFileIndex(view_.facts(RunFile::Config, FileRole::RunConfig, runConfigName));
    return report_.files.front();
  }

  // mom.inp as the run's open met it: false when the run ends with it
  // before reading anything from it.
  bool configOpened(const FileFacts& file, const std::optional<Failure>& failure) {
    const Place place{file.name, {}, {}};
    const UnitPrediction* opened = view_.opened(RunFile::Config);
    if (opened != nullptr && opened->failure) {
      const Failure& refused = *opened->failure;
      if (refused.message == message::permissionDenied) {
        add("run-config-not-accessible", place,
            file.state == FileState::Directory ? "mom.inp is a directory"
            : file.exists                      ? "mom.inp cannot be read"
                                               : "mom.inp does not exist and cannot be created",
            "end with permission to access file denied");
      } else {
        add("run-config-not-openable", place,
            fmt::format("mom.inp cannot be opened ({})", fileStateName(file.state)),
            fmt::format("end with {}", messageText(refused.message)));
      }
      fatal(refused);
      return false;
    }
    if (file.state == FileState::WouldBeCreatedEmpty) {
      add("run-config-missing", place, "mom.inp does not exist",
          "create it empty, then end with end-of-file during read");
      fatal(*failure);
      return false;
    }
    if (file.exists && file.size == 0 && failure && failure->message == message::endOfFile) {
      add("run-config-empty", place, "mom.inp is empty", "end with end-of-file during read");
      fatal(*failure);
      return false;
    }
    return true;
  }

  void fatal(const Failure& failure) {
    report_.outcome.kind = OutcomeKind::Fatal;
    report_.outcome.exitStatus = failure.message;
    report_.outcome.diagnosticLines = failureLines(failure);
  }

  void quietStop() {
    report_.outcome.kind = OutcomeKind::QuietStop;
    report_.outcome.exitStatus = 0;
  }

  // A pipe, a device, a pseudo-file or something else again: the run would
  // read it (or wait for it, or fail on it) in a way the check cannot tell
  // without reading it.
  void notRead(const FileFacts& file, FileState state, bool written) {
    const bool other = state != FileState::Pipe && state != FileState::Device;
    std::string runWould = state != FileState::Pipe ? (written ? "write its results into it" : "read from it")
                           : written                ? "wait for a reader, then write its results into it"
                                                    : "wait for a writer, then read it until every writer has closed it";
    add(other ? "file-is-other" : fmt::format("file-is-{}", fileStateName(state)),
        Place{file.name, {}, {}},
        fmt::format("{} is {}: the check does not read it", file.name,
                    state == FileState::Pipe     ? "a pipe"
                    : state == FileState::Device ? "a device"
                                                 : "a pseudo-file made as it is read, or neither a regular file, a "
                                                   "directory, a pipe nor a device"),
        std::move(runWould));
    report_.outcome.kind = OutcomeKind::Undetermined;
  }

  void configFindings(const ConfigFacts& config) {
    const std::optional<Place> pathPlace = config.shipPathPlace ? config.shipPathPlace : Place{runConfigName, {}, {}};
    if (config.runCode.find('*') != std::string::npos) {
      add("run-number-out-of-range", config.runNumberPlace,
          fmt::format("run number {} is outside 0 to 999: the run code is ***", config.runNumber),
          fmt::format("refuse the name times***.dat and {}", quietly));
    }
    if (config.shipPathCut) {
      add("ship-path-cut", pathPlace,
          fmt::format("the ship data path is longer than 100 characters: \"{}\" is cut away", config.shipPathCutText),
          fmt::format("open \"{}\"", config.shipPath));
    }
    if (config.shipPathTrailingBlanks > 0 && !config.shipPath.empty()) {
      add("ship-path-trailing-blanks", pathPlace,
          fmt::format("the ship data path ends in {} blank(s)", config.shipPathTrailingBlanks), "leave them out");
    }
  }

  // The run from its configuration on, walked over the view; then what the
  // check tells about each step.
  void fromConfig(const ConfigFacts& facts) {
    report_.config = facts;
    configFindings(facts);
    const RunConfig config = runConfigOf(facts);
    RunEnd end = RunComplete{};
    std::optional<RunUnforeseen> unforeseen;
    {
      RunTables tables;  // freed before the check's own reading
      try {
        end = runFromConfiguration(view_, config, tables);
      } catch (const RunUnforeseen& where) {
        unforeseen = where;
      }
    }

    eventIndex_ =
        addFileIndex(view_.facts(RunFile::Events, FileRole::EventTimes, runFileName(RunFile::Events, config)));
    shipIndex_ =
        addFileIndex(view_.facts(RunFile::Ship, FileRole::ShipData, runFileName(RunFile::Ship, config)));
    resultIndex_ =
        addFileIndex(view_.facts(RunFile::Result, FileRole::Result, runFileName(RunFile::Result, config)));
    relateSameFiles(report_.files);
    for (const std::size_t index : {eventIndex_, shipIndex_}) {
      report_.files[index].valuesShown = ownerMayRead(report_.files[index]);
    }
    const FileFacts& events = report_.files[eventIndex_];
    const FileFacts& ship = report_.files[shipIndex_];

    const bool outOfRange = config.runCode.find('*') != std::string::npos;
    const bool stopped = std::holds_alternative<RunQuietStop>(end);
    if (unforeseen) {
      const FileFacts& file = unforeseen->file == RunFile::Events ? events
                              : unforeseen->file == RunFile::Ship ? ship
                                                                  : report_.files[resultIndex_];
      notRead(file, unforeseen->state, unforeseen->file == RunFile::Result);
    }
    // A FIFO holds the run at its open.
    const auto waitsAt = [&](RunFile file) {
      return unforeseen && unforeseen->file == file && unforeseen->state == FileState::Pipe;
    };
    linkedResultFile(report_.files[resultIndex_]);
    if (waitsAt(RunFile::Events)) return stopBeforeResult();
    if (!openInput(events, "event times file", "read no event", !outOfRange)) return quietStopBefore(stopped);
    const UnitPrediction* shipOpen = view_.opened(RunFile::Ship);
    if (shipOpen != nullptr && shipOpen->open.lockedByOwnFile) {
      add("ship-path-names-event-file", Place{ship.name, {}, {}},
          "the ship data path names the event times file, which the run holds open already", quietly);
      return quietStopBefore(stopped);
    }
    if (waitsAt(RunFile::Ship)) return stopBeforeResult();
    if (!openInput(ship, "ship data file", "read no record", true)) return quietStopBefore(stopped);
    sameFileFindings(events, ship);
    load(events, ship, end, unforeseen);
  }

  // A quiet stop at an input's open.
  void quietStopBefore(bool stopped) {
    if (stopped) quietStop();
    stopBeforeResult();
  }

  // The open of an input file as the run met it; false when the run stops
  // quietly there.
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
        add("input-would-be-created-empty", place,
            fmt::format("the {} {} does not exist", what, file.name), fmt::format("create it empty and {}", emptyRead));
        return true;
      case FileState::Pipe:
      case FileState::Device:
        return true;  // told where the run would read it
      case FileState::RefusedName:
        if (file.name.empty()) {
          add("ship-path-empty", Place{runConfigName, {}, {}}, "the ship data path is empty", stop);
        } else if (explainName) {
          add("input-name-refused", place,
              fmt::format("the name of the {} is refused: it holds '*', is too long or is a loop of links", what),
              stop);
        }
        break;
      case FileState::Directory:
        add("input-is-directory", place, fmt::format("the {} {} is a directory", what, file.name), stop);
        break;
      case FileState::MissingDirectory:
        add("input-directory-missing", place,
            fmt::format("the directory of the {} {} does not exist", what, file.name), stop);
        break;
      case FileState::NoAccess:
        add("input-not-accessible", place,
            fmt::format("the {} {} can be neither read nor created", what, file.name), stop);
        break;
      case FileState::Locked:
        add("input-locked", place,
            fmt::format("another program holds a lock on the {} {}", what, file.name), stop);
        break;
      case FileState::Other:
        add("input-not-openable", place,
            fmt::format("the {} {} is neither a file, a directory, a pipe nor a device", what, file.name), stop);
        break;
    }
    return false;
  }

  void sameFileFindings(const FileFacts& events, const FileFacts& ship) {
    const Place place{ship.name, {}, {}};
    if (hasRole(ship, FileRole::RunConfig)) {
      add("ship-path-names-run-config", place, "the ship data path names mom.inp",
          "read the run configuration as ship data");
    }
    if (hasRole(ship, FileRole::Result)) {
      add("ship-path-names-result-file", place,
          fmt::format("the ship data path names the result file {}", report_.files[resultIndex_].name),
          "read it as ship data, then overwrite it with the results");
    }
    if (hasRole(events, FileRole::Result)) {
      add("event-file-is-result-file", Place{events.name, {}, {}},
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
      add("result-file-left-stale", Place{file.name, {}, {}},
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

  void load(const FileFacts& eventFile, const FileFacts& shipFile, const RunEnd& end,
            const std::optional<RunUnforeseen>& unforeseen) {
    // ==== Reader-based findings ====
    // The check's own reading, through the run's readers: what the reading
    // found (refused values with line and column, values left unchanged,
    // decimal commas, header lines, cut events), on past the first value
    // the run refuses.
    LoadedInputs inputs = loadInputs(view_, eventFile, shipFile);
    const auto shipFirst = std::stable_partition(inputs.findings.begin(), inputs.findings.end(), [&](const Finding& f) {
      return !f.place || f.place->file != shipFile.name;
    });
    report_.findings.insert(report_.findings.end(), inputs.findings.begin(), shipFirst);
    if (inputs.eventCapacityReached) {
      add("events-past-capacity", Place{eventFile.name, inputs.firstEventLineNotRead, {}},
          fmt::format("more than {} events: line {} and the rest are never read", eventCapacity,
                      inputs.firstEventLineNotRead.value_or(0)),
          "drop them without a word");
    }
    report_.findings.insert(report_.findings.end(), shipFirst, inputs.findings.end());
    if (inputs.refusedNotKept > 0) report_.findingsNotKept.push_back(KindCount{"value-refused", inputs.refusedNotKept});

    // How the run ends is its own steps' verdict.
    if (unforeseen && unforeseen->file != RunFile::Result) return stopBeforeResult();
    const RunFailed* failed = std::get_if<RunFailed>(&end);
    if (failed != nullptr && readWouldWait(failed->failure)) {
      const bool inEvents = failed->failure.unit == unitOf(RunFile::Events);
      const FileFacts& file = inEvents ? eventFile : shipFile;
      add("read-would-wait", Place{file.name, {}, {}},
          fmt::format("reading {} would wait for data (a pseudo-file?): the check does not wait", file.name),
          "wait until it gives data, then read it");
      report_.outcome.kind = OutcomeKind::Undetermined;
      return stopBeforeResult();
    }
    if (failed != nullptr && !view_.opened(RunFile::Result)) {
      fatal(failed->failure);
      // The picture still shows what could be read; no finding comes of it.
      describeSeriesAndEvents(inputs);
      return stopBeforeResult();
    }
    analyse(inputs, eventFile, shipFile);
    resultFile(end, unforeseen, inputs.eventLines);
  }

  // The series and the events as read, each event placed against the series.
  SeriesSummary describeSeriesAndEvents(const LoadedInputs& inputs) {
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
    report_.series = summary;
    return summary;
  }

  void analyse(const LoadedInputs& inputs, const FileFacts& eventFile, const FileFacts& shipFile) {
    const SeriesSummary summary = describeSeriesAndEvents(inputs);
    EventsSummary eventsSummary = summariseEvents(report_.events);
    eventsSummary.capacityReached = inputs.eventCapacityReached;
    eventsSummary.firstLineNotRead = inputs.firstEventLineNotRead;

    seriesFindings(summary, shipFile);
    eventFindings(eventsSummary, inputs.series.count, eventFile, shipFile);
    report_.eventsSummary = eventsSummary;
  }

  void seriesFindings(const SeriesSummary& summary, const FileFacts& shipFile) {
    const std::string& name = shipFile.name;
    if (summary.readLimitReached) {
      add("reads-past-limit", Place{name, summary.firstLineNotRead, {}},
          fmt::format("more than {} records: line {} and the rest are never read", shipReadLimit,
                      summary.firstLineNotRead.value_or(0)),
          "drop them without a word");
    }
    if (summary.recordsRejected > 0) {
      std::optional<int> first;
      if (!summary.firstRejectedLines.empty()) first = summary.firstRejectedLines.front();
      add("missing-value-rows", Place{name, first, {}},
          fmt::format("{} record(s) carry the missing-value mark (column 3: {}, column 4: {}, column 5: {}); "
                      "first at line(s) {}",
                      summary.recordsRejected, summary.rejectedByColumn[0], summary.rejectedByColumn[1],
                      summary.rejectedByColumn[2], formatLines(summary.firstRejectedLines)),
          "leave them out of the series");
    }
    for (const auto& [which, coverage] : {std::pair{"primary", &summary.primary}, {"secondary", &summary.secondary}}) {
      if (coverage->outOfOrder > 0) {
        add("times-out-of-order", Place{name, {}, {}},
            fmt::format("{} record(s) have a {} time below the record before (the first is stored record {})",
                        coverage->outOfOrder, which, coverage->firstOutOfOrderRow.value_or(0)),
            "match them all the same: nearest in time, the first in the file among equals");
      }
      if (coverage->repeated > 0) {
        add("times-repeated", Place{name, {}, {}},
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
        add("gap-longer-than-window", Place{name, {}, {}},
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
      add("no-events", place, "the event times file holds no complete event",
          result.exists ? fmt::format("write no line and leave {} as it is", result.name)
                        : fmt::format("write no line: {} is created empty", result.name));
      return;
    }
    if (records == 0) {
      add("empty-series", Place{shipFile.name, {}, {}},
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
    if (summary.unmatched == summary.eventsRead) {
      add("every-event-unmatched", Place{eventFile.name, first, {}},
          fmt::format("none of the {} event(s) has a record within the match window by either time",
                      summary.eventsRead),
          "write the missing marker -99.9999 in the value columns of every line");
      return;
    }
    add("events-unmatched", Place{eventFile.name, first, {}},
        fmt::format("{} of {} event(s) have no record within the match window by primary time, {} by secondary "
                    "time{}",
                    byPrimary, summary.eventsRead, bySecondary,
                    lines.empty() ? std::string() : fmt::format("; first at line(s) {}", formatLines(lines))),
        "write the missing marker -99.9999 in their value columns");
  }

  void resultFile(const RunEnd& end, const std::optional<RunUnforeseen>& unforeseen,
                  const std::vector<int>& eventLines) {
    const FileFacts& file = report_.files[resultIndex_];
    ResultFileFacts result = resultFacts(file);
    const Place place{file.name, {}, {}};
    const UnitPrediction* opened = view_.opened(RunFile::Result);
    const int lines = static_cast<int>(view_.resultRecords().size());
    report_.outcome.kind = OutcomeKind::Complete;
    report_.outcome.exitStatus = 0;
    if (unforeseen) {
      report_.outcome.kind = OutcomeKind::Undetermined;
      result.fate = ResultFate::Undetermined;
    } else if (opened != nullptr && opened->failure) {
      const int message = opened->failure->message;
      std::string what = file.state == FileState::Directory ? fmt::format("{} is a directory", file.name)
                         : file.state == FileState::NoAccess
                             ? fmt::format("{} can be neither written nor created", file.name)
                         : file.state == FileState::Locked ? fmt::format("another program holds a lock on {}", file.name)
                                                           : fmt::format("{} cannot be opened", file.name);
      add("result-file-not-writable", place, std::move(what),
          fmt::format("end with {} after reading both inputs", messageText(message)));
      fatal(*opened->failure);
      result.fate = file.exists ? ResultFate::LeftAsItIs : ResultFate::NotCreated;
    } else if (const RunFailed* failed = std::get_if<RunFailed>(&end)) {
      if (failed->failure.message == message::writeToReadOnly) {
        add("result-file-read-only", place, fmt::format("{} is read-only", file.name),
            "end with write to READONLY file at the first line");
      }
      fatal(failed->failure);
      result.fate = file.exists ? ResultFate::LeftAsItIs : ResultFate::CreatedEmpty;
    } else if (lines > 0) {
      result.fate = ResultFate::Written;
    } else {
      result.fate = file.exists ? ResultFate::LeftAsItIs : ResultFate::CreatedEmpty;
    }
    if (result.fate == ResultFate::Written) {
      result.linesWritten = lines;
      report_.outcome.resultRecords = view_.resultRecords();
    }
    if (report_.outcome.kind == OutcomeKind::Complete) compareWithHeld(result, eventLines);
    report_.outcome.resultFile = result;
  }

  // The existing result file against the lines the run would write: the
  // bytes are read through the view's read-only descriptor, no further than
  // those lines reach.
  void compareWithHeld(ResultFileFacts& result, const std::vector<int>& eventLines) {
    const UnitPrediction* opened = view_.opened(RunFile::Result);
    const FileFacts& file = report_.files[resultIndex_];
    if (!file.exists || file.state != FileState::Regular || opened == nullptr || opened->open.type != S_IFREG) return;
    const std::vector<std::string>& records = view_.resultRecords();
    std::size_t wanted = 1;
    for (const std::string& record : records) wanted += record.size() + 2;
    const std::optional<std::string> held = readHeld(opened->open.view.get(), wanted);
    if (!held) return;
    const ResultComparison comparison =
        compareResultFile(LinesWritten{records, eventLines, report_.files[eventIndex_].name}, *held);
    result.current = comparison.current;
    result.firstDifference = comparison.firstDifference;
    if (comparison.current || result.fate != ResultFate::Written) return;
    const ResultDifference& difference = *comparison.firstDifference;
    std::string where = difference.field.empty() ? "holds lines the run would not write"
                                                 : fmt::format("differs in its {}", difference.field);
    if (difference.eventPlace) {
      where += fmt::format(" (the event of {}:{})", difference.eventPlace->file, *difference.eventPlace->line);
    }
    add("result-file-not-current", Place{file.name, difference.line, difference.column},
        fmt::format("{} is not what its inputs give: line {} {}", file.name, difference.line, where),
        fmt::format("replace it with {} fresh line(s)", records.size()));
  }

  // Up to `limit` bytes of the file open as `handle`, from its start; none
  // when it cannot be read.
  static std::optional<std::string> readHeld(int handle, std::size_t limit) {
    if (handle < 0) return std::nullopt;
    std::string bytes(limit, '\0');
    std::size_t got = 0;
    while (got < limit) {
      const ssize_t read = ::pread(handle, bytes.data() + got, limit - got, static_cast<off_t>(got));
      if (read < 0 && errno == EINTR) continue;
      if (read < 0) return std::nullopt;
      if (read == 0) break;
      got += static_cast<std::size_t>(read);
    }
    bytes.resize(got);
    return bytes;
  }

  // Whether the owner of the run directory may read `file`, by its
  // permission bits: a check with more rights than the owner (root looking
  // into a user's directory) must not show what the owner could not see.
  bool ownerMayRead(const FileFacts& file) const {
    struct stat directory {};
    struct stat info {};
    if (!file.exists || ::stat(view_.path().c_str(), &directory) != 0 || ::stat(file.accessPath.c_str(), &info) != 0) {
      return true;
    }
    if (directory.st_uid == ::geteuid()) return true;  // the check has the owner's rights, no more
    if (info.st_uid == directory.st_uid) return (info.st_mode & S_IRUSR) != 0;
    if (const passwd* owner = ::getpwuid(directory.st_uid)) {
      std::vector<gid_t> groups(64);
      int count = static_cast<int>(groups.size());
      if (::getgrouplist(owner->pw_name, owner->pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        ::getgrouplist(owner->pw_name, owner->pw_gid, groups.data(), &count);
      }
      groups.resize(static_cast<std::size_t>(std::max(count, 0)));
      if (std::find(groups.begin(), groups.end(), info.st_gid) != groups.end()) return (info.st_mode & S_IRGRP) != 0;
    }
    return (info.st_mode & S_IROTH) != 0;
  }

  // A result file that is a symbolic link out of the run directory, or to a
  // file of another owner: the run would overwrite the link's target.
  void linkedResultFile(const FileFacts& file) {
    std::error_code error;
    fs::path target = file.accessPath;
    for (int hops = 0; hops < 40 && fs::is_symlink(target, error); ++hops) {
      const fs::path next = fs::read_symlink(target, error);
      if (error) return;
      target = next.is_absolute() ? next : target.parent_path() / next;
    }
    if (target == fs::path(file.accessPath)) return;  // no link
    target = fs::weakly_canonical(target, error);
    const fs::path directory = fs::canonical(view_.path(), error);
    if (error) return;
    const std::string inside = directory.string() + "/";
    const bool outside = !target.string().starts_with(inside);
    struct stat owner {};
    struct stat info {};
    const bool otherOwner = ::stat(directory.c_str(), &owner) == 0 && ::stat(target.c_str(), &info) == 0 &&
                            info.st_uid != owner.st_uid;
    if (!outside && !otherOwner) return;
    add("result-file-link-elsewhere", Place{file.name, {}, {}},
        fmt::format("{} is a symbolic link to {}, {}", file.name, target.string(),
                    outside ? "outside the run directory" : "a file of another owner"),
        fmt::format("overwrite {}", target.string()));
  }

  // Where each fix goes when not at the finding's own place (mom.inp holds
  // the names), and what stands near a name the run would not find.
  void placeHints() {
    if (!report_.config || resultIndex_ >= report_.files.size()) return;
    const ConfigFacts& config = *report_.config;
    const FileFacts& events = report_.files[eventIndex_];
    const FileFacts& ship = report_.files[shipIndex_];
    const auto about = [&](const Finding& finding, const FileFacts& file) {
      return finding.place && finding.place->file == file.name;
    };
    for (Finding& finding : report_.findings) {
      const std::string_view kind = finding.kind;
      const bool onEvents = about(finding, events);
      const bool onShip = about(finding, ship);
      // Kinds mended by naming another file: the names come from mom.inp.
      const bool named = kind == "input-would-be-created-empty" || kind == "input-directory-missing" ||
                         kind == "input-is-directory" || kind == "input-name-refused";
      if (kind.starts_with("ship-path-") || kind == "empty-series" || kind == "every-event-unmatched" ||
          (onShip && named)) {
        finding.hintPlace = config.shipPathPlace;
      } else if (kind == "event-file-is-result-file" || kind == "no-events" || (onEvents && named)) {
        finding.hintPlace = config.runNumberPlace;
      }
      if (finding.hintPlace && finding.place && finding.hintPlace->file == finding.place->file &&
          finding.hintPlace->line == finding.place->line && finding.hintPlace->column == finding.place->column) {
        finding.hintPlace.reset();
      }
      const bool missingOrEmpty = kind == "input-would-be-created-empty" || kind == "no-events" || kind == "empty-series";
      if (!missingOrEmpty) continue;
      const FileFacts& file = kind == "no-events" || onEvents ? events : ship;
      std::string told;
      if (file.exists && file.state == FileState::Regular && file.size == 0) {
        told = fmt::format("{} is empty (0 bytes, modified {}), as a run leaves a missing input it creates; ",
                           file.name, file.modified ? formatFileTime(*file.modified) : "at an unknown time");
      }
      told += nearNamesOf(file, &file == &events);
      finding.hint = told + finding.hint;
    }
  }

  // "Did you mean": names a small edit away from `file`'s in its folder and,
  // for the event file, the run numbers whose event files stand beside it.
  std::string nearNamesOf(const FileFacts& file, bool eventFile) const {
    const std::string::size_type slash = file.accessPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : file.accessPath.substr(0, std::max<std::size_t>(slash, 1));
    const std::string base = slash == std::string::npos ? file.accessPath : file.accessPath.substr(slash + 1);
    const std::vector<std::string> names = directoryEntries(folder);
    std::string told;
    const std::vector<std::string> near = nearNames(base, names);
    if (!near.empty()) told = fmt::format("did you mean {}? ", fmt::join(near, " or "));
    if (eventFile) {
      const std::vector<int> runs = eventFileRunNumbers(names);
      if (!runs.empty()) {
        told += fmt::format("event files stand here for run(s) {}; ",
                            fmt::join(runs.begin(), runs.begin() + static_cast<long>(std::min<std::size_t>(runs.size(), 5)), ", "));
      }
    }
    return told;
  }

  RunDirectoryView view_;
  CheckReport report_;
  std::size_t eventIndex_ = static_cast<std::size_t>(-1);
  std::size_t shipIndex_ = static_cast<std::size_t>(-1);
  std::size_t resultIndex_ = static_cast<std::size_t>(-1);
};

}  // namespace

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

CheckReport inspectRunDirectory(const std::string& directory) {
  Inspection inspection(directory);
  inspection.wholeRun();
  return inspection.take();
}

CheckReport inspectRunDirectory(const std::string& directory, const ConfigFacts& config) {
  Inspection inspection(directory);
  inspection.givenConfig(config);
  return inspection.take();
}

}  // namespace shipmatch::check
