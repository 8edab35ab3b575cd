/*
 * Checks how conditions pack into a 32-bit value and become forrtl lines on standard error. Line
 * composition is tested directly. issueDiagnostic and failUnit run in a child process so their
 * stderr and exit status can be captured without ending the test binary.
 */
#include <gtest/gtest.h>

#include <string>

#include "RecordTestSupport.h"
#include "recordio/Condition.h"
#include "recordio/Diagnostic.h"
#include "recordio/TextRecordFile.h"
#include "support/TestSupport.h"

namespace shipmatch {
namespace {

// The message number is the low 16 bits: 0xC000001E keeps 0x1E, which is 30.
TEST(ConditionValue, SeverityInTheTopBitsMessageInTheLow16) {
  EXPECT_EQ(severeCondition(message::endOfFile), 0xC0000018u);
  EXPECT_EQ(conditionValue(Severity::Error, message::consoleEvent), 0x800000C8u);
  EXPECT_EQ(severityOf(0x800000C8u), Severity::Error);
  EXPECT_EQ(messageNumberOf(0xC000001Eu), 30);
}

// A unit and file are appended only for messages that name one (41 and 200 stand alone), and Plain
// severity drops the label and its colon.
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
  };
  for (const Case& c : cases) {
    EXPECT_EQ(composeDiagnosticLine(c.condition, c.unit, c.name), c.line);
  }
}

TEST(DiagnosticLine, NamePercentSignsAreNotPlaceholders) {
  EXPECT_EQ(composeDiagnosticLine(severeCondition(24), 1, "%d%s.dat"),
            "forrtl: severe (24): end-of-file during read, unit 1, file %d%s.dat\r\n");
}

TEST(Traceback, HeaderThenRowsInTheirColumns) {
  std::string traceback = composeTraceback();
  // As the stream writes it: every LF as CR LF.
  for (std::size_t at = traceback.find('\n'); at != std::string::npos; at = traceback.find('\n', at + 2)) {
    traceback.insert(at, 1, '\r');
  }
  expectTraceback(traceback);
}

TEST(IssueDiagnostic, NotSevereWritesTheLineAndReturns) {
  const ChildOutcome child = runInChild([] {
    TextRecordFile file;
    file.unit = 2;
    file.name = "/x/y.dat";
    file.osError = 12345;
    issueDiagnostic(conditionValue(Severity::Error, 39), file);
    // Exit code 7 proves the call returned and cleared osError.
    if (file.osError != 0) {
      ::_exit(1);
    }
    ::_exit(7);
  });
  EXPECT_EQ(child.exitStatus, 7);
  // The failed lookup of OS error 12345 comes first with no line end; the line's own CR LF has its
  // LF written as CR LF, giving CR CR LF.
  EXPECT_EQ(child.standardError,
            "forrtl: FormatMessage failed for sysmem message number 12345"
            "forrtl: error (39): error during read, unit 2, file /x/y.dat\r\r\n");
}

TEST(FailUnit, UnconnectedUnitExitsWithTheMessageNumber) {
  const ChildOutcome child = runInChild([] { failUnit(30, 3, "/r/shipcr017.dat", 0); });
  EXPECT_EQ(child.exitStatus, 30);
  expectFatal(child.standardError, "forrtl: severe (30): open failure, unit 3, file /r/shipcr017.dat\r\r\n");
}

}  // namespace
}  // namespace shipmatch
