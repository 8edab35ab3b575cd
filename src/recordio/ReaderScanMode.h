// How the free-form reader finds the records and numbers of plain data.
#pragma once

namespace shipmatch {

// Both modes give the same values, statuses and record positions; they
// differ only in speed. Scalar is the byte-at-a-time reader alone; Avx2
// first tries a whole record of plain numbers at once with vector
// instructions and leaves any other record to it.
enum class ReaderScanMode { Scalar, Avx2 };

// Whether this build and this processor can use `mode`.
bool readerScanModeAvailable(ReaderScanMode mode);

// The mode in use: at start the fastest available one.
ReaderScanMode readerScanMode();

// Chooses the mode, so that tests can run each one. False, with the mode
// unchanged, when it is not available.
bool setReaderScanMode(ReaderScanMode mode);

}  // namespace shipmatch
