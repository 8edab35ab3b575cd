/*
 * Finds who holds locks or leases on a file by reading the kernel's /proc/locks table. The path is
 * stat'ed to get its device and inode, and each table line that names that file becomes a
 * HeldLock. For a holder with a process id, the command name is read from /proc/<pid>/comm.
 * lockHolderOf builds a hint phrase from the first record lock found, and leaseBreakSeconds reads
 * the kernel's lease break time.
 */
#include "check/SystemLocks.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace shipmatch::check {
namespace {

// Lock type words as /proc/locks prints them; any other word yields nothing, and its line is
// skipped.
std::optional<HeldLock::Kind> kindNamed(const std::string& word) {
  if (word == "POSIX") return HeldLock::Kind::Record;
  if (word == "OFDLCK") return HeldLock::Kind::Description;
  if (word == "FLOCK") return HeldLock::Kind::Whole;
  if (word == "LEASE" || word == "DELEG") return HeldLock::Kind::Lease;
  return std::nullopt;
}

// Empty when the comm file cannot be opened or read, e.g. when the process has exited since the
// table was read.
std::string commandOf(long process) {
  std::ifstream comm("/proc/" + std::to_string(process) + "/comm");
  std::string command;
  std::getline(comm, command);
  return command;
}

}  // namespace

std::vector<HeldLock> locksOn(const std::string& path) {
  std::vector<HeldLock> held;
  struct stat info {};
  // stat follows symbolic links, so the locks found are those on the target file; a path that
  // cannot be stat'ed gives no locks at all.
  if (::stat(path.c_str(), &info) != 0) return held;
  // Each line: "1: POSIX  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiter's
  // line has "->" after the number.
  const std::string file = fmt::format("{:02x}:{:02x}:{}", major(info.st_dev), minor(info.st_dev), info.st_ino);
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream words(line);
    std::string number;
    std::string type;
    std::string mode;
    std::string access;
    long process = -1;
    std::string where;
    // Waiter lines are skipped, so only locks actually held are listed.
    if (!(words >> number >> type) || type == "->") continue;
    if (!(words >> mode >> access >> process >> where) || where != file) continue;
    const std::optional<HeldLock::Kind> kind = kindNamed(type);
    if (!kind) continue;
    HeldLock lock;
    lock.kind = *kind;
    // Description locks list -1 as their process, so they keep no process and no command.
    if (process > 0 && lock.kind != HeldLock::Kind::Description) {
      lock.process = process;
      lock.command = commandOf(process);
    }
    held.push_back(std::move(lock));
  }
  return held;
}

std::string lockHolderOf(const std::string& path) {
  for (const HeldLock& lock : locksOn(path)) {
    if (lock.kind == HeldLock::Kind::Record && lock.process > 0) {
      return lock.command.empty() ? fmt::format("process {}", lock.process)
                                  : fmt::format("process {} ({})", lock.process, lock.command);
    }
  }
  return "another program";
}

// nullopt when the file is missing or does not start with an integer.
std::optional<int> leaseBreakSeconds() {
  std::ifstream time("/proc/sys/fs/lease-break-time");
  int seconds = 0;
  if (!(time >> seconds)) return std::nullopt;
  return seconds;
}

}  // namespace shipmatch::check
