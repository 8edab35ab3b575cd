/*
 * Predicts how a run would go over a directory by walking the run's own steps over a read-only
 * view with a listener attached, then turning what those steps reported into file entries,
 * findings and a verdict. Inspection owns the view, the walk and the report it builds. run() lets
 * walkRun drive the steps and then calls describe(), which adds the file entries in the run's
 * order (config, events, ship, result) and draws findings file by file, returning at the first
 * step the run would not pass. Every return after the result entry exists goes through
 * stopBeforeResult, so that file's fate is still reported.
 */
#include "check/Inspection.h"

#include <fmt/format.h>

#include <cerrno>
#include <optional>
#include <utility>
#include <variant>

#include "check/DataFindings.h"
#include "check/EventAnalysis.h"
#include "check/FileFindings.h"
#include "check/FindingKinds.h"
#include "check/FindingList.h"
#include "check/Hints.h"
#include "check/ReadFindings.h"
#include "check/ResultFindings.h"
#include "check/RunDirectoryView.h"
#include "check/RunWalk.h"
#include "check/SeriesAnalysis.h"
#include "diagnostics/Condition.h"
#include "diagnostics/DiagnosticText.h"
#include "loading/RunConfig.h"
#include "run/RunSteps.h"

namespace shipmatch::check {
namespace {

// A read the run makes that would wait for data: a file with nothing to
// give yet, read without waiting.
bool readWouldWait(const RunEnd& end) {
  // Only a RunFailed end counts, and only when its message is the read error; EAGAIN and
  // EWOULDBLOCK are both compared because the two codes need not be equal on every platform.
  const RunFailed* failed = std::get_if<RunFailed>(&end);
  return failed != nullptr && failed->failure.message == message::readError &&
         (failed->failure.osError == EAGAIN || failed->failure.osError == EWOULDBLOCK);
}

// The verdict, from how the run's own steps end.
PredictedOutcome outcomeOf(const RunEnd& end, bool undetermined) {
  PredictedOutcome outcome;
  // An undetermined check wins over however the steps ended, and it sets no exit status and no
  // diagnostic lines.
  if (undetermined) {
    outcome.kind = OutcomeKind::Undetermined;
    return outcome;
  }
  if (const RunFailed* failed = std::get_if<RunFailed>(&end)) {
    outcome.kind = OutcomeKind::Fatal;
    // The failure's message value is what stands as the exit status, and its text is split into
    // the lines a person would see.
    outcome.exitStatus = failed->failure.message;
    outcome.diagnosticLines = failureLines(failed->failure);
  } else {
    // Any end that is neither RunFailed nor RunQuietStop counts as Complete; both of these exit
    // with status 0.
    outcome.kind = std::holds_alternative<RunQuietStop>(end) ? OutcomeKind::QuietStop : OutcomeKind::Complete;
    outcome.exitStatus = 0;
  }
  return outcome;
}

// The run walked over a view of the directory with the check listening;
// then what the check tells about each step, from what the run told.
class Inspection {
 public:
  Inspection(const std::string& directory, std::optional<std::string> runConfigText)
      : view_(directory, std::move(runConfigText)),
        walk_(findingsListedPerKind, [this](std::size_t lines) { view_.expectLines(lines); }) {
    report_.runDirectory = view_.path();
  }

  CheckReport run() {
    // This value only gives the variant a state before the block; walkRun always overwrites it.
    RunEnd end = RunComplete{};
    {
      RunTables tables;  // the run's own tables, freed before the findings
      end = walkRun(view_, tables, &walk_);
    }
    describe(end);
    // Hints need both input entries. shipIndex_ keeps its sentinel when describe stopped before
    // adding it, and the event entry is always added first, so this one test covers both.
    if (shipIndex_ < report_.files.size()) placeHints(report_, eventIndex_, shipIndex_);
    return std::move(report_);
  }

 private:
  std::size_t addFile(FileFacts file) {
    report_.files.push_back(std::move(file));
    return report_.files.size() - 1;
  }

