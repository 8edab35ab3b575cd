#include "values/Avx512Record.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "records/RecordFile.h"
#include "values/PlainNumber.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// GCC 12's 512-bit intrinsics start from deliberately undefined registers,
// which its flow analysis takes for uses of uninitialised values.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace shipmatch {

#if defined(__x86_64__)

namespace {

#define SHIPMATCH_AVX512_TARGET gnu::target("avx512f,avx512bw,avx512dq,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt")

// One load classifies the record: it must end, with its LF, in these bytes.
constexpr std::size_t windowSize = 64;
static_assert(windowSize <= readSlack);
// Digits a value may have here: any 15-digit integer is exact in a double.
constexpr int digitLimit = 15;

template <typename T, std::size_t size, typename F>
constexpr std::array<T, size> tabulate(F f) {
  std::array<T, size> table{};
  for (std::size_t i = 0; i < size; ++i) table[i] = static_cast<T>(f(i));
  return table;
}

alignas(64) constexpr auto byteIndexes = tabulate<std::uint8_t, 64>([](std::size_t i) { return i; });
// A group of four values takes one 16-byte slot each: a byte's slot, and its
// place from the slot's end, negated (the last byte 0, the first -15).
alignas(64) constexpr auto slotOfByte = tabulate<std::uint8_t, 64>([](std::size_t i) { return i / 16; });
alignas(64) constexpr auto placeFromSlotEnd =
    tabulate<std::int8_t, 64>([](std::size_t i) { return static_cast<int>(i % 16) - 15; });
// The 64-bit halves that hold the values of two groups, in value order.
alignas(64) constexpr std::array<std::uint64_t, 8> valueHalves = {0, 2, 4, 6, 8, 10, 12, 14};
alignas(64) constexpr std::array<double, 16> powersOfTen =
    tabulate<double, 16>([](std::size_t i) { return exactPowersOfTen[i]; });

[[SHIPMATCH_AVX512_TARGET]] std::uint64_t bytesEqual(__m512i bytes, char c) {
  return _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(c));
}

// Four values' digits, each right-aligned in its 16-byte slot after zeros,
// as four integers in the 64-bit halves 0, 2, 4 and 6. `digits` holds every
// digit of the record in order; `lastRanks` and `firstRanks`, byte v, the
// places in it of value v's last and first digits.
[[SHIPMATCH_AVX512_TARGET]] __m512i groupDigits(__m512i digits, __m512i lastRanks, __m512i firstRanks, int group) {
  const __m512i valueOfSlot =
      _mm512_add_epi8(_mm512_load_si512(slotOfByte.data()), _mm512_set1_epi8(static_cast<char>(4 * group)));
  const __m512i last = _mm512_permutexvar_epi8(valueOfSlot, lastRanks);
  const __m512i first = _mm512_permutexvar_epi8(valueOfSlot, firstRanks);
  const __m512i rank = _mm512_add_epi8(last, _mm512_load_si512(placeFromSlotEnd.data()));
  const __m512i placed = _mm512_maskz_permutexvar_epi8(_mm512_cmpge_epi8_mask(rank, first), rank, digits);
  // Digit pairs (10, 1), pairs of those (100, 1), then (10000, 1): the first
  // and the last eight digits of each slot as two 32-bit values.
  const __m512i pairs = _mm512_maddubs_epi16(placed, _mm512_set1_epi16(0x010A));
  const __m512i fours = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00010064));
  const __m512i eights = _mm512_madd_epi16(_mm512_packus_epi32(fours, fours), _mm512_set1_epi32(0x00012710));
  return _mm512_add_epi64(_mm512_mul_epu32(eights, _mm512_set1_epi64(100000000)), _mm512_srli_epi64(eights, 32));
}

