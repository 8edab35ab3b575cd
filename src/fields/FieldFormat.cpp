#include "fields/FieldFormat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <vector>

#include "fields/ScaledRounding.h"

namespace shipmatch {

namespace {

// Fields up to this size are rendered on the stack.
constexpr std::size_t stackCapacity = 256;

void fillAsterisks(std::span<char> field) { std::fill(field.begin(), field.end(), '*'); }

// Places `text` right-justified at the end of field[0, pos) and gives the new pos.
std::size_t placeRight(std::span<char> field, std::size_t pos, std::string_view text) {
  pos -= text.size();
  std::copy(text.begin(), text.end(), field.begin() + static_cast<std::ptrdiff_t>(pos));
  return pos;
}

// Renders `value` into its field, or asterisks when there is no value of the
// field's type. The field must lie inside `line`.
void renderPlacedField(std::span<char> line, const PlacedField& placed, const FieldValue* value) {
  const std::span<char> field = line.subspan(placed.start, static_cast<std::size_t>(placed.width));
  if (placed.kind == FormatItem::Kind::IntegerField) {
    const auto* integer = value != nullptr ? std::get_if<std::int32_t>(value) : nullptr;
    if (integer != nullptr) {
      renderIntegerFieldInto(field, *integer, placed.digits);
    } else {
      fillAsterisks(field);
    }
  } else {
    const auto* real = value != nullptr ? std::get_if<double>(value) : nullptr;
    if (real != nullptr) {
      renderFixedFieldInto(field, *real, placed.digits);
    } else {
      fillAsterisks(field);
    }
  }
}

// Lays out a rounded value: sign, integer digits (none when the integer part
// is 0), point, fraction digits; a 0 before the point where there is room.
void placeFixedText(std::span<char> field, bool negative, std::string_view integerDigits,
                    std::string_view fractionDigits) {
  const std::size_t width = field.size();
  const std::size_t length = (negative ? 1 : 0) + integerDigits.size() + 1 + fractionDigits.size();
  if (length > width) {
    fillAsterisks(field);
    return;
  }
  std::size_t pos = placeRight(field, width, fractionDigits);
  field[--pos] = '.';
  if (!integerDigits.empty()) {
    pos = placeRight(field, pos, integerDigits);
  } else if (length < width) {
    field[--pos] = '0';
  }
  if (negative) field[--pos] = '-';
  std::fill(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(pos), ' ');
}

// "00" to "99": two digits a step halves the chain of divisions.
constexpr std::array<char, 200> digitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

char* writeDigitPair(char* end, std::uint64_t pairValue) {
  end -= 2;
  end[0] = digitPairs[static_cast<std::size_t>(2 * pairValue)];
  end[1] = digitPairs[static_cast<std::size_t>(2 * pairValue + 1)];
  return end;
}

// Writes the last `count` decimal digits of `value`, leading zeros included,
// before `end`; gives where they start and leaves the higher digits in `value`.
char* writeLowDigits(char* end, std::uint64_t& value, int count) {
  for (; count >= 2; count -= 2, value /= 100) end = writeDigitPair(end, value % 100);
  if (count == 1) {
    *--end = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return end;
}

// Blanks from `begin` up to `end`.
void fillBlanks(char* begin, char* end) { std::fill(begin, end, ' '); }

// Puts `c` just before `pos`, when `pos` is not yet at the field's start
// `begin`; says whether there was room.
bool putBefore(char*& pos, const char* begin, char c) {
  if (pos == begin) return false;
  *--pos = c;
  return true;
}

// The layout of placeFixedText for N = scaled, written straight into the
// field from the right: N mod 10^decimals as exactly `decimals` digits, the
// point, then the digits of I = N div 10^decimals. The field has room for the
// point and the decimals.
void placeScaledInteger(std::span<char> field, std::uint64_t scaled, bool signBit, int decimals) {
  const bool negative = signBit && scaled != 0;
  std::uint64_t integerPart = scaled;
  char* const begin = field.data();
  char* pos = writeLowDigits(begin + field.size(), integerPart, decimals);
  *--pos = '.';
  if (integerPart == 0 && pos - begin > (negative ? 1 : 0)) *--pos = '0';  // only where there is room for it
  bool fits = true;
  for (; fits && integerPart != 0; integerPart /= 10) {
    fits = putBefore(pos, begin, static_cast<char>('0' + integerPart % 10));
  }
  if (fits && negative) fits = putBefore(pos, begin, '-');
  if (fits) {
    fillBlanks(begin, pos);
  } else {
    fillAsterisks(field);
  }
}

// The exact rounding by to_chars, for the values the quick path leaves over.
// Kept out of line: its text buffer would otherwise weigh on every call.
[[gnu::noinline]] void placeThroughToChars(std::span<char> field, double magnitude, bool signBit, int decimals) {
  const std::size_t width = field.size();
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
  const auto [end, error] = std::to_chars(text, text + capacity, magnitude, std::chars_format::fixed, decimals);
  if (error != std::errc{}) {
    fillAsterisks(field);
    return;
  }
  const auto textLength = static_cast<std::size_t>(end - text);
  const std::size_t integerLength = decimalCount > 0 ? textLength - 1 - decimalCount : textLength;
  const std::string_view integerDigits(text, integerLength);
  const std::string_view fractionDigits(end - decimalCount, decimalCount);

  const bool integerIsZero = integerDigits == "0";
  const bool roundsToZero = integerIsZero && fractionDigits.find_first_not_of('0') == std::string_view::npos;
  placeFixedText(field, signBit && !roundsToZero, integerIsZero ? std::string_view() : integerDigits,
                 fractionDigits);
}

}  // namespace

void renderIntegerFieldInto(std::span<char> field, std::int32_t value, int minDigits) {
  const bool negative = value < 0;
  // Unsigned negation keeps the magnitude of INT32_MIN, 2147483648.
  std::uint32_t magnitude = negative ? 0U - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  // Right to left: the digits, the zeros up to minDigits, the sign.
  char* const begin = field.data();
  char* pos = begin + field.size();
  bool fits = true;
  int digitCount = 0;
  for (; fits && magnitude != 0; magnitude /= 10, ++digitCount) {
    fits = putBefore(pos, begin, static_cast<char>('0' + magnitude % 10));
  }
  for (; fits && digitCount < minDigits; ++digitCount) fits = putBefore(pos, begin, '0');
  if (fits && negative) fits = putBefore(pos, begin, '-');
  if (fits) {
    fillBlanks(begin, pos);
  } else {
    fillAsterisks(field);
  }
}

void renderFixedFieldInto(std::span<char> field, double value, int decimals) {
  const double magnitude = std::fabs(value);
  const bool belowNormal = magnitude != 0.0 && magnitude < std::numeric_limits<double>::min();
  // Sign aside, the shortest text is the point and the decimals.
  if (!std::isfinite(value) || belowNormal || decimals < 0 || static_cast<std::size_t>(decimals) + 1 > field.size()) {
    fillAsterisks(field);
    return;
  }
  const bool signBit = std::signbit(value);
  if (const auto scaled = nearestScaledWhenClear(magnitude, decimals)) {
    placeScaledInteger(field, *scaled, signBit, decimals);
  } else {
    placeThroughToChars(field, magnitude, signBit, decimals);
  }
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

std::size_t buildLine(std::span<char> line, const LineLayout& layout, std::span<const FieldValue> values) {
  std::fill(line.begin(), line.end(), ' ');
  std::size_t extent = 0;
  for (std::size_t i = 0; i < layout.fields.size(); ++i) {
    const PlacedField& placed = layout.fields[i];
    const std::size_t end = placed.start + static_cast<std::size_t>(placed.width);
    if (end > line.size()) break;  // the caller's buffer is short: the fields from here on are left out
    extent = end;
    renderPlacedField(line, placed, i < values.size() ? &values[i] : nullptr);
  }
  return extent;
}

std::string formatToText(FieldFormat format, std::span<const FieldValue> values, int length) {
  std::vector<PlacedField> fields(dataFieldCount(format));
  std::size_t placed = 0;
  const std::size_t reach = detail::placeFieldsFrom(format, 0, fields, placed);
  const auto textLength = static_cast<std::size_t>(std::max(length, 0));
  std::string text(std::max(textLength, reach), ' ');
  buildLine(text, LineLayout{fields, reach}, values);
  text.resize(textLength);
  return text;
}

}  // namespace shipmatch
