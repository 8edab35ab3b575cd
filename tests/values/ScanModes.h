// The reader's scan modes as the reader tests walk them: which this
// processor has, and their names for messages and test names.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "values/ReaderScanMode.h"

namespace shipmatch {

inline const std::vector<ReaderScanMode> allScanModes{ReaderScanMode::Scalar, ReaderScanMode::Avx2,
                                                      ReaderScanMode::Avx512};

// The modes of allScanModes this build and processor have.
inline std::vector<ReaderScanMode> scanModesHere() {
  std::vector<ReaderScanMode> modes;
  for (const ReaderScanMode mode : allScanModes) {
    if (readerScanModeAvailable(mode)) modes.push_back(mode);
  }
  return modes;
}

inline std::string scanModeName(ReaderScanMode mode) {
  switch (mode) {
    case ReaderScanMode::Scalar:
      return "scalar";
    case ReaderScanMode::Avx2:
      return "avx2";
    case ReaderScanMode::Avx512:
      return "avx512";
  }
  return "unknown";
}

// A mode's name as the name of a parameterised test.
inline std::string scanModeTestName(const ::testing::TestParamInfo<ReaderScanMode>& mode) {
  return scanModeName(mode.param);
}

// Why a mode does not run here, for a skipped test's message.
inline std::string scanModeMissing(ReaderScanMode mode) {
  return "this processor (or build) lacks scan mode " + scanModeName(mode) + ": not run here";
}

}  // namespace shipmatch
