#include "values/VectorRecord.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "records/RecordFile.h"
#include "values/Avx512Record.h"
#include "values/PlainNumber.h"
#include "values/WindowLine.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define SHIPMATCH_VECTOR_SCAN 1
#else
#define SHIPMATCH_VECTOR_SCAN 0
#endif

namespace shipmatch {

namespace {

bool vectorScanAvailable() {
#if SHIPMATCH_VECTOR_SCAN
  __builtin_cpu_init();  // the mode is chosen during static initialisation
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
#else
  return false;
#endif
}

ReaderScanMode findFastestMode() {
  if (!vectorScanAvailable()) return ReaderScanMode::Scalar;
  return avx512RecordAvailable() ? ReaderScanMode::Avx512 : ReaderScanMode::Avx2;
}


#if SHIPMATCH_VECTOR_SCAN

#define SHIPMATCH_VECTOR_TARGET gnu::target("avx2,bmi,bmi2")

constexpr std::size_t windowSize = vectorWindowSize;

// The bytes of a window by what they are, one bit per byte, the first byte
// in the lowest bit. Bits for bytes past the data read mean nothing.
struct WindowClasses {
  std::uint64_t lineFeed = 0;
  std::uint64_t blank = 0;  // blank or tab
  std::uint64_t point = 0;
  std::uint64_t sign = 0;
  std::uint64_t other = 0;  // neither of these nor a digit
};

[[SHIPMATCH_VECTOR_TARGET]] std::uint64_t maskOf(__m256i bytes) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
}

[[SHIPMATCH_VECTOR_TARGET]] __m256i equal(__m256i bytes, char c) {
  return _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(c));
}

[[SHIPMATCH_VECTOR_TARGET]] WindowClasses classifyWindow(const char* window) {
  WindowClasses classes;
  for (std::size_t offset = 0; offset < windowSize; offset += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window + offset));
    const __m256i blank = _mm256_or_si256(equal(bytes, ' '), equal(bytes, '\t'));
    const __m256i point = equal(bytes, '.');
    const __m256i sign = _mm256_or_si256(equal(bytes, '+'), equal(bytes, '-'));
    // A digit's distance from '0', as an unsigned byte, is at most 9.
    const __m256i fromZero = _mm256_sub_epi8(bytes, _mm256_set1_epi8('0'));
    const __m256i digit = _mm256_cmpeq_epi8(_mm256_min_epu8(fromZero, _mm256_set1_epi8(9)), fromZero);
    const __m256i plain = _mm256_or_si256(_mm256_or_si256(blank, point), _mm256_or_si256(sign, digit));
    classes.lineFeed |= maskOf(equal(bytes, '\n')) << offset;
    classes.blank |= maskOf(blank) << offset;
    classes.point |= maskOf(point) << offset;
    classes.sign |= maskOf(sign) << offset;
    classes.other |= (maskOf(plain) ^ 0xFFFFFFFFU) << offset;
  }
  return classes;
}

// The longest digit string taken here: any 15-digit integer is below 2^52,
// exact in a double and in the bits of one whose exponent says 2^52.
constexpr int vectorDigitLimit = 15;

// Where a value's digits lie: from `start` (after any sign), `count` of them,
// the last `fraction` after a point.
struct ValueLayout {
  int start;
  int count;
  int fraction;
  bool negative;
  bool pointSeen;
};

// Byte orders for a shuffle that puts a value's digits at the right of 16
// bytes, after zeros, stepping over the point. Entry 16 * count + integer
// digits; an order byte with its high bit set gives a zero.
using ByteOrder = std::array<std::int8_t, 16>;
constexpr std::array<ByteOrder, 16 * 16> makeDigitOrders() {
  std::array<ByteOrder, 16 * 16> orders{};
  for (int count = 0; count < 16; ++count) {
    for (int integerCount = 0; integerCount <= count; ++integerCount) {
      ByteOrder& order = orders[static_cast<std::size_t>(16 * count + integerCount)];
      for (int byte = 0; byte < 16; ++byte) {
        const int digit = byte - (16 - count);
        order[static_cast<std::size_t>(byte)] =
            static_cast<std::int8_t>(digit < 0 ? -128 : digit + (digit >= integerCount ? 1 : 0));
      }
    }
  }
  return orders;
}
alignas(16) constexpr std::array<ByteOrder, 16 * 16> digitOrders = makeDigitOrders();

