// Helpers shared by every test program: temporary folders, whole-file I/O,
// and (from ChildProcess.h) running code or a program in a child process.
#pragma once

#include <string>

#include "support/ChildProcess.h"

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
  // Opens the folder to every user (mode 0777), for children that drop to
  // another user (see ChildProcess.h).
  void openToAll() const;

 private:
  std::string path_;
};

// Writes `bytes` as the whole content of `path`, creating or replacing it.
void writeFile(const std::string& path, const std::string& bytes);
// The whole content of `path`; fails the current test if it cannot be read.
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);

// The folder of the shared test data.
std::string sharedDir();

}  // namespace shipmatch
