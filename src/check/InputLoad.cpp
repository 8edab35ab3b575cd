// The two inputs read as the run reads them, through its own readers, with
// read-only views of the files the run opened: nothing is created, changed
// or locked.
// Unlike the run, the reading goes on after a refused value, so that one
// check shows every value to fix.
#include "check/InputLoad.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

#include "check/FindingKinds.h"
#include "check/FindingList.h"
#include "check/Wording.h"
#include "records/RecordFile.h"
#include "values/FreeFormReader.h"
#include "values/NumericText.h"

namespace shipmatch::check {
namespace {

constexpr std::size_t linesNamed = 5;  // lines named in a finding that stands for many
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// Lines of one kind of notable read, gathered over a whole file.
struct NotedLines {
  std::size_t count = 0;
  std::vector<int> lines;

  void add(int line) {
    ++count;
    if (lines.size() < linesNamed) lines.push_back(line);
  }
};

bool holdsLetters(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
}

// A record whose blank-separated words are as many as the values of one
// read, some of them with a comma between digits: "12,5" read as 12 and 5.
bool suggestsDecimalCommas(std::string_view record, std::size_t valuesPerRead) {
  std::size_t words = 0;
  bool commaBetweenDigits = false;
  std::size_t i = 0;
  while (i < record.size()) {
    while (i < record.size() && isBlank(record[i])) ++i;
    if (i == record.size()) break;
    ++words;
    for (; i < record.size() && !isBlank(record[i]); ++i) {
      if (record[i] == ',' && i > 0 && i + 1 < record.size() && isDigit(record[i - 1]) && isDigit(record[i + 1])) {
        commaBetweenDigits = true;
      }
    }
  }
  return commaBetweenDigits && words == valuesPerRead;
}

// Reads one input file, read by read, and keeps what a person should hear.
class InputReading {
 public:
  InputReading(LoadedInputs& inputs, const FileFacts& file, RunFile runFile, std::string_view readName,
               std::size_t valuesPerRead)
      : inputs_(inputs), file_(file), runFile_(runFile), readName_(readName),
        valuesPerRead_(valuesPerRead) {}

  // False when the file is not one the check reads (the run would create it
  // empty, or it is a pipe or device, which the check leaves alone).
  bool open(const RunDirectoryView& view) {
    if (file_.state != FileState::Regular) return false;
    if (!view.reread(runFile_, records_)) {
      add("check-cannot-read", {}, fmt::format("the check cannot read {}", file_.name),
          "read it as the run's user may");
      return false;
    }
    return true;
  }

  RecordFile& records() { return records_; }

  // After each read: what it met, and where its first value stood.
  int noteRead(ReadStatus status, const ReadNotes& notes) {
    const int line = static_cast<int>(records_.lineNumber()) - notes.recordsAfterFirst;
    if (status == ReadStatus::Ok) {
      if (notes.itemsLeftUnchanged > 0) leftUnchanged_.add(line);
      if (notes.logicalValue) logical_.add(line);
      if (notes.repeatCount || notes.pair) notation_.add(line);
      if (suggestsDecimalCommas(records_.record(), valuesPerRead_)) decimalCommas_.add(line);
    }
    return line;
  }

