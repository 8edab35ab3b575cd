#include "values/FreeFormReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ParseNumberVectors.h"
#include "ScanModes.h"
#include "diagnostics/Failure.h"
#include "records/RecordFile.h"
#include "records/Units.h"
#include "support/TestSupport.h"

namespace shipmatch {

void PrintTo(ReadStatus status, std::ostream* out) {
  static const char* const names[] = {"Ok",        "EndOfFile", "SyntaxError", "ConversionError",
                                      "ReadError", "RecordTooLong"};
  *out << names[static_cast<int>(status)];
}

namespace {

using Status = ReadStatus;

// What an item holds when the read has not written it.
constexpr std::int32_t unset = -777;
constexpr double unsetReal = -777.5;

std::uint64_t bitsOf(double value) { return std::bit_cast<std::uint64_t>(value); }

// Every scan mode this processor has: each reader test runs through all,
// and ScanModesHere names those it lacks.
std::vector<ReaderScanMode> scanModes() { return scanModesHere(); }

std::string modeName(ReaderScanMode mode) { return "scan mode " + scanModeName(mode); }

struct IntRead {
  Status status;
  std::vector<std::int32_t> values;
};

struct RealRead {
  Status status;
  std::vector<double> values;
};

IntRead readInts(RecordFile& file, std::size_t count, ReaderScanMode mode) {
  IntRead read{Status::Ok, std::vector<std::int32_t>(count, unset)};
  std::vector<FreeFormItem> items;
  for (std::int32_t& value : read.values) items.emplace_back(value);
  read.status = readValues(file, items, mode);
  return read;
}

RealRead readReals(RecordFile& file, std::size_t count, ReaderScanMode mode) {
  RealRead read{Status::Ok, std::vector<double>(count, unsetReal)};
  std::vector<FreeFormItem> items;
  for (double& value : read.values) items.emplace_back(value);
  read.status = readValues(file, items, mode);
  return read;
}

void expectReals(const RealRead& read, Status status, const std::vector<double>& expected, const std::string& where) {
  EXPECT_EQ(read.status, status) << where;
  ASSERT_EQ(read.values.size(), expected.size()) << where;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(bitsOf(read.values[i]), bitsOf(expected[i]))
        << where << ": item " << i + 1 << " is " << read.values[i] << ", expected " << expected[i];
  }
}

struct IntCase {
  std::string content;  // the case's text
  Status status;
  std::vector<std::int32_t> values;  // one per item; `unset` where not written
};

// A read that fails, and the place its failure names: a line of the case's
// text, from 1, and the column where the value at fault starts (0 for the
// end of the file, whose line is the record that was to be fetched).
struct FailCase {
  std::string content;
  Status status;
  std::vector<std::int32_t> values;
  std::int64_t line;
  std::int64_t column;
};

class FreeFormReaderTest : public ::testing::Test {
 protected:
  static constexpr int unit = 2;
  // Lines open() puts before the case's text.
  static constexpr std::int64_t leadLines = 1;

  void TearDown() override { static_cast<void>(closeUnit(unit)); }

  // Connects the unit to a fresh file holding `content` alone.
  RecordFile& openWhole(const std::string& content) {
    static_cast<void>(closeUnit(unit));
    writeFile(path_, content);
    if (const std::optional<Failure> failure = openUnit(unit, path_)) {
      throw std::runtime_error("cannot open " + path_ + ": message " + std::to_string(failure->message));
    }
    return unitFile(unit);
  }

  // A file whose text after one throw-away line is `content`, that line
  // already read: the case's records are then in the read-ahead buffer, where
  // the vector mode looks for them, as they are for every read of a data file
  // but the first.
  RecordFile& open(const std::string& content) {
    RecordFile& file = openWhole("a line before the case\n" + content);
    EXPECT_EQ(readValues(file, {}), Status::Ok);
    return file;
  }

  // One integer read over each file, in each mode.
  void runIntCases(const std::vector<IntCase>& cases) {
    for (const ReaderScanMode mode : scanModes()) {
      SCOPED_TRACE(modeName(mode));
      for (const IntCase& c : cases) {
        const IntRead read = readInts(open(c.content), c.values.size(), mode);
        EXPECT_EQ(read.status, c.status) << testing::PrintToString(c.content);
        EXPECT_EQ(read.values, c.values) << testing::PrintToString(c.content);
      }
    }
  }