// The record's bytes as bit masks, bit i for byte i, and where its values
// lie. A value is a run of bytes that are not blanks.
[[SHIPMATCH_AVX512_TARGET, gnu::flatten]] bool readRecord(RecordFile& file, std::span<const FreeFormItem> items) {
  const std::span<const char> buffered = file.buffered();
  const char* const window = buffered.data();
  const __m512i bytes = _mm512_loadu_si512(window);
  const std::uint64_t filled =
      buffered.size() >= windowSize ? ~std::uint64_t{0} : (std::uint64_t{1} << buffered.size()) - 1;
  const std::uint64_t lineFeeds = bytesEqual(bytes, '\n') & filled;
  if (lineFeeds == 0) return false;  // a long record, or one not read whole: readRecord's
  const int lineLength = std::countr_zero(lineFeeds);
  const std::size_t recordLength = withoutCarriageReturn({window, static_cast<std::size_t>(lineLength)}).size();
  const std::uint64_t record = (std::uint64_t{1} << recordLength) - 1;

  const std::uint64_t blank = bytesEqual(bytes, ' ') | bytesEqual(bytes, '\t');
  const std::uint64_t point = bytesEqual(bytes, '.');
  const std::uint64_t minus = bytesEqual(bytes, '-');
  const std::uint64_t sign = minus | bytesEqual(bytes, '+');
  const __m512i fromZero = _mm512_sub_epi8(bytes, _mm512_set1_epi8('0'));
  const std::uint64_t digit = _mm512_cmple_epu8_mask(fromZero, _mm512_set1_epi8(9)) & record;
  // Separators, repeat counts, exponents, letters, a Ctrl-Z record...: the
  // general grammar's.
  if ((record & ~(blank | point | sign | digit)) != 0) return false;

  const std::uint64_t value = record & ~blank;
  const std::uint64_t first = value & ~(value << 1);
  const std::uint64_t last = value & ~(value >> 1);
  const auto count = static_cast<unsigned>(items.size());
  if (static_cast<unsigned>(std::popcount(first)) < count) return false;  // values from a later record
  const std::uint64_t lastUsed = _pdep_u64(std::uint64_t{1} << (count - 1), last);
  const std::uint64_t used = lastUsed | (lastUsed - 1);

  // A sign only as a value's first byte, anywhere in the record; at most
  // one point in a value: in the order of the points and of the blanks
  // before values, no two points in a row.
  if ((sign & value & (value << 1)) != 0) return false;
  const std::uint64_t pointsInOrder = _pext_u64(point & used, (point | (first >> 1)) & used);
  if ((pointsInOrder & (pointsInOrder >> 1)) != 0) return false;
  // The digits after a point: a one added after it carries through them.
  const std::uint64_t fraction = value & ~(value + (point << 1));
  // A value's first and last digit, a point between digits bridging them.
  const std::uint64_t lastDigit = digit & ~(digit >> 1) & ~((point >> 1) & (digit >> 2));
  const std::uint64_t firstDigit = digit & ~(digit << 1) & ~((point << 1) & (digit << 2));
  // Where the fraction of a value begins: its point, or its last digit
  // when no digit follows the point.
  const std::uint64_t fractionStart = (point & ~(lastDigit << 1)) | (lastDigit & ~fraction);
  if (static_cast<unsigned>(std::popcount(firstDigit & used)) != count ||
      static_cast<unsigned>(std::popcount(lastDigit & used)) != count) {
    return false;  // a value without digits
  }

  // Byte v of each: value v's digit ranks, and places in the record.
  const __m512i byteIndex = _mm512_load_si512(byteIndexes.data());
  const __m512i ranks = _mm512_maskz_expand_epi8(digit, byteIndex);
  const __m512i digits = _mm512_maskz_compress_epi8(digit, fromZero);
  const __m512i lastRanks = _mm512_maskz_compress_epi8(lastDigit, ranks);
  const __m512i firstRanks = _mm512_maskz_compress_epi8(firstDigit, ranks);
  const __m512i fractionDigits = _mm512_sub_epi8(_mm512_maskz_compress_epi8(lastDigit, byteIndex),
                                                 _mm512_maskz_compress_epi8(fractionStart, byteIndex));
  const __mmask64 usedValues = (std::uint64_t{1} << count) - 1;
  if (_mm512_mask_cmpge_epu8_mask(usedValues, _mm512_sub_epi8(lastRanks, firstRanks),
                                  _mm512_set1_epi8(digitLimit)) != 0) {
    return false;
  }

  const __m512i secondGroup = count > 4 ? groupDigits(digits, lastRanks, firstRanks, 1) : _mm512_setzero_si512();
  const __m512i whole = _mm512_permutex2var_epi64(groupDigits(digits, lastRanks, firstRanks, 0),
                                                  _mm512_load_si512(valueHalves.data()), secondGroup);
  // The digits and the power of ten are exact; the division rounds once, as
  // plainToDouble's, and a negative divisor rounds as the positive one.
  const auto negative = static_cast<__mmask8>(_pext_u64(minus, first));
  const __m512i powerIndex = _mm512_cvtepu8_epi64(_mm512_castsi512_si128(fractionDigits));
  __m512d divisor = _mm512_permutex2var_pd(_mm512_load_pd(powersOfTen.data()), powerIndex,
                                           _mm512_load_pd(powersOfTen.data() + 8));
  divisor = _mm512_mask_xor_pd(divisor, negative, divisor, _mm512_set1_pd(-0.0));
  const __m512d reals = _mm512_div_pd(_mm512_cvtepu64_pd(whole), divisor);

  for (unsigned i = 0; i < count; ++i) {
    const FreeFormItem& item = items[i];
    // Element i brought to the bottom: stored straight from the register,
    // since a load from a fresh 512-bit store may wait for the store.
    const __m512i element = _mm512_set1_epi64(i);
    if (item.kind == FreeFormItem::Kind::Double) {
      _mm_store_sd(static_cast<double*>(item.target),
                   _mm512_castpd512_pd128(_mm512_permutexvar_pd(element, reals)));
      continue;
    }
    if ((point & used) != 0) return false;  // real text for an integer: the general read truncates it
    PlainNumber number;
    number.digits = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm512_castsi512_si128(_mm512_permutexvar_epi64(element, whole))));
    number.negative = ((negative >> i) & 1) != 0;
    if (!plainToInt32(number, *static_cast<std::int32_t*>(item.target))) return false;
  }

  // The record is used up as readRecord and the read would leave it.
  const std::string_view line = file.takeBufferedLine(static_cast<std::size_t>(lineLength));
  file.consumeTo(line.data() + std::countr_zero(lastUsed) + 1);
  return true;
}

}  // namespace

bool avx512RecordAvailable() {
  __builtin_cpu_init();  // may run during static initialisation
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vbmi") &&
         __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
         __builtin_cpu_supports("popcnt");
}

bool readAvx512Record(RecordFile& file, std::span<const FreeFormItem> items) { return readRecord(file, items); }

#else

bool avx512RecordAvailable() { return false; }

bool readAvx512Record(RecordFile&, std::span<const FreeFormItem>) { return false; }

#endif

}  // namespace shipmatch
