// fuzz_reader: the free-form value reader over arbitrary file contents.
// The first byte picks the item list (the four reads the program makes);
// the rest is the file, read until a read gives anything but Ok, once with
// each scan mode: all must give the same statuses and the same bits.
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "FuzzInput.h"
#include "records/Units.h"
#include "values/FreeFormReader.h"
#include "values/ReaderScanMode.h"

namespace shipmatch::fuzz {
namespace {

constexpr int unit = 1;

// Every read's status and the bits of every item after it.
using ReadTrace = std::vector<std::uint64_t>;

void readUntilStop(RecordFile& file, std::uint8_t selector, ReaderScanMode mode, ReadTrace& trace) {
  std::array<std::int32_t, 6> integers{};
  std::array<double, 5> reals{};
  const std::array oneInteger{FreeFormItem(integers[0])};
  const std::array sixIntegers{FreeFormItem(integers[0]), FreeFormItem(integers[1]), FreeFormItem(integers[2]),
                               FreeFormItem(integers[3]), FreeFormItem(integers[4]), FreeFormItem(integers[5])};
  const std::array fiveReals{FreeFormItem(reals[0]), FreeFormItem(reals[1]), FreeFormItem(reals[2]),
                             FreeFormItem(reals[3]), FreeFormItem(reals[4])};
  std::span<const FreeFormItem> items;
  switch (selector % 4) {
    case 0: items = oneInteger; break;
    case 1: items = sixIntegers; break;
    case 2: items = fiveReals; break;
    default: break;  // no items: each read consumes one record
  }
  ReadPlans plans;
  // Every read that gives Ok has consumed at least one record, so this ends.
  ReadStatus status;
  do {
    status = readValues(file, items, mode, &plans);
    if (status == ReadStatus::SyntaxError || status == ReadStatus::ConversionError) {
      // The failure's place is the value at fault, inside the current record.
      const Failure failure = readFailure(file, status);
      if (failure.line != file.lineNumber() || failure.column < 1 ||
          failure.column > static_cast<std::int64_t>(file.record().size()) + 1) {
        __builtin_trap();
      }
      trace.push_back(static_cast<std::uint64_t>(failure.line));
      trace.push_back(static_cast<std::uint64_t>(failure.column));
    }
    // Overflow is a conversion error, never an infinity, and no text reads
    // as not-a-number: whatever the status, every real item stays finite.
    trace.push_back(static_cast<std::uint64_t>(status));
    for (double value : reals) {
      if (!std::isfinite(value)) __builtin_trap();
      trace.push_back(std::bit_cast<std::uint64_t>(value));
    }
    for (std::int32_t value : integers) trace.push_back(static_cast<std::uint32_t>(value));
  } while (status == ReadStatus::Ok);
}

}  // namespace
}  // namespace shipmatch::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace shipmatch;
  if (size == 0) return 0;
  static const fuzz::MemoryFile input("fuzz_reader");
  input.replace(data + 1, size - 1);
  static fuzz::ReadTrace traces[3];
  for (fuzz::ReadTrace& trace : traces) trace.clear();
  const ReaderScanMode modes[3] = {ReaderScanMode::Scalar, ReaderScanMode::Avx2, ReaderScanMode::Avx512};
  int traced = 0;
  for (const ReaderScanMode mode : modes) {
    if (!readerScanModeAvailable(mode)) continue;
    if (openUnit(fuzz::unit, input.path())) __builtin_trap();
    fuzz::readUntilStop(unitFile(fuzz::unit), data[0], mode, traces[traced]);
    if (closeUnit(fuzz::unit)) __builtin_trap();
    ++traced;
  }
  for (int other = 1; other < traced; ++other) {
    if (traces[other] != traces[0]) __builtin_trap();
  }
  return 0;
}