  // One integer read over each file, in each mode, and what its failure says.
  void runFailCases(const std::vector<FailCase>& cases) {
    for (const ReaderScanMode mode : scanModes()) {
      SCOPED_TRACE(modeName(mode));
      for (const FailCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.content));
        RecordFile& file = open(c.content);
        const IntRead read = readInts(file, c.values.size(), mode);
        EXPECT_EQ(read.status, c.status);
        EXPECT_EQ(read.values, c.values);
        expectFailure(readFailure(file, read.status), c.status, c.line, c.column);
      }
    }
  }

  void expectFailure(const Failure& failure, Status status, std::int64_t line, std::int64_t column) const {
    const int message = status == Status::SyntaxError ? 59 : status == Status::ConversionError ? 64 : 24;
    EXPECT_EQ(failure.message, message);
    EXPECT_EQ(failure.unit, unit);
    EXPECT_EQ(failure.name, path_);
    EXPECT_EQ(failure.osError, 0);
    EXPECT_EQ(failure.line, leadLines + line);
    EXPECT_EQ(failure.column, column);
  }

  TempDir dir_;
  const std::string path_ = dir_.file("values.dat");
};

TEST_F(FreeFormReaderTest, SeparatorsNullsRepeatsAndSlashInOneRecord) {
  const std::vector<IntCase> cases = {
      {"1,2\n", Status::Ok, {1, 2}},
      {"1 , 2\n", Status::Ok, {1, 2}},
      {"  1\t\t2  \n", Status::Ok, {1, 2}},
      {"1,,2\n", Status::Ok, {1, unset, 2}},
      {"1, ,2\n", Status::Ok, {1, unset, 2}},
      {",5\n", Status::Ok, {unset, 5}},
      {" ,5\n", Status::Ok, {unset, 5}},
      {"1,234\n", Status::Ok, {1, 234}},
      {"001,+5,-0\n", Status::Ok, {1, 5, 0}},
      {"3*7\n", Status::Ok, {7, 7, 7}},
      {"3*\n", Status::Ok, {unset, unset, unset}},
      {"3* 5\n", Status::Ok, {unset, unset, unset, 5}},
      {"3*,5\n", Status::Ok, {unset, unset, unset, 5}},
      {"2*,,6\n", Status::Ok, {unset, unset, unset, 6}},
      {"1 2*8 9\n", Status::Ok, {1, 8, 8, 9}},
      {"0*5 6\n", Status::Ok, {5, 6}},  // a count below 1 acts as 1
      {"-3*5 6\n", Status::Ok, {5, 6}},
      {"+*5 6\n", Status::Ok, {5, 6}},  // a lone sign counts 0
      {"0000000000000000000002*4\n", Status::Ok, {4, 4}},
      {"1 2 / 9\n", Status::Ok, {1, 2, unset, unset}},
      {"1 2/9\n", Status::Ok, {1, 2, unset}},
      {"2*/ 9\n", Status::Ok, {unset, unset, unset}},
      {"1 2*/ 9\n", Status::Ok, {1, unset, unset, unset}},
      {"T F .TRUE. .f. Tx\n", Status::Ok, {-1, 0, -1, 0, -1}},
      {"T,5 F/5\n", Status::Ok, {-1, 5, 0, unset}},
      {"(1 2\n", Status::Ok, {1, 2}},  // an integer item passes "(" over
      {"3*(7\n", Status::Ok, {7, 7, 7}},
      {"1 2)\n", Status::Ok, {1, 2}},  // the read ends before ")" is looked at
      {"1 2 \r\n\r\n", Status::Ok, {1, 2}},
  };
  runIntCases(cases);
}

TEST_F(FreeFormReaderTest, MalformedValuesStopTheReadAtTheValueAtFault) {
  const std::vector<FailCase> cases = {
      {"1) 2\n", Status::SyntaxError, {1, unset}, 1, 2},
      {")\n", Status::SyntaxError, {unset}, 1, 1},
      {"((1\n", Status::SyntaxError, {unset}, 1, 1},
      {"( (1\n", Status::SyntaxError, {unset}, 1, 1},
      {"1;2\n", Status::SyntaxError, {unset}, 1, 1},
      {"1.5.2\n", Status::SyntaxError, {unset}, 1, 1},
      {"1E5E3\n", Status::SyntaxError, {unset}, 1, 1},
      {"E5\n", Status::SyntaxError, {unset}, 1, 1},
      {"d5\n", Status::SyntaxError, {unset}, 1, 1},
      {"inf\n", Status::SyntaxError, {unset}, 1, 1},
      {"NaN\n", Status::SyntaxError, {unset}, 1, 1},
      {"1x 2\n", Status::SyntaxError, {unset, unset}, 1, 1},
      {"7 \x80 8\n", Status::SyntaxError, {7, unset, unset}, 1, 3},
      {"1\x01\n", Status::SyntaxError, {unset}, 1, 1},
      {"*5\n", Status::SyntaxError, {unset}, 1, 1},
      {"2*3*7\n", Status::SyntaxError, {unset, unset}, 1, 1},
      {"2*(3*7\n", Status::SyntaxError, {unset, unset}, 1, 1},
      {"2.5*1\n", Status::ConversionError, {unset}, 1, 1},
      {"  9 2.5*1\n", Status::ConversionError, {9, unset}, 1, 5},
      {"1E0*1\n", Status::ConversionError, {unset}, 1, 1},
      {"3000000000*1\n", Status::ConversionError, {unset}, 1, 1},
      {"1 3000000000 3\n", Status::ConversionError, {1, unset, unset}, 1, 3},
      {"1 'ab' 3\n", Status::ConversionError, {1, unset, unset}, 1, 3},
      {"2*'ab'\n", Status::ConversionError, {unset, unset}, 1, 1},
      // A carriage return left in the record is malformed where it begins
      // or sits inside a value.
      {"1 2\r\r\n", Status::SyntaxError, {1, unset}, 1, 3},
      {"1\r 2\n", Status::SyntaxError, {unset, unset}, 1, 1},
      {"1 \r\r\n2\n", Status::SyntaxError, {1, unset}, 1, 3},
      // The value at fault in a later record.
      {"1,\n\n  2x 3\n", Status::SyntaxError, {1, unset, unset}, 3, 3},
      {"1\n2\t3000000000\n", Status::ConversionError, {1, 2, unset}, 2, 3},
  };
  runFailCases(cases);
}