  // A read that ended the run: the first one is the run's diagnostic; the
  // reading resumes at the next record. False when nothing more can be read.
  bool refused(ReadStatus status) {
    const Failure failure = readFailure(records_, status);
    Place place{file_.name, static_cast<int>(failure.line), {}};
    if (failure.column > 0) place.column = static_cast<int>(failure.column);
    const bool first = !inputs_.failure;
    if (first) inputs_.failure = failure;
    const bool more = status == ReadStatus::SyntaxError || status == ReadStatus::ConversionError;
    // A hostile file may refuse a million lines: the first few are kept
    // whole, the rest only counted, so that time and memory stay bounded.
    if (inputs_.refusedKept == findingsListedPerKind) {
      ++inputs_.refusedNotKept;
      return more;
    }
    ++inputs_.refusedKept;
    const std::string runWould = first ? fmt::format("end here with status {}", failure.message)
                                       : "end here too, once the values before are mended";
    std::string message;
    const std::string_view value = failure.column > 0 ? valueTextAt(records_.unconsumed()) : std::string_view();
    switch (status) {
      case ReadStatus::SyntaxError:
        message = fmt::format("\"{}\" is not a value the run can read", value);
        if (failure.line == 1 && records_.record().starts_with(byteOrderMark)) {
          message += " (the file starts with a byte-order mark)";
        } else if (failure.line == 1 && holdsLetters(records_.record())) {
          message += " (a header line? every line is read as data)";
        } else if (value.find("..") != std::string_view::npos || holdsLetters(value)) {
          message += " (a mistyped number?)";
        }
        break;
      case ReadStatus::ConversionError:
        message = value.starts_with('"') || value.starts_with('\'')
                      ? fmt::format("quoted text {} cannot be a number", value)
                      : fmt::format("\"{}\" cannot be converted for its item ({})", value,
                                    runFile_ == RunFile::Events ? "a 32-bit integer" : "a finite double");
        break;
      case ReadStatus::ReadError:
      case ReadStatus::RecordTooLong:
        message = fmt::format("the {} cannot be read further (message {})", readName_, failure.message);
        break;
      default:
        break;
    }
    if (!file_.valuesShown) {
      message = fmt::format("a value the run cannot read (message {}), not quoted: the run directory's owner may not "
                            "read this file",
                            failure.message);
    }
    add("value-refused", place, std::move(message), runWould);
    // A refused value inside a record: the next read starts on a fresh one.
    return more;
  }

  // The end of the file in the middle of a read.
  void endedInsideARead(const ReadNotes& notes, int line) {
    if (notes.itemsDealtWith == 0) return;
    add(fmt::format("last-{}-cut-short", readName_ == "event" ? "event" : "record"),
        Place{file_.name, line, {}},
        fmt::format("the file ends after {} of the {} values of the last {}", notes.itemsDealtWith, valuesPerRead_,
                    readName_),
        fmt::format("drop that {} without a word", readName_));
  }

  // After the last read the run makes: the first line holding a value that
  // it never reads.
  std::optional<int> firstLineNotRead() {
    while (records_.readRecord() == RecordStatus::Ok) {
      const std::string_view record = records_.record();
      if (record.find_first_not_of(" \t") != std::string_view::npos) return static_cast<int>(records_.lineNumber());
    }
    return std::nullopt;
  }

  void summarise(std::string_view unchangedEffect) {
    if (leftUnchanged_.count > 0) {
      add("values-left-unchanged", placeAt(leftUnchanged_),
          fmt::format("{} {}(s) with a null value or a slash (line(s) {})", leftUnchanged_.count, readName_,
                      formatLines(leftUnchanged_.lines, leftUnchanged_.count)),
          std::string(unchangedEffect));
    }
    if (logical_.count > 0) {
      add("logical-values", placeAt(logical_),
          fmt::format("{} {}(s) hold a word starting with T or F (line(s) {})", logical_.count, readName_,
                      formatLines(logical_.lines, logical_.count)),
          "read such a word as -1 (T) or 0 (F)");
    }
    if (notation_.count > 0) {
      add("repeat-counts-or-pairs", placeAt(notation_),
          fmt::format("{} {}(s) use repeat counts (r*value) or parenthesised pairs (line(s) {})", notation_.count,
                      readName_, formatLines(notation_.lines, notation_.count)),
          "read them as the free-form notation says");
    }
    if (decimalCommas_.count > 0) {
      add("decimal-comma", placeAt(decimalCommas_),
          fmt::format("{} line(s) look like numbers with decimal commas (line(s) {})", decimalCommas_.count,
                      formatLines(decimalCommas_.lines, decimalCommas_.count)),
          "read \"12,5\" as the two values 12 and 5");
    }
  }

 private:
  Place placeAt(const NotedLines& noted) const {
    Place place{file_.name, {}, {}};
    if (!noted.lines.empty()) place.line = noted.lines.front();
    return place;
  }

