// The reader's scan modes: every test program of the reader runs once in
// the default mode and once with SHIPMATCH_READER_SCAN=scalar, and the
// vector mode is checked against the scalar one on a large file of records
// of every shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "recordio/FreeFormReader.h"
#include "recordio/PlainLine.h"
#include "recordio/ReaderScanMode.h"
#include "recordio/TextRecordFile.h"
#include "support/TestSupport.h"

namespace shipmatch {
namespace {

// Sets the mode the environment asks for before any test runs.
class ScanModeFromEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* const requested = std::getenv("SHIPMATCH_READER_SCAN");
    if (requested == nullptr) return;
    ASSERT_EQ(std::string_view(requested), "scalar") << "SHIPMATCH_READER_SCAN takes only \"scalar\"";
    ASSERT_TRUE(setReaderScanMode(ReaderScanMode::Scalar));
  }
};

[[maybe_unused]] ::testing::Environment* const scanModeEnvironment =
    ::testing::AddGlobalTestEnvironment(new ScanModeFromEnvironment);

// Puts the mode back after a test that changes it.
class ScanModeGuard {
 public:
  ScanModeGuard() : saved_(readerScanMode()) {}
  ~ScanModeGuard() { setReaderScanMode(saved_); }
  ScanModeGuard(const ScanModeGuard&) = delete;
  ScanModeGuard& operator=(const ScanModeGuard&) = delete;

 private:
  ReaderScanMode saved_;
};

constexpr int unit = 2;

// Everything a read leaves behind that a later read or the caller can see.
struct ReadTrace {
  ReadStatus status;
  std::vector<std::uint64_t> values;  // bits of doubles, or the integers
  std::size_t recordStart;
  std::size_t recordEnd;
  std::size_t recordPos;
  std::size_t nextByte;

  bool operator==(const ReadTrace&) const = default;
};

void PrintTo(const ReadTrace& trace, std::ostream* out) {
  *out << "status " << static_cast<int>(trace.status) << ", record [" << trace.recordStart << ", "
       << trace.recordEnd << ") at " << trace.recordPos << ", next " << trace.nextByte << ", values";
  for (const std::uint64_t value : trace.values) *out << ' ' << std::hex << value << std::dec;
}

enum class ItemShape { FiveReals, SixIntegers, OneReal, MixedThree };

// Reads the whole file in `mode`, one read after another, errors and all:
// after each a read starts on a fresh record again. The items keep their
// values from read to read, as the loaders' do.
std::vector<ReadTrace> traceReads(const std::string& path, ReaderScanMode mode, ItemShape shape, std::size_t reads) {
  ScanModeGuard guard;
  EXPECT_TRUE(setReaderScanMode(mode));
  EXPECT_EQ(openUnit(unit, path, false), 0);
  TextRecordFile& file = unitFile(unit);
  std::array<double, 5> reals{-1.5, -2.5, -3.5, -4.5, -5.5};
  std::array<std::int32_t, 6> integers{-1, -2, -3, -4, -5, -6};
  std::vector<FreeFormItem> items;
  switch (shape) {
    case ItemShape::FiveReals:
      for (double& real : reals) items.emplace_back(real);
      break;
    case ItemShape::SixIntegers:
      for (std::int32_t& integer : integers) items.emplace_back(integer);
      break;
    case ItemShape::OneReal:
      items.emplace_back(reals[0]);
      break;
    case ItemShape::MixedThree:
      items = {FreeFormItem(integers[0]), FreeFormItem(reals[0]), FreeFormItem(integers[1])};
      break;
  }
  std::vector<ReadTrace> traces;
  for (std::size_t read = 0; read < reads; ++read) {
    ReadTrace trace{readValues(file, items), {}, file.recordStart, file.recordEnd, file.recordPos, file.nextByte};
    for (const double real : reals) trace.values.push_back(std::bit_cast<std::uint64_t>(real));
    for (const std::int32_t integer : integers) trace.values.push_back(static_cast<std::uint32_t>(integer));
    traces.push_back(std::move(trace));
  }
  closeUnit(unit);
  return traces;
}