TEST_F(FreeFormReaderTest, ValuesSpreadOverRecords) {
  const std::vector<IntCase> cases = {
      {"1,\n2\n", Status::Ok, {1, 2}},
      {"1\n,2\n", Status::Ok, {1, unset, 2}},
      {"1,\n,2\n", Status::Ok, {1, unset, 2}},
      {"\n5\n", Status::Ok, {5}},
      {"   \n\t\n\n7 8\n", Status::Ok, {7, 8}},
      {"1 2 3 4 5\n6 7 8 9 10 11\n", Status::Ok, {1, 2, 3, 4, 5, 6}},
      {"(\n\n5\n", Status::Ok, {5}},
      {"3*\n5\n", Status::Ok, {unset, unset, unset, 5}},  // numeric text never continues on the next record
      {"1\n2", Status::Ok, {1, 2}},                      // an unterminated last line
      {"'a\nb' 5\n", Status::ConversionError, {unset, unset}},
  };
  runIntCases(cases);
}

TEST_F(FreeFormReaderTest, EndOfFileDuringARead) {
  const std::vector<FailCase> cases = {
      {"", Status::EndOfFile, {unset}, 1, 0},
      {"1 2 3\n", Status::EndOfFile, {1, 2, 3, unset, unset, unset}, 2, 0},
      {"1 2 3\n\n  \n", Status::EndOfFile, {1, 2, 3, unset}, 4, 0},
      {"1,\n", Status::EndOfFile, {1, unset}, 2, 0},
      {"(\n", Status::EndOfFile, {unset}, 2, 0},
      {"'ab\ncd\n", Status::EndOfFile, {unset}, 3, 0},  // quoted text still open
  };
  runFailCases(cases);
}

