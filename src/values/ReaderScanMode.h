// How the free-form reader finds the records and numbers of plain data.
#pragma once

namespace shipmatch {

// Every mode gives the same values, statuses and record positions; they
// differ only in speed. Scalar reads a byte at a time; Avx2 first tries a
// whole record of plain numbers at once with vector instructions and leaves
// any other record to the scalar reader; Avx512 does the same with 512-bit
// instructions, placing and converting all the values of a record together
// (for reads of up to eight items; longer reads go the Avx2 way).
enum class ReaderScanMode { Scalar, Avx2, Avx512 };

// Whether this build and this processor can use `mode`.
bool readerScanModeAvailable(ReaderScanMode mode);

// The fastest mode available here, found once at start-up.
ReaderScanMode fastestReaderScanMode();

}  // namespace shipmatch
