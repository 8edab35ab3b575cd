// A program held inside one system call while the test acts: a seccomp
// filter, installed in the child right before the program replaces it, hands
// each matching call to the test, and the program waits in it until the test
// lets the call go on. Nothing depends on timing: the program cannot get past
// the call before the test has done what it does there.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace shipmatch {

class HeldSystemCall {
 public:
  // Holds calls of `systemCall` whose second argument is `secondArgument`.
  HeldSystemCall(long systemCall, std::uint64_t secondArgument);
  ~HeldSystemCall();
  HeldSystemCall(const HeldSystemCall&) = delete;
  HeldSystemCall& operator=(const HeldSystemCall&) = delete;

  // For ProgramSetup::beforeExec: installs the filter in the child and hands
  // its listener to the test. Only calls that are safe after fork.
  void installInChild() const noexcept;
  enum class Wait { InCall, NoFilter, NoCall };
  // In the test, once the program has started: waits until the program is
  // in the call. NoFilter when the system refused the filter, NoCall when
  // the program ended without the call; why() says more.
  Wait awaitCall();
  // Lets the held call go on; a call that a signal has cut short is gone.
  void letGo();
  const std::string& why() const { return why_; }

 private:
  long systemCall_;
  std::uint64_t secondArgument_;
  int toTest_[2] = {-1, -1};  // the child sends the listener through [1]
  int listener_ = -1;
  std::uint64_t callId_ = 0;
  std::string why_;
};

}  // namespace shipmatch