// Each read starts on a fresh record and leaves nothing behind: no repeat,
// no slash, no rest of a record.
TEST_F(FreeFormReaderTest, ReadsStartOnAFreshRecord) {
  for (const ReaderScanMode mode : scanModes()) {
    SCOPED_TRACE(modeName(mode));
    RecordFile& file = open("1 2 3 4 5\n6 7 8 9 10 11\n21 22 23 24 25 26\n5*1 99\n2\n/\n7\n");
    EXPECT_EQ(readInts(file, 6, mode).values, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(readInts(file, 6, mode).values, (std::vector<std::int32_t>{21, 22, 23, 24, 25, 26}));
    EXPECT_EQ(readInts(file, 2, mode).values, (std::vector<std::int32_t>{1, 1}));
    EXPECT_EQ(readInts(file, 1, mode).values, (std::vector<std::int32_t>{2}));
    const IntRead afterSlash = readInts(file, 1, mode);
    EXPECT_EQ(afterSlash.status, Status::Ok);
    EXPECT_EQ(afterSlash.values, (std::vector<std::int32_t>{unset}));
    EXPECT_EQ(readInts(file, 1, mode).values, (std::vector<std::int32_t>{7}));
    EXPECT_EQ(readInts(file, 1, mode).status, Status::EndOfFile);
  }
}

TEST_F(FreeFormReaderTest, AReadWithoutItemsConsumesOneRecord) {
  for (const ReaderScanMode mode : scanModes()) {
    SCOPED_TRACE(modeName(mode));
    RecordFile& file = open("/\n,\nnot a number\n\n(\n'open\n42\n");
    for (int i = 0; i < 6; ++i) EXPECT_EQ(readValues(file, {}, mode), Status::Ok) << "record " << i + 1;
    EXPECT_EQ(readInts(file, 1, mode).values, (std::vector<std::int32_t>{42}));
    EXPECT_EQ(readValues(file, {}, mode), Status::EndOfFile);
  }
}

TEST_F(FreeFormReaderTest, ALoneCommaLeavesTheIntegerUnchanged) {
  for (const ReaderScanMode mode : scanModes()) {
    SCOPED_TRACE(modeName(mode));
    RecordFile& file = open(",\n");
    std::int32_t value = 17;
    const FreeFormItem items[] = {FreeFormItem(value)};
    EXPECT_EQ(readValues(file, items, mode), Status::Ok);
    EXPECT_EQ(value, 17);
  }
}

TEST_F(FreeFormReaderTest, ASlashKeepsThePreviousValuesOfLaterItems) {
  for (const ReaderScanMode mode : scanModes()) {
    SCOPED_TRACE(modeName(mode));
    RecordFile& file = open("1.5 2.5 3.5 4.5 5.5\n6.5 7.5 / 9\n");
    double values[5] = {};
    const FreeFormItem items[] = {FreeFormItem(values[0]), FreeFormItem(values[1]), FreeFormItem(values[2]),
                                  FreeFormItem(values[3]), FreeFormItem(values[4])};
    ASSERT_EQ(readValues(file, items, mode), Status::Ok);
    ASSERT_EQ(readValues(file, items, mode), Status::Ok);
    EXPECT_EQ(std::vector<double>(values, values + 5), (std::vector<double>{6.5, 7.5, 3.5, 4.5, 5.5}));
  }
}

// One value in one record, given to an integer item and to a real item.
TEST_F(FreeFormReaderTest, ConversionForEachItemKind) {
  struct Case {
    std::string text;
    Status intStatus;
    std::int32_t intValue;
    Status realStatus;
    double realValue;
  };
  const double minusZero = -0.0;
  const Case cases[] = {
      {"5", Status::Ok, 5, Status::Ok, 5.0},
      {"007", Status::Ok, 7, Status::Ok, 7.0},
      {"+", Status::Ok, 0, Status::Ok, 0.0},
      {"12.7", Status::Ok, 12, Status::Ok, 127.0 / 10.0},
      {"-12.7", Status::Ok, -12, Status::Ok, -127.0 / 10.0},
      {"0.1", Status::Ok, 0, Status::Ok, 1.0 / 10.0},
      {"-0.9", Status::Ok, 0, Status::Ok, -0.9},
      {"1E3", Status::Ok, 1000, Status::Ok, 1000.0},
      {"1.5D2", Status::Ok, 150, Status::Ok, 150.0},
      {"1.5+3", Status::Ok, 1500, Status::Ok, 1500.0},
      {"1-2", Status::ConversionError, unset, Status::Ok, 0.01},
      {"3000000000", Status::ConversionError, unset, Status::Ok, 3000000000.0},
      {"3E9", Status::ConversionError, unset, Status::Ok, 3000000000.0},
      {"2147483647.9", Status::Ok, 2147483647, Status::Ok, 2147483647.9},
      {"-2147483648.9", Status::Ok, -2147483647 - 1, Status::Ok, -2147483648.9},
      {"2147483648.0", Status::ConversionError, unset, Status::Ok, 2147483648.0},
      {"1E400", Status::ConversionError, unset, Status::ConversionError, unsetReal},
      {"1E-400", Status::Ok, 0, Status::Ok, 0.0},
      {"-0", Status::Ok, 0, Status::Ok, minusZero},
      {"-", Status::Ok, 0, Status::Ok, 0.0},
      {".", Status::Ok, 0, Status::Ok, 0.0},
      {"1+E2", Status::ConversionError, unset, Status::ConversionError, unsetReal},
      {"T", Status::Ok, -1, Status::Ok, -1.0},
      {".TRUE.", Status::Ok, -1, Status::Ok, -1.0},
      {"F", Status::Ok, 0, Status::Ok, 0.0},
      {"'12'", Status::ConversionError, unset, Status::ConversionError, unsetReal},
      {"\"12\"", Status::ConversionError, unset, Status::ConversionError, unsetReal},
      {"1;2", Status::SyntaxError, unset, Status::SyntaxError, unsetReal},
      {"1.5.2", Status::SyntaxError, unset, Status::SyntaxError, unsetReal},
      {"1E5E3", Status::SyntaxError, unset, Status::SyntaxError, unsetReal},
      {"E5", Status::SyntaxError, unset, Status::SyntaxError, unsetReal},
      {"inf", Status::SyntaxError, unset, Status::SyntaxError, unsetReal},
      {"NaN", Status::SyntaxError, unset, Status::SyntaxError, unsetReal},
      {"2.5*1", Status::ConversionError, unset, Status::ConversionError, unsetReal},
      {"*5", Status::SyntaxError, unset, Status::SyntaxError, unsetReal},
  };
  for (const ReaderScanMode mode : scanModes()) {
    SCOPED_TRACE(modeName(mode));
    for (const Case& c : cases) {
      const IntRead asInt = readInts(open(c.text + "\n"), 1, mode);
      EXPECT_EQ(asInt.status, c.intStatus) << c.text;
      EXPECT_EQ(asInt.values[0], c.intValue) << c.text;
      expectReals(readReals(open(c.text + "\n"), 1, mode), c.realStatus, {c.realValue}, c.text);
    }
  }
}

// For a real item a pair gives its first value; the second number is
// checked and dropped.
TEST_F(FreeFormReaderTest, ParenthesisedPairsForRealItems) {
  struct Case {
    std::string content;
    Status status;
    std::vector<double> values;
  };
  const Case cases[] = {
      {"(1.5,2.5)\n", Status::Ok, {1.5}},
      {"( 1.5 ,-2)\n", Status::Ok, {1.5}},
      {"(1.5,+2.)\n", Status::Ok, {1.5}},
      {"(1.5,2E)\n", Status::Ok, {1.5}},
      {"(1.5,25.5D10)\n", Status::Ok, {1.5}},
      {"(\n1.5\n,2.5)\n", Status::Ok, {1.5}},
      {"(1.5,2.5) 7\n", Status::Ok, {1.5, 7.0}},
      {"(1.5,2.5),7\n", Status::Ok, {1.5, 7.0}},
      {"2*(1.5,2.5) 7\n", Status::Ok, {1.5, 1.5, 7.0}},
      // The first value is given before the rest is checked.
      {"(1.5, 2.5)\n", Status::SyntaxError, {1.5}},
      {"(1.5,)\n", Status::SyntaxError, {1.5}},
      {"(1.5)\n", Status::SyntaxError, {1.5}},
      {"(1.5,.5)\n", Status::SyntaxError, {1.5}},
      {"(1.5,2.5\n", Status::SyntaxError, {1.5}},
      {"(1.5,2.5e-1)\n", Status::SyntaxError, {1.5}},
      {"(1.5,2.5 )\n", Status::SyntaxError, {1.5}},
      {"(1.5\n,2.5\n)\n", Status::SyntaxError, {1.5}},
      {"(1.5\n", Status::EndOfFile, {1.5}},
      // The first value must be numeric text.
      {"(,1)\n", Status::SyntaxError, {unsetReal}},
      {"(T,1)\n", Status::SyntaxError, {unsetReal}},
      {"(.T.,1)\n", Status::SyntaxError, {unsetReal}},
      {"('a',1)\n", Status::SyntaxError, {unsetReal}},
      {"((1,2)\n", Status::SyntaxError, {unsetReal}},
      {"(/\n", Status::SyntaxError, {unsetReal}},
      {"(2*1,2)\n", Status::SyntaxError, {unsetReal}},
      {"(\n", Status::EndOfFile, {unsetReal}},
      {"(1E400,2)\n", Status::ConversionError, {unsetReal}},
  };
  for (const ReaderScanMode mode : scanModes()) {
    SCOPED_TRACE(modeName(mode));
    for (const Case& c : cases) {
      const std::string where = testing::PrintToString(c.content);
      expectReals(readReals(open(c.content), c.values.size(), mode), c.status, c.values, where);
    }
  }
}

TEST_F(FreeFormReaderTest, QuotedTextLengthAndRecordEnds) {
  const std::string a2048(2048, 'a');
  const std::vector<IntCase> cases = {
      {"'" + a2048 + "b'\n", Status::ConversionError, {unset}},     // 2049 characters
      {"'" + a2048 + "bc'\n", Status::SyntaxError, {unset}},        // 2050
      {"'" + a2048 + "''' 1\n", Status::ConversionError, {unset}},  // a doubled mark counts once
      {"'" + a2048 + "''b'\n", Status::SyntaxError, {unset}},
      {"\"" + a2048.substr(0, 1000) + "\n" + a2048.substr(1000) + "b\"\n", Status::ConversionError, {unset}},
      {"\"" + a2048.substr(0, 1000) + "\n" + a2048.substr(999) + "b\"\n", Status::SyntaxError, {unset}},
      {"\"it's\"\n", Status::ConversionError, {unset}},
      {"'" + a2048 + "b", Status::EndOfFile, {unset}},
  };
  runIntCases(cases);
}

// A record of plain numbers is read in one quick pass; anything else in it
// sends the whole record back to the general grammar from its start. Either
// way the items end up as the grammar says.
TEST_F(FreeFormReaderTest, PlainRecordsAndEverythingThatLeavesThem) {
  struct Case {
    std::string content;
    Status status;
    std::vector<double> values;  // five items; unsetReal where not written
  };
  const double u = unsetReal;
  const Case cases[] = {
      {"1.5 2.5 3.5 4.5 5.5\n", Status::Ok, {1.5, 2.5, 3.5, 4.5, 5.5}},
      {"\t1.5\t 2.5  3.5 4.5 5.5 \t\n", Status::Ok, {1.5, 2.5, 3.5, 4.5, 5.5}},
      {"-1.5 +2.5 .5 5. -0 7 8\n", Status::Ok, {-1.5, 2.5, 0.5, 5.0, -0.0}},
      {"1.5 2.5 3.5 4.5 5.5", Status::Ok, {1.5, 2.5, 3.5, 4.5, 5.5}},  // unterminated
      {"1.5 2.5 3.5 4.5 5.5\r\n", Status::Ok, {1.5, 2.5, 3.5, 4.5, 5.5}},
      {"1.5 2.5 3.5 4.5 5.5,x\n", Status::Ok, {1.5, 2.5, 3.5, 4.5, 5.5}},  // nothing after the last looked at
      {"1.5 2.5 3.5 4.5 5.5/\n", Status::Ok, {1.5, 2.5, 3.5, 4.5, 5.5}},
      {"1.5 2.5,3.5 4.5 5.5\n", Status::Ok, {1.5, 2.5, 3.5, 4.5, 5.5}},
      {"1.5 2.5,,4.5 5.5\n", Status::Ok, {1.5, 2.5, u, 4.5, 5.5}},
      {"1.5 2.5 / 9 9\n", Status::Ok, {1.5, 2.5, u, u, u}},
      {"1.5 2.5/9 9\n", Status::Ok, {1.5, 2.5, u, u, u}},
      {"1.5 2*3.5 4.5 6\n", Status::Ok, {1.5, 3.5, 3.5, 4.5, 6.0}},
      {"1.5 2.5 3.5 4.5\n5.5 9\n", Status::Ok, {1.5, 2.5, 3.5, 4.5, 5.5}},
      {"1.5 2.5 3.5 4.5 \n\n 5.5\n", Status::Ok, {1.5, 2.5, 3.5, 4.5, 5.5}},
      {"1.5 2.5 1E1 4.5D0 5.5+1\n", Status::Ok, {1.5, 2.5, 10.0, 4.5, 55.0}},
      {"1.5 2.5 T 4.5 .F.\n", Status::Ok, {1.5, 2.5, -1.0, 4.5, 0.0}},
      {"1.5 2.5 (3.5,1) 4.5 5.5\n", Status::Ok, {1.5, 2.5, 3.5, 4.5, 5.5}},
      {"1.5 2.5 3.5 4.5", Status::EndOfFile, {1.5, 2.5, 3.5, 4.5, u}},
      {"1.5 2.5 '3' 4 5\n", Status::ConversionError, {1.5, 2.5, u, u, u}},
      {"1.5 2.5 3.5 4.5 5.5*\n", Status::ConversionError, {1.5, 2.5, 3.5, 4.5, u}},
      {"1.5 2.5 x 4 5\n", Status::SyntaxError, {1.5, 2.5, u, u, u}},
      {"1.5 2.5x 3 4 5\n", Status::SyntaxError, {1.5, u, u, u, u}},
      {"1.5 2.5.1 3 4 5\n", Status::SyntaxError, {1.5, u, u, u, u}},
      {"1.5 2.5 3.5 4.5 5.5\r\r\n", Status::SyntaxError, {1.5, 2.5, 3.5, 4.5, u}},
      {"1.5 2.5\r 3 4 5\n", Status::SyntaxError, {1.5, u, u, u, u}},
      {"1.5 2.5 3.5 4.5 1E400\n", Status::ConversionError, {1.5, 2.5, 3.5, 4.5, u}},
  };
  for (const ReaderScanMode mode : scanModes()) {
    SCOPED_TRACE(modeName(mode));
    for (const Case& c : cases) {
      const std::string where = testing::PrintToString(c.content);
      expectReals(readReals(open(c.content), 5, mode), c.status, c.values, where);
    }
  }

  const std::vector<IntCase> intCases = {
      {"2147483647 -2147483648 +7 007 -0\n", Status::Ok, {2147483647, -2147483647 - 1, 7, 7, 0}},
      {"1 2 2147483648 4\n", Status::ConversionError, {1, 2, unset, unset}},
      {"1 2 -2147483649 4\n", Status::ConversionError, {1, 2, unset, unset}},
      {"1 2 99999999999999999999999 4\n", Status::ConversionError, {1, 2, unset, unset}},
      {"1 2 000000000000000000000003 4\n", Status::Ok, {1, 2, 3, 4}},
      {"1 2 3.9 -4.9\n", Status::Ok, {1, 2, 3, -4}},
      {"1 2 - +\n", Status::Ok, {1, 2, 0, 0}},
  };
  runIntCases(intCases);
}

// Long digit strings, on either side of the limits of the quick conversion
// (19 digits in all, integers up to 2^53): every text gives the nearest
// double, as a correctly rounded conversion of the same text does.
TEST_F(FreeFormReaderTest, LongDigitStringsGiveTheNearestDouble) {
  const std::vector<std::string> texts = {
      "123456789012345",          "1234567890123456",        "9007199254740992",      "9007199254740993",
      "9007199254740995",         "-9007199254740993",       "18014398509481985",     "1234567890123456789",
      "9999999999999999999",      "12345678901234567890",    "0.1234567890123456789", "0.12345678901234567891",
      "1.000000000000000111",     "1.0000000000000001110",   "4503599627370496.5",    "4503599627370497.5",
      "0.0000000000000000001",    "000000000000000000001.5", "123456789.0123456789",  "12345678.90123456789",
      "999999999999999999999999", "0.30000000000000001665",
  };
  std::string content;
  for (const std::string& text : texts) content += text + " " + text + "\n";
  for (const ReaderScanMode mode : scanModes()) {
    SCOPED_TRACE(modeName(mode));
    RecordFile& file = open(content);
    for (const std::string& text : texts) {
      const double expected = std::strtod(text.c_str(), nullptr);
      expectReals(readReals(file, 2, mode), Status::Ok, {expected, expected}, text);
    }
  }
}

// Values of all lengths and shapes, blank and tab separated, five to a
// record as in a ship data file, against a correctly rounded conversion.
TEST_F(FreeFormReaderTest, ManyPlainRecordsGiveTheNearestDoubles) {
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  auto next = [&state](std::uint64_t bound) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return (state >> 33) % bound;
  };
  std::vector<std::string> texts;
  std::string content;
  for (int record = 0; record < 4000; ++record) {
    for (int column = 0; column < 5; ++column) {
      std::string text;
      const std::uint64_t sign = next(6);
      if (sign == 0) text += '-';
      if (sign == 1) text += '+';
      const std::size_t digits = 1 + next(21);
      const std::size_t point = next(digits + 2);  // past the digits: no point
      for (std::size_t i = 0; i < digits; ++i) {
        if (i == point) text += '.';
        text += static_cast<char>('0' + next(10));
      }
      if (point == digits) text += '.';
      texts.push_back(text);
      content += text;
      content += next(4) == 0 ? "\t" : " ";
    }
    content += record % 3 == 0 ? "\r\n" : "\n";
  }
  for (const ReaderScanMode mode : scanModes()) {
    SCOPED_TRACE(modeName(mode));
    RecordFile& file = open(content);
    for (std::size_t first = 0; first < texts.size(); first += 5) {
      std::vector<double> expected;
      for (std::size_t i = first; i < first + 5; ++i) expected.push_back(std::strtod(texts[i].c_str(), nullptr));
      expectReals(readReals(file, 5, mode), Status::Ok, expected, texts[first]);
    }
    EXPECT_EQ(readValues(file, {}, mode), Status::EndOfFile);
  }
}

