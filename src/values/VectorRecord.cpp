#include "values/VectorRecord.h"

#include <bit>
#include <cstddef>
#include <cstdint>

#include "records/RecordFile.h"
#include "values/PlainNumber.h"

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

const ReaderScanMode fastestMode = vectorScanAvailable() ? ReaderScanMode::Avx2 : ReaderScanMode::Scalar;

#if SHIPMATCH_VECTOR_SCAN

#define SHIPMATCH_VECTOR_TARGET gnu::target("avx2,bmi,bmi2")

// The bytes one scan classifies: a record must end inside them (with its
// LF) to be read here. Ship and event records are about 40 bytes.
constexpr std::size_t windowSize = 64;
// A window starts before the capacity, and the farthest load is 16 bytes of
// digits from its last byte: the slack past the capacity covers both.
static_assert(windowSize + 16 <= readSlack);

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

// The `count` digits at `text` as one integer, a point after the first
// `integerCount` of them when `pointSeen`. A text of up to 16 bytes takes
// one shuffle and three multiply-adds instead of a multiplication per digit.
[[SHIPMATCH_VECTOR_TARGET]] std::uint64_t digitsValue(const char* text, int integerCount, int count,
                                                      bool pointSeen) {
  if (count + (pointSeen ? 1 : 0) > 16) {
    std::uint64_t digits = 0;
    appendDigits(text, text + integerCount, digits);
    if (pointSeen) appendDigits(text + integerCount + 1, text + count + 1, digits);
    return digits;
  }
  const __m128i values = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text)), _mm_set1_epi8('0'));
  // Byte j of the result takes digit j - (16 - count): the digits end up at
  // the right, after zeros (a negative index gives 0), and from the first
  // fraction digit on the index steps over the point.
  __m128i index = _mm_add_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                               _mm_set1_epi8(static_cast<char>(count - 16)));
  index = _mm_sub_epi8(index, _mm_cmpgt_epi8(index, _mm_set1_epi8(static_cast<char>(integerCount - 1))));
  const __m128i digits = _mm_shuffle_epi8(values, index);
  const __m128i pairs = _mm_maddubs_epi16(digits, _mm_setr_epi8(10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1));
  const __m128i fours = _mm_madd_epi16(pairs, _mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1));
  const __m128i eights =
      _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_setr_epi16(10000, 1, 10000, 1, 10000, 1, 10000, 1));
  const auto both = static_cast<std::uint64_t>(_mm_cvtsi128_si64(eights));
  return (both & 0xFFFFFFFFU) * 100000000 + (both >> 32);
}

// The bits from `first` to `last`, both included (last below 63).
std::uint64_t bitsFromTo(int first, int last) { return (std::uint64_t{2} << last) - (std::uint64_t{1} << first); }

// The number whose text is bytes `first` to `last` of the window, known to
// hold only digits and points, and a sign only as its first byte. False
// when that text is not a plain number, as scanPlainNumber decides.
[[SHIPMATCH_VECTOR_TARGET]] bool decodePlainValue(const char* window, const WindowClasses& classes, int first, int last,
                                                  PlainNumber& number) {
  const auto signWidth = static_cast<int>((classes.sign >> first) & 1);
  const std::uint64_t points = classes.point & bitsFromTo(first, last);
  if ((points & (points - 1)) != 0) return false;
  const bool pointSeen = points != 0;
  const int digitsStart = first + signWidth;
  const int integerEnd = pointSeen ? std::countr_zero(points) : last + 1;
  const int count = last + 1 - digitsStart - (pointSeen ? 1 : 0);
  if (count == 0 || count > plainDigitLimit) return false;
  number.negative = window[first] == '-';
  number.real = pointSeen;
  number.scale = pointSeen ? integerEnd - last : 0;
  number.digits = digitsValue(window + digitsStart, integerEnd - digitsStart, count, pointSeen);
  return true;
}

// Compiled whole for the vector instructions (flatten), so that no call
// or register spill divides the classification from the values.
[[SHIPMATCH_VECTOR_TARGET, gnu::flatten]] bool readVectorRecordAvx2(RecordFile& file,
                                                                     std::span<const FreeFormItem> items) {
  const std::span<const char> buffered = file.buffered();
  const char* const window = buffered.data();
  const WindowClasses classes = classifyWindow(window);

  // The line: up to its LF, which must be among the bytes read. Without
  // one the record is long or not read whole, work for readRecord.
  const std::uint64_t filled =
      buffered.size() >= windowSize ? ~std::uint64_t{0} : (std::uint64_t{1} << buffered.size()) - 1;
  const std::uint64_t lineFeeds = classes.lineFeed & filled;
  if (lineFeeds == 0) return false;
  const int lineLength = std::countr_zero(lineFeeds);
  const auto recordLength = static_cast<int>(
      withoutCarriageReturn({window, static_cast<std::size_t>(lineLength)}).size());
  const std::uint64_t recordBits = (std::uint64_t{1} << recordLength) - 1;
  // Separators, repeat counts, exponents, letters, a Ctrl-Z record...: the
  // general grammar's.
  if ((classes.other & recordBits) != 0) return false;

  const std::uint64_t valueBytes = recordBits & ~classes.blank;
  std::uint64_t firstBytes = valueBytes & ~(valueBytes << 1);
  std::uint64_t lastBytes = valueBytes & ~(valueBytes >> 1);
  // A sign after the start of a value (an exponent, or no number at all),
  // anywhere in the record: checked once here, not for each value.
  if ((classes.sign & recordBits & ~firstBytes) != 0) return false;
  int after = 0;
  for (const FreeFormItem& item : items) {
    if (firstBytes == 0) return false;  // the value would come from a later record
    const int first = std::countr_zero(firstBytes);
    const int last = std::countr_zero(lastBytes);
    firstBytes &= firstBytes - 1;
    lastBytes &= lastBytes - 1;
    PlainNumber number;
    if (!decodePlainValue(window, classes, first, last, number)) return false;
    if (item.kind == FreeFormItem::Kind::Double) {
      if (!plainToDouble(number, *static_cast<double*>(item.target))) return false;
    } else {
      if (!plainToInt32(number, *static_cast<std::int32_t*>(item.target))) return false;
    }
    after = last + 1;
  }

  // The record is used up as readRecord and the read would leave it.
  const std::string_view record = file.takeBufferedLine(static_cast<std::size_t>(lineLength));
  file.consumeTo(record.data() + after);
  return true;
}

#endif  // SHIPMATCH_VECTOR_SCAN

}  // namespace

bool readerScanModeAvailable(ReaderScanMode mode) {
  return mode == ReaderScanMode::Scalar || vectorScanAvailable();
}

ReaderScanMode fastestReaderScanMode() { return fastestMode; }

bool readVectorRecord(RecordFile& file, std::span<const FreeFormItem> items, ReaderScanMode mode) {
#if SHIPMATCH_VECTOR_SCAN
  if (mode == ReaderScanMode::Scalar || file.buffered().empty()) return false;
  return readVectorRecordAvx2(file, items);
#else
  (void)file;
  (void)items;
  (void)mode;
  return false;
#endif
}

}  // namespace shipmatch
