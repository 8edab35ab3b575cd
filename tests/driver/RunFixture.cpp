/*
 * Runs the shipmatch executable in a temporary run directory and checks what it prints. The
 * overloads hand the build's executable path and the directory to runProgram or startProgram.
 * expectSevere checks, in order, the exit status, the empty standard output, the diagnostic line,
 * then any traceback.
 */
#include "driver/RunFixture.h"

#include <gtest/gtest.h>

#include <regex>

namespace shipmatch {

ChildOutcome runIn(const std::string& directory, const ProgramSetup& setup) {
  return runProgram(SHIPMATCH_EXECUTABLE, directory, setup);
}

ChildOutcome runIn(const TempDir& dir, const ProgramSetup& setup) { return runIn(dir.path(), setup); }

RunningProgram startIn(const TempDir& dir, const ProgramSetup& setup) {
  return startProgram(SHIPMATCH_EXECUTABLE, dir.path(), setup);
}

void expectSevere(const ChildOutcome& outcome, int messageNumber, const std::string& line, Traceback traceback) {
  EXPECT_EQ(outcome.exitStatus, messageNumber);
  EXPECT_EQ(outcome.standardOutput, "");
  const std::string expectedLine = "forrtl: severe (" + std::to_string(messageNumber) + "): " + line + "\r\r\n";
  // ASSERT stops here on a mismatch, because the remainder would otherwise be cut at the wrong
  // offset.
  ASSERT_EQ(outcome.standardError.substr(0, expectedLine.size()), expectedLine) << outcome.standardError;
  const std::string rest = outcome.standardError.substr(expectedLine.size());
  // An empty remainder passes only under Optional. Under Required it goes on to fail the header
  // check.
  if (rest.empty() && traceback == Traceback::Optional) {
    return;
  }
  static const std::string header =
      "Image              PC        Routine            Line        Source             \r\n";
  ASSERT_EQ(rest.substr(0, header.size()), header) << outcome.standardError;
  // The pattern is a 17-character image, an 8-digit hex PC and a 17-character routine, then
  // "Unknown  Unknown", repeated 1 to 20 times. regex_match requires it to cover the whole
  // remainder.
  static const std::regex rows(R"(([^\r\n]{17}  [0-9A-F]{8}  [^\r\n]{17}     Unknown  Unknown\r\n){1,20})");
  EXPECT_TRUE(std::regex_match(rest.substr(header.size()), rows)) << rest;
  // The program's own routines are named, statically linked as it is.
  EXPECT_NE(rest.find("  shipmatch::"), std::string::npos) << rest;
}

void expectQuiet(const ChildOutcome& outcome) {
  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_EQ(outcome.standardError, "");
  EXPECT_EQ(outcome.standardOutput, "");
}

RunDirectory::RunDirectory(const std::string& events, const std::string& ship) {
  // The control file names run 1 and ship.dat, which is why the events go in times001.dat and
  // result() reads shipcr001.dat.
  writeFile(dir.file("mom.inp"), "t\n1\nship.dat\n");
  writeFile(dir.file("times001.dat"), events);
  writeFile(dir.file("ship.dat"), ship);
}

std::string consoleEventLine(const char* eventName) {
  return std::string("forrtl: error (200): program aborting due to ") + eventName + " event\r\r\n";
}

}  // namespace shipmatch