// Records that end exactly where a block read ends, or cross it, read the
// same as any other.
TEST_F(FreeFormReaderTest, PlainRecordsAtTheEndOfABlock) {
  const std::string record = "1.25 2.5 3.75 4 -5";
  const std::vector<double> values = {1.25, 2.5, 3.75, 4.0, -5.0};
  for (const std::size_t tail : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{7}}) {
    // Filler records, then the record, so that its last byte is the
    // buffer's last (tail 0, unterminated), or nearly.
    const std::size_t size = initialBufferSize - tail;
    const std::string filler = "9 9 9 9 9";
    std::string content;
    while (content.size() + 2 * (filler.size() + 1) + record.size() <= size) content += filler + "\n";
    content += filler + std::string(size - record.size() - content.size() - filler.size() - 1, ' ') + "\n";
    const auto fillers = static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n'));
    content += record;
    ASSERT_EQ(content.size(), size);
    for (const ReaderScanMode mode : scanModes()) {
      for (const bool terminated : {false, true}) {
        SCOPED_TRACE(modeName(mode) + ", tail " + std::to_string(tail) + (terminated ? ", terminated" : ""));
        RecordFile& file = openWhole(terminated ? content + "\n" : content);
        for (std::size_t i = 0; i < fillers; ++i) ASSERT_EQ(readReals(file, 5, mode).status, Status::Ok);
        expectReals(readReals(file, 5, mode), Status::Ok, values, "the last record");
        EXPECT_EQ(readReals(file, 1, mode).status, Status::EndOfFile);
      }
    }
  }
}

