/*
 * Renders integers and fixed-point values into fixed-width text fields and builds whole records
 * from a FieldFormat, a list of items that place a field, skip columns or repeat a nested group.
 * LineBuilder walks the items in order, takes one FieldValue for each field and writes into a line
 * it first fills with blanks. The render functions right-justify each field and fill it with
 * asterisks when the value is missing, of the wrong kind or too wide. writeFormattedRecord builds
 * on the stack when the format's reach allows, then passes the text up to the last field placed to
 * writeRecord.
 */
#include "recordio/FieldFormat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "recordio/TextRecordFile.h"

namespace shipmatch {

namespace {

// Reach of a clock group is 1 + 2 = 3 and of a measured-value group 1 + 8 = 9, so the result line
// spans 1 + 3·3 + 3·9 + 1 + 7 = 45 columns and takes eight values: four integers, then four
// doubles.
constexpr FormatItem clockItems[] = {positionSkip(1), integerField(2, 2)};
constexpr FormatItem measuredValueItems[] = {positionSkip(1), fixedField(8, 4)};
constexpr FormatItem resultLineItems[] = {
    integerField(1, 1), group(3, clockItems), group(3, measuredValueItems), positionSkip(1), fixedField(7, 4),
};
constexpr FormatItem runCodeItems[] = {integerField(3, 3)};

static_assert(formatReach(resultLineItems) == 45);
static_assert(formatReach(runCodeItems) == 3);

// Fields and lines up to this size are built on the stack; the result line
// is built 9000 times a run and must not touch the heap.
constexpr std::size_t stackCapacity = 256;

void fillAsterisks(std::span<char> field) { std::fill(field.begin(), field.end(), '*'); }

// Places `text` right-justified at the end of field[0, pos) and gives the new pos.
std::size_t placeRight(std::span<char> field, std::size_t pos, std::string_view text) {
  // Requires text.size() <= pos; the callers check the total length first, so this never wraps.
  pos -= text.size();
  std::copy(text.begin(), text.end(), field.begin() + static_cast<std::ptrdiff_t>(pos));
  return pos;
}

class LineBuilder {
 public:
  LineBuilder(std::span<char> line, std::span<const FieldValue> values) : line_(line), values_(values) {
    std::fill(line_.begin(), line_.end(), ' ');
  }

  // Groups recurse with the same value cursor and column, so a repeated group keeps taking the
  // next values in order.
  void process(FieldFormat format) {
    for (const FormatItem& item : format) {
      switch (item.kind) {
        case FormatItem::Kind::IntegerField:
        case FormatItem::Kind::FixedField:
          placeField(item, takeValue());
          break;
        case FormatItem::Kind::PositionSkip:
          // A negative count skips nothing rather than moving the column back.
          column_ += static_cast<std::size_t>(std::max(item.count, 0));
          break;
        case FormatItem::Kind::Group:
          for (int repeat = 0; repeat < item.count; ++repeat) process(item.items);
          break;
      }
    }
  }

  std::size_t extent() const { return extent_; }

 private:
  // Once the values run out, each further field gets null and is rendered as asterisks.
  const FieldValue* takeValue() {
    if (nextValue_ >= values_.size()) return nullptr;
    return &values_[nextValue_++];
  }

  void placeField(const FormatItem& item, const FieldValue* value) {
    const auto width = static_cast<std::size_t>(std::max(item.width, 0));
    const std::size_t start = column_;
    column_ += width;
    // The column still advances past the dropped field, so every later field that fits stays at
    // its own place.
    if (column_ > line_.size()) return;  // the caller's buffer is short: leave the field out
    // The extent ends at the last field placed; a trailing skip leaves it unchanged, so trailing
    // blanks are not part of the record.
    extent_ = column_;
    const std::span<char> field = line_.subspan(start, width);
    if (item.kind == FormatItem::Kind::IntegerField) {
      const auto* integer = value != nullptr ? std::get_if<std::int32_t>(value) : nullptr;
      if (integer != nullptr) {
        renderIntegerFieldInto(field, *integer, item.digits);
      } else {
        fillAsterisks(field);
      }
    } else {
      const auto* real = value != nullptr ? std::get_if<double>(value) : nullptr;
      if (real != nullptr) {
        renderFixedFieldInto(field, *real, item.digits);
      } else {
        fillAsterisks(field);
      }
    }
  }

