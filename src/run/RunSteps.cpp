/*
 * Runs the steps from mom.inp to the result file over any RunFiles and hands back how the run
 * ended as a RunEnd. readConfiguration opens, reads and closes mom.inp, which frees unit 1 for the
 * event file. runFromConfiguration then opens both inputs, loads and matches them, opens the
 * result file, writes one line per event and closes everything. Every step goes through StepFiles,
 * which passes calls on to RunFiles and, where a listener is set, tells it each open and each
 * close of a file that opened. A failed input open is the quiet stop; every other failure is
 * fatal.
 */
#include "run/RunSteps.h"

#include <array>
#include <utility>

#include "diagnostics/Condition.h"
#include "loading/TellingLoad.h"
#include "matching/Matcher.h"
#include "matching/ResultWriter.h"
#include "run/RunObserver.h"

namespace shipmatch {
namespace {

// Wraps a failure as the end that reports its diagnostic.
RunEnd fatal(Failure failure) { return RunFailed{std::move(failure)}; }

// The run's files as its steps use them, each open and close told to the
// listener where there is one.
class StepFiles {
 public:
  StepFiles(RunFiles& files, RunObserver* listener) : files_(files), listener_(listener) {}

  RunObserver* listener() const { return listener_; }

  // Files are marked opened only with a listener and only on success, so a close is never told for
  // a failed or untold open.
  [[nodiscard]] std::optional<Failure> open(RunFile file, std::string_view name) {
    std::optional<Failure> failure = files_.open(file, name);
    if (listener_ != nullptr) {
      if (!failure) opened_[index(file)] = true;
      listener_->fileOpened(file, name, failure);
    }
    return failure;
  }
  RecordFile& input(RunFile file) { return files_.input(file); }
  [[nodiscard]] std::optional<Failure> write(RunFile file, std::string_view record) {
    return files_.write(file, record);
  }
  // The close is told even when it failed, since the file was still handed to the close.
  [[nodiscard]] std::optional<Failure> close(RunFile file) {
    std::optional<Failure> failure = files_.close(file);
    tellClosed(file);
    return failure;
  }
  // Every unit is closed first; then each file still marked opened is told, in runFiles order,
  // whether or not a close failed.
  [[nodiscard]] std::optional<Failure> closeAll() {
    std::optional<Failure> failure = files_.closeAll();
    for (const RunFile file : runFiles) tellClosed(file);
    return failure;
  }

 private:
  static std::size_t index(RunFile file) { return static_cast<std::size_t>(file); }
  void tellClosed(RunFile file) {
    // Clearing the mark keeps a file closed on its own from being told again by closeAll.
    if (listener_ == nullptr || !opened_[index(file)]) return;
    opened_[index(file)] = false;
    listener_->fileClosed(file);
  }

