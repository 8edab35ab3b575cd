/*
 * Checks the diagnostic text the program writes to standard error. A condition value packs a
 * severity and a message number, and composeDiagnosticLine turns it, with a unit and a file name,
 * into one CR LF line. An optional system-error line comes before it when a Failure has an OS
 * code. openFailureMessage maps the errno of a failed open to a message number. composeTraceback
 * produces a fixed header followed by rows.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <regex>
#include <string>
#include <string_view>

#include "diagnostics/Condition.h"
#include "diagnostics/DiagnosticText.h"
#include "diagnostics/Failure.h"
#include "diagnostics/OpenFailure.h"

namespace shipmatch {
namespace {

// 0xC000001E gives message 30 because its low 16 bits, 0x1E, are 30. The top bits 0xC… read as
// Severe and 0x8… as Error.
TEST(ConditionValue, SeverityInTheTopBitsMessageInTheLow16) {
  EXPECT_EQ(severeCondition(message::endOfFile), 0xC0000018u);
  EXPECT_EQ(conditionValue(Severity::Error, message::consoleEvent), 0x800000C8u);
  EXPECT_EQ(severityOf(0x800000C8u), Severity::Error);
  EXPECT_EQ(messageNumberOf(0xC000001Eu), 30);
  Failure failure;
  failure.message = message::readError;
  // The Failure is given no severity, yet its condition carries the 0xC… top bits that
  // severeCondition gives.
  EXPECT_EQ(failure.condition(), 0xC0000027u);  // a failure is always severe
}

// Each case also fixes which conditions drop the unit and file. Message 41 and the console event
// (200) end after the text, so the name "ignored" is never shown. Info and Plain change only the
// label, and INT_MIN is printed in full, sign included.
TEST(DiagnosticLine, LabelNumberAndFilledText) {
  struct Case {
    ConditionValue condition;
    int unit;
    std::string name;
    std::string line;
  };
  const Case cases[] = {
      {severeCondition(24), 1, "/run/mom.inp", "forrtl: severe (24): end-of-file during read, unit 1, file /run/mom.inp\r\n"},
      {severeCondition(59), 2, "/d/ship.dat", "forrtl: severe (59): list-directed I/O syntax error, unit 2, file /d/ship.dat\r\n"},
      {severeCondition(64), 1, "t.dat", "forrtl: severe (64): input conversion error, unit 1, file t.dat\r\n"},
      {severeCondition(22), 2, "s", "forrtl: severe (22): input record too long, unit 2, file s\r\n"},
      {severeCondition(42), 1, "n", "forrtl: severe (42): no such device, unit 1, file n\r\n"},
      {severeCondition(41), 3, "ignored", "forrtl: severe (41): insufficient virtual memory\r\n"},
      {conditionValue(Severity::Error, 200), 0, "control-BREAK",
       "forrtl: error (200): program aborting due to control-BREAK event\r\n"},
      {conditionValue(Severity::Info, 24), 7, "x", "forrtl: info (24): end-of-file during read, unit 7, file x\r\n"},
      {conditionValue(Severity::Plain, 38), 3, "r", "forrtl (38): error during write, unit 3, file r\r\n"},
      {severeCondition(38), INT_MIN, "r", "forrtl: severe (38): error during write, unit -2147483648, file r\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(composeDiagnosticLine(c.condition, c.unit, c.name), c.line);
    // Put together without allocating, in a buffer too short for it: its start.
    char start[24];
    // The buffer form returns the count it wrote, so the view is cut at 24. A line longer than the
    // buffer must yield exactly its first 24 bytes, never more.
    EXPECT_EQ(std::string_view(start, composeDiagnosticLine(start, c.condition, c.unit, c.name)), c.line.substr(0, 24));
  }
}

// The name is copied as it stands; "%d%s" would be wrong if the name were used as a format.
TEST(DiagnosticLine, NamePercentSignsAreNotPlaceholders) {
  EXPECT_EQ(composeDiagnosticLine(severeCondition(24), 1, "%d%s.dat"),
            "forrtl: severe (24): end-of-file during read, unit 1, file %d%s.dat\r\n");
}

// Known errno values give the system's text ending in a bare LF. An unknown code, even a negative
// one, gets the fallback text with no line end at all.
TEST(SystemErrorLine, SystemTextWithItsLineEndOrTheFallbackWithout) {
  EXPECT_EQ(composeSystemErrorLine(ENOSPC), "forrtl: No space left on device\n");
  EXPECT_EQ(composeSystemErrorLine(EAGAIN), "forrtl: Resource temporarily unavailable\n");
  EXPECT_EQ(composeSystemErrorLine(12345), "forrtl: FormatMessage failed for sysmem message number 12345");
  EXPECT_EQ(composeSystemErrorLine(-7), "forrtl: FormatMessage failed for sysmem message number -7");
}

// With no osError set, only the diagnostic line appears. The fallback system line has no line end,
// so in the third case the two lines run together. The failure's line and column appear in
// neither.
TEST(FailureLines, SystemErrorLineOnlyWhereTheFailureHasACode) {
  struct Case {
    Failure failure;
    std::string lines;
  };
  const Case cases[] = {
      {{.message = 30, .unit = 3, .name = "/r/shipcr017.dat"},
       "forrtl: severe (30): open failure, unit 3, file /r/shipcr017.dat\r\n"},
      {{.message = 30, .unit = 2, .name = "/r/times017.dat", .osError = EAGAIN},
       "forrtl: Resource temporarily unavailable\n"
       "forrtl: severe (30): open failure, unit 2, file /r/times017.dat\r\n"},
      {{.message = 39, .unit = 2, .name = "/x/y.dat", .osError = 12345, .line = 4, .column = 2},
       "forrtl: FormatMessage failed for sysmem message number 12345"
       "forrtl: severe (39): error during read, unit 2, file /x/y.dat\r\n"},
      {{.message = 28, .unit = 1, .name = "\"Unknown\"", .osError = EBADF},
       "forrtl: Bad file descriptor\nforrtl: severe (28): CLOSE error, unit 1, file \"Unknown\"\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(composeFailureLines(c.failure), c.lines);
  }
}

// ENOENT maps to 29 and EACCES to 9, with the system text hidden. EMFILE and ENFILE fall under 30
// and still hide it. Only EAGAIN, EIO and ETXTBSY show it.
TEST(OpenFailureMessage, ReasonsTheTableNamesHideTheSystemText) {
  struct Case {
    int systemError;
    int message;
    bool showsSystemError;
  };
  const Case cases[] = {
      {ENOENT, 29, false},       {ENOTDIR, 29, false}, {EACCES, 9, false},  {EPERM, 9, false},
      {EROFS, 9, false},         {EISDIR, 9, false},   {ENXIO, 42, false},  {ENODEV, 42, false},
      {ENAMETOOLONG, 43, false}, {EINVAL, 43, false},  {EILSEQ, 43, false}, {ELOOP, 43, false},
      {EMFILE, 30, false},       {ENFILE, 30, false},  {EAGAIN, 30, true},  {EIO, 30, true},
      {ETXTBSY, 30, true},
  };
  for (const Case& c : cases) {
    const OpenFailureMessage reason = openFailureMessage(c.systemError);
    EXPECT_EQ(reason.message, c.message) << c.systemError;
    EXPECT_EQ(reason.showsSystemError, c.showsSystemError) << c.systemError;
  }
}

// The header, then 1 to 20 rows in their columns, every one ending LF.
TEST(Traceback, HeaderThenRowsInTheirColumns) {
  const std::string traceback = composeTraceback();
  std::string_view text = traceback;
  // The header is matched byte for byte, trailing spaces included, before any row is looked at.
  const std::string_view header = "Image              PC        Routine            Line        Source             \n";
  ASSERT_TRUE(text.starts_with(header)) << text;
  text.remove_prefix(header.size());
  // Each row holds a 17-character image field, an 8-digit upper-case hex PC and a 17-character
  // routine field. Line and source are always "Unknown".
  const std::regex row(R"(.{17}  [0-9A-F]{8}  .{17}     Unknown  Unknown)");
  int rows = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // A last row without LF fails here rather than being matched as a shorter line.
    ASSERT_NE(end, std::string_view::npos) << "row without LF: " << text;
    const std::string line(text.substr(0, end));
    EXPECT_TRUE(std::regex_match(line, row)) << line;
    text.remove_prefix(end + 1);
    ++rows;
  }
  EXPECT_GE(rows, 1);
  EXPECT_LE(rows, 20);
}

}  // namespace
}  // namespace shipmatch
