// Who holds a lock or a lease on a file, where the system says: for hints
// that name the program to wait for.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace shipmatch::check {

struct HeldLock {
  enum class Kind { Record, Description, Whole, Lease };
  Kind kind = Kind::Record;
  long process = -1;  // none (-1) for a description lock: the system does not say
  std::string command;
};

// The locks and leases the system lists (/proc/locks) on the file `path`
// leads to; none where it cannot be told.
std::vector<HeldLock> locksOn(const std::string& path);

// Who holds a record or description lock on `path`: "process 1234
// (command)" for a record lock, else "another program".
std::string lockHolderOf(const std::string& path);

// How long the system lets a lease holder take before it breaks the lease
// (/proc/sys/fs/lease-break-time), in seconds.
std::optional<int> leaseBreakSeconds();

}  // namespace shipmatch::check
