// The check itself cannot run: the directory is missing, is no directory,
// or may not be entered or listed.
#pragma once

#include <stdexcept>

namespace shipmatch::check {

class CheckError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace shipmatch::check