  // Config is always entry 0 because describe adds it first. Events, Ship and Result are valid
  // here only after describe has added their entries.
  const FileFacts& fileOf(RunFile file) const {
    switch (file) {
      case RunFile::Config: return report_.files.front();
      case RunFile::Events: return report_.files[eventIndex_];
      case RunFile::Ship: return report_.files[shipIndex_];
      case RunFile::Result: return report_.files[resultIndex_];
    }
    // This is reached only for a value outside the four enumerators.
    return report_.files.front();
  }

  void describe(const RunEnd& end) {
    const WalkFacts& walked = walk_.facts();
    const RunFailed* failed = std::get_if<RunFailed>(&end);
    const std::optional<Failure> failure = failed != nullptr ? std::optional(failed->failure) : std::nullopt;
    const std::optional<Unforeseen>& unforeseen = view_.unforeseen();
    const bool unreadable = view_.unreadable().has_value();
    // The outcome is undetermined when the view met a state it did not foresee, found a file it
    // cannot read, or the run's read would wait. The check cannot vouch for the run's own end in
    // any of these cases.
    report_.outcome = outcomeOf(end, unforeseen || unreadable || readWouldWait(end));
    std::vector<Finding>& out = report_.findings;
    // If addFile reallocated, `config`, `events`, `ship` and `result` would dangle, so room for
    // every entry in runFiles is made up front.
    report_.files.reserve(std::size(runFiles));  // the references below stay

    const FileFacts& config = report_.files[addFile(view_.facts(RunFile::Config, FileRole::RunConfig, runConfigName))];
    // An unforeseen state on the config ends the check here, before any input entry is added.
    if (unforeseen && unforeseen->file == RunFile::Config) return notReadFinding(out, config, unforeseen->state);
    const UnitPrediction* configOpen = view_.opened(RunFile::Config);
    // A false return means the run would stop while opening the config, so nothing further can be
    // told.
    if (!configOpenFindings(out, config, configOpen != nullptr ? configOpen->failure : std::nullopt, failure)) return;
    if (walked.config) configFindings(out, walked);
    // Without a parsed run config the input names are unknown, so no further file entry is added.
    // A failure at this point is reported against reading the config.
    if (!walked.runConfig) {
      if (unreadable) return cannotRead(config);
      if (failure) configReadFailureFinding(out, walked, *failure, config.name);
      return;
    }
    report_.config = *walked.config;

    const RunConfig& runConfig = *walked.runConfig;
    // The three names come from the run config, and they are added in the run's order: events,
    // ship, result.
    eventIndex_ = addFile(view_.facts(RunFile::Events, FileRole::EventTimes, runFileName(RunFile::Events, runConfig)));
    shipIndex_ = addFile(view_.facts(RunFile::Ship, FileRole::ShipData, runFileName(RunFile::Ship, runConfig)));
    resultIndex_ = addFile(view_.facts(RunFile::Result, FileRole::Result, runFileName(RunFile::Result, runConfig)));
    // This runs only once all entries exist, so each entry's sameFileAs can name any of the
    // others.
    relateSameFiles(report_.files);
    for (const std::size_t index : {eventIndex_, shipIndex_}) {
      // Values are quoted only for the two input files, and only when the file's owner may read
      // them.
      report_.files[index].valuesShown = ownerMayRead(report_.files[index], view_.path());
    }
    const FileFacts& events = report_.files[eventIndex_];
    const FileFacts& ship = report_.files[shipIndex_];
    const FileFacts& result = report_.files[resultIndex_];

    // An unforeseen state on any file gets its finding first, even when the check goes on past
    // that file.
    if (unforeseen) notReadFinding(out, fileOf(unforeseen->file), unforeseen->state);
    linkedResultFinding(out, result, view_.path());
    const auto stopsAt = [&](RunFile file) { return unforeseen && unforeseen->file == file; };
    if (stopsAt(RunFile::Events)) return stopBeforeResult();
    const bool codeRefused = runConfig.runCode.find('*') != std::string::npos;
    if (!inputOpenFindings(out, events, "event times file", "read no event", !codeRefused)) return stopBeforeResult();
    const UnitPrediction* shipOpen = view_.opened(RunFile::Ship);
    // Here the run would stop quietly and write nothing, so the check goes no further than the
    // result's fate.
    if (shipOpen != nullptr && shipOpen->open.lockedByOwnFile) {
      out.push_back(makeFinding(FindingKind::ShipPathNamesEventFile, Place{ship.name, {}, {}},
                                "the ship data path names the event times file, which the run holds open already",
                                "stop quietly (status 0, nothing printed, no result file written)"));
      return stopBeforeResult();
    }
    if (stopsAt(RunFile::Ship)) return stopBeforeResult();
    if (!inputOpenFindings(out, ship, "ship data file", "read no record", true)) return stopBeforeResult();
    sameFileFindings(out, events, ship, result);
    // Read findings come before the unreadable check, so that what the loaders told is still
    // shown.
    readFindings(events, ship, failure);
    if (unreadable) {
      cannotRead(fileOf(*view_.unreadable()));
      return stopBeforeResult();
    }
    if (readWouldWait(end)) {
      // `failure` is set here because readWouldWait only holds for a RunFailed end; its unit picks
      // the file that would wait.
      const FileFacts& file = failure->unit == unitOf(RunFile::Events) ? events : ship;
      out.push_back(makeFinding(
          FindingKind::ReadWouldWait, Place{file.name, {}, {}},
          fmt::format("reading {} would wait for data (a pseudo-file?): the check does not wait", file.name),
          "wait until it gives data, then read it"));
      return stopBeforeResult();
    }
    // The run failed without ever opening the result file, so there is no result to compare
    // against.
    if (failed != nullptr && view_.opened(RunFile::Result) == nullptr) {
      // The picture still shows what could be read; no finding comes of it.
      describeSeriesAndEvents();
      return stopBeforeResult();
    }
    analyse(events, ship, result);
    report_.outcome.resultFile = resultAtTheEnd(
        out, result, end, report_.outcome.kind,
        ResultWalked{view_.opened(RunFile::Result), view_.written(), view_.linesWritten(), walked.eventLines, events.name});
    // The written text is moved out of the view only when the result would actually be written.
    if (report_.outcome.resultFile->fate == ResultFate::Written) report_.outcome.resultText = view_.takeWritten();
  }

