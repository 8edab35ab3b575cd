// Locks held by another process, for the tests of what the run and the check
// make of them.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace shipmatch::check {

// Record locks (fcntl F_SETLK), open file description locks (F_OFD_SETLK),
// or a whole-file flock(2) lock, which the run's locks do not see.
enum class Lock { None, RecordRead, RecordWrite, DescriptionRead, DescriptionWrite, Whole };

inline const char* lockName(Lock lock) {
  constexpr const char* names[] = {"no lock",          "a record read lock",           "a record write lock",
                                   "a description read lock", "a description write lock", "a flock lock"};
  return names[static_cast<int>(lock)];
}

inline pid_t forkOrFail() {
  const pid_t pid = ::fork();
  if (pid < 0) ADD_FAILURE() << "fork: " << std::strerror(errno);
  return pid;
}

inline int waitFor(pid_t pid) {
  int status = 0;
  if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Holds `lock` on `paths` in a child process until destroyed; the locks are
// held once it is constructed.
class LockHolder {
 public:
  LockHolder(Lock lock, const std::vector<std::string>& paths) {
    if (lock == Lock::None) return;
    int ready[2];
    int release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
    pid_ = forkOrFail();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      for (const std::string& path : paths) {
        const bool write = lock == Lock::RecordWrite || lock == Lock::DescriptionWrite;
        const int fd = ::open(path.c_str(), write ? O_RDWR : O_RDONLY);
        struct flock range {};
        range.l_type = write ? F_WRLCK : F_RDLCK;
        range.l_whence = SEEK_SET;
        const bool held = lock == Lock::Whole                                                 ? ::flock(fd, LOCK_EX) == 0
                          : lock == Lock::RecordRead || lock == Lock::RecordWrite ? ::fcntl(fd, F_SETLK, &range) == 0
                                                                                  : ::fcntl(fd, F_OFD_SETLK, &range) == 0;
        if (!held) ::_exit(1);
      }
      const char byte = 1;
      if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
      char ignored;
      while (::read(release[0], &ignored, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char byte = 0;
    EXPECT_EQ(::read(ready[0], &byte, 1), 1) << "the lock holder could not take its locks";
    ::close(ready[0]);
  }
  ~LockHolder() {
    if (pid_ <= 0) return;
    ::close(release_);
    EXPECT_EQ(waitFor(pid_), 0);
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
};

}  // namespace shipmatch::check
