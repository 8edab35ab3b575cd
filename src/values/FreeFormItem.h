// One item of a free-form read: where its value goes and of what kind. Shared
// by the reader and its quick paths for whole records.
#pragma once

#include <cstdint>

namespace shipmatch {

// The caller's storage and its kind. An item that gets a null value, or
// that follows a slash, is not written.
struct FreeFormItem {
  enum class Kind { Int32, Double };
  Kind kind;
  void* target;

  explicit FreeFormItem(std::int32_t& value) : kind(Kind::Int32), target(&value) {}
  explicit FreeFormItem(double& value) : kind(Kind::Double), target(&value) {}
};

}  // namespace shipmatch
