#include "values/Avx512Record.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "records/RecordFile.h"
#include "values/PlainNumber.h"
#include "values/WindowLine.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// GCC 12's 512-bit intrinsics start from deliberately undefined registers,
// which its flow analysis takes for uses of uninitialised values.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace shipmatch {

// How to read a record of one shape, worked out from the shape alone.
struct ReadPlan {
  // The shape as the record's bytes with '0' for every digit and zeros
  // after the record, with its length and the read's item count.
  std::array<char, 64> shapeBytes{};
  std::uint32_t length = 0;
  std::uint32_t count = 0;  // never 0 for a read: an empty plan matches none
  bool readable = false;  // false: the general read must judge such records
  bool twoGroups = false;
  bool pointInValues = false;
  std::uint8_t negative = 0;  // bit v: value v is negative
  std::uint32_t after = 0;    // the byte after the last value read
  // The values' digits right-aligned in slots of 8 bytes (up to 8 digits)
  // or 16 (a 16-byte slot starting a 128-bit lane), in up to two groups of
  // 64 bytes: the record byte that gives each slot byte, where `take` has
  // its bit.
  std::array<std::array<std::uint8_t, 64>, 2> source{};
  std::array<std::uint64_t, 2> take{};
  // The 32-bit numbers of 8 digits each, of both groups, that make value v:
  // element 2v, plus element 2v + 1 times 10^8 where `halves` has its bit.
  std::array<std::uint32_t, 16> halfIndex{};
  std::uint16_t halves = 0;
  // Value v is its digits divided by divisor[v], a signed power of ten.
  std::array<double, 8> divisor{};
};

// Plans of the shapes met last, by a hash of the shape: a plan is worked out
// again only when a record's shape differs from the one kept in its place.
struct ReadPlanSlots {
  static constexpr std::size_t count = 8;
  std::array<ReadPlan, count> plans{};
  // The place of the plan used last, tried first: most records have the
  // shape of the one before, and its plan can be fetched before the shape
  // of the record is known.
  std::size_t last = 0;
};

ReadPlans::ReadPlans() : slots_(std::make_unique<ReadPlanSlots>()) {}
ReadPlans::~ReadPlans() = default;

#if defined(__x86_64__)

namespace {

#define SHIPMATCH_AVX512_TARGET gnu::target("avx512f,avx512bw,avx512dq,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt")

// Digits a value may have here: any 15-digit integer is exact in a double.
constexpr int digitLimit = 15;

template <typename T, std::size_t size, typename F>
constexpr std::array<T, size> tabulate(F f) {
  std::array<T, size> table{};
  for (std::size_t i = 0; i < size; ++i) table[i] = static_cast<T>(f(i));
  return table;
}

alignas(64) constexpr auto byteIndexes = tabulate<std::uint8_t, 64>([](std::size_t i) { return i; });
alignas(64) constexpr std::array<double, 16> powersOfTen =
    tabulate<double, 16>([](std::size_t i) { return exactPowersOfTen[i]; });

[[SHIPMATCH_AVX512_TARGET]] std::uint64_t bytesEqual(__m512i bytes, char c) {
  return _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(c));
}

// What decides how a record is read: where its blanks, points and signs
// are (every other byte of it is a digit), its length, and how many items
// the read fills. Data files repeat a handful of shapes line after line.
struct RecordShape {
  std::uint64_t blank = 0;
  std::uint64_t point = 0;
  std::uint64_t minus = 0;
  std::uint64_t plus = 0;
  std::uint32_t length = 0;
  std::uint32_t count = 0;
};

// For the slots of group `group`: the byte of the record each slot byte
// takes, from `slotValue` and `slotPlace` (each slot byte's value, 63 for
// none, and its place from its slot's end, negated), `lastRanks` and
// `firstRanks` (byte v: the rank among the record's digits of value v's
// last and first digit) and `digitPlaces` (byte r: the place of the digit
// of rank r).
[[SHIPMATCH_AVX512_TARGET]] void planGroup(ReadPlan& plan, std::size_t group, const std::array<std::int8_t, 64>& slotValue,
                                           const std::array<std::int8_t, 64>& slotPlace, __m512i digitPlaces,
                                           __m512i lastRanks, __m512i firstRanks) {
  const __m512i valueOfSlot = _mm512_loadu_si512(slotValue.data());
  const __m512i last = _mm512_permutexvar_epi8(valueOfSlot, lastRanks);
  const __m512i first = _mm512_permutexvar_epi8(valueOfSlot, firstRanks);
  const __m512i rank = _mm512_add_epi8(last, _mm512_loadu_si512(slotPlace.data()));
  const std::uint64_t take = _mm512_cmpge_epi8_mask(rank, first);
  plan.take[group] = take;
  _mm512_storeu_si512(plan.source[group].data(), _mm512_maskz_permutexvar_epi8(take, rank, digitPlaces));
}

