// The reader's scan modes: the vector mode is checked against the scalar
// one on a large file of records of every shape, and the vector read alone
// on the records it must take or leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "records/RecordFile.h"
#include "records/Units.h"
#include "ScanModes.h"
#include "support/TestSupport.h"
#include "values/FreeFormReader.h"
#include "values/ReaderScanMode.h"
#include "values/VectorRecord.h"

namespace shipmatch {
namespace {

constexpr int unit = 2;

// Everything a read leaves behind that a later read or the caller can see.
struct ReadTrace {
  ReadStatus status;
  std::vector<std::uint64_t> values;  // bits of doubles, or the integers
  std::int64_t line;
  std::string record;
  std::int64_t column;
  std::size_t buffered;  // bytes read ahead after the record's line

  bool operator==(const ReadTrace&) const = default;
};

void PrintTo(const ReadTrace& trace, std::ostream* out) {
  *out << "status " << static_cast<int>(trace.status) << ", line " << trace.line << " "
       << testing::PrintToString(trace.record) << " at column " << trace.column << ", " << trace.buffered
       << " bytes buffered, values";
  for (const std::uint64_t value : trace.values) *out << ' ' << std::hex << value << std::dec;
}

enum class ItemShape { FiveReals, SixIntegers, OneReal, MixedThree };

// Reads the whole file in `mode`, one read after another, errors and all:
// after each a read starts on a fresh record again. The items keep their
// values from read to read, as the loaders' do.
std::vector<ReadTrace> traceReads(const std::string& path, ReaderScanMode mode, ItemShape shape, std::size_t reads) {
  std::vector<ReadTrace> traces;
  if (const std::optional<Failure> failure = openUnit(unit, path)) {
    ADD_FAILURE() << "cannot open " << path << ": message " << failure->message;
    return traces;
  }
  RecordFile& file = unitFile(unit);
  ReadPlans plans;  // kept from read to read, as the loaders keep theirs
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
  for (std::size_t read = 0; read < reads; ++read) {
    const ReadStatus status = readValues(file, items, mode, &plans);
    ReadTrace trace{status, {}, file.lineNumber(), std::string(file.record()), file.column(), file.buffered().size()};
    for (const double real : reals) trace.values.push_back(std::bit_cast<std::uint64_t>(real));
    for (const std::int32_t integer : integers) trace.values.push_back(static_cast<std::uint32_t>(integer));
    traces.push_back(std::move(trace));
  }
  static_cast<void>(closeUnit(unit));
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
  void TearDown() override { static_cast<void>(closeUnit(unit)); }

  TempDir dir_;
};

// Any mode may be asked for, whatever the processor: one it lacks gives way
// to the fastest it has, and the reads come out as the scalar mode's. On a
// processor without AVX-512 or AVX2 (as the emulated ones of CI) this is
// where an instruction it lacks would end the test program.
TEST_F(ReaderScanModeTest, AModeTheProcessorLacksGivesWayToTheFastestItHas) {
  const std::string path = dir_.file("mixed.dat");
  writeFile(path, RecordMaker().file(3000));
  const std::vector<ReadTrace> scalar = traceReads(path, ReaderScanMode::Scalar, ItemShape::FiveReals, 3003);
  const ReaderScanMode fastest = fastestReaderScanMode();
  const auto best = [&](ReaderScanMode wanted) { return readerScanModeAvailable(wanted) ? wanted : fastest; };
  const struct {
    ReaderScanMode wanted;
    ReaderScanMode runs;
  } cases[] = {
      {ReaderScanMode::Scalar, ReaderScanMode::Scalar},
      {ReaderScanMode::Avx2, best(ReaderScanMode::Avx2)},
      {ReaderScanMode::Avx512, best(ReaderScanMode::Avx512)},
      {static_cast<ReaderScanMode>(3), ReaderScanMode::Scalar},  // no mode at all
      {static_cast<ReaderScanMode>(-1), ReaderScanMode::Scalar},
  };
  for (const auto& c : cases) {
    const int wanted = static_cast<int>(c.wanted);
    EXPECT_EQ(usableReaderScanMode(c.wanted), c.runs) << "mode " << wanted << " asked for";
    EXPECT_TRUE(readerScanModeAvailable(usableReaderScanMode(c.wanted))) << "mode " << wanted << " asked for";
    EXPECT_EQ(traceReads(path, c.wanted, ItemShape::FiveReals, 3003), scalar) << "mode " << wanted << " asked for";
  }
}

// The vector modes, each run where the processor has it and named as
// skipped where it does not.
class VectorModeTest : public ReaderScanModeTest, public ::testing::WithParamInterface<ReaderScanMode> {
 protected:
  void SetUp() override {
    if (!readerScanModeAvailable(GetParam())) GTEST_SKIP() << scanModeMissing(GetParam());
  }
};

INSTANTIATE_TEST_SUITE_P(Modes, VectorModeTest, ::testing::Values(ReaderScanMode::Avx2, ReaderScanMode::Avx512),
                         scanModeTestName);

TEST_P(VectorModeTest, ReadsAsTheScalarMode) {
  const ReaderScanMode mode = GetParam();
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
      const std::vector<ReadTrace> vectored = traceReads(path, mode, shape, lines + 3);
      ASSERT_EQ(scalar.size(), vectored.size());
      int mismatches = 0;
      for (std::size_t read = 0; read < scalar.size() && mismatches < 5; ++read) {
        if (scalar[read] == vectored[read]) continue;
        ++mismatches;
        ADD_FAILURE() << "read " << read + 1 << " with item shape " << static_cast<int>(shape)
                      << "\n  scalar: " << testing::PrintToString(scalar[read])
                      << "\n  vector: " << testing::PrintToString(vectored[read]);
      }
    }
  }
}

