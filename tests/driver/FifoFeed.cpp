#include "driver/FifoFeed.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace shipmatch {
namespace {

constexpr unsigned openLimitSeconds = 60;

void interruptOnly(int) {}

// open(2) of a FIFO for writing blocks until a reader has it open; an alarm
// without SA_RESTART interrupts it if no reader ever comes.
int openWhenReaderArrives(const std::string& path) {
  struct sigaction alarmAction {};
  struct sigaction previous {};
  alarmAction.sa_handler = interruptOnly;
  sigemptyset(&alarmAction.sa_mask);
  ::sigaction(SIGALRM, &alarmAction, &previous);
  ::alarm(openLimitSeconds);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  const int code = errno;
  ::alarm(0);
  ::sigaction(SIGALRM, &previous, nullptr);
  if (fd < 0) {
    ADD_FAILURE() << "open " << path << " for writing: " << std::strerror(code);
  }
  return fd;
}

}  // namespace

FifoFeed::FifoFeed(const std::string& path, const RunningProgram& program)
    : program_(program), fd_(openWhenReaderArrives(path)) {
  // A program that ends while it is fed must fail the write, not end the test.
  ::signal(SIGPIPE, SIG_IGN);
}

FifoFeed::~FifoFeed() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
  ::signal(SIGPIPE, SIG_DFL);
}

bool FifoFeed::feed(std::string_view bytes) {
  if (fd_ < 0) {
    return false;
  }
  // Blocks while the FIFO is full, until the program has read enough: no
  // assumption about the FIFO's capacity.
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written < 0) {
      ADD_FAILURE() << "write to the FIFO: " << std::strerror(errno);
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return waitUntilRead();
}

// The FIFO is empty again once the program has read all of it. It has no
// event for that, so look again after a short pause; how long the program
// takes does not matter.
bool FifoFeed::waitUntilRead() {
  for (;;) {
    int waiting = 0;
    if (::ioctl(fd_, FIONREAD, &waiting) != 0) {
      ADD_FAILURE() << "FIONREAD: " << std::strerror(errno);
      return false;
    }
    if (waiting == 0) {
      return true;
    }
    if (program_.hasEnded()) {
      ADD_FAILURE() << "the program ended with " << waiting << " bytes of its input unread";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace shipmatch