// Lays out the values' slots (digits[v]: value v's digit count) and plans
// both groups.
[[SHIPMATCH_AVX512_TARGET]] void layOutSlots(ReadPlan& plan, const std::array<std::uint8_t, 64>& digits,
                                           __m512i digitPlaces, __m512i lastRanks, __m512i firstRanks) {
  std::array<std::array<std::int8_t, 64>, 2> slotValue;
  std::array<std::array<std::int8_t, 64>, 2> slotPlace;
  for (auto& values : slotValue) values.fill(63);  // no value: nothing taken
  for (auto& places : slotPlace) places.fill(-15);
  std::size_t offset = 0;  // over both groups
  for (std::size_t v = 0; v < plan.count; ++v) {
    const std::size_t width = digits[v] <= 8 ? 8 : 16;
    if (offset % width != 0) offset += 8;
    if (offset / 64 != (offset + width - 1) / 64) offset = 64;
    for (std::size_t b = 0; b < width; ++b) {
      slotValue[(offset + b) / 64][(offset + b) % 64] = static_cast<std::int8_t>(v);
      slotPlace[(offset + b) / 64][(offset + b) % 64] = static_cast<std::int8_t>(b + 1) - static_cast<std::int8_t>(width);
    }
    // After the digit sums, 32-bit element 4L + h of a group holds the
    // number of half h of its 128-bit lane L.
    const std::size_t half = (offset / 64) * 16 + (offset % 64) / 16 * 4 + (offset % 16) / 8;
    if (width == 8) {
      plan.halfIndex[2 * v] = static_cast<std::uint32_t>(half);
    } else {
      plan.halfIndex[2 * v] = static_cast<std::uint32_t>(half + 1);
      plan.halfIndex[2 * v + 1] = static_cast<std::uint32_t>(half);
      plan.halves = static_cast<std::uint16_t>(plan.halves | (1U << (2 * v + 1)));
    }
    offset += width;
  }
  plan.twoGroups = offset > 64;
  planGroup(plan, 0, slotValue[0], slotPlace[0], digitPlaces, lastRanks, firstRanks);
  if (plan.twoGroups) planGroup(plan, 1, slotValue[1], slotPlace[1], digitPlaces, lastRanks, firstRanks);
}

