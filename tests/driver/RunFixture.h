// What the end-to-end tests share: the shipmatch executable run in a
// temporary run directory, and the shapes of what it prints.
#pragma once

#include <string>

#include "support/TestSupport.h"

namespace shipmatch {

// Runs shipmatch in `dir` and waits for its end.
ChildOutcome runIn(const TempDir& dir, const ProgramSetup& setup = {});
ChildOutcome runIn(const std::string& directory, const ProgramSetup& setup = {});
// Starts shipmatch in `dir` in the background.
RunningProgram startIn(const TempDir& dir, const ProgramSetup& setup = {});

// Whether a severe diagnostic must carry its traceback. Only a program that
// cannot walk its call frames (as when it has no file descriptor left to load
// the unwinder with) leaves it out.
enum class Traceback { Required, Optional };

// The severe diagnostic `line` (message `messageNumber`) ending CR CR LF, then
// the traceback header and its rows; exit status = message number.
void expectSevere(const ChildOutcome& outcome, int messageNumber, const std::string& line,
                  Traceback traceback = Traceback::Required);
// Nothing printed, exit status 0.
void expectQuiet(const ChildOutcome& outcome);

// A run directory for run 1 with the given event and ship data (ship.dat).
struct RunDirectory {
  TempDir dir;
  RunDirectory(const std::string& events, const std::string& ship);
  std::string result() const { return readFile(dir.file("shipcr001.dat")); }
};

// The console event line for `eventName` ("control-C" and so on).
std::string consoleEventLine(const char* eventName);

}  // namespace shipmatch
