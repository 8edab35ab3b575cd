// Helpers shared by every test program: temporary folders, whole-file I/O and
// running code or the program in a child process with standard error captured.
#pragma once

#include <functional>
#include <string>

namespace shipmatch {

// A fresh folder under /tmp, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string& name) const;
  // Opens the folder to every user (mode 0777), for children that run as nobody.
  void openToAll() const;

 private:
  std::string path_;
};

// Writes `bytes` as the whole content of `path`, creating or replacing it.
void writeFile(const std::string& path, const std::string& bytes);
// The whole content of `path`; fails the current test if it cannot be read.
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);

struct ChildOutcome {
  int exitStatus = -1;  // -1 if the child was ended by a signal
  int signal = 0;       // the signal that ended the child, else 0
  std::string standardError;
  std::string standardOutput;
};

// Runs `body` in a forked child with standard error and standard output
// captured; the child exits 0 if `body` returns. With `asNobody` the child
// first drops to user and group 65534. A child still running after two minutes
// is ended by SIGALRM.
ChildOutcome runInChild(const std::function<void()>& body, bool asNobody = false);

// Runs `executable` with no arguments in `workingDirectory`, standard input
// from /dev/null, standard error and output captured.
ChildOutcome runProgram(const std::string& executable, const std::string& workingDirectory,
                        bool asNobody = false);

// The folder of the shared test data.
std::string sharedDir();

}  // namespace shipmatch