// The plan for records of `shape`, readable when every value the read takes
// is a plain number of at most digitLimit digits without exponent.
// Out of line: records of a new shape are few.
[[SHIPMATCH_AVX512_TARGET, gnu::noinline]] ReadPlan makePlan(const RecordShape& shape) {
  ReadPlan plan;
  plan.length = shape.length;
  plan.count = shape.count;
  const std::uint64_t record = (std::uint64_t{1} << shape.length) - 1;
  const std::uint64_t sign = shape.minus | shape.plus;
  const std::uint64_t point = shape.point;
  const std::uint64_t digit = record & ~(shape.blank | point | sign);
  const std::uint64_t value = record & ~shape.blank;
  const std::uint64_t first = value & ~(value << 1);
  const std::uint64_t last = value & ~(value >> 1);
  const std::uint32_t count = shape.count;
  if (static_cast<std::uint32_t>(std::popcount(first)) < count) return plan;  // values from a later record
  const std::uint64_t lastUsed = _pdep_u64(std::uint64_t{1} << (count - 1), last);
  const std::uint64_t used = lastUsed | (lastUsed - 1);

  // A sign only as a value's first byte, anywhere in the record; at most
  // one point in a value: in the order of the points and of the blanks
  // before values, no two points in a row.
  if ((sign & value & (value << 1)) != 0) return plan;
  const std::uint64_t pointsInOrder = _pext_u64(point & used, (point | (first >> 1)) & used);
  if ((pointsInOrder & (pointsInOrder >> 1)) != 0) return plan;
  // The digits after a point: a one added after it carries through them.
  const std::uint64_t fraction = value & ~(value + (point << 1));
  // A value's first and last digit, a point between digits bridging them.
  const std::uint64_t lastDigit = digit & ~(digit >> 1) & ~((point >> 1) & (digit >> 2));
  const std::uint64_t firstDigit = digit & ~(digit << 1) & ~((point << 1) & (digit << 2));
  // Where the fraction of a value begins: its point, or its last digit
  // when no digit follows the point.
  const std::uint64_t fractionStart = (point & ~(lastDigit << 1)) | (lastDigit & ~fraction);
  if (static_cast<std::uint32_t>(std::popcount(firstDigit & used)) != count ||
      static_cast<std::uint32_t>(std::popcount(lastDigit & used)) != count) {
    return plan;  // a value without digits
  }

  // Byte v of each: value v's digit ranks, and places in the record.
  const __m512i byteIndex = _mm512_load_si512(byteIndexes.data());
  const __m512i ranks = _mm512_maskz_expand_epi8(digit, byteIndex);
  const __m512i digitPlaces = _mm512_maskz_compress_epi8(digit, byteIndex);
  const __m512i lastRanks = _mm512_maskz_compress_epi8(lastDigit, ranks);
  const __m512i firstRanks = _mm512_maskz_compress_epi8(firstDigit, ranks);
  const __m512i fractionDigits = _mm512_sub_epi8(_mm512_maskz_compress_epi8(lastDigit, byteIndex),
                                                 _mm512_maskz_compress_epi8(fractionStart, byteIndex));
  const __mmask64 usedValues = (std::uint64_t{1} << count) - 1;
  if (_mm512_mask_cmpge_epu8_mask(usedValues, _mm512_sub_epi8(lastRanks, firstRanks),
                                  _mm512_set1_epi8(digitLimit)) != 0) {
    return plan;
  }

  alignas(64) std::array<std::uint8_t, 64> digits;
  _mm512_store_si512(digits.data(), _mm512_add_epi8(_mm512_sub_epi8(lastRanks, firstRanks), _mm512_set1_epi8(1)));
  layOutSlots(plan, digits, digitPlaces, lastRanks, firstRanks);
  // The division rounds a negative quotient as the positive one.
  plan.negative = static_cast<std::uint8_t>(_pext_u64(shape.minus, first));
  const __m512i powerIndex = _mm512_cvtepu8_epi64(_mm512_castsi512_si128(fractionDigits));
  __m512d divisor = _mm512_permutex2var_pd(_mm512_load_pd(powersOfTen.data()), powerIndex,
                                           _mm512_load_pd(powersOfTen.data() + 8));
  divisor = _mm512_mask_xor_pd(divisor, plan.negative, divisor, _mm512_set1_pd(-0.0));
  _mm512_storeu_pd(plan.divisor.data(), divisor);
  plan.pointInValues = (point & used) != 0;
  plan.after = static_cast<std::uint32_t>(std::countr_zero(lastUsed) + 1);
  plan.readable = true;
  return plan;
}

// The digits of a group of slots, as the plan places them: the 8-digit
// numbers of each 128-bit lane's halves as its 32-bit elements 0 and 1.
[[SHIPMATCH_AVX512_TARGET]] __m512i groupDigits(__m512i fromZero, const ReadPlan& plan, std::size_t group) {
  const __m512i placed = _mm512_maskz_permutexvar_epi8(plan.take[group], _mm512_loadu_si512(plan.source[group].data()),
                                                       fromZero);
  // Digit pairs (10, 1), pairs of those (100, 1), then (10000, 1).
  const __m512i pairs = _mm512_maddubs_epi16(placed, _mm512_set1_epi16(0x010A));
  const __m512i fours = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00010064));
  return _mm512_madd_epi16(_mm512_packus_epi32(fours, fours), _mm512_set1_epi32(0x00012710));
}


// A record of plain numbers is told by its bytes with '0' for every digit.
std::size_t planSlotOf(std::uint64_t nonDigits, std::size_t length) {
  return static_cast<std::size_t>(((nonDigits + length) * 0x9E3779B97F4A7C15U) >> 61);
}

[[SHIPMATCH_AVX512_TARGET]] bool planFits(const ReadPlan& plan, __m512i shapeBytes, std::size_t length,
                                          std::size_t count) {
  return plan.length == length && plan.count == count &&
         _mm512_cmpneq_epi8_mask(shapeBytes, _mm512_loadu_si512(plan.shapeBytes.data())) == 0;
}

