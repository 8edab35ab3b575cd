// The writing end of a FIFO that the program under test reads, for feeding it
// input in steps. The program's input ends at a Ctrl-Z line, or when this
// writer closes it.
#pragma once

#include <string>
#include <string_view>

#include "support/ChildProcess.h"

namespace shipmatch {

class FifoFeed {
 public:
  // Opens `path` for writing, which returns once `program` has opened it.
  // Fails the test if that has not happened within a minute (the program
  // ended before, or never gets there).
  FifoFeed(const std::string& path, const RunningProgram& program);
  ~FifoFeed();
  FifoFeed(const FifoFeed&) = delete;
  FifoFeed& operator=(const FifoFeed&) = delete;

  bool opened() const { return fd_ >= 0; }
  // Writes `bytes`, then waits until the program has read every byte of the
  // FIFO. Gives false, with a test failure, if the program ended first.
  bool feed(std::string_view bytes);

 private:
  bool waitUntilRead();

  const RunningProgram& program_;
  int fd_ = -1;
};

}  // namespace shipmatch