  std::span<char> line_;
  std::span<const FieldValue> values_;
  std::size_t nextValue_ = 0;
  std::size_t column_ = 0;  // columns are counted from 0 here
  std::size_t extent_ = 0;
};

}  // namespace

constinit const FieldFormat resultLineFormat{resultLineItems};
constinit const FieldFormat runCodeFormat{runCodeItems};

// Example: -7 in a field of width 4 with minDigits 2 gives digit "7", padding "07", then " -07";
// 123 in width 2 gives "**". A zero with minDigits 0 has no digits, so its field stays all blank.
void renderIntegerFieldInto(std::span<char> field, std::int32_t value, int minDigits) {
  const bool negative = value < 0;
  // Unsigned negation keeps the magnitude of INT32_MIN, 2147483648.
  std::uint32_t magnitude = negative ? 0U - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  std::array<char, 10> reversedDigits{};
  std::size_t digitCount = 0;
  for (; magnitude != 0; magnitude /= 10) reversedDigits[digitCount++] = static_cast<char>('0' + magnitude % 10);

  const std::size_t paddedCount = std::max(digitCount, static_cast<std::size_t>(std::max(minDigits, 0)));
  // The sign takes a column of its own on top of the padded digits.
  if ((negative ? 1 : 0) + paddedCount > field.size()) {
    fillAsterisks(field);
    return;
  }
  std::size_t pos = field.size();
  for (std::size_t i = 0; i < digitCount; ++i) field[--pos] = reversedDigits[i];
  for (std::size_t i = digitCount; i < paddedCount; ++i) field[--pos] = '0';
  if (negative) field[--pos] = '-';
  std::fill(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(pos), ' ');
}

// Subnormal values, infinities, NaN and a width too small for the point and the decimals all give
// asterisks.
void renderFixedFieldInto(std::span<char> field, double value, int decimals) {
  const std::size_t width = field.size();
  const double magnitude = std::fabs(value);
  const bool belowNormal = magnitude != 0.0 && magnitude < std::numeric_limits<double>::min();
  // Sign aside, the shortest text is the point and the decimals.
  if (!std::isfinite(value) || belowNormal || decimals < 0 || static_cast<std::size_t>(decimals) + 1 > width) {
    fillAsterisks(field);
    return;
  }
  const auto decimalCount = static_cast<std::size_t>(decimals);

  // to_chars rounds the exact binary value once, ties to even, and gives
  // "I.F" ("0.F" when I is 0). A text longer than width + 1 cannot fit even
  // once its leading zero is dropped, so that is all the room it gets.
  const std::size_t capacity = width + 1;
  std::array<char, stackCapacity + 1> local;
  std::string spill;
  char* text = local.data();
  if (capacity > local.size()) {
    spill.resize(capacity);
    text = spill.data();
  }
  // If the text needs more than capacity, to_chars reports an error and the field becomes
  // asterisks.
  const auto [end, error] = std::to_chars(text, text + capacity, magnitude, std::chars_format::fixed, decimals);
  if (error != std::errc{}) {
    fillAsterisks(field);
    return;
  }
  const auto textLength = static_cast<std::size_t>(end - text);
  // With no decimals to_chars writes no point, so the whole text is the integer part, and the
  // point is added on output.
  const std::size_t integerLength = decimalCount > 0 ? textLength - 1 - decimalCount : textLength;
  const std::string_view integerDigits(text, integerLength);
  const std::string_view fractionDigits(end - decimalCount, decimalCount);

  const bool integerIsZero = integerDigits == "0";
  const bool roundsToZero = integerIsZero && fractionDigits.find_first_not_of('0') == std::string_view::npos;
  // A value that rounds to all zeros loses its sign: -0.00004 with 4 decimals in width 7 gives "
  // 0.0000", not "-0.0000".
  const bool negative = std::signbit(value) && !roundsToZero;
  const std::size_t length = (negative ? 1 : 0) + (integerIsZero ? 0 : integerLength) + 1 + decimalCount;
  if (length > width) {
    fillAsterisks(field);
    return;
  }
  std::size_t pos = placeRight(field, width, fractionDigits);
  field[--pos] = '.';
  if (!integerIsZero) {
    pos = placeRight(field, pos, integerDigits);
  } else if (length < width) {
    field[--pos] = '0';  // a leading zero only where there is room for it
  }
  if (negative) field[--pos] = '-';
  std::fill(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(pos), ' ');
}

std::string renderIntegerField(std::int32_t value, int width, int minDigits) {
  std::string field(static_cast<std::size_t>(std::max(width, 0)), ' ');
  renderIntegerFieldInto(field, value, minDigits);
  return field;
}

std::string renderFixedField(double value, int width, int decimals) {
  std::string field(static_cast<std::size_t>(std::max(width, 0)), ' ');
  renderFixedFieldInto(field, value, decimals);
  return field;
}

std::size_t buildLine(std::span<char> line, FieldFormat format, std::span<const FieldValue> values) {
  LineBuilder builder(line, values);
  builder.process(format);
  return builder.extent();
}

std::string formatToText(FieldFormat format, std::span<const FieldValue> values, int length) {
  const auto textLength = static_cast<std::size_t>(std::max(length, 0));
  // The buffer holds the whole format, so no field is dropped for being short; the resize then
  // cuts the text, or pads it with blanks, to the requested length.
  std::string text(std::max(textLength, formatReach(format)), ' ');
  buildLine(text, format, values);
  text.resize(textLength);
  return text;
}

void writeFormattedRecord(TextRecordFile& file, FieldFormat format, std::span<const FieldValue> values) {
  const std::size_t reach = formatReach(format);
  // Formats that reach past stackCapacity are built in a heap string instead.
  if (reach <= stackCapacity) {
    std::array<char, stackCapacity> line;
    const std::size_t extent = buildLine(std::span<char>(line.data(), reach), format, values);
    writeRecord(file, std::string_view(line.data(), extent));
    return;
  }
  std::string line(reach, ' ');
  const std::size_t extent = buildLine(line, format, values);
  writeRecord(file, std::string_view(line.data(), extent));
}

}  // namespace shipmatch
