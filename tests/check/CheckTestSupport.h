// Run directories for the checker's tests, and the checker run as a program.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "check/FindingKinds.h"
#include "check/Inspection.h"
#include "support/TestSupport.h"

namespace shipmatch::check {

// A small run 17: three events, two of them inside a series of five
// records with one row carrying the missing mark.
inline void writeSmallRun(const TempDir& dir) {
  writeFile(dir.file("mom.inp"), "title\n17\ncruise017.dat\n");
  writeFile(dir.file("times017.dat"), "1 0 201 6 0 0\n2 0 201 6 3 0\n3 0 201 20 0 0\n");
  writeFile(dir.file("cruise017.dat"),
            "201.25 201.25 14.2 35.1 12.6\n"
            "201.251 201.251 14.3 999.9 12.7\n"
            "201.252 201.252 14.4 35.2 12.8\n"
            "201.253 201.253 14.5 35.3 12.9\n"
            "201.254 201.254 14.6 35.4 13.0\n");
}

// mom.inp of run `runNumber` with `shipPath` as its path record.
inline std::string configOf(const std::string& shipPath, std::int32_t runNumber = 17) {
  return "title\n" + std::to_string(runNumber) + "\n" + shipPath + "\n";
}

// The first finding of the kind named `kind`.
inline const Finding* findingOf(const CheckReport& report, std::string_view kind) {
  for (const Finding& finding : report.findings) {
    if (kindName(finding.kind) == kind) return &finding;
  }
  return nullptr;
}

inline bool hasFinding(const CheckReport& report, std::string_view kind) { return findingOf(report, kind) != nullptr; }

inline const FileFacts* fileOf(const CheckReport& report, FileRole role) {
  for (const FileFacts& file : report.files) {
    if (file.role == role) return &file;
  }
  return nullptr;
}

// In a test's child: becomes the checker executable with `arguments`.
[[noreturn]] inline void execChecker(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  std::string program = SHIPMATCH_CHECK_EXECUTABLE;
  argv.push_back(program.data());
  std::vector<std::string> copies = arguments;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

// The checker executable with `arguments`, in `workingDirectory`.
inline ChildOutcome runChecker(const std::vector<std::string>& arguments, const std::string& workingDirectory) {
  return runInChild([&] {
    if (::chdir(workingDirectory.c_str()) != 0) ::_exit(126);
    execChecker(arguments);
  });
}

// Whether `json` (one report, or JSON Lines) follows docs/check-report.schema.json;
// the validator's word on the first fault otherwise.
inline ::testing::AssertionResult followsTheSchema(const std::string& json) {
  TempDir dir;
  writeFile(dir.file("report.json"), json);
  const std::string source = SHIPMATCH_SOURCE_DIR;
  const std::string command = "python3 '" + source + "/tests/check/validate_report.py' '" + source +
                              "/docs/check-report.schema.json' '" + dir.file("report.json") + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return ::testing::AssertionFailure() << "cannot start the validator";
  std::string said;
  char chunk[512];
  while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) said += chunk;
  if (::pclose(pipe) != 0) return ::testing::AssertionFailure() << said;
  return ::testing::AssertionSuccess();
}

// Sets or clears the append-only flag of `path`; false where that cannot be
// done (only root may, and only where the file system has the flag).
inline bool setAppendOnly(const std::string& path, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  int flags = 0;
  bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  if (fd >= 0) ::close(fd);
  return done;
}

}  // namespace shipmatch::check
