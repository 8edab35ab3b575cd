// Running code or a program in a child process, with standard error and
// standard output captured, optionally without privileges.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace shipmatch {

struct ChildOutcome {
  int exitStatus = -1;  // -1 if the child was ended by a signal
  int signal = 0;       // the signal that ended the child, else 0
  std::string standardError;
  std::string standardOutput;
};

// `unprivileged` (below) asks for a child that permission bits bind: a file
// without write permission is not writable for it, even when it owns the
// file. A test run by root gets that by dropping the child to user and group
// 65534 (nobody), so the folders such a child works in must be open to all
// (TempDir::openToAll). An ordinary user has no privileges to drop: the child
// keeps its identity.

// Runs `body` in a forked child with standard error and standard output
// captured; the child exits 0 if `body` returns. A child still running after
// two minutes is ended by SIGALRM.
ChildOutcome runInChild(const std::function<void()>& body, bool unprivileged = false);

// How a program is started, beyond its folder.
struct ProgramSetup {
  bool unprivileged = false;
  // NAME=value entries put into the program's environment.
  std::vector<std::string> environment;
  // Runs in the child right before the program replaces it (resource limits
  // and the like); it may only call what is safe after fork.
  std::function<void()> beforeExec;
};

// A program started in the background in a child process. A program left
// running is killed when this goes out of scope.
class RunningProgram {
 public:
  RunningProgram(pid_t pid, int errorFd, int outputFd) : pid_(pid), errorFd_(errorFd), outputFd_(outputFd) {}
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  pid_t pid() const { return pid_; }
  // Whether the program has ended; it stays waitable for finish().
  bool hasEnded() const;
  // Waits for the program's end and gives what it left.
  ChildOutcome finish();

 private:
  pid_t pid_;
  int errorFd_;
  int outputFd_;
  bool finished_ = false;
};

// Starts `executable` with no arguments in `workingDirectory`, standard input
// from /dev/null, standard error and output captured. An executable that a
// dropped child could not reach (it may sit in a private folder) is run from
// a copy in a folder open to all.
RunningProgram startProgram(const std::string& executable, const std::string& workingDirectory,
                            const ProgramSetup& setup = {});

// `executable` as a child that drops its privileges (runInChild with
// `unprivileged`) can start it: the executable itself, or where the test
// runs as root, its copy in a folder open to all. Called before the child
// drops them.
std::string reachableProgram(const std::string& executable);

// startProgram, then finish.
ChildOutcome runProgram(const std::string& executable, const std::string& workingDirectory,
                        const ProgramSetup& setup);
ChildOutcome runProgram(const std::string& executable, const std::string& workingDirectory,
                        bool unprivileged = false);

}  // namespace shipmatch
