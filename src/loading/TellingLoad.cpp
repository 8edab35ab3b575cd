#include "loading/TellingLoad.h"

#include <utility>

#include "records/RecordFile.h"

namespace shipmatch {
namespace {

// The read just made, as a listener is told it.
ReadTold toldRead(const RecordFile& file, const ReadNotes& notes) {
  const std::int64_t last = file.lineNumber();
  return ReadTold{LineSpan{last - notes.recordsAfterFirst + notes.recordsBeforeFirstValue, last}, notes,
                  file.record(), static_cast<std::size_t>(file.column() - 1)};
}

// A read that failed otherwise than by the end of the file, told; the first
// failure is kept. Whether the loader reads on: only past a malformed value,
// where the next read starts on a fresh record, and only when asked.
bool tellRefusal(const RecordFile& file, ReadStatus status, LoadObserver& listener, TellingLoadEnd& end) {
  Failure failure = readFailure(file, status);
  const bool malformed = status == ReadStatus::SyntaxError || status == ReadStatus::ConversionError;
  // After a malformed value the position is at its start.
  const std::string_view text = malformed ? valueTextAt(file.unconsumed()) : std::string_view();
  const bool readOn = listener.valueRefused(failure, text) == AfterRefusal::ReadOn && malformed;
  if (!end.failure) {
    end.failure = std::move(failure);
    end.readOnAsked = readOn;
  }
  return readOn;
}

// After the last read a loader makes at its capacity: the first line that
// holds anything but blanks, which the run never reads.
std::optional<std::int64_t> firstLineNotRead(RecordFile& file) {
  while (file.readRecord() == RecordStatus::Ok) {
    if (file.record().find_first_not_of(" \t") != std::string_view::npos) return file.lineNumber();
  }
  return std::nullopt;
}

// A loader's loop, telling `listener` as it goes: reads until the end of
// the file or `limit` good reads, as the run's loaders do. `read` makes one
// read; `good` is handed each good one with its number, from 0.
template <typename Read, typename Good>
TellingLoadEnd tellReads(RecordFile& file, int limit, LoadObserver& listener, Read read, Good good) {
  TellingLoadEnd end;
  ReadNotes notes;
  for (int reads = 0; reads < limit;) {
    const ReadStatus status = read(notes);
    if (status == ReadStatus::Ok) {
      good(reads++, toldRead(file, notes));
      continue;
    }
    if (status == ReadStatus::EndOfFile) {
      if (notes.itemsDealtWith > 0) listener.endedInsideRead(file.unit(), toldRead(file, notes));
      return end;
    }
    if (!tellRefusal(file, status, listener, end)) return end;
  }
  listener.capacityReached(file.unit(), firstLineNotRead(file));
  return end;
}

}  // namespace

std::optional<Failure> readRunConfigTelling(RecordFile& file, RunConfig& config, LoadObserver& listener) {
  if (std::optional<Failure> failure = skipRunConfigTitle(file)) return failure;
  ReadNotes notes;
  if (std::optional<Failure> failure = readRunNumber(file, config, &notes)) {
    // A value at fault has its column; the end of the file has none.
    if (failure->column > 0) (void)listener.valueRefused(*failure, valueTextAt(file.unconsumed()));
    return failure;
  }
  // The number is the first value of the line the read ended in.
  const std::string_view record = file.record();
  const std::size_t first = record.find_first_not_of(" \t");
  const bool blank = first == std::string_view::npos;
  listener.runNumberRead(config, blank ? std::string_view() : valueTextAt(record.substr(first)), file.lineNumber(),
                         blank ? 0 : static_cast<std::int64_t>(first) + 1, notes);
  if (std::optional<Failure> failure = readShipDataPath(file, config)) return failure;
  listener.shipPathRead(config, file.record(), file.lineNumber());
  return std::nullopt;
}

TellingLoadEnd loadEventTableTelling(RecordFile& file, EventTable& table, LoadObserver& listener) {
  EventReader reader(file);
  table.count = 0;
  return tellReads(
      file, eventCapacity, listener,
      [&](ReadNotes& notes) { return reader.readEvent(table.rows[static_cast<std::size_t>(table.count)], &notes); },
      [&](int row, const ReadTold& told) {
        listener.eventRead(row, table.rows[static_cast<std::size_t>(row)], told);
        ++table.count;
      });
}

TellingLoadEnd readShipRecordsTelling(RecordFile& file, AcceptShipRecord accept, void* context,
                                      LoadObserver& listener) {
  ShipReader reader(file);
  return tellReads(
      file, shipReadLimit, listener, [&](ReadNotes& notes) { return reader.readRecord(&notes); },
      [&](int read, const ReadTold& told) {
        const ShipColumns& columns = reader.columns();
        const unsigned screenedOut = screenedOutColumns(columns);
        listener.shipRecordRead(read, columns, screenedOut, told);
        if (screenedOut == 0) accept(context, shipRecordOf(columns));
      });
}

TellingLoadEnd loadShipSeriesTelling(RecordFile& file, ShipSeries& series, LoadObserver& listener) {
  series.count = 0;
  return readShipRecordsTelling(
      file, [&series](const ShipRecord& record) { series.rows[static_cast<std::size_t>(series.count++)] = record; },
      listener);
}

}  // namespace shipmatch
