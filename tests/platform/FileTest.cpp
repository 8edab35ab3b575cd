/*
 * Exercises the file layer over POSIX descriptors. openShared opens or creates a file and reports
 * the errno of a refusal; readBlock, peekBlock and writeBlock move bytes at the current position;
 * setEndOfFile and takeBack cut or restore what was written; describeError turns an errno into
 * system text. An opened name is held against a second opener, a lock held by a reader blocks a
 * writer, and an unprivileged user falls back to read-only access. The calls checked here give
 * back 0 or an errno, and the fixture closes each handle it recorded in TearDown.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>

#include "platform/File.h"
#include "support/TestSupport.h"

namespace shipmatch::platform {
namespace {

// What openShared gave: its errno, and the file.
struct Opening : OpenedFile {
  // Zero when openShared succeeded; otherwise the errno it returned, with handle left at
  // invalidHandle.
  int error = 0;
};

Opening openFile(const std::string& name) {
  Opening outcome;
  // openShared fills the OpenedFile base through the derived object and returns the errno
  // separately.
  outcome.error = openShared(name, OpenUse::Read, outcome);
  return outcome;
}

class OpenSharedTest : public ::testing::Test {
 protected:
  Opening open(const std::string& name) {
    Opening outcome = openFile(name);
    // Only valid handles are recorded, so TearDown never closes invalidHandle; a refused open adds
    // nothing.
    if (outcome.handle != invalidHandle) {
      opened_.push_back(outcome.handle);
    }
    return outcome;
  }
  void TearDown() override {
    for (const FileHandle handle : opened_) {
      // The errno from each close is discarded.
      static_cast<void>(closeFile(handle));
    }
  }

  TempDir dir_;
  std::vector<FileHandle> opened_;
};

TEST_F(OpenSharedTest, CreatesAMissingFileEmptyAndKeepsAnExistingOneUntouched) {
  const std::string created = dir_.file("new.dat");
  const Opening outcome = open(created);
  ASSERT_EQ(outcome.error, 0);
  EXPECT_FALSE(outcome.readOnly);
  EXPECT_TRUE(outcome.regularFile);
  // A missing name is created with no bytes and opened writable.
  EXPECT_EQ(readFile(created), "");

  const std::string existing = dir_.file("old.dat");
  writeFile(existing, "kept\r\n");
  const Opening again = open(existing);
  ASSERT_EQ(again.error, 0);
  char head[4] = {};
  std::size_t got = 0;
  // Opening neither truncates nor moves past the start: the first read gets the first four bytes
  // and the file keeps all six.
  EXPECT_EQ(readBlock(again.handle, head, sizeof head, got), 0);
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(std::string(head, 4), "kept");
  EXPECT_EQ(readFile(existing), "kept\r\n");
}

TEST_F(OpenSharedTest, RefusedNamesGiveTheirErrnoAndCreateNothing) {
  writeFile(dir_.file("plain"), "");
  ::mkdir(dir_.file("folder").c_str(), 0755);
  struct Case {
    std::string name;
    int error;
  };
  // Each refusal comes from the name alone: an empty name gives ENOENT and a 300-character
  // component ENAMETOOLONG.
  const Case cases[] = {
      {dir_.file("missing/x.dat"), ENOENT},
      {dir_.file("plain/x.dat"), ENOTDIR},  // a file used as a folder
      {"", ENOENT},
      {dir_.file("folder"), EISDIR},
      {dir_.file(std::string(300, 'n')), ENAMETOOLONG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Opening outcome = open(c.name);
    EXPECT_EQ(outcome.error, c.error);
    EXPECT_EQ(outcome.handle, invalidHandle);
  }
  // Only the two entries made above.
  const auto entries = std::filesystem::directory_iterator(dir_.path());
  // A refused open leaves nothing behind in the folder.
  EXPECT_EQ(std::distance(std::filesystem::begin(entries), std::filesystem::end(entries)), 2);
}

TEST_F(OpenSharedTest, ADeviceOpensAndIsNoRegularFile) {
  const Opening outcome = open("/dev/null");
  ASSERT_EQ(outcome.error, 0);
  // /dev/null opens without error but is flagged as not a regular file.
  EXPECT_FALSE(outcome.regularFile);
}

TEST_F(OpenSharedTest, AConnectedFileCannotBeConnectedAgain) {
  const std::string name = dir_.file("shared.dat");
  ASSERT_EQ(open(name).error, 0);
  const Opening second = open(name);
  // While the first handle stays open in the fixture, the same name is refused with EAGAIN instead
  // of being shared.
  EXPECT_EQ(second.error, EAGAIN);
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

  // The child reports through its exit status: 0, 1, or the errno of the
  // refused open.
  const ChildOutcome readOnly = runInChild(
      [&] {
        // A read-only file opens with readOnly set and a second read-only opener is allowed, while
        // a new file in the same folder still opens writable; any failed check exits with 1.
        const Opening first = openFile(readable);
        const Opening second = openFile(readable);  // readers share
        const Opening writer = openFile(dir_.file("new.dat"));
        const bool ok = first.error == 0 && first.readOnly && first.regularFile && second.error == 0 &&
                        second.readOnly && writer.error == 0 && !writer.readOnly;
        ::_exit(ok ? 0 : 1);
      },
      true);
  EXPECT_EQ(readOnly.exitStatus, 0) << readOnly.standardError;

  // With no permission at all there is no fallback: the errno, EACCES, becomes the child's exit
  // status.
  const ChildOutcome denied = runInChild([&] { ::_exit(openFile(closed).error); }, true);
  EXPECT_EQ(denied.exitStatus, EACCES) << denied.standardError;
  // Neither child changed the readable file's contents.
  EXPECT_EQ(readFile(readable), "r\n");
}

TEST_F(OpenSharedTest, AReaderHoldsBackAWriter) {
  const std::string name = dir_.file("held.dat");
  writeFile(name, "");
  const int readerHandle = ::open(name.c_str(), O_RDONLY);
  struct flock lock {};
  lock.l_type = F_RDLCK;
  // An open-file-description read lock over the whole file, as another reader would hold it; the
  // zeroed l_whence, l_start and l_len cover every byte.
  ASSERT_EQ(::fcntl(readerHandle, F_OFD_SETLK, &lock), 0);
  const Opening writer = open(name);
  // openShared asks for the file writable, so the read lock makes it fail at once with EAGAIN.
  EXPECT_EQ(writer.error, EAGAIN);
  EXPECT_EQ(writer.handle, invalidHandle);
  ::close(readerHandle);
}

TEST(FileBlocks, WriteThenCutAtThePosition) {
  TempDir dir;
  const std::string name = dir.file("cut.dat");
  writeFile(name, "0123456789");
  const Opening outcome = openFile(name);
  ASSERT_EQ(outcome.error, 0);
  // The handle starts at offset 0, so this overwrites 0123, and setEndOfFile then drops 456789
  // after the position.
  EXPECT_EQ(writeBlock(outcome.handle, "ab\r\n", 4), 0);
  EXPECT_EQ(setEndOfFile(outcome.handle), 0);
  EXPECT_EQ(readFile(name), "ab\r\n");
  // What was written last taken back off: the next write goes where it began.
  std::size_t written = 0;
  EXPECT_EQ(writeBlock(outcome.handle, "cd\r\n", 4, written), 0);
  EXPECT_EQ(written, 4u);
  // Taking back 3 of the 4 bytes just written cuts the file to 5 bytes and sets the position to 5,
  // so e lands after c.
  EXPECT_EQ(takeBack(outcome.handle, 3), 0);
  EXPECT_EQ(readFile(name), "ab\r\nc");
  EXPECT_EQ(writeBlock(outcome.handle, "e", 1), 0);
  EXPECT_EQ(closeFile(outcome.handle), 0);
  EXPECT_EQ(readFile(name), "ab\r\nce");
}

// A write over older bytes taken back: they are put back, and a file the
// write made longer ends where it ended. The peek before the write leaves
// the position where it was.
TEST(FileBlocks, TakingBackAWriteOverOlderBytesPutsThemBack) {
  struct Case {
    std::string before;
    std::size_t written;
  };
  // Cases: a write inside the old bytes (4 of 10), exactly over all of them (10), past their end
  // (6 over 3, growing the file from 5 to 8 bytes), and over none (5 onto an empty tail).
  for (const Case& c : {Case{"0123456789", 4}, Case{"0123456789", 10}, Case{"012", 6}, Case{"", 5}}) {
    SCOPED_TRACE(c.before + " under " + std::to_string(c.written));
    TempDir dir;
    const std::string name = dir.file("former.dat");
    writeFile(name, "xy" + c.before);
    const Opening outcome = openFile(name);
    ASSERT_EQ(outcome.error, 0);
    char skipped[2];
    std::size_t got = 0;
    ASSERT_EQ(readBlock(outcome.handle, skipped, 2, got), 0);
    std::string former(10, '\0');  // as much as any write below
    // peekBlock reads up to 10 bytes from offset 2 without moving the position, and got is smaller
    // when fewer bytes follow.
    ASSERT_EQ(peekBlock(outcome.handle, former.data(), former.size(), got), 0);
    former.resize(got);
    EXPECT_EQ(former, c.before);
    std::size_t written = 0;
    ASSERT_EQ(writeBlock(outcome.handle, "ABCDEFGHIJ", c.written, written), 0);
    ASSERT_NE(readFile(name), "xy" + c.before);
    // takeBack writes former back over the start of the write and cuts the file where it ended
    // before, e.g. 8 bytes back to 5 for 012 under 6.
    EXPECT_EQ(takeBack(outcome.handle, written, former), 0);
    EXPECT_EQ(readFile(name), "xy" + c.before);
    // The position is back where the write began.
    ASSERT_EQ(writeBlock(outcome.handle, "!", 1), 0);
    EXPECT_EQ(readFile(name).substr(0, 3), "xy!");
    EXPECT_EQ(closeFile(outcome.handle), 0);
  }
}

TEST(FileBlocks, FailuresGiveErrno) {
  const Opening full = openFile("/dev/full");
  ASSERT_EQ(full.error, 0);
  EXPECT_EQ(writeBlock(full.handle, "x\r\n", 3), ENOSPC);
  std::size_t written = 1;
  EXPECT_EQ(writeBlock(full.handle, "x\r\n", 3, written), ENOSPC);
  // written is reset to 0 even though it held 1 before the failing call.
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(closeFile(full.handle), 0);
  // A second close of the same descriptor is rejected with EBADF.
  EXPECT_EQ(closeFile(full.handle), EBADF);
  char byte;
  std::size_t got = 1;
  EXPECT_EQ(readBlock(full.handle, &byte, 1, got), EBADF);
  // The out count is zeroed on a failed read too.
  EXPECT_EQ(got, 0u);
}

TEST(DescribeError, SystemTextWithLineEndOrNothing) {
  // Known errno values give their system text plus a line feed; unknown or negative numbers give
  // no text.
  EXPECT_EQ(describeError(ENOSPC), "No space left on device\n");
  EXPECT_EQ(describeError(EAGAIN), "Resource temporarily unavailable\n");
  EXPECT_EQ(describeError(12345), std::nullopt);
  EXPECT_EQ(describeError(-7), std::nullopt);
}

}  // namespace
}  // namespace shipmatch::platform
