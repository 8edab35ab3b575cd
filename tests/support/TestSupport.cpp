/*
 * Implements temporary folders under /tmp, whole-file writes and reads, an existence check and the
 * shared data folder. Problems are reported with ADD_FAILURE, so the test keeps running and is
 * marked failed.
 */
#include "support/TestSupport.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace shipmatch {

TempDir::TempDir() {
  char pattern[] = "/tmp/shipmatch-test-XXXXXX";
  // On failure path_ stays empty, so the destructor removes nothing and file(name) gives "/name".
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
  // Checked after close, so a failed final flush also fails the test.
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
  // lstat counts a dangling symbolic link as existing.
  return ::lstat(path.c_str(), &info) == 0;
}

// The folder comes from the SHIPMATCH_SHARED_DIR macro set at build time.
std::string sharedDir() { return SHIPMATCH_SHARED_DIR; }

}  // namespace shipmatch