// The plan for records of the shape of `bytes`, made and kept if need be;
// null when the record holds anything but blanks, tabs, signs, points and digits.
[[SHIPMATCH_AVX512_TARGET]] const ReadPlan* planOf(ReadPlanSlots& slots, __m512i bytes, std::uint64_t record,
                                                   std::uint64_t digit, std::size_t length, std::size_t count) {
  std::array<ReadPlan, ReadPlanSlots::count>& plans = slots.plans;
  std::size_t& lastPlanSlot = slots.last;
  const __m512i shapeBytes = _mm512_maskz_mov_epi8(record, _mm512_mask_mov_epi8(bytes, digit, _mm512_set1_epi8('0')));
  if (planFits(plans[lastPlanSlot], shapeBytes, length, count)) return &plans[lastPlanSlot];
  lastPlanSlot = planSlotOf(record & ~digit, length);
  ReadPlan& plan = plans[lastPlanSlot];
  if (planFits(plan, shapeBytes, length, count)) return &plan;
  RecordShape shape;
  shape.blank = (bytesEqual(bytes, ' ') | bytesEqual(bytes, '\t')) & record;
  shape.point = bytesEqual(bytes, '.') & record;
  shape.minus = bytesEqual(bytes, '-') & record;
  shape.plus = bytesEqual(bytes, '+') & record;
  shape.length = static_cast<std::uint32_t>(length);
  shape.count = static_cast<std::uint32_t>(count);
  // Separators, repeat counts, exponents, letters, a Ctrl-Z record...: the
  // general grammar's.
  if ((record & ~(shape.blank | shape.point | shape.minus | shape.plus | digit)) != 0) return nullptr;
  plan = makePlan(shape);
  _mm512_storeu_si512(plan.shapeBytes.data(), shapeBytes);
  return &plan;
}

}  // namespace

// The record's bytes as bit masks, bit i for byte i.
[[SHIPMATCH_AVX512_TARGET, gnu::flatten]] bool readKnownShapes(RecordFile& file, std::span<const FreeFormItem> items,
                                                                 ReadPlanSlots& slots) {
  // One load classifies the record: it must end, with its LF, in these bytes.
  static_assert(vectorWindowSize == sizeof(__m512i));
  const std::span<const char> buffered = file.buffered();
  const __m512i bytes = _mm512_loadu_si512(buffered.data());
  WindowLine line;
  if (!findWindowLine(buffered, bytesEqual(bytes, '\n'), line)) return false;
  const std::size_t recordLength = line.recordLength;
  const std::uint64_t record = (std::uint64_t{1} << recordLength) - 1;
  const __m512i fromZero = _mm512_sub_epi8(bytes, _mm512_set1_epi8('0'));
  const std::uint64_t digit = _mm512_cmple_epu8_mask(fromZero, _mm512_set1_epi8(9));
  const ReadPlan* const found = planOf(slots, bytes, record, digit, recordLength, items.size());
  if (found == nullptr || !found->readable) return false;
  const ReadPlan& plan = *found;

  const __m512i secondGroup = plan.twoGroups ? groupDigits(fromZero, plan, 1) : _mm512_setzero_si512();
  const __m512i halves =
      _mm512_maskz_permutex2var_epi32(static_cast<__mmask16>(0x5555U | plan.halves), groupDigits(fromZero, plan, 0),
                                      _mm512_loadu_si512(plan.halfIndex.data()), secondGroup);
  const __m512i whole = _mm512_add_epi64(_mm512_and_si512(halves, _mm512_set1_epi64(0xFFFFFFFF)),
                                         _mm512_mul_epu32(_mm512_srli_epi64(halves, 32), _mm512_set1_epi64(100000000)));
  // The digits and the power of ten are exact: the division rounds once, as
  // plainToDouble's does.
  const __m512d reals = _mm512_div_pd(_mm512_cvtepu64_pd(whole), _mm512_loadu_pd(plan.divisor.data()));

  // Through memory: the loads take their values straight from the stores.
  alignas(64) std::array<double, avx512ItemLimit> realValues;
  alignas(64) std::array<std::uint64_t, avx512ItemLimit> digitValues;
  _mm512_store_pd(realValues.data(), reals);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const FreeFormItem& item = items[i];
    if (item.kind == FreeFormItem::Kind::Double) {
      *static_cast<double*>(item.target) = realValues[i];
      continue;
    }
    if (plan.pointInValues) return false;  // real text for an integer: the general read truncates it
    _mm512_store_si512(digitValues.data(), whole);
    PlainNumber number;
    number.digits = digitValues[i];
    number.negative = ((plan.negative >> i) & 1) != 0;
    if (!plainToInt32(number, *static_cast<std::int32_t*>(item.target))) return false;
  }

  // The record is used up as readRecord and the read would leave it.
  file.consumeTo(file.takeBufferedLine(line.lineLength).data() + plan.after);
  return true;
}

bool readAvx512Record(RecordFile& file, std::span<const FreeFormItem> items, ReadPlans* plans) {
  if (plans != nullptr) return readKnownShapes(file, items, plans->slots());
  ReadPlanSlots alone;
  return readKnownShapes(file, items, alone);
}

bool avx512RecordAvailable() {
  __builtin_cpu_init();  // may run during static initialisation
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vbmi") &&
         __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
         __builtin_cpu_supports("popcnt");
}

#else

bool avx512RecordAvailable() { return false; }

bool readAvx512Record(RecordFile&, std::span<const FreeFormItem>, ReadPlans*) { return false; }

#endif

}  // namespace shipmatch