// Where the file stands: its record, the position in it and the bytes read ahead.
std::array<std::uintptr_t, 6> positionsOf(const RecordFile& file) {
  return {static_cast<std::uintptr_t>(file.lineNumber()), std::bit_cast<std::uintptr_t>(file.record().data()),
          file.record().size(),  std::bit_cast<std::uintptr_t>(file.unconsumed().data()),
          std::bit_cast<std::uintptr_t>(file.buffered().data()), file.buffered().size()};
}

// Records of one shape read with different item counts, and records that
// look alike but for a byte the shape does not show (a NUL after the last
// value): what the vector reads keep from one record for the next must
// not carry over to a read it does not fit.
TEST_P(VectorModeTest, RecordsOfOneShapeReadWithOtherItemCounts) {
  const std::string path = dir_.file("shapes.dat");
  std::string content;
  std::vector<std::size_t> counts;
  for (int i = 0; i < 4; ++i) content += "1.5 22.5 -3.25 4 5.5 6.5\n2.5 13.5 -4.75 5 6.5 7.5\n";
  counts.insert(counts.end(), {6, 1, 5, 2, 6, 3, 4, 1});
  // Each record twice, the second time with NULs after it: the same bytes
  // but for the length. Many lengths, so that some share a place among
  // the shapes kept.
  std::vector<std::size_t> nulReads;
  for (const auto& [record, values] : {std::pair{"1", 1}, {"1.5 2.5", 2}, {"1 2 3", 3}}) {
    for (std::size_t nuls = 1; nuls < 24; ++nuls) {
      content += std::string(record) + "\n" + record + std::string(nuls, '\0') + "\n";
      counts.push_back(static_cast<std::size_t>(values));
      nulReads.push_back(counts.size());
      counts.push_back(static_cast<std::size_t>(values));
    }
  }
  writeFile(path, content);
  const auto traceOf = [&](ReaderScanMode mode) {
    std::vector<ReadTrace> traces;
    EXPECT_FALSE(openUnit(unit, path).has_value());
    RecordFile& file = unitFile(unit);
    ReadPlans plans;
    std::array<double, 6> reals{};
    for (const std::size_t count : counts) {
      std::vector<FreeFormItem> items;
      for (std::size_t i = 0; i < count; ++i) items.emplace_back(reals[i]);
      const ReadStatus status = readValues(file, items, mode, &plans);
      ReadTrace trace{status, {}, file.lineNumber(), std::string(file.record()), file.column(), file.buffered().size()};
      for (const double real : reals) trace.values.push_back(std::bit_cast<std::uint64_t>(real));
      traces.push_back(std::move(trace));
    }
    static_cast<void>(closeUnit(unit));
    return traces;
  };
  const std::vector<ReadTrace> scalar = traceOf(ReaderScanMode::Scalar);
  for (const std::size_t read : nulReads) ASSERT_EQ(scalar[read].status, ReadStatus::SyntaxError) << "a NUL is no separator";
  // Twice: the second pass meets shapes the first one left behind.
  for (int pass = 0; pass < 2; ++pass) EXPECT_EQ(traceOf(GetParam()), scalar);
}

// The vector read takes a plain record whole, and leaves anything else to
// the general read with the file exactly as it found it.
TEST_P(VectorModeTest, TakesPlainRecordsOnly) {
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
      {"123456789012345 -.000000000000001 5. -0 +0.0", true},  // 15 digits at most
      {"1.5 2.5 3.5 4.5 1234567890123456", false},
      {"1.5 2.5 3.5 4.5 5.5 1..2", true},  // what follows the last value is not read
      {"- 2.5 3.5 4.5 5.5", false},
      {"1.5 . 3.5 4.5 5.5", false},
      {"1.5 2.5 3.5 4.5 5..", false},
      {"1.5 2.5 3.5 4.5 5.5\r\r", false},
      {"\x1A", false},
  };
  const ReaderScanMode mode = GetParam();
  for (const Case& c : cases) {
    const std::string path = dir_.file("plain.dat");
    writeFile(path, "0 0 0 0 0\n" + c.record + "\n9 9 9 9 9\n");
    ASSERT_FALSE(openUnit(unit, path).has_value());
    RecordFile& file = unitFile(unit);
    std::array<double, 5> column{};
    const std::array items{FreeFormItem(column[0]), FreeFormItem(column[1]), FreeFormItem(column[2]),
                           FreeFormItem(column[3]), FreeFormItem(column[4])};
    ASSERT_EQ(readValues(file, items), ReadStatus::Ok);  // fills the buffer
    const auto before = positionsOf(file);
    EXPECT_FALSE(readVectorRecord(file, items, ReaderScanMode::Scalar)) << testing::PrintToString(c.record);
    EXPECT_EQ(positionsOf(file), before) << testing::PrintToString(c.record);
    EXPECT_EQ(readVectorRecord(file, items, mode), c.taken) << testing::PrintToString(c.record);
    if (c.taken) {
      EXPECT_EQ(file.lineNumber(), 2);
      EXPECT_EQ(file.record(), c.record.ends_with('\r') ? c.record.substr(0, c.record.size() - 1) : c.record);
    } else {
      EXPECT_EQ(positionsOf(file), before) << testing::PrintToString(c.record);
    }
    static_cast<void>(closeUnit(unit));
  }
}

}  // namespace
}  // namespace shipmatch
