// What the record file and unit tests share: connected units that are freed
// after every test, and the check of a failure value.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "diagnostics/Failure.h"
#include "records/Units.h"
#include "support/TestSupport.h"

namespace shipmatch {

// Every field of `actual`, which must be there, against `expected`.
inline void expectFailure(const std::optional<Failure>& actual, const Failure& expected) {
  ASSERT_TRUE(actual.has_value()) << "no failure, expected message " << expected.message;
  EXPECT_EQ(actual->message, expected.message);
  EXPECT_EQ(actual->unit, expected.unit);
  EXPECT_EQ(actual->name, expected.name);
  EXPECT_EQ(actual->osError, expected.osError);
  EXPECT_EQ(actual->line, expected.line);
  EXPECT_EQ(actual->column, expected.column);
}

class UnitTest : public ::testing::Test {
 protected:
  void TearDown() override { closeAllUnitsQuietly(); }

  // The file of `unit`, connected to `name`; the test ends here if it
  // cannot be.
  RecordFile& connect(int unit, const std::string& name) {
    if (const std::optional<Failure> failure = openUnit(unit, name)) {
      throw std::runtime_error(name + " not connected: message " + std::to_string(failure->message));
    }
    return unitFile(unit);
  }

  TempDir dir_;
};

}  // namespace shipmatch