// Every public vector, five to a record, once with assorted separators and
// once with blanks and tabs alone (records the vector reads take); texts
// beyond the largest double stand alone, since their error ends the read.
TEST_F(FreeFormReaderTest, ParseNumberVectorsThroughTheReader) {
  const std::vector<NumberVector> vectors = loadParseNumberVectors();
  if (vectors.empty()) GTEST_SKIP() << "no parse-number vectors in " << parseNumberVectorsDir();

  constexpr std::size_t perRecord = 5;
  const std::array<const char*, perRecord> assorted = {" ", ",", "\t", " , ", "  "};
  const std::array<const char*, perRecord> blanks = {" ", "\t", "  ", " \t", " "};
  for (const auto& separators : {assorted, blanks}) {
    std::vector<std::vector<const NumberVector*>> records;
    std::vector<std::string> lines;
    for (const NumberVector& vector : vectors) {
      const bool startsRecord = vector.overflows() || records.empty() || records.back().size() == perRecord ||
                                records.back().front()->overflows();
      if (startsRecord) {
        records.emplace_back();
        lines.emplace_back(vector.overflows() ? "  " : "");
      } else {
        lines.back() += separators[records.back().size()];
      }
      records.back().push_back(&vector);
      lines.back() += vector.text;
    }
    std::string content;
    for (const std::string& line : lines) content += line + "\n";

    for (const ReaderScanMode mode : scanModes()) {
      SCOPED_TRACE(modeName(mode) + (separators == blanks ? ", blanks only" : ", assorted separators"));
      RecordFile& file = open(content);
      for (const auto& record : records) {
        const RealRead read = readReals(file, record.size(), mode);
        if (record.front()->overflows()) {
          EXPECT_EQ(read.status, Status::ConversionError) << record.front()->where;
          EXPECT_EQ(readFailure(file, read.status).column, 3) << record.front()->where;
          continue;
        }
        ASSERT_EQ(read.status, Status::Ok) << record.front()->where;
        for (std::size_t i = 0; i < record.size(); ++i) {
          EXPECT_EQ(bitsOf(read.values[i]), record[i]->expectedBits()) << record[i]->where;
        }
      }
      EXPECT_EQ(readValues(file, {}, mode), Status::EndOfFile);
    }
  }
}

