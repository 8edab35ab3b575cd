// A descriptor that is closed when it goes: moved, never copied, so that no
// one forgets it open.
#pragma once

#include <utility>

#include "platform/File.h"

namespace shipmatch {

class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(platform::FileHandle handle) : handle_(handle) {}
  ~OwnedHandle() { reset(); }
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.release()) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = other.release();
    }
    return *this;
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  platform::FileHandle get() const { return handle_; }
  bool valid() const { return handle_ != platform::invalidHandle; }
  [[nodiscard]] platform::FileHandle release() { return std::exchange(handle_, platform::invalidHandle); }
  void reset() noexcept {
    if (valid()) static_cast<void>(platform::closeFile(release()));
  }

 private:
  platform::FileHandle handle_ = platform::invalidHandle;
};

}  // namespace shipmatch