  void cannotRead(const FileFacts& file) {
    report_.findings.push_back(makeFinding(FindingKind::CheckCannotRead, Place{file.name, {}, {}},
                                           fmt::format("the check cannot read {}", file.name),
                                           "read it as the run's user may"));
  }

  // The file the run would have written, when it stops before opening it.
  void stopBeforeResult() {
    // Nothing is said while the result entry has not been added, which is when resultIndex_ still
    // holds its sentinel.
    if (resultIndex_ >= report_.files.size()) return;
    report_.outcome.resultFile = resultBeforeItsOpen(report_.findings, report_.files[resultIndex_], report_.outcome.kind);
  }

  // What the loaders told of both inputs, in the run's order: the event
  // file, then the ship file.
  void readFindings(const FileFacts& events, const FileFacts& ship, const std::optional<Failure>& failure) {
    const WalkFacts& walked = walk_.facts();
    std::vector<Finding>& out = report_.findings;
    // When the run did not fail, a default Failure stands in, so both refusedValueFindings calls
    // get something to compare against.
    const Failure first = failure.value_or(Failure{});
    refusedValueFindings(out, walked, events, first);
    inputNoteFindings(out, walked.eventNotes, events,
                      InputWords{"event", FindingKind::LastEventCutShort,
                                 "leave those values as they were: an event's day at the previous event's, its tag, "
                                 "hour, minute and second at 0"});
    if (walked.eventNotes.capacityReached) {
      out.push_back(makeFinding(FindingKind::EventsPastCapacity,
                                Place{events.name, walked.eventNotes.firstLineNotRead, {}},
                                fmt::format("more than {} events: line {} and the rest are never read", eventCapacity,
                                            walked.eventNotes.firstLineNotRead.value_or(0)),
                                "drop them without a word"));
    }
    refusedValueFindings(out, walked, ship, first);
    inputNoteFindings(out, walked.shipNotes, ship,
                      InputWords{"record", FindingKind::LastRecordCutShort,
                                 "leave those columns at the previous record's values (screened and stored as such)"});
    // This counts the short lines that were found but not kept, summed over both inputs. For
    // example, 12 short event lines with 10 kept plus 3 short ship lines with 3 kept gives 2.
    const int shortNotKept = static_cast<int>(walked.eventNotes.ranShortCount - walked.eventNotes.ranShort.size() +
                                              walked.shipNotes.ranShortCount - walked.shipNotes.ranShort.size());
    if (shortNotKept > 0) report_.findingsNotKept.push_back(KindCount{FindingKind::LineRanShort, shortNotKept});
    if (walked.refusedNotKept > 0) {
      report_.findingsNotKept.push_back(KindCount{FindingKind::ValueRefused, walked.refusedNotKept});
    }
  }