// Records mostly of plain numbers, as data files hold them, with every
// shape that must leave the vector scan mixed in: long records, separators,
// exponents, signs and points out of place, long digit strings, CR inside,
// Ctrl-Z, lines at every offset of the read blocks.
class RecordMaker {
 public:
  std::string file(std::size_t records) {
    std::string content;
    for (std::size_t i = 0; i < records; ++i) content += record();
    return content;
  }

 private:
  std::uint64_t next(std::uint64_t bound) {
    state_ = state_ * 6364136223846793005U + 1442695040888963407U;
    return (state_ >> 33) % bound;
  }

  std::string digits(std::uint64_t count) {
    std::string text;
    for (std::uint64_t i = 0; i < count; ++i) text += static_cast<char>('0' + next(10));
    return text;
  }

  std::string plainNumber() {
    std::string text;
    const std::uint64_t sign = next(8);
    if (sign == 0) text += '-';
    if (sign == 1) text += '+';
    switch (next(6)) {
      case 0:  // as in ship data
        return text + digits(1 + next(3)) + "." + digits(1 + next(6));
      case 1:  // integers, some beyond 32 bits
        return text + digits(1 + next(11));
      case 2: {  // long texts around the 16-byte and 19-digit limits
        const std::uint64_t count = 14 + next(8);
        const std::uint64_t point = next(count + 1);
        std::string number = digits(count);
        return text + number.insert(point, ".");
      }
      case 3:  // a point at either end
        return text + (next(2) == 0 ? "." + digits(1 + next(5)) : digits(1 + next(5)) + ".");
      case 4:  // around 2^53
        return text + (next(2) == 0 ? "9007199254740993" : "9007199254740992") + (next(2) == 0 ? "" : ".0");
      default:
        return text + "0." + digits(next(4)) + "0";
    }
  }

  std::string oddValue() {
    static const char* const values[] = {"1.5E3", "1.5+3", "2*", "3*7.5", ",", ",,", "/", "T", ".F.", "'q'",
                                         "(1.5,2)", "+", "-", ".", "+.", "1.2.3", "1-", "--5", "5+", "1;2",
                                         "x", "\r", "1\r5", "1E400"};
    return values[next(std::size(values))];
  }

  std::string separator() {
    static const char* const separators[] = {" ", " ", " ", "  ", "\t", " \t ", "            "};
    return separators[next(std::size(separators))];
  }

  std::string record() {
    const std::uint64_t kind = next(40);
    if (kind == 0) return "\n";
    if (kind == 1) return " \t \n";
    if (kind == 2) return "\x1A\n";  // ends the file for the read that meets it
    std::string text = next(3) == 0 ? separator() : "";
    const std::uint64_t values = kind == 3 ? 8 + next(10) : 1 + next(7);
    const bool odd = next(4) == 0;
    for (std::uint64_t i = 0; i < values; ++i) {
      if (i > 0) text += separator();
      text += odd && next(5) == 0 ? oddValue() : plainNumber();
    }
    if (next(3) == 0) text += separator();
    switch (next(12)) {
      case 0:
        return text + "\r\r\n";
      case 1:
      case 2:
        return text + "\r\n";
      default:
        return text + "\n";
    }
  }

  std::uint64_t state_ = 0x2545F4914F6CDD1DU;
};

class ReaderScanModeTest : public ::testing::Test {
 protected:
  void TearDown() override { closeUnit(unit); }

  TempDir dir_;
};

