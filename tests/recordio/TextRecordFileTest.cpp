/*
 * Tests the unit-based text record file: openUnit connects a unit number to a path, unitFile gives
 * its TextRecordFile, readRecord, readTextField and writeRecord move whole records, and closeUnit
 * or stopRun let units go. Reads that may stop at the end pass true to readRecord, which returns
 * false there instead of ending the process. Every fatal condition ends the process, so those
 * cases run in a child through runInChild. The checks are the exit status, standard error in
 * expectFatal's form (a severe line ending CR CR LF, then a traceback), and what reached the
 * files. Units are process-wide, so TearDown releases them after every test.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "RecordTestSupport.h"
#include "recordio/Diagnostic.h"
#include "recordio/TextRecordFile.h"
#include "support/TestSupport.h"

namespace shipmatch {
namespace {

class RecordFileTest : public ::testing::Test {
 protected:
  // Runs after every test, even a failed one, so a unit left connected cannot disturb the next
  // test's openUnit of the same number.
  void TearDown() override { closeAllUnitsQuietly(); }

  // Every record of a file holding `bytes`, read with the end-of-file branch.
  std::vector<std::string> recordsOf(const std::string& bytes) {
    const std::string name = dir_.file("input.dat");
    writeFile(name, bytes);
    EXPECT_EQ(openUnit(1, name, false), 0);
    std::vector<std::string> records;
    TextRecordFile& file = unitFile(1);
    // With true, the end of the file makes readRecord return false instead of being fatal. A fresh
    // record has nothing consumed yet, so its position must still equal its start.
    while (readRecord(file, true)) {
      records.emplace_back(file.record());
      EXPECT_EQ(file.recordPos, file.recordStart);
    }
    closeUnit(1);
    return records;
  }

  TempDir dir_;
};

using Records = std::vector<std::string>;

TEST_F(RecordFileTest, LineEnds) {
  struct Case {
    std::string bytes;
    Records records;
  };
  using namespace std::string_literals;
  // Only a CR right before LF, or at the very end of the file, is dropped. So "a\r\r\n" keeps one
  // CR and "bc\r" gives "bc". NUL and tab stay as data, and an empty file gives no records. Ctrl-Z
  // ends the file only when it is the whole line; doubled or next to text it is data.
  const Case cases[] = {
      {"a\r\n", {"a"}},
      {"a\r\r\n", {"a\r"}},
      {"a\rb\n", {"a\rb"}},
      {"\r\n", {""}},
      {"\n", {""}},
      {"", {}},
      {"\n\n", {"", ""}},
      {"a\nbc", {"a", "bc"}},
      {"a\nbc\r", {"a", "bc"}},
      {"a\0b\tc\n"s, {"a\0b\tc"s}},
      {"x\t\r\n", {"x\t"}},
      // Ctrl-Z alone on a line is the end of the file, however the line ends.
      {"a\n\x1A\r\nb\n", {"a"}},
      {"\x1A\n", {}},
      {"a\n\x1A", {"a"}},
      {"\x1A\x1A\n", {"\x1A\x1A"}},
      {"\x1A" "b\nc\x1A\n", {"\x1A" "b", "c\x1A"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(recordsOf(c.bytes), c.records) << testing::PrintToString(c.bytes);
  }
}

TEST_F(RecordFileTest, RecordsAcrossTheEndOfARead) {
  // block is the size of the first read. The cases put the file's end or a line end at block-2,
  // block-1, block and beyond. For example, "a\n" plus block-2 'b' is exactly block bytes, so the
  // last record has no LF and ends where the first read ends.
  const std::size_t block = initialBufferSize;
  const std::string line(20000, 'w');
  struct Case {
    const char* what;
    std::string bytes;
    Records records;
  };
  const Case cases[] = {
      {"unterminated, ends exactly at the first read's end", "a\n" + std::string(block - 2, 'b'),
       {"a", std::string(block - 2, 'b')}},
      {"unterminated, one byte past it", "a\n" + std::string(block - 1, 'b'), {"a", std::string(block - 1, 'b')}},
      {"one unterminated line filling the buffer", std::string(block, 'c'), {std::string(block, 'c')}},
      {"LF is the last byte of the read", std::string(block - 1, 'd') + "\n" + "e\n", {std::string(block - 1, 'd'), "e"}},
      {"CR and LF on either side of the read's end", std::string(block - 1, 'f') + "\r\ng\n",
       {std::string(block - 1, 'f'), "g"}},
      {"a line of 20000 bytes", "s\n" + line + "\r\nt", {"s", line, "t"}},
      {"a line longer than three buffers", "s\n" + std::string(3 * block + 1, 'x') + "\r\nt",
       {"s", std::string(3 * block + 1, 'x'), "t"}},
      {"unterminated at twice the buffer", std::string(2 * block, 'h'), {std::string(2 * block, 'h')}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(recordsOf(c.bytes), c.records) << c.what;
  }
}

TEST_F(RecordFileTest, ManyShortLinesKeepTheirOrder) {
  std::string bytes;
  Records expected;
  for (int i = 0; i < 5000; ++i) {
    expected.push_back("record " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 37), '.'));
    bytes += expected.back() + (i % 2 == 0 ? "\r\n" : "\n");
  }
  EXPECT_EQ(recordsOf(bytes), expected);
}

TEST_F(RecordFileTest, TextFieldIsPaddedOrCut) {
  const std::string name = dir_.file("config.dat");
  const std::string longLine = std::string(100, 'p') + std::string(50, 'q');
  writeFile(name, "abc\n" + longLine + "\r\nnext, \"quoted\"\t\r\n");
  ASSERT_EQ(openUnit(1, name, false), 0);
  TextRecordFile& file = unitFile(1);
  // Each call takes the next record, padded with spaces or cut to 100. "abc" gains 97 spaces, and
  // the 150-byte line keeps its first 100 'p', leaving the position 100 past the start. Quotes and
  // the tab are data.
  EXPECT_EQ(readTextField(file, 100), "abc" + std::string(97, ' '));
  EXPECT_EQ(readTextField(file, 100), std::string(100, 'p'));
  EXPECT_EQ(file.recordPos - file.recordStart, 100u);
  EXPECT_EQ(readTextField(file, 100), "next, \"quoted\"\t" + std::string(85, ' '));
}

TEST_F(RecordFileTest, EndOfFileWithoutBranchIsFatal24) {
  const std::string name = dir_.file("empty.dat");
  const std::string result = dir_.file("result.dat");
  // The result file proves that a record written to unit 3 just before the fatal read is on disk,
  // and that the old content is gone, after the child dies.
  writeFile(result, "old content\r\n");
  struct Case {
    const char* what;
    std::string bytes;
    std::function<void(TextRecordFile&)> read;
  };
  const Case cases[] = {
      {"readTextField on an empty file", "", [](TextRecordFile& f) { readTextField(f, 100); }},
      {"readRecord at a Ctrl-Z line", "\x1A\r\n", [](TextRecordFile& f) { readRecord(f, false); }},
      {"readRecord after the last line", "only\n",
       [](TextRecordFile& f) {
         readRecord(f, false);
         readRecord(f, false);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(name, c.bytes);
    // Without the end-of-file branch the end is fatal, so it runs in a child. Every case must exit
    // 24 and name the input file.
    const ChildOutcome child = runInChild([&] {
      openUnit(3, result, false);
      writeRecord(unitFile(3), "written before");
      openUnit(1, name, false);
      c.read(unitFile(1));
    });
    EXPECT_EQ(child.exitStatus, 24);
    expectFatal(child.standardError, "forrtl: severe (24): end-of-file during read, unit 1, file " + name + "\r\r\n");
    EXPECT_EQ(readFile(result), "written before\r\n");
  }
}

TEST_F(RecordFileTest, ReadFailureIsFatal39WithTheSystemErrorLine) {
  const std::string name = dir_.file("input.dat");
  writeFile(name, "x\n");
  const ChildOutcome child = runInChild([&] {
    openUnit(2, name, false);
    TextRecordFile& file = unitFile(2);
    // dup2 puts a directory where the unit's handle was, so the next read fails. The system's
    // error text comes as its own line before severe 39.
    const int folder = ::open(dir_.path().c_str(), O_RDONLY);
    ::dup2(folder, file.handle);  // reading a folder fails with EISDIR
    readRecord(file, true);       // the end-of-file branch does not cover it
  });
  EXPECT_EQ(child.exitStatus, 39);
  expectFatal(child.standardError,
              "forrtl: Is a directory\r\nforrtl: severe (39): error during read, unit 2, file " + name + "\r\r\n");
}

TEST_F(RecordFileTest, FirstRecordCutsTheOldContent) {
  std::string thousand;
  for (int i = 0; i < 1000; ++i) {
    thousand += "old line " + std::to_string(i) + "\r\n";
  }
  const std::string written = dir_.file("written.dat");
  const std::string untouched = dir_.file("untouched.dat");
  writeFile(written, thousand);
  writeFile(untouched, thousand);

  ASSERT_EQ(openUnit(3, written, false), 0);
  TextRecordFile& file = unitFile(3);
  writeRecord(file, "one");
  // Remembers the output buffer's storage after the first write. The later writes, the empty one
  // included, must reuse it.
  const char* warmed = file.outputRecord.data();
  writeRecord(file, "two");
  writeRecord(file, "");
  EXPECT_EQ(file.outputRecord.data(), warmed);  // no allocation per record
  EXPECT_EQ(readFile(written), "one\r\ntwo\r\n\r\n");  // each record is in the file at once
  closeUnit(3);

  // Connecting and closing with no write leaves all 1000 old lines; only a first written record
  // cuts the file.
  ASSERT_EQ(openUnit(3, untouched, false), 0);
  closeUnit(3);
  EXPECT_EQ(readFile(untouched), thousand);
}

TEST_F(RecordFileTest, WriteFailureIsFatal38WithTheSystemErrorLine) {
  const ChildOutcome child = runInChild([] {
    // /dev/full opens but refuses every write with ENOSPC, which gives severe 38 after the system
    // line.
    openUnit(3, "/dev/full", false);
    writeRecord(unitFile(3), "row");
  });
  EXPECT_EQ(child.exitStatus, 38);
  expectFatal(child.standardError,
              "forrtl: No space left on device\r\nforrtl: severe (38): error during write, unit 3, file /dev/full\r\r\n");
}

TEST_F(RecordFileTest, ReadOnlyFileFailsAtTheFirstWriteOnly) {
  dir_.openToAll();
  const std::string name = dir_.file("locked.dat");
  writeFile(name, "before\r\n");
  ::chmod(name.c_str(), 0444);

  // Opening the 0444 file must still succeed, with readOnly set, and stopRun then exits 0 with
  // nothing on standard error. Only the write below fails, with 47, and the file keeps its
  // content.
  const ChildOutcome quiet = runInChild(
      [&] {
        openUnit(3, name, false);
        if (!unitFile(3).readOnly) {
          ::_exit(1);
        }
        stopRun();
      },
      true);
  EXPECT_EQ(quiet.exitStatus, 0);
  EXPECT_EQ(quiet.standardError, "");

  const ChildOutcome writing = runInChild(
      [&] {
        openUnit(3, name, false);
        writeRecord(unitFile(3), "row");
      },
      true);
  EXPECT_EQ(writing.exitStatus, 47);
  expectFatal(writing.standardError, "forrtl: severe (47): write to READONLY file, unit 3, file " + name + "\r\r\n");
  EXPECT_EQ(readFile(name), "before\r\n");
}

TEST_F(RecordFileTest, StopClosesEveryUnitSilently) {
  const std::string first = dir_.file("first.dat");
  const std::string second = dir_.file("second.dat");
  // stopRun must exit 0 with no output at all. Unit 1, opened but never written, leaves its file
  // present and empty; unit 3's record survives.
  const ChildOutcome child = runInChild([&] {
    openUnit(1, first, false);
    openUnit(3, second, false);
    writeRecord(unitFile(3), "kept");
    stopRun();
  });
  EXPECT_EQ(child.exitStatus, 0);
  EXPECT_EQ(child.standardError, "");
  EXPECT_EQ(child.standardOutput, "");
  EXPECT_EQ(readFile(first), "");
  EXPECT_EQ(readFile(second), "kept\r\n");
}

TEST_F(RecordFileTest, CloseFailureIsFatal28WithoutTheName) {
  const std::string name = dir_.file("closing.dat");
  const ChildOutcome child = runInChild([&] {
    // The handle is closed behind the unit's back, so the unit's own close fails with EBADF.
    // Message 28 then shows the quoted word Unknown where other messages show the path.
    openUnit(1, name, false);
    ::close(unitFile(1).handle);  // the close of the unit then fails
    closeUnit(1);
  });
  EXPECT_EQ(child.exitStatus, 28);
  expectFatal(child.standardError,
              "forrtl: Bad file descriptor\r\nforrtl: severe (28): CLOSE error, unit 1, file \"Unknown\"\r\r\n");
}

TEST_F(RecordFileTest, SignalViewClosesConnectedHandles) {
  const ChildOutcome child = runInChild([&] {
    openUnit(1, dir_.file("a.dat"), false);
    openUnit(3, dir_.file("b.dat"), false);
    const int first = unitFile(1).handle;
    const int third = unitFile(3).handle;
    closeAllUnitsInSignal();
    closeAllUnitsInSignal();  // a second call finds nothing left to close
    // After closeAllUnitsInSignal, F_GETFD returns -1 on both handles only if they were really
    // closed. The child reports this through its exit status, 0 or 1.
    const bool closed = ::fcntl(first, F_GETFD) == -1 && ::fcntl(third, F_GETFD) == -1;
    ::_exit(closed ? 0 : 1);
  });
  EXPECT_EQ(child.exitStatus, 0);
}

}  // namespace
}  // namespace shipmatch
