#include "support/TestSupport.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace shipmatch {

namespace {

constexpr unsigned childTimeLimitSeconds = 120;
constexpr uid_t nobodyId = 65534;

[[noreturn]] void childFailure(const char* what) {
  char line[256];
  const int length = std::snprintf(line, sizeof line, "test child: %s: %s\n", what, std::strerror(errno));
  if (length > 0) {
    const ssize_t ignored = ::write(STDERR_FILENO, line, static_cast<std::size_t>(length));
    static_cast<void>(ignored);
  }
  ::_exit(125);
}

// A memory file that survives the child: the parent reads it after the wait.
int captureFile(const char* name) {
  const int fd = ::memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) {
    ADD_FAILURE() << "memfd_create: " << std::strerror(errno);
  }
  return fd;
}

std::string readCapture(int fd) {
  std::string bytes;
  if (fd < 0) {
    return bytes;
  }
  char chunk[4096];
  off_t offset = 0;
  for (;;) {
    const ssize_t got = ::pread(fd, chunk, sizeof chunk, offset);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;
    }
    bytes.append(chunk, static_cast<std::size_t>(got));
    offset += got;
  }
  ::close(fd);
  return bytes;
}

// In the child: standard streams redirected, identity dropped when asked.
void prepareChild(int errorFd, int outputFd, bool asNobody) {
  ::alarm(childTimeLimitSeconds);
  if (::dup2(errorFd, STDERR_FILENO) < 0 || ::dup2(outputFd, STDOUT_FILENO) < 0) {
    childFailure("dup2");
  }
  if (asNobody) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobodyId) != 0 || ::setuid(nobodyId) != 0) {
      childFailure("dropping to nobody");
    }
  }
}

ChildOutcome collect(pid_t pid, int errorFd, int outputFd) {
  ChildOutcome outcome;
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
  } else {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) {
        ADD_FAILURE() << "waitpid: " << std::strerror(errno);
        break;
      }
    }
    if (WIFEXITED(status)) {
      outcome.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      outcome.signal = WTERMSIG(status);
    }
  }
  outcome.standardError = readCapture(errorFd);
  outcome.standardOutput = readCapture(outputFd);
  return outcome;
}

}  // namespace

TempDir::TempDir() {
  char pattern[] = "/tmp/shipmatch-test-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    return;
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  if (!path_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
}

std::string TempDir::file(const std::string& name) const { return path_ + "/" + name; }

void TempDir::openToAll() const {
  if (::chmod(path_.c_str(), 0777) != 0) {
    ADD_FAILURE() << "chmod " << path_ << ": " << std::strerror(errno);
  }
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    ADD_FAILURE() << "cannot write " << path;
  }
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << path;
    return {};
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool fileExists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

ChildOutcome runInChild(const std::function<void()>& body, bool asNobody) {
  const int errorFd = captureFile("child-stderr");
  const int outputFd = captureFile("child-stdout");
  std::fflush(nullptr);  // nothing buffered may be written twice
  const pid_t pid = ::fork();
  if (pid == 0) {
    prepareChild(errorFd, outputFd, asNobody);
    try {
      body();
    } catch (...) {
      static const char text[] = "test child: uncaught exception\n";
      const ssize_t ignored = ::write(STDERR_FILENO, text, sizeof text - 1);
      static_cast<void>(ignored);
      ::_exit(124);
    }
    std::fflush(nullptr);
    ::_exit(0);
  }
  return collect(pid, errorFd, outputFd);
}

ChildOutcome runProgram(const std::string& executable, const std::string& workingDirectory, bool asNobody) {
  const int errorFd = captureFile("program-stderr");
  const int outputFd = captureFile("program-stdout");
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    prepareChild(errorFd, outputFd, asNobody);
    const int input = ::open("/dev/null", O_RDONLY);
    if (input < 0 || ::dup2(input, STDIN_FILENO) < 0) {
      childFailure("standard input from /dev/null");
    }
    if (input != STDIN_FILENO) {
      ::close(input);
    }
    if (::chdir(workingDirectory.c_str()) != 0) {
      childFailure("chdir");
    }
    std::vector<char> program(executable.begin(), executable.end());
    program.push_back('\0');
    char* const arguments[] = {program.data(), nullptr};
    ::execv(program.data(), arguments);
    childFailure("execv");
  }
  return collect(pid, errorFd, outputFd);
}

std::string sharedDir() { return SHIPMATCH_SHARED_DIR; }

}  // namespace shipmatch
