#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/File.h"
#include "support/TestSupport.h"

namespace shipmatch::platform {
namespace {

std::string currentDirectory() {
  char buffer[4096];
  return ::getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

class OpenSharedTest : public ::testing::Test {
 protected:
  OpenOutcome open(const std::string& name) {
    OpenOutcome outcome = openShared(name);
    if (outcome.handle != invalidHandle) {
      opened_.push_back(outcome.handle);
    }
    return outcome;
  }
  void TearDown() override {
    for (const FileHandle handle : opened_) {
      closeFile(handle);
    }
  }

  TempDir dir_;
  std::vector<FileHandle> opened_;
};

TEST_F(OpenSharedTest, CreatesAMissingFileEmptyAndKeepsAnExistingOneUntouched) {
  const std::string created = dir_.file("new.dat");
  const OpenOutcome outcome = open(created);
  ASSERT_EQ(outcome.message, 0);
  EXPECT_FALSE(outcome.readOnly);
  EXPECT_TRUE(outcome.regularFile);
  EXPECT_EQ(readFile(created), "");

  const std::string existing = dir_.file("old.dat");
  writeFile(existing, "kept\r\n");
  const OpenOutcome again = open(existing);
  ASSERT_EQ(again.message, 0);
  char head[4] = {};
  EXPECT_EQ(readBlock(again.handle, head, sizeof head), 4);
  EXPECT_EQ(std::string(head, 4), "kept");
  EXPECT_EQ(readFile(existing), "kept\r\n");
}

TEST_F(OpenSharedTest, RefusedNamesGiveTheirMessageAndCreateNothing) {
  writeFile(dir_.file("plain"), "");
  ::mkdir(dir_.file("folder").c_str(), 0755);
  struct Case {
    std::string name;
    int message;
  };
  const Case cases[] = {
      {dir_.file("missing/x.dat"), 29},
      {dir_.file("plain/x.dat"), 29},  // a file used as a folder
      {"", 29},
      {dir_.file("folder"), 9},
      {dir_.file("a*b.dat"), 43},
      {dir_.file(std::string(300, 'n')), 43},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const OpenOutcome outcome = open(c.name);
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_EQ(outcome.osError, 0);
    EXPECT_EQ(outcome.handle, invalidHandle);
  }
  EXPECT_FALSE(fileExists(dir_.file("a*b.dat")));
}

TEST_F(OpenSharedTest, ADeviceOpensAndIsNoRegularFile) {
  const OpenOutcome outcome = open("/dev/null");
  ASSERT_EQ(outcome.message, 0);
  EXPECT_FALSE(outcome.regularFile);
}

TEST_F(OpenSharedTest, AConnectedFileCannotBeConnectedAgain) {
  const std::string name = dir_.file("shared.dat");
  ASSERT_EQ(open(name).message, 0);
  const OpenOutcome second = open(name);
  EXPECT_EQ(second.message, 30);
  EXPECT_EQ(second.osError, EAGAIN);
  EXPECT_EQ(second.handle, invalidHandle);
}

TEST_F(OpenSharedTest, ReadOnlyFallbackForAnUnprivilegedUser) {
  dir_.openToAll();
  const std::string readable = dir_.file("readable.dat");
  const std::string closed = dir_.file("closed.dat");
  writeFile(readable, "r\n");
  writeFile(closed, "c\n");
  ::chmod(readable.c_str(), 0444);
  ::chmod(closed.c_str(), 0000);

  // The child reports through its exit status: 10 + message, or the outcome.
  const ChildOutcome readOnly = runInChild(
      [&] {
        const OpenOutcome first = openShared(readable);
        const OpenOutcome second = openShared(readable);  // readers share
        const OpenOutcome writer = openShared(dir_.file("new.dat"));
        const bool ok = first.message == 0 && first.readOnly && first.regularFile && second.message == 0 &&
                        second.readOnly && writer.message == 0 && !writer.readOnly;
        ::_exit(ok ? 0 : 1);
      },
      true);
  EXPECT_EQ(readOnly.exitStatus, 0) << readOnly.standardError;

  const ChildOutcome denied = runInChild([&] { ::_exit(openShared(closed).message); }, true);
  EXPECT_EQ(denied.exitStatus, 9) << denied.standardError;
  EXPECT_EQ(readFile(readable), "r\n");
}

TEST_F(OpenSharedTest, AReaderHoldsBackAWriter) {
  const std::string name = dir_.file("held.dat");
  writeFile(name, "");
  const int readerHandle = ::open(name.c_str(), O_RDONLY);
  struct flock lock {};
  lock.l_type = F_RDLCK;
  ASSERT_EQ(::fcntl(readerHandle, F_OFD_SETLK, &lock), 0);
  const OpenOutcome writer = open(name);
  EXPECT_EQ(writer.message, 30);
  EXPECT_NE(writer.osError, 0);
  ::close(readerHandle);
}

TEST(FileBlocks, WriteThenCutAtThePosition) {
  TempDir dir;
  const std::string name = dir.file("cut.dat");
  writeFile(name, "0123456789");
  const OpenOutcome outcome = openShared(name);
  ASSERT_EQ(outcome.message, 0);
  EXPECT_EQ(writeBlock(outcome.handle, "ab\r\n", 4), 0);
  EXPECT_EQ(setEndOfFile(outcome.handle), 0);
  EXPECT_EQ(closeFile(outcome.handle), 0);
  EXPECT_EQ(readFile(name), "ab\r\n");
}

TEST(FileBlocks, FailuresGiveErrno) {
  const OpenOutcome full = openShared("/dev/full");
  ASSERT_EQ(full.message, 0);
  EXPECT_EQ(writeBlock(full.handle, "x\r\n", 3), ENOSPC);
  EXPECT_EQ(closeFile(full.handle), 0);
  EXPECT_EQ(closeFile(full.handle), EBADF);
  char byte;
  EXPECT_EQ(readBlock(full.handle, &byte, 1), -EBADF);
}

TEST(AbsoluteName, IsLexicalAndFallsBackToTheNameWhenTooLong) {
  const std::string cwd = currentDirectory();
  ASSERT_FALSE(cwd.empty());
  const std::string slash = cwd == "/" ? "" : "/";
  // The longest name whose absolute form still fits in 255 characters.
  const std::string longest(255 - cwd.size() - slash.size(), 'L');
  struct Case {
    std::string name;
    std::string expected;
  };
  const Case cases[] = {
      {"data.txt", cwd + slash + "data.txt"},
      {"a/./b/../c.dat", cwd + slash + "a/c.dat"},
      {"/x//y/../z.dat", "/x/z.dat"},
      {"no such dir/f", cwd + slash + "no such dir/f"},
      {longest, cwd + slash + longest},
      {longest + "L", longest + "L"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(absoluteName(c.name), c.expected) << c.name;
  }
}

TEST(DescribeError, SystemTextWithLineEndOrTheFallback) {
  EXPECT_EQ(describeError(ENOSPC), "No space left on device\n");
  EXPECT_EQ(describeError(EAGAIN), "Resource temporarily unavailable\n");
  EXPECT_EQ(describeError(12345), "FormatMessage failed for sysmem message number 12345");
  EXPECT_EQ(describeError(-7), "FormatMessage failed for sysmem message number -7");
}

}  // namespace
}  // namespace shipmatch::platform
