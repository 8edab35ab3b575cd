// The ship record series: up to 200000 reads of five reals, screened.
#pragma once

#include <array>
#include <memory>
#include <optional>

#include "diagnostics/Failure.h"
#include "values/FreeFormReader.h"

namespace shipmatch {

class RecordFile;

struct ShipRecord {
  double primaryTime;     // column 1
  double secondaryTime;   // column 2
  double secondaryValue;  // column 3
  double primaryValue;    // column 4
  double scaledValue;     // column 5 times the scale factor
};

inline constexpr int shipReadLimit = 200000;
inline constexpr double missingValueThreshold = 998.0;
inline constexpr double scaleFactor = static_cast<double>(0.5148f);  // 0.5148000121116638

// Room for the whole capacity, allocated once; memory is touched only as
// rows are stored, in huge pages where the system has them.
struct ShipRowsRelease {
  void operator()(ShipRecord* rows) const noexcept;
};
using ShipRows = std::unique_ptr<ShipRecord[], ShipRowsRelease>;
// Throws std::bad_alloc when the memory cannot be had.
ShipRows allocateShipRows();

struct ShipSeries {
  ShipRows rows = allocateShipRows();
  int count = 0;
};

// The five values of one read, columns 1 to 5.
using ShipColumns = std::array<double, 5>;

// The columns of a read that carry the missing-value mark, above the
// threshold: bit 0 column 3, bit 1 column 4, bit 2 column 5.
inline unsigned screenedOutColumns(const ShipColumns& columns) {
  return static_cast<unsigned>(columns[2] > missingValueThreshold) |
         static_cast<unsigned>(columns[3] > missingValueThreshold) << 1U |
         static_cast<unsigned>(columns[4] > missingValueThreshold) << 2U;
}

// Whether a record is kept: none of columns 3 to 5 above the threshold.
inline bool passesScreening(const ShipColumns& columns) { return screenedOutColumns(columns) == 0; }

inline ShipRecord shipRecordOf(const ShipColumns& columns) {
  return ShipRecord{columns[0], columns[1], columns[2], columns[3], columns[4] * scaleFactor};
}

// Reads ship records one at a time into the current column values, which
// outlive each read: a null value or a slash leaves the previous record's
// value in place, accepted or not.
class ShipReader {
 public:
  explicit ShipReader(RecordFile& file)
      : file_(file),
        items_{FreeFormItem(columns_[0]), FreeFormItem(columns_[1]), FreeFormItem(columns_[2]),
               FreeFormItem(columns_[3]), FreeFormItem(columns_[4])} {}
  ShipReader(const ShipReader&) = delete;
  ShipReader& operator=(const ShipReader&) = delete;

  // One free-form read of five reals into columns(). With `notes`, what the
  // read met is noted there.
  [[nodiscard]] ReadStatus readRecord(ReadNotes* notes = nullptr) {
    return notes != nullptr ? readValues(file_, items_, *notes, &plans_)
                            : readValues(file_, items_, fastestReaderScanMode(), &plans_);
  }
  const ShipColumns& columns() const { return columns_; }

 private:
  RecordFile& file_;
  ShipColumns columns_{};
  std::array<FreeFormItem, 5> items_;
  ReadPlans plans_;
};

// Reads five-real records from `file` until its end or the read limit, and
// hands each that passes the screening to `accept`, in file order. Gives the
// failure of a read that fails otherwise than by the end of the file.
template <typename Accept>
[[nodiscard]] std::optional<Failure> readShipRecords(RecordFile& file, Accept&& accept) {
  ShipReader reader(file);
  for (int reads = 0; reads < shipReadLimit; ++reads) {
    const ReadStatus status = reader.readRecord();
    if (status == ReadStatus::EndOfFile) break;
    if (status != ReadStatus::Ok) return readFailure(file, status);
    if (passesScreening(reader.columns())) accept(shipRecordOf(reader.columns()));
  }
  return std::nullopt;
}

// readShipRecords into `series`.
[[nodiscard]] std::optional<Failure> loadShipSeries(RecordFile& file, ShipSeries& series);

}  // namespace shipmatch
