// Fixed-format output fields: integers and fixed-point reals in set columns,
// rendered into the caller's buffer. Nothing here writes to a file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace shipmatch {

struct FormatItem {
  enum class Kind { IntegerField, FixedField, PositionSkip, Group };
  Kind kind;
  int width = 0;      // IntegerField, FixedField
  int digits = 0;     // IntegerField: minimum digits; FixedField: decimals
  int count = 0;      // PositionSkip: columns; Group: repeats
  std::span<const FormatItem> items{};  // Group
};

using FieldFormat = std::span<const FormatItem>;
using FieldValue = std::variant<std::int32_t, double>;

constexpr FormatItem integerField(int width, int minDigits = 1) {
  return {FormatItem::Kind::IntegerField, width, minDigits, 0, {}};
}
constexpr FormatItem fixedField(int width, int decimals) {
  return {FormatItem::Kind::FixedField, width, decimals, 0, {}};
}
constexpr FormatItem positionSkip(int columns) { return {FormatItem::Kind::PositionSkip, 0, 0, columns, {}}; }
constexpr FormatItem group(int repeats, std::span<const FormatItem> items) {
  return {FormatItem::Kind::Group, 0, 0, repeats, items};
}

// The last column `format` can reach, trailing skips included: a line buffer
// of this many characters holds every line the format builds.
constexpr std::size_t formatReach(FieldFormat format) {
  std::size_t column = 0;
  for (const FormatItem& item : format) {
    switch (item.kind) {
      case FormatItem::Kind::IntegerField:
      case FormatItem::Kind::FixedField:
        column += static_cast<std::size_t>(item.width > 0 ? item.width : 0);
        break;
      case FormatItem::Kind::PositionSkip:
        column += static_cast<std::size_t>(item.count > 0 ? item.count : 0);
        break;
      case FormatItem::Kind::Group:
        column += static_cast<std::size_t>(item.count > 0 ? item.count : 0) * formatReach(item.items);
        break;
    }
  }
  return column;
}

// A data field of a format with its groups expanded: its first column
// (counted from 0 here) and the rule it is rendered by.
struct PlacedField {
  FormatItem::Kind kind;  // IntegerField or FixedField
  std::size_t start = 0;
  int width = 0;
  int digits = 0;
};

// A format worked out: its data fields in value order, each at its column,
// and its reach. A line is always built from one; a constant format is worked
// out at compile time (placeFields).
struct LineLayout {
  std::span<const PlacedField> fields;
  std::size_t reach = 0;
};

// The number of data fields of `format`, groups expanded.
constexpr std::size_t dataFieldCount(FieldFormat format) {
  std::size_t count = 0;
  for (const FormatItem& item : format) {
    switch (item.kind) {
      case FormatItem::Kind::IntegerField:
      case FormatItem::Kind::FixedField:
        ++count;
        break;
      case FormatItem::Kind::PositionSkip:
        break;
      case FormatItem::Kind::Group:
        count += static_cast<std::size_t>(item.count > 0 ? item.count : 0) * dataFieldCount(item.items);
        break;
    }
  }
  return count;
}

namespace detail {
// Appends the data fields of `format` from `column` on, as far as `out` has
// room; gives the column after it.
constexpr std::size_t placeFieldsFrom(FieldFormat format, std::size_t column, std::span<PlacedField> out,
                                      std::size_t& next) {
  for (const FormatItem& item : format) {
    switch (item.kind) {
      case FormatItem::Kind::IntegerField:
      case FormatItem::Kind::FixedField: {
        const int width = item.width > 0 ? item.width : 0;
        if (next < out.size()) out[next++] = PlacedField{item.kind, column, width, item.digits};
        column += static_cast<std::size_t>(width);
        break;
      }
      case FormatItem::Kind::PositionSkip:
        column += static_cast<std::size_t>(item.count > 0 ? item.count : 0);
        break;
      case FormatItem::Kind::Group:
        for (int repeat = 0; repeat < item.count; ++repeat) column = placeFieldsFrom(item.items, column, out, next);
        break;
    }
  }
  return column;
}
}  // namespace detail

// The data fields of `format` at their columns; `Count` is dataFieldCount(format).
template <std::size_t Count>
constexpr std::array<PlacedField, Count> placeFields(FieldFormat format) {
  std::array<PlacedField, Count> fields{};
  std::size_t next = 0;
  detail::placeFieldsFrom(format, 0, fields, next);
  return fields;
}

// Exactly `width` characters: right-justified, at least `minDigits` digits,
// asterisks when the value does not fit.
std::string renderIntegerField(std::int32_t value, int width, int minDigits);

// Exactly `width` characters: the exact binary value rounded once to
// `decimals` places, ties to even; no sign on a value that rounds to zero;
// asterisks when it does not fit or is a nonzero value below the smallest
// normal double. Infinities and NaNs also give asterisks.
std::string renderFixedField(double value, int width, int decimals);

// The same two renderers writing into `field`, whose size is the width.
// They never allocate for widths up to 256.
void renderIntegerFieldInto(std::span<char> field, std::int32_t value, int minDigits);
void renderFixedFieldInto(std::span<char> field, double value, int decimals);

// Builds a line in `line`: blanks everywhere, then each data field of the
// layout at its column, taking the values in order. Gives the extent, the
// last column written by a data field. A field that would run past the end
// of `line` is left out, with every field after it. A data field without a
// value of its own type (too few values, or the other type) is filled with
// asterisks; surplus values are ignored.
std::size_t buildLine(std::span<char> line, const LineLayout& layout, std::span<const FieldValue> values);

// The line built from `values` by `format`, `length` characters, blanks
// beyond the extent.
std::string formatToText(FieldFormat format, std::span<const FieldValue> values, int length);

}  // namespace shipmatch