  RunFiles& files_;
  RunObserver* listener_;
  // One mark per RunFile, indexed by its enumerator value, from Config at 0 to Result at 3.
  std::array<bool, std::size(runFiles)> opened_{};
};

// Every unit closed at the end; a close that fails is fatal after all.
RunEnd closingAll(StepFiles& files, RunEnd end) {
  // A failed close replaces the given end, even a complete run or a quiet stop.
  if (std::optional<Failure> failure = files.closeAll()) return fatal(std::move(*failure));
  return end;
}

// One result line for each of `count` events, in order.
template <typename RowOf>
std::optional<Failure> writeResultLines(StepFiles& files, int count, RowOf rowOf) {
  std::array<char, resultLineLength> line;
  // Writing stops at the first failed write; lines already written stay out. Called only where
  // events.count > 0.
  for (std::size_t row = 0; row < static_cast<std::size_t>(count); ++row) {
    if (std::optional<Failure> failure = files.write(RunFile::Result, buildResultLine(line, rowOf(row)))) {
      return failure;
    }
  }
  return std::nullopt;
}

// Both inputs loaded: the events into the table, the ship file matched as
// it is read (or kept where the stream cannot serve). Gives the failure
// that ends the run.
std::optional<Failure> loadInputs(StepFiles& files, RunTables& tables) {
  RunObserver* const listener = files.listener();
  // The table's memory comes first; without it the run ends short of memory before any record is
  // read.
  tables.events = allocateEventTable();
  if (!tables.events) return outOfMemory();
  RecordFile& eventFile = files.input(RunFile::Events);
  if (listener == nullptr) {
    if (std::optional<Failure> failure = loadEventTable(eventFile, *tables.events)) return failure;
  } else if (TellingLoadEnd end = loadEventTableTelling(eventFile, *tables.events, *listener); end.failure) {
    // Asked to read on, the listener hears the ship file too, as read.
    if (end.readOnAsked) {
      tables.series = std::make_unique<ShipSeries>();
      (void)loadShipSeriesTelling(files.input(RunFile::Ship), *tables.series, *listener);
    }
    return std::move(end.failure);
  }
  // The event file is closed before matching, even where the ship load then fails.
  if (std::optional<Failure> failure = files.close(RunFile::Events)) return failure;

  // Built from the loaded events; streams() decides whether ship records are matched as read or
  // the whole series is kept.
  tables.stream = StreamMatcher::forEvents(*tables.events);
  if (!tables.stream) return outOfMemory();
  RecordFile& shipFile = files.input(RunFile::Ship);
  std::optional<Failure> failure;
  if (tables.stream->streams()) {
    StreamMatcher& stream = *tables.stream;
    const auto offer = [&stream](const ShipRecord& record) { stream.offer(record); };
    failure = listener == nullptr ? readShipRecords(shipFile, offer)
                                  : readShipRecordsTelling(shipFile, offer, *listener).failure;
    // Flushed once reading stops, whether or not it failed.
    stream.flush();
  } else {
    tables.series = std::make_unique<ShipSeries>();
    failure = listener == nullptr ? loadShipSeries(shipFile, *tables.series)
                                  : loadShipSeriesTelling(shipFile, *tables.series, *listener).failure;
  }
  return failure;
}

}  // namespace

std::optional<Failure> readConfiguration(RunFiles& run, RunConfig& config, RunObserver* listener) {
  StepFiles files(run, listener);
  if (std::optional<Failure> failure = files.open(RunFile::Config, runConfigName)) return failure;
  RecordFile& file = files.input(RunFile::Config);
  if (std::optional<Failure> failure =
          listener == nullptr ? readRunConfig(file, config) : readRunConfigTelling(file, config, *listener)) {
    return failure;
  }
  // A failed read returns before this close, leaving the file open for the caller's closing.
  return files.close(RunFile::Config);
}

RunEnd runFromConfiguration(RunFiles& run, const RunConfig& config, RunTables& tables, RunObserver* listener) {
  StepFiles files(run, listener);
  // Events is opened before Ship; when Ship fails, closingAll closes the event file already open.
  for (const RunFile input : {RunFile::Events, RunFile::Ship}) {
    if (std::optional<Failure> failure = files.open(input, runFileName(input, config))) {
      return closingAll(files, RunQuietStop{input, std::move(*failure)});
    }
  }
  // Load failures are fatal, unlike failed input opens.
  if (std::optional<Failure> failure = loadInputs(files, tables)) return fatal(std::move(*failure));
  if (std::optional<Failure> failure = files.close(RunFile::Ship)) return fatal(std::move(*failure));

  const EventTable& events = *tables.events;
  // Decided once here, so the listener's matches and the written lines take the same path.
  const bool streams = tables.stream->streams();
  // The index is built after the result file is opened, as the run always
  // has; a listener hears the matches before that open, so for it the index
  // comes first.
  std::optional<ShipIndex> index;
  if (listener != nullptr) {
    // Built only when the series is kept and there are events to look up.
    if (!streams && events.count > 0) index = buildShipIndex(*tables.series);
    // The cursor advances through the rows in order; the write step takes a fresh one.
    MatchCursor cursor;
    for (std::size_t row = 0; row < static_cast<std::size_t>(events.count); ++row) {
      const EventRecord& event = events.rows[row];
      const NearestRecords nearest =
          streams ? tables.stream->nearestRecords(row)
                  : nearestRecordsOf(event.eventDay, *tables.series,
                                     findMatchedRows(event.eventDay, *tables.series, *index, cursor));
      listener->eventMatched(row, event, nearest.primary, nearest.secondary);
    }
  }

  // Unlike the inputs, a failed result open is fatal.
  if (std::optional<Failure> failure = files.open(RunFile::Result, runFileName(RunFile::Result, config))) {
    return fatal(std::move(*failure));
  }
  if (events.count > 0) {
    std::optional<Failure> failure;
    if (streams) {
      const StreamMatcher& stream = *tables.stream;
      failure = writeResultLines(files, events.count,
                                 [&](std::size_t row) { return stream.matchRow(events.rows[row], row); });
    } else {
      const ShipSeries& series = *tables.series;
      // The index built for a listener is reused rather than built twice.
      if (!index) index = buildShipIndex(series);
      MatchCursor cursor;
      failure = writeResultLines(files, events.count,
                                 [&](std::size_t row) { return matchEvent(events.rows[row], series, *index, cursor); });
    }
    if (failure) return fatal(std::move(*failure));
  }
  // The result file is closed on its own first, so its failure ends the run before the others are
  // closed.
  if (std::optional<Failure> failure = files.close(RunFile::Result)) return fatal(std::move(*failure));
  return closingAll(files, RunComplete{});
}

RunEnd walkRun(RunFiles& files, RunTables& tables, RunObserver* listener) {
  RunConfig config;
  // The configuration's failure is fatal; nothing after it runs without the configuration.
  if (std::optional<Failure> failure = readConfiguration(files, config, listener)) return fatal(std::move(*failure));
  return runFromConfiguration(files, config, tables, listener);
}

}  // namespace shipmatch