  void add(std::string kind, std::optional<Place> place, std::string message, std::string runWould) {
    if (!place) place = Place{file_.name, {}, {}};
    inputs_.findings.push_back(
        makeFinding(std::move(kind), std::move(place), std::move(message), std::move(runWould)));
  }

  LoadedInputs& inputs_;
  const FileFacts& file_;
  RunFile runFile_;
  std::string_view readName_;
  std::size_t valuesPerRead_;
  RecordFile records_;
  NotedLines leftUnchanged_;
  NotedLines logical_;
  NotedLines notation_;
  NotedLines decimalCommas_;
};

// Reads until the end of the file or `limit` good reads, as the run's loader
// loops, but on past a refused value; `take` keeps a good read at its line.
// Gives the number of good reads.
template <class Read, class Take>
int readAll(InputReading& reading, int limit, Read read, Take take) {
  ReadNotes notes;
  int reads = 0;
  while (reads < limit) {
    const ReadStatus status = read(notes);
    const int line = reading.noteRead(status, notes);
    if (status == ReadStatus::EndOfFile) {
      reading.endedInsideARead(notes, line);
      break;
    }
    if (status != ReadStatus::Ok) {
      if (!reading.refused(status)) break;
      continue;
    }
    take(line);
    ++reads;
  }
  return reads;
}

void loadEvents(LoadedInputs& inputs, const RunDirectoryView& view, const FileFacts& file) {
  InputReading reading(inputs, file, RunFile::Events, "event", 6);
  if (!reading.open(view)) return;
  EventReader reader(reading.records());
  EventTable& table = *inputs.events;
  const auto read = [&](ReadNotes& notes) {
    return reader.readEvent(table.rows[static_cast<std::size_t>(table.count)], &notes);
  };
  const auto take = [&](int line) {
    inputs.eventLines.push_back(line);
    ++table.count;
  };
  if (readAll(reading, eventCapacity, read, take) == eventCapacity) {
    inputs.firstEventLineNotRead = reading.firstLineNotRead();
    inputs.eventCapacityReached = inputs.firstEventLineNotRead.has_value();
  }
  reading.summarise("leave those values as they were: an event's day at the previous event's, "
                    "its tag, hour, minute and second at 0");
}

void loadShip(LoadedInputs& inputs, const RunDirectoryView& view, const FileFacts& file) {
  InputReading reading(inputs, file, RunFile::Ship, "record", 5);
  if (!reading.open(view)) return;
  ShipReader reader(reading.records());
  ShipSeries& series = inputs.series;
  const auto take = [&](int line) {
    const ShipColumns& columns = reader.columns();
    if (passesScreening(columns)) {
      series.rows[static_cast<std::size_t>(series.count++)] = shipRecordOf(columns);
      return;
    }
    for (std::size_t column = 0; column < 3; ++column) {
      if (columns[column + 2] > missingValueThreshold) ++inputs.rejectedByColumn[column];
    }
    ++inputs.shipRejected;
    if (inputs.firstRejectedLines.size() < rejectedLinesShown) inputs.firstRejectedLines.push_back(line);
  };
  inputs.shipReads = readAll(reading, shipReadLimit, [&](ReadNotes& notes) { return reader.readRecord(&notes); }, take);
  if (inputs.shipReads == shipReadLimit) {
    inputs.firstShipLineNotRead = reading.firstLineNotRead();
    inputs.shipLimitReached = inputs.firstShipLineNotRead.has_value();
  }
  reading.summarise("leave those columns at the previous record's values (screened and stored as such)");
}

}  // namespace

LoadedInputs loadInputs(const RunDirectoryView& view, const FileFacts& eventFile, const FileFacts& shipFile) {
  LoadedInputs inputs;
  loadEvents(inputs, view, eventFile);
  // Read on past a refused event value too: one check shows every value to mend.
  loadShip(inputs, view, shipFile);
  return inputs;
}

}  // namespace shipmatch::check