  // The series and the events as read, each event placed against the series.
  SeriesSummary describeSeriesAndEvents() {
    WalkFacts& walked = walk_.facts();

    SeriesSummary summary;
    // The summary is filled from the walk's counts and notes of the ship file.
    summary.recordsRead = walked.shipReads;
    summary.recordsStored = walked.shipKept;
    summary.recordsRejected = walked.shipRejected;
    summary.rejectedByColumn = walked.rejectedByColumn;
    summary.firstRejectedLines = walked.firstRejectedLines;
    summary.readLimitReached = walked.shipNotes.capacityReached;
    summary.firstLineNotRead = walked.shipNotes.firstLineNotRead;
    summary.primary = walked.primaryCoverage.coverage();
    summary.secondary = walked.secondaryCoverage.coverage();
    report_.events = describeEvents(walked.events, walked.eventLines, walked.matches, summary);
    report_.series = summary;
    return summary;
  }

  void analyse(const FileFacts& events, const FileFacts& ship, const FileFacts& result) {
    const WalkFacts& walked = walk_.facts();
    // Findings about the series are always drawn here; findings about the events depend on the
    // test below.
    const SeriesSummary summary = describeSeriesAndEvents();
    seriesFindings(report_.findings, summary, ship.name);
    // Without the run's matches (it ends before it writes) nothing is said of them.
    if (!walked.matched && !walked.events.empty() && summary.recordsStored > 0) return;
    EventsSummary eventsSummary = summariseEvents(report_.events);
    // summariseEvents sees only report_.events, so the capacity facts are copied in from the event
    // notes.
    eventsSummary.capacityReached = walked.eventNotes.capacityReached;
    eventsSummary.firstLineNotRead = walked.eventNotes.firstLineNotRead;
    eventFindings(report_.findings, eventsSummary, report_.events, summary.recordsStored, events, ship, result);
    report_.eventsSummary = eventsSummary;
  }

  RunDirectoryView view_;
  RunWalk walk_;
  CheckReport report_;
  // The cast gives the largest size_t, which is never a valid index, so the `< size()` tests read
  // it as not yet added.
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
  // The text is split at '\n'. A trailing '\r' is dropped so that CRLF text gives the same lines,
  // and empty lines are skipped. For example, "a\r\n\nb" gives {"a", "b"}.
  while (start < text.size()) {
    // When no '\n' remains, find returns npos; clamping it to size() takes the last piece.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string line = text.substr(start, end - start);
    while (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(std::move(line));
    // Past the last piece, start goes beyond size() and the loop ends.
    start = end + 1;
  }
  return lines;
}

// Each call builds a fresh Inspection and runs it exactly once.
CheckReport inspectRunDirectory(const std::string& directory) { return Inspection(directory, std::nullopt).run(); }

CheckReport inspectRunDirectory(const std::string& directory, std::string_view runConfigText) {
  return Inspection(directory, std::string(runConfigText)).run();
}

}  // namespace shipmatch::check
