// How the free-form reader finds the records and numbers of plain data.
#pragma once

namespace shipmatch {

// Every mode gives the same values, statuses and record positions; they
// differ only in speed. Scalar reads a byte at a time; Avx2 first tries a
// whole record of plain numbers at once with vector instructions and leaves
// any other record to the scalar reader; Avx512 does the same with 512-bit
// instructions, placing and converting all the values of a record together
// (for reads of up to eight items; longer reads go the Avx2 way).
// Each mode needs what the one before it needs, and more.
enum class ReaderScanMode { Scalar, Avx2, Avx512 };

// Whether this build and this processor can use `mode`.
bool readerScanModeAvailable(ReaderScanMode mode);

// The fastest mode available here, found once during static initialisation
// (before that, zero-initialised: the scalar mode).
extern const ReaderScanMode fastestScanModeHere;

inline ReaderScanMode fastestReaderScanMode() { return fastestScanModeHere; }

// The mode a read asked to run in `wanted` runs in: `wanted` where this
// build and this processor have it, else the fastest mode they do have.
// So no read executes an instruction the processor lacks, whatever its
// caller asks for; a value that names no mode is read in the scalar mode.
inline ReaderScanMode usableReaderScanMode(ReaderScanMode wanted) {
  if (wanted != ReaderScanMode::Avx2 && wanted != ReaderScanMode::Avx512) return ReaderScanMode::Scalar;
  const ReaderScanMode fastest = fastestReaderScanMode();
  return wanted < fastest ? wanted : fastest;
}

}  // namespace shipmatch
