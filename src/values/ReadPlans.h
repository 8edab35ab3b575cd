// What the fastest reading works out for a shape of record, kept for the
// records of the same shape that follow.
#pragma once

#include <memory>

namespace shipmatch {

struct ReadPlanSlots;

// Owned by whoever reads a file record after record (the loaders), and
// handed to every read of that file. Only the speed depends on it: a read
// without one works out the reading of its record alone.
class ReadPlans {
 public:
  ReadPlans();
  ~ReadPlans();
  ReadPlans(const ReadPlans&) = delete;
  ReadPlans& operator=(const ReadPlans&) = delete;

  ReadPlanSlots& slots() { return *slots_; }

 private:
  std::unique_ptr<ReadPlanSlots> slots_;
};

}  // namespace shipmatch