// What a read notes of the notations it met; the values are the same as
// without notes.
TEST_F(FreeFormReaderTest, NotesTellWhatLeftItemsUnchangedOrReadUnusually) {
  struct NotesCase {
    std::string content;
    ReadNotes notes;
  };
  const NotesCase cases[] = {
      {"1 2 3\n", {}},
      {"1,,3\n", {.itemsLeftUnchanged = 1, .nullValue = true}},
      {"1 2/\n", {.itemsLeftUnchanged = 1, .slash = true}},
      {"/\n", {.itemsLeftUnchanged = 3, .slash = true}},
      {"T 2 3\n", {.logicalValue = true}},
      {"3*7\n", {.repeatCount = true}},
      {"2* 5\n", {.itemsLeftUnchanged = 2, .nullValue = true, .repeatCount = true}},
      {"(1.5,2.5) 2 3\n", {.pair = true}},
      {"1\n\n2 3\n", {.recordsAfterFirst = 2}},
      {"1, 2, 3\n", {}},
  };
  for (const NotesCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.content));
    std::vector<double> values(3, unsetReal);
    std::vector<double> plain(3, unsetReal);
    const std::vector<FreeFormItem> items{FreeFormItem(values[0]), FreeFormItem(values[1]), FreeFormItem(values[2])};
    const std::vector<FreeFormItem> plainItems{FreeFormItem(plain[0]), FreeFormItem(plain[1]),
                                               FreeFormItem(plain[2])};
    ReadNotes notes;
    EXPECT_EQ(readValues(open(c.content), items, notes), Status::Ok);
    EXPECT_EQ(readValues(open(c.content), plainItems), Status::Ok);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(bitsOf(values[i]), bitsOf(plain[i])) << i;
    EXPECT_EQ(notes.itemsLeftUnchanged, c.notes.itemsLeftUnchanged);
    EXPECT_EQ(notes.nullValue, c.notes.nullValue);
    EXPECT_EQ(notes.slash, c.notes.slash);
    EXPECT_EQ(notes.logicalValue, c.notes.logicalValue);
    EXPECT_EQ(notes.repeatCount, c.notes.repeatCount);
    EXPECT_EQ(notes.pair, c.notes.pair);
    EXPECT_EQ(notes.recordsAfterFirst, c.notes.recordsAfterFirst);
    EXPECT_EQ(notes.itemsDealtWith, 3);
  }
  // A read cut short by the end of the file, or by a value at fault.
  const std::pair<const char*, int> shortReads[] = {{"", 0}, {"1 2\n", 2}, {"1,\n", 1}, {"1 x 3\n", 1}};
  for (const auto& [content, dealtWith] : shortReads) {
    std::vector<double> values(3, unsetReal);
    const std::vector<FreeFormItem> items{FreeFormItem(values[0]), FreeFormItem(values[1]), FreeFormItem(values[2])};
    ReadNotes notes;
    EXPECT_NE(readValues(open(content), items, notes), Status::Ok) << content;
    EXPECT_EQ(notes.itemsDealtWith, dealtWith) << content;
  }
}

// The tests above run each case in every mode of scanModes(); a mode this
// processor lacks shows here as a skipped test, not as silence. A mode it
// has is the one those reads really ran in, not one they gave way to.
class ScanModesHere : public ::testing::TestWithParam<ReaderScanMode> {};

TEST_P(ScanModesHere, TheReaderTestsRanInThisMode) {
  if (!readerScanModeAvailable(GetParam())) GTEST_SKIP() << scanModeMissing(GetParam());
  EXPECT_EQ(usableReaderScanMode(GetParam()), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Modes, ScanModesHere, ::testing::ValuesIn(allScanModes),
                         scanModeTestName);

}  // namespace
}  // namespace shipmatch