TEST_F(ReaderScanModeTest, TheVectorModeReadsAsTheScalarMode) {
  if (!readerScanModeAvailable(ReaderScanMode::Avx2)) {
    GTEST_SKIP() << "this processor has no AVX2: only the scalar mode exists here";
  }
  RecordMaker maker;
  const std::string path = dir_.file("mixed.dat");
  for (const bool terminated : {true, false}) {
    std::string content = maker.file(12000);
    if (!terminated) content += "1.25 2.5 3.75 4 5";
    writeFile(path, content);
    const auto lines = static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n'));
    for (const ItemShape shape :
         {ItemShape::FiveReals, ItemShape::SixIntegers, ItemShape::OneReal, ItemShape::MixedThree}) {
      const std::vector<ReadTrace> scalar = traceReads(path, ReaderScanMode::Scalar, shape, lines + 3);
      const std::vector<ReadTrace> vectored = traceReads(path, ReaderScanMode::Avx2, shape, lines + 3);
      ASSERT_EQ(scalar.size(), vectored.size());
      int mismatches = 0;
      for (std::size_t read = 0; read < scalar.size() && mismatches < 5; ++read) {
        if (scalar[read] == vectored[read]) continue;
        ++mismatches;
        ADD_FAILURE() << "read " << read + 1 << " with item shape " << static_cast<int>(shape) << ", record "
                      << testing::PrintToString(content.substr(scalar[read].recordStart,
                                                               scalar[read].recordEnd - scalar[read].recordStart))
                      << "\n  scalar: " << testing::PrintToString(scalar[read])
                      << "\n  vector: " << testing::PrintToString(vectored[read]);
      }
    }
  }
}

std::array<std::size_t, 5> positionsOf(const TextRecordFile& file) {
  return {file.nextByte, file.bytesLeft, file.recordStart, file.recordEnd, file.recordPos};
}

// The vector read takes a plain record whole, and leaves anything else to
// the general read with the file exactly as it found it.
TEST_F(ReaderScanModeTest, ThePlainLineReadTakesPlainRecordsOnly) {
  if (!readerScanModeAvailable(ReaderScanMode::Avx2)) {
    GTEST_SKIP() << "this processor has no AVX2: only the scalar mode exists here";
  }
  ScanModeGuard guard;
  ASSERT_TRUE(setReaderScanMode(ReaderScanMode::Avx2));
  struct Case {
    std::string record;  // before its LF
    bool taken;
  };
  const std::string longest = "1.5 2.5 3.5 4.5 5.5" + std::string(63 - 19, ' ');
  const Case cases[] = {
      {"120.250682 120.250716 14.232 35.160 12.47", true},
      {"\t-1.5\t+2.5  .5 5. 007 and the rest is not looked at", false},  // letters anywhere in the record
      {"-1.5 +2.5 .5 5. 007 8 9", true},
      {"1.5 2.5 3.5 4.5 5.5\r", true},
      {longest, true},
      {longest + " ", false},  // 65 bytes with the LF
      {"1.5 2.5 3.5 4.5", false},
      {"1.5 2.5,3.5 4.5 5.5", false},
      {"1.5 2.5 3.5 4.5 5.5+1", false},
      {"1.5 2.5 3.5 4.5 1.2.3", false},
      {"1.5 2.5 3.5 4.5 12345678901234567890", false},
      {"1.5 2.5 3.5 4.5 9007199254740993", false},
      {"1.5 2.5 3.5 4.5 5.5\r\r", false},
      {"\x1A", false},
  };
  for (const Case& c : cases) {
    const std::string path = dir_.file("plain.dat");
    writeFile(path, "0 0 0 0 0\n" + c.record + "\n9 9 9 9 9\n");
    ASSERT_EQ(openUnit(unit, path, false), 0);
    TextRecordFile& file = unitFile(unit);
    std::array<double, 5> column{};
    const std::array items{FreeFormItem(column[0]), FreeFormItem(column[1]), FreeFormItem(column[2]),
                           FreeFormItem(column[3]), FreeFormItem(column[4])};
    ASSERT_EQ(readValues(file, items), ReadStatus::Ok);  // fills the buffer
    const std::array<std::size_t, 5> before = positionsOf(file);
    EXPECT_EQ(readPlainLine(file, items), c.taken) << testing::PrintToString(c.record);
    if (!c.taken) {
      EXPECT_EQ(positionsOf(file), before) << testing::PrintToString(c.record);
    }
    closeUnit(unit);
  }
}

}  // namespace
}  // namespace shipmatch
