/*
 * Runs test code or a whole program in a forked child and collects how it ended plus everything it
 * wrote. Before each fork the parent makes two memory files for standard error and standard
 * output. The child inherits them, moves them onto descriptors 2 and 1, and may drop to nobody.
 * After the wait the parent reads both files back into a ChildOutcome. startProgram builds the
 * executable path, environment and argument array before forking, so the child only redirects,
 * changes folder, runs beforeExec and calls execve. RunningProgram holds the pid and both files
 * until finish() waits and collects them.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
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
#include <map>
#include <system_error>

extern char** environ;

namespace shipmatch {

namespace {

// The alarm's SIGALRM ends a stuck child by default action, which collect reports through
// `signal`.
constexpr unsigned childTimeLimitSeconds = 120;
constexpr uid_t nobodyId = 65534;

// Only root drops; an ordinary user asking for `unprivileged` keeps its identity, because
// permission bits already bind it.
bool dropsPrivileges(bool unprivileged) { return unprivileged && ::geteuid() == 0; }

// Formats into a stack buffer and calls write and _exit, skipping the exit handlers and stdio
// buffers the child copied from the parent. Exit status 125 sets setup failures apart from 124, an
// uncaught exception, and from 0.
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
  // MFD_CLOEXEC closes this descriptor at execve, but dup2 makes copies on 1 and 2 without that
  // flag, so the program still writes into the file.
  const int fd = ::memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) {
    // On failure -1 is returned, and readCapture then yields an empty string.
    ADD_FAILURE() << "memfd_create: " << std::strerror(errno);
  }
  return fd;
}

// Reads with pread from offset 0, because the child's writes moved the file offset shared across
// fork to the end.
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

// In the child: default signal handling, standard streams redirected,
// identity dropped when the test runs as root and asks for no privileges.
void prepareChild(int errorFd, int outputFd, bool unprivileged) {
  ::alarm(childTimeLimitSeconds);
  ::signal(SIGPIPE, SIG_DFL);  // a test may ignore it while it feeds a FIFO
  if (::dup2(errorFd, STDERR_FILENO) < 0 || ::dup2(outputFd, STDOUT_FILENO) < 0) {
    childFailure("dup2");
  }
  if (dropsPrivileges(unprivileged)) {
    // Groups and gid must change before setuid, since nobody may no longer change them afterwards.
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobodyId) != 0 || ::setuid(nobodyId) != 0) {
      childFailure("dropping to nobody");
    }
  }
}

// Retries on EINTR. Any other waitpid failure gives -1, which collect treats as no status, leaving
// exitStatus -1 and signal 0.
int waitForEnd(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      ADD_FAILURE() << "waitpid: " << std::strerror(errno);
      return -1;
    }
  }
  return status;
}

ChildOutcome collect(pid_t pid, int errorFd, int outputFd) {
  ChildOutcome outcome;
  // A failed fork still falls through to readCapture, so both memory files are closed.
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
  } else if (const int status = waitForEnd(pid); status >= 0) {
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

// Copies of executables in a folder that every user may enter, made once per
// test program, for children that drop to nobody: the build may sit in a
// folder only its owner can enter. Removed at exit by the process that made
// it, not by forked children that exit through the same handlers.
class ReachableCopies {
 public:
  ~ReachableCopies() {
    if (!folder_.empty() && ::getpid() == owner_) {
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
    }
  }

  // Copies are keyed by the original path, and names get a running count so that equal file names
  // stay apart: "/a/prog" then "/b/prog" become "0-prog" and "1-prog".
  std::string of(const std::string& executable) {
    if (const auto found = copies_.find(executable); found != copies_.end()) {
      return found->second;
    }
    // The folder is made on the first copy; if that fails, the original path is returned.
    if (folder_.empty() && !makeFolder()) {
      return executable;
    }
    const std::string copy = folder_ + "/" + std::to_string(copies_.size()) + "-" +
                             std::filesystem::path(executable).filename().string();
    std::error_code error;
    std::filesystem::copy_file(executable, copy, std::filesystem::copy_options::overwrite_existing, error);
    // Mode 0755 lets nobody read and run the copy.
    if (error || ::chmod(copy.c_str(), 0755) != 0) {
      ADD_FAILURE() << "cannot copy " << executable << " to " << copy << ": " << error.message();
      return executable;
    }
    copies_.emplace(executable, copy);
    return copy;
  }

 private:
  bool makeFolder() {
    char pattern[] = "/tmp/shipmatch-exec-XXXXXX";
    // mkdtemp creates the folder with mode 0700, so it is opened to 0755 for other users to enter.
    if (::mkdtemp(pattern) == nullptr || ::chmod(pattern, 0755) != 0) {
      ADD_FAILURE() << "folder for executable copies: " << std::strerror(errno);
      return false;
    }
    folder_ = pattern;
    owner_ = ::getpid();
    return true;
  }

  std::string folder_;
  pid_t owner_ = 0;
  std::map<std::string, std::string> copies_;
};

std::string reachableExecutable(const std::string& executable, bool unprivileged) {
  if (!dropsPrivileges(unprivileged)) {
    return executable;
  }
  // One function-local instance per test program, destroyed at exit.
  static ReachableCopies copies;
  return copies.of(executable);
}

// The inherited environment with `extra` NAME=value entries put in.
std::vector<std::string> environmentWith(const std::vector<std::string>& extra) {
  // The name keeps its '=', so extra "PATH=/x" replaces an inherited "PATH=..." but not
  // "PATHX=...". The extra entries are appended after the kept inherited ones.
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const std::string name = text.substr(0, text.find('=') + 1);
    bool replaced = false;
    for (const std::string& added : extra) {
      replaced = replaced || added.compare(0, name.size(), name) == 0;
    }
    if (!replaced) {
      entries.push_back(text);
    }
  }
  entries.insert(entries.end(), extra.begin(), extra.end());
  return entries;
}

// The pointers point into `texts`, which must outlive them and not be resized. The trailing
// nullptr ends the array for execve.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) {
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ChildOutcome runInChild(const std::function<void()>& body, bool unprivileged) {
  const int errorFd = captureFile("child-stderr");
  const int outputFd = captureFile("child-stdout");
  std::fflush(nullptr);  // nothing buffered may be written twice
  const pid_t pid = ::fork();
  if (pid == 0) {
    prepareChild(errorFd, outputFd, unprivileged);
    try {
      // If body returns, the child's stdio buffers are flushed into the captures before _exit(0).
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

// A still running program is killed and then reaped through finish(), which also closes its
// capture files.
RunningProgram::~RunningProgram() {
  if (!finished_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    static_cast<void>(finish());
  }
}

bool RunningProgram::hasEnded() const {
  if (pid_ <= 0) {
    return true;  // never started
  }
  siginfo_t info{};
  // WNOWAIT leaves the child waitable for finish(). WNOHANG returns at once with si_pid 0 while it
  // still runs, hence the pid check.
  return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_;
}

ChildOutcome RunningProgram::finish() {
  // Set first so the destructor neither kills nor collects again.
  finished_ = true;
  return collect(pid_, errorFd_, outputFd_);
}

RunningProgram startProgram(const std::string& executable, const std::string& workingDirectory,
                            const ProgramSetup& setup) {
  // Everything the child needs is built here before fork, so the child only uses data already in
  // place.
  std::string program = reachableExecutable(executable, setup.unprivileged);
  std::vector<std::string> environment = environmentWith(setup.environment);
  const std::vector<char*> environmentPointers = pointersTo(environment);
  // The only argument is the program path itself.
  char* const arguments[] = {program.data(), nullptr};
  const int errorFd = captureFile("program-stderr");
  const int outputFd = captureFile("program-stdout");
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    prepareChild(errorFd, outputFd, setup.unprivileged);
    const int input = ::open("/dev/null", O_RDONLY);
    if (input < 0 || ::dup2(input, STDIN_FILENO) < 0) {
      childFailure("standard input from /dev/null");
    }
    // If standard input was closed, open returns 0 and the descriptor is already in place, so it
    // must not be closed.
    if (input != STDIN_FILENO) {
      ::close(input);
    }
    if (::chdir(workingDirectory.c_str()) != 0) {
      childFailure("chdir");
    }
    if (setup.beforeExec) {
      setup.beforeExec();
    }
    ::execve(program.c_str(), arguments, environmentPointers.data());
    // execve returns only on failure.
    childFailure("execve");
  }
  return RunningProgram(pid, errorFd, outputFd);
}

// Passing true makes a copy exactly when the test runs as root.
std::string reachableProgram(const std::string& executable) { return reachableExecutable(executable, true); }

ChildOutcome runProgram(const std::string& executable, const std::string& workingDirectory,
                        const ProgramSetup& setup) {
  // The temporary's destructor runs after finish(), and finished_ stops it from killing.
  return startProgram(executable, workingDirectory, setup).finish();
}

ChildOutcome runProgram(const std::string& executable, const std::string& workingDirectory, bool unprivileged) {
  ProgramSetup setup;
  setup.unprivileged = unprivileged;
  return runProgram(executable, workingDirectory, setup);
}

}  // namespace shipmatch