// Each power of ten a value's digits are divided by, twice over (one per
// half of a 128-bit lane), and negated for a negative value: the division
// rounds a negative quotient as it rounds the positive one.
using DivisorPair = std::array<double, 2>;
constexpr std::array<DivisorPair, 2 * (vectorDigitLimit + 1)> makeDivisors() {
  std::array<DivisorPair, 2 * (vectorDigitLimit + 1)> divisors{};
  for (std::size_t power = 0; power <= vectorDigitLimit; ++power) {
    divisors[power] = {exactPowersOfTen[power], exactPowersOfTen[power]};
    divisors[vectorDigitLimit + 1 + power] = {-exactPowersOfTen[power], -exactPowersOfTen[power]};
  }
  return divisors;
}
alignas(16) constexpr std::array<DivisorPair, 2 * (vectorDigitLimit + 1)> divisors = makeDivisors();

const ByteOrder& digitOrder(const ValueLayout& layout) {
  return digitOrders[static_cast<std::size_t>(16 * layout.count + layout.count - layout.fraction)];
}
const DivisorPair& divisorOf(const ValueLayout& layout) {
  return divisors[static_cast<std::size_t>((layout.negative ? vectorDigitLimit + 1 : 0) + layout.fraction)];
}

// Two values converted together, one in each 128-bit lane: their digits as
// integers (64-bit elements 0 and 2) and the doubles nearest to their
// values, as plainToDouble gives them (elements 0 and 2).
struct ConvertedPair {
  __m256i digits;
  __m256d reals;
};

[[SHIPMATCH_VECTOR_TARGET]] ConvertedPair convertPair(const char* window, const ValueLayout& low,
                                                      const ValueLayout& high) {
  const __m256i text = _mm256_loadu2_m128i(reinterpret_cast<const __m128i_u*>(window + high.start),
                                           reinterpret_cast<const __m128i_u*>(window + low.start));
  const __m256i order = _mm256_loadu2_m128i(reinterpret_cast<const __m128i_u*>(digitOrder(high).data()),
                                            reinterpret_cast<const __m128i_u*>(digitOrder(low).data()));
  const __m256i digits = _mm256_shuffle_epi8(_mm256_sub_epi8(text, _mm256_set1_epi8('0')), order);
  // Digit pairs (10, 1), then pairs of those (100, 1), then (10000, 1):
  // the first and the last eight digits of each lane as two 32-bit values.
  const __m256i pairs = _mm256_maddubs_epi16(digits, _mm256_set1_epi16(0x010A));
  const __m256i fours = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00010064));
  const __m256i eights = _mm256_madd_epi16(_mm256_packus_epi32(fours, fours), _mm256_set1_epi32(0x00012710));
  const __m256i whole =
      _mm256_add_epi64(_mm256_mul_epu32(eights, _mm256_set1_epi64x(100000000)), _mm256_srli_epi64(eights, 32));
  // Below 2^52, the integer in the mantissa of 2^52 gives 2^52 plus itself exactly.
  const __m256d twoTo52 = _mm256_set1_pd(0x1p52);
  const __m256d exact = _mm256_sub_pd(_mm256_or_pd(_mm256_castsi256_pd(whole), twoTo52), twoTo52);
  const __m256d divisor = _mm256_loadu2_m128d(divisorOf(high).data(), divisorOf(low).data());
  return {whole, _mm256_div_pd(exact, divisor)};
}

// Gives an item its value, element 0 or 2 of a converted pair.
template <int element>
[[SHIPMATCH_VECTOR_TARGET]] bool giveConverted(const FreeFormItem& item, const ConvertedPair& pair,
                                               const ValueLayout& layout) {
  if (item.kind == FreeFormItem::Kind::Double) {
    const __m128d lane = element == 0 ? _mm256_castpd256_pd128(pair.reals) : _mm256_extractf128_pd(pair.reals, 1);
    _mm_store_sd(static_cast<double*>(item.target), lane);
    return true;
  }
  PlainNumber number;
  number.digits = static_cast<std::uint64_t>(_mm256_extract_epi64(pair.digits, element));
  number.negative = layout.negative;
  number.real = layout.pointSeen;
  return plainToInt32(number, *static_cast<std::int32_t*>(item.target));
}

