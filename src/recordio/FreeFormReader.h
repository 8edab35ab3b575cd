// Free-form (list-directed) input of integers and reals from a record file.
#pragma once

#include <cstdint>
#include <span>

namespace shipmatch {

struct TextRecordFile;

enum class ReadStatus { Ok, EndOfFile, SyntaxError, ConversionError };

// One item of a read: the caller's storage and its kind. An item that gets a
// null value, or that follows a slash, is not written.
struct FreeFormItem {
  enum class Kind { Int32, Double };
  Kind kind;
  void* target;

  explicit FreeFormItem(std::int32_t& value) : kind(Kind::Int32), target(&value) {}
  explicit FreeFormItem(double& value) : kind(Kind::Double), target(&value) {}
};

// Fills `items` in order from the file, starting on a fresh record and
// dropping the rest of the last record used.
ReadStatus readValues(TextRecordFile& file, std::span<const FreeFormItem> items);

// Reports a status other than Ok through the fatal diagnostic of the file.
[[noreturn]] void failRead(TextRecordFile& file, ReadStatus status);

}  // namespace shipmatch
