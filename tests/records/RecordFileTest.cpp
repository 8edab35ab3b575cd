/*
 * Tests RecordFile, whose reads return a RecordStatus and whose writes and closes return an
 * optional Failure, so no failure ends the process. The UnitTest fixture's connect opens a unit or
 * throws, and its TearDown frees every unit. Two helpers write an input file and gather its
 * records. recordsOf uses readRecord alone. recordsTakingBufferedLines first takes any whole line
 * already read ahead with takeBufferedLine, and checks that both give the same records. After each
 * record the position is checked through unconsumed, column and lineNumber. expectFailure compares
 * every field of a failure: message, unit, name, osError, line and column.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "RecordTestSupport.h"
#include "diagnostics/Condition.h"
#include "records/RecordFile.h"
#include "records/Units.h"
#include "support/TestSupport.h"

namespace shipmatch {
namespace {

using Records = std::vector<std::string>;

class RecordFileTest : public UnitTest {
 protected:
  // Every record of a file holding `bytes`, up to the end of the file.
  Records recordsOf(const std::string& bytes) {
    // connect throws if the unit cannot be opened, which ends the test at once. A fresh record has
    // nothing consumed, so it sits at column 1. lineNumber is 1-based and counts the records read
    // so far.
    RecordFile& file = connect(1, writeInput(bytes));
    Records records;
    while (file.readRecord() == RecordStatus::Ok) {
      records.emplace_back(file.record());
      EXPECT_EQ(file.unconsumed(), file.record());
      EXPECT_EQ(file.column(), 1);
      EXPECT_EQ(file.lineNumber(), static_cast<std::int64_t>(records.size()));
    }
    // closeUnit returns an empty optional when it succeeds.
    EXPECT_FALSE(closeUnit(1));
    return records;
  }

  // The same, taking every line already read ahead with takeBufferedLine and
  // only the others with readRecord. No line may be the end-of-file mark.
  Records recordsTakingBufferedLines(const std::string& bytes) {
    RecordFile& file = connect(1, writeInput(bytes));
    Records records;
    for (;;) {
      // buffered() holds the bytes already read past the current record, and the scan looks for
      // the next LF in them. takeBufferedLine(lineFeed) makes the bytes before it the record and
      // drops the LF as well, so the view shrinks by lineFeed + 1. Like readRecord, it must drop a
      // CR just before that LF.
      const std::span<const char> ahead = file.buffered();
      std::size_t lineFeed = 0;
      while (lineFeed < ahead.size() && ahead[lineFeed] != '\n') ++lineFeed;
      if (lineFeed < ahead.size()) {
        const std::string_view line = file.takeBufferedLine(lineFeed);
        EXPECT_EQ(line, file.record());
        EXPECT_EQ(file.buffered().size(), ahead.size() - lineFeed - 1);
      } else if (file.readRecord() != RecordStatus::Ok) {
        break;
      }
      records.emplace_back(file.record());
      EXPECT_EQ(file.unconsumed(), file.record());
      EXPECT_EQ(file.lineNumber(), static_cast<std::int64_t>(records.size()));
    }
    EXPECT_FALSE(closeUnit(1));
    return records;
  }

  std::string writeInput(const std::string& bytes) {
    const std::string name = dir_.file("input.dat");
    writeFile(name, bytes);
    return name;
  }
};

TEST_F(RecordFileTest, LineEnds) {
  struct Case {
    std::string bytes;
    Records records;
  };
  using namespace std::string_literals;
  // The rules checked here are those of the unit-based reader: the same CR handling, NUL and tab
  // as data, and Ctrl-Z ending the file only alone on its line.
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
  // block, the first read's size, places each line end or file end at, just before or just past
  // the end of a read. Lines of 20000 bytes and of 3 * block + 1 bytes span several reads.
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

// Many lines, alternating line ends, over several reads of the platform.
std::string shortLines(Records& records) {
  // Appends each expected record to records and returns the file's bytes. The records carry 0 to
  // 36 dots and alternate CR LF with LF.
  std::string bytes;
  for (int i = 0; i < 5000; ++i) {
    records.push_back("record " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 37), '.'));
    bytes += records.back() + (i % 2 == 0 ? "\r\n" : "\n");
  }
  return bytes;
}

TEST_F(RecordFileTest, ManyShortLinesKeepTheirOrder) {
  Records expected;
  const std::string bytes = shortLines(expected);
  EXPECT_EQ(recordsOf(bytes), expected);
}

TEST_F(RecordFileTest, BufferedLinesAreTheRecordsReadRecordGives) {
  const std::size_t block = initialBufferSize;
  struct Case {
    const char* what;
    std::string bytes;
    Records records;
  };
  Records many;
  const std::string manyBytes = shortLines(many);
  // In the third case, "a\n" takes bytes 0 and 1 and the f's take bytes 2 to block-2. So the CR is
  // byte block-1, the last byte of the first read, and the LF is byte block. The long line, block
  // + 5 bytes, never has its LF in the buffer, so readRecord must fetch it.
  const Case cases[] = {
      {"CR dropped before LF only", "a\r\n\r\nb\r\r\nc\rd\n\ne", {"a", "", "b\r", "c\rd", "", "e"}},
      {"unterminated last line with CR", "x\ny\r", {"x", "y"}},
      {"CR and LF on either side of the read's end", "a\n" + std::string(block - 3, 'f') + "\r\ng\r\n",
       {"a", std::string(block - 3, 'f'), "g"}},
      {"a line longer than the buffer", "s\r\n" + std::string(block + 5, 'x') + "\r\nt\r\nu",
       {"s", std::string(block + 5, 'x'), "t", "u"}},
      {"many lines over several reads", manyBytes, many},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(recordsTakingBufferedLines(c.bytes), c.records) << c.what;
  }
}

TEST_F(RecordFileTest, TextFieldIsPaddedOrCut) {
  const std::string longLine = std::string(100, 'p') + std::string(50, 'q');
  RecordFile& file = connect(1, writeInput("abc\n" + longLine + "\r\nnext, \"quoted\"\t\r\n"));
  // field starts as "stale" to show that readTextField replaces its whole content.
  std::string field = "stale";
  ASSERT_EQ(file.readTextField(100, field), RecordStatus::Ok);
  EXPECT_EQ(field, "abc" + std::string(97, ' '));
  ASSERT_EQ(file.readTextField(100, field), RecordStatus::Ok);
  EXPECT_EQ(field, std::string(100, 'p'));
  // Columns are 1-based: consuming the first 100 bytes leaves column 101, and unconsumed is the 50
  // 'q' that were cut.
  EXPECT_EQ(file.column(), 101);  // the position is after the cut
  EXPECT_EQ(file.unconsumed(), std::string(50, 'q'));
  ASSERT_EQ(file.readTextField(100, field), RecordStatus::Ok);
  EXPECT_EQ(field, "next, \"quoted\"\t" + std::string(85, ' '));
  EXPECT_EQ(file.lineNumber(), 3);
  // A fourth record is not there, so the call returns EndOfFile rather than a failure.
  EXPECT_EQ(file.readTextField(100, field), RecordStatus::EndOfFile);
}

TEST_F(RecordFileTest, FailureIsPlacedAtTheRecordAndColumnOfThePosition) {
  RecordFile& file = connect(2, writeInput("first\nab  cd\n"));
  const std::string name = file.name();
  // Before any read, the failure has only the message, unit and name, with line and column left
  // unset.
  expectFailure(file.failure(message::syntaxError), {.message = 59, .unit = 2, .name = name});  // nothing read yet
  ASSERT_EQ(file.readRecord(), RecordStatus::Ok);
  ASSERT_EQ(file.readRecord(), RecordStatus::Ok);
  // consumeTo takes a pointer into the record. Four bytes into "ab  cd" leaves "cd" at column 5;
  // consuming all six gives column 7.
  file.consumeTo(file.record().data() + 4);
  EXPECT_EQ(file.unconsumed(), "cd");
  expectFailure(file.failure(message::conversionError),
                {.message = 64, .unit = 2, .name = name, .line = 2, .column = 5});
  file.consumeTo(file.record().data() + file.record().size());
  expectFailure(file.failure(message::syntaxError), {.message = 59, .unit = 2, .name = name, .line = 2, .column = 7});
}

// The end of the file names the record that was to be fetched.
TEST_F(RecordFileTest, EndOfFileIsFailure24AtTheRecordToBeFetched) {
  struct Case {
    const char* what;
    std::string bytes;
    std::function<RecordStatus(RecordFile&)> read;
    std::int64_t line;
  };
  // Each case gives the line of the record that was to be fetched. The empty file gives 1, and the
  // read after "only" gives 2. With "a\nb" the third read gives 3. At the Ctrl-Z line the result
  // is 2, even though "b" follows it.
  const Case cases[] = {
      {"readTextField on an empty file", "",
       [](RecordFile& f) {
         std::string field;
         return f.readTextField(100, field);
       },
       1},
      {"readRecord after the last line", "only\n",
       [](RecordFile& f) {
         EXPECT_EQ(f.readRecord(), RecordStatus::Ok);
         return f.readRecord();
       },
       2},
      {"readRecord after an unterminated last line", "a\nb",
       [](RecordFile& f) {
         EXPECT_EQ(f.readRecord(), RecordStatus::Ok);
         EXPECT_EQ(f.readRecord(), RecordStatus::Ok);
         return f.readRecord();
       },
       3},
      {"readRecord at a Ctrl-Z line, which is the end", "a\n\x1A\r\nb\n",
       [](RecordFile& f) {
         EXPECT_EQ(f.readRecord(), RecordStatus::Ok);
         return f.readRecord();
       },
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordFile& file = connect(1, writeInput(c.bytes));
    ASSERT_EQ(c.read(file), RecordStatus::EndOfFile);
    // failureOf turns the status into the failure for the file's present position.
    expectFailure(file.failureOf(RecordStatus::EndOfFile),
                  {.message = 24, .unit = 1, .name = file.name(), .line = c.line});
  }
}

TEST_F(RecordFileTest, ReadFailureIsFailure39WithTheSystemError) {
  RecordFile& file = connect(2, writeInput("x\n"));
  const int folder = ::open(dir_.path().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  ASSERT_EQ(::dup2(folder, file.handle()), file.handle());  // reading a folder fails with EISDIR
  ::close(folder);
  EXPECT_EQ(file.readRecord(), RecordStatus::ReadError);
  EXPECT_EQ(file.osError(), EISDIR);
  expectFailure(file.failureOf(RecordStatus::ReadError),
                {.message = 39, .unit = 2, .name = file.name(), .osError = EISDIR, .line = 1});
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

  RecordFile& file = connect(3, written);
  // An empty optional means the write succeeded. The file is read back before any close, so each
  // record must reach the file as soon as it is written.
  EXPECT_FALSE(file.writeRecord("one"));
  EXPECT_FALSE(file.writeRecord("two"));
  EXPECT_FALSE(file.writeRecord(""));
  EXPECT_EQ(readFile(written), "one\r\ntwo\r\n\r\n");  // each record is in the file at once
  EXPECT_FALSE(closeUnit(3));

  // Connecting and closing with no write leaves every old line.
  connect(3, untouched);
  EXPECT_FALSE(closeUnit(3));
  EXPECT_EQ(readFile(untouched), thousand);
}

TEST_F(RecordFileTest, WriteFailureIsFailure38WithTheSystemError) {
  // /dev/full refuses the write with ENOSPC, which gives failure 38 with no line or column.
  RecordFile& file = connect(3, "/dev/full");
  expectFailure(file.writeRecord("row"), {.message = 38, .unit = 3, .name = "/dev/full", .osError = ENOSPC});
}

TEST_F(RecordFileTest, ReadOnlyFileFailsAtTheFirstWriteOnly) {
  dir_.openToAll();
  const std::string name = dir_.file("locked.dat");
  writeFile(name, "before\r\n");
  ASSERT_EQ(::chmod(name.c_str(), 0444), 0);

  // Write access must really be refused, which it is not for root. The child
  // reports the first check that fails through its exit status.
  const ChildOutcome child = runInChild(
      [&] {
        // Each step that goes wrong exits with its own status, 1 to 5. A read-only connection
        // still reads. The refused write's message, unit, name and osError are printed to standard
        // error and must read "47 3 <name> 0".
        if (openUnit(3, name)) ::_exit(1);
        RecordFile& file = unitFile(3);
        if (!file.readOnly()) ::_exit(2);
        if (file.readRecord() != RecordStatus::Ok || file.record() != "before") ::_exit(3);
        const std::optional<Failure> failure = file.writeRecord("row");
        if (!failure) ::_exit(4);
        std::fprintf(stderr, "%d %d %s %d", failure->message, failure->unit, failure->name.c_str(), failure->osError);
        if (closeUnit(3)) ::_exit(5);
      },
      true);
  EXPECT_EQ(child.exitStatus, 0) << child.standardError;
  EXPECT_EQ(child.standardError, "47 3 " + name + " 0");
  EXPECT_EQ(readFile(name), "before\r\n");
}

TEST_F(RecordFileTest, CloseAllUnitsKeepsTheFilesAndFreesTheUnits) {
  const std::string first = dir_.file("first.dat");
  const std::string second = dir_.file("second.dat");
  connect(1, first);
  // closeAllUnits succeeds, disconnects both units and leaves their files: unit 1's file empty,
  // unit 3's with its record.
  EXPECT_FALSE(connect(3, second).writeRecord("kept"));
  EXPECT_FALSE(closeAllUnits());
  EXPECT_FALSE(unitFile(1).connected());
  EXPECT_FALSE(unitFile(3).connected());
  EXPECT_EQ(readFile(first), "");
  EXPECT_EQ(readFile(second), "kept\r\n");
}

TEST_F(RecordFileTest, CloseFailureIsFailure28WithoutTheName) {
  // The handle is closed behind the unit's back; nothing is opened before the
  // unit closes it again, so the number cannot have been reused.
  ::close(connect(1, dir_.file("closing.dat")).handle());
  // The name is the quoted word Unknown, not the path. A failed close still leaves the unit
  // disconnected.
  expectFailure(closeUnit(1), {.message = 28, .unit = 1, .name = "\"Unknown\"", .osError = EBADF});
  EXPECT_FALSE(unitFile(1).connected());

  // closeAllUnits goes on past a failure and gives the first one.
  connect(2, dir_.file("a.dat"));
  connect(4, dir_.file("b.dat"));
  connect(6, dir_.file("c.dat"));
  ::close(unitFile(4).handle());
  ::close(unitFile(6).handle());
  // Units 4 and 6 both fail, but all three units end up disconnected.
  expectFailure(closeAllUnits(), {.message = 28, .unit = 4, .name = "\"Unknown\"", .osError = EBADF});
  for (const int unit : {2, 4, 6}) EXPECT_FALSE(unitFile(unit).connected()) << unit;

  connect(5, dir_.file("d.dat"));
  ::close(unitFile(5).handle());
  // closeAllUnitsQuietly disconnects unit 5 even though its close fails, and reports nothing.
  closeAllUnitsQuietly();
  EXPECT_FALSE(unitFile(5).connected());
}

TEST_F(RecordFileTest, SignalViewClosesConnectedHandlesOnce) {
  const int first = connect(1, dir_.file("a.dat")).handle();
  const int third = connect(3, dir_.file("b.dat")).handle();
  // Both handles must be closed afterwards; F_GETFD then returns -1.
  closeAllUnitsInSignal();
  EXPECT_EQ(::fcntl(first, F_GETFD), -1);
  EXPECT_EQ(::fcntl(third, F_GETFD), -1);

  // Handles opened now take the freed numbers; a second call must not close
  // them, since the signal view has let go of the units' handles.
  const int probeA = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int probeB = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  // The two probes are opened after the units' handles were freed, so they can reuse those
  // numbers. Both must still be open after the second call.
  closeAllUnitsInSignal();
  EXPECT_NE(::fcntl(probeA, F_GETFD), -1);
  EXPECT_NE(::fcntl(probeB, F_GETFD), -1);
  ::close(probeA);
  ::close(probeB);
  // The table still holds the closed handles; let it go before anything
  // opens again.
  closeAllUnitsQuietly();
}

}  // namespace
}  // namespace shipmatch