// The values of a record, in order, found from the classes of its bytes.
class ValueCursor {
 public:
  ValueCursor(const char* window, const WindowClasses& classes, std::uint64_t recordBits)
      : window_(window),
        sign_(classes.sign),
        point_(classes.point),
        digit_(recordBits & ~(classes.blank | classes.point | classes.sign)) {
    const std::uint64_t valueBytes = recordBits & ~classes.blank;
    firstBytes_ = valueBytes & ~(valueBytes << 1);
    lastBytes_ = valueBytes & ~(valueBytes >> 1);
  }

  // The layout of the next value; false when the record holds no further
  // value (it would come from a later record) or when the value is not one
  // this path converts, as scanPlainNumber and the digit limit decide.
  bool next(ValueLayout& layout) {
    if (firstBytes_ == 0) return false;
    const int first = std::countr_zero(firstBytes_);
    firstBytes_ &= firstBytes_ - 1;
    const std::uint64_t lastBit = lastBytes_ & (~lastBytes_ + 1);
    lastBytes_ ^= lastBit;
    const std::uint64_t upToLast = lastBit | (lastBit - 1);
    const std::uint64_t inValue = upToLast & ~covered_;
    covered_ = upToLast;
    const std::uint64_t points = point_ & inValue;
    if ((points & (points - 1)) != 0) return false;
    const int count = std::popcount(digit_ & inValue);
    if (count == 0 || count > vectorDigitLimit) return false;
    const int last = std::countr_zero(lastBit);
    layout.start = first + static_cast<int>((sign_ >> first) & 1);
    layout.count = count;
    layout.fraction = last - std::countr_zero(points | lastBit);
    layout.negative = window_[first] == '-';
    layout.pointSeen = points != 0;
    after_ = last + 1;
    return true;
  }

  // The byte after the last value taken.
  int after() const { return after_; }

 private:
  const char* window_;
  std::uint64_t sign_;
  std::uint64_t point_;
  std::uint64_t digit_;
  std::uint64_t firstBytes_ = 0;
  std::uint64_t lastBytes_ = 0;
  std::uint64_t covered_ = 0;  // the bytes up to the last value taken
  int after_ = 0;
};

}  // namespace

// Compiled whole for the vector instructions (flatten), so that no call
// or register spill divides the classification from the values.
[[SHIPMATCH_VECTOR_TARGET, gnu::flatten]] bool readAvx2Record(RecordFile& file, std::span<const FreeFormItem> items) {
  const std::span<const char> buffered = file.buffered();
  const char* const window = buffered.data();
  const WindowClasses classes = classifyWindow(window);

  WindowLine line;
  if (!findWindowLine(buffered, classes.lineFeed, line)) return false;
  const std::uint64_t recordBits = (std::uint64_t{1} << line.recordLength) - 1;
  // Separators, repeat counts, exponents, letters, a Ctrl-Z record...: the
  // general grammar's.
  if ((classes.other & recordBits) != 0) return false;

  ValueCursor values(window, classes, recordBits);
  // A sign after the start of a value (an exponent, or no number at all),
  // anywhere in the record: checked once here, not for each value.
  const std::uint64_t valueBytes = recordBits & ~classes.blank;
  if ((classes.sign & valueBytes & (valueBytes << 1)) != 0) return false;
  std::size_t item = 0;
  for (; item + 1 < items.size(); item += 2) {
    ValueLayout low;
    ValueLayout high;
    if (!values.next(low) || !values.next(high)) return false;
    const ConvertedPair pair = convertPair(window, low, high);
    if (!giveConverted<0>(items[item], pair, low) || !giveConverted<2>(items[item + 1], pair, high)) return false;
  }
  if (item < items.size()) {
    ValueLayout last;
    if (!values.next(last)) return false;
    const ConvertedPair pair = convertPair(window, last, last);
    if (!giveConverted<0>(items[item], pair, last)) return false;
  }

  // The record is used up as readRecord and the read would leave it.
  const std::string_view record = file.takeBufferedLine(line.lineLength);
  file.consumeTo(record.data() + values.after());
  return true;
}

#else

}  // namespace

bool readAvx2Record(RecordFile&, std::span<const FreeFormItem>) { return false; }

#endif  // SHIPMATCH_VECTOR_SCAN

bool readerScanModeAvailable(ReaderScanMode mode) {
  switch (mode) {
    case ReaderScanMode::Scalar:
      return true;
    case ReaderScanMode::Avx2:
      return vectorScanAvailable();
    case ReaderScanMode::Avx512:
      return vectorScanAvailable() && avx512RecordAvailable();
  }
  return false;
}

const ReaderScanMode fastestScanModeHere = findFastestMode();

}  // namespace shipmatch
