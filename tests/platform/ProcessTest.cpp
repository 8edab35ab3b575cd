/*
 * Checks the process layer inside child processes run by runInChild, judging each by its exit
 * status, signal and captured output. writeStandardError turns line feeds into CR LF, exitProcess
 * keeps only the low eight bits of a status, walkCallFrames names frames innermost first up to a
 * limit, and installConsoleEventHandler maps three terminal signals onto ConsoleEvent values.
 */
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/Process.h"
#include "support/TestSupport.h"

namespace shipmatch::platform {

// Exported, so that its name shows in the walked frames.
[[gnu::noinline]] std::vector<CallFrame> walkFromNamedRoutine() {
  // Called from here so the innermost walked frame is this function; noinline and the empty asm
  // keep that frame on the stack.
  std::vector<CallFrame> frames = walkCallFrames(20);
  asm volatile("");  // keeps this frame from becoming a tail call
  return frames;
}

namespace {

TEST(StandardError, WritesEveryLineFeedAsCarriageReturnLineFeed) {
  const ChildOutcome child = runInChild([] {
    writeStandardError("one\ntwo\r\n\nend");
    writeStandardErrorRaw("raw\n", 4);
  });
  EXPECT_EQ(child.exitStatus, 0);
  // Every \n becomes \r\n even after an \r, so two\r\n gains a second \r; the raw write passes its
  // bytes unchanged.
  EXPECT_EQ(child.standardError, "one\r\ntwo\r\r\n\r\nendraw\n");
  EXPECT_EQ(child.standardOutput, "");

  // A text longer than one write takes: it goes out in pieces, whole.
  std::string text;
  std::string written;
  for (int line = 0; line < 3000; ++line) {
    text += std::to_string(line) + "\n";
    written += std::to_string(line) + "\r\n";
  }
  EXPECT_EQ(runInChild([&] { writeStandardError(text); }).standardError, written);
}

TEST(ExitProcess, StatusIsTheLowEightBits) {
  struct Case {
    std::uint32_t status;
    int seen;
  };
  // Only the low byte survives: 0xC0000018 gives 0x18 = 24, 0xC000001E gives 30, 0x800000C8 gives
  // 200.
  for (const Case c : {Case{0, 0}, Case{0xC0000018u, 24}, Case{0xC000001Eu, 30}, Case{0x800000C8u, 200}}) {
    EXPECT_EQ(runInChild([&] { exitProcess(c.status); }).exitStatus, c.seen) << std::hex << c.status;
  }
  EXPECT_EQ(runInChild([] { exitImmediately(2); }).exitStatus, 2);
}

TEST(WalkCallFrames, InnermostFirstWithDemangledNamesAndALimit) {
  const std::vector<CallFrame> frames = walkFromNamedRoutine();
  ASSERT_FALSE(frames.empty());
  EXPECT_LE(frames.size(), 20u);
  EXPECT_EQ(frames.front().routine, "shipmatch::platform::walkFromNamedRoutine()");
  EXPECT_EQ(frames.front().image, "platform_tests");
  for (const CallFrame& frame : frames) {
    EXPECT_FALSE(frame.routine.empty());
    EXPECT_EQ(frame.image, "platform_tests");  // libc frames too: the program is the image
    EXPECT_NE(frame.address, 0u);
  }
  // The limit counts frames: 2 gives exactly two, 0 gives none.
  EXPECT_EQ(walkCallFrames(2).size(), 2u);
  EXPECT_TRUE(walkCallFrames(0).empty());
}

void reportEvent(ConsoleEvent event) noexcept {
  static const char text[] = "event\n";
  writeStandardErrorRaw(text, sizeof text - 1);
  // The exit status tells which event arrived: 40 plus its enumerator value.
  exitImmediately(40 + static_cast<int>(event));
}

TEST(ConsoleEvents, EachSignalReachesTheHandlerAsItsEvent) {
  struct Case {
    int signal;
    ConsoleEvent event;
  };
  const Case cases[] = {
      {SIGINT, ConsoleEvent::Interrupt}, {SIGQUIT, ConsoleEvent::Break}, {SIGHUP, ConsoleEvent::Close}};
  for (const Case& c : cases) {
    const ChildOutcome child = runInChild([&] {
      installConsoleEventHandler(reportEvent);
      ::raise(c.signal);
      // Reached only if the raised signal did not run the handler, and 99 then fails the check.
      exitImmediately(99);
    });
    EXPECT_EQ(child.exitStatus, 40 + static_cast<int>(c.event)) << c.signal;
    EXPECT_EQ(child.standardError, "event\n");
  }
  // Any other signal keeps its default handling.
  const ChildOutcome other = runInChild([] {
    installConsoleEventHandler(reportEvent);
    ::raise(SIGTERM);
  });
  // SIGTERM ends the child through the signal itself rather than through reportEvent.
  EXPECT_EQ(other.signal, SIGTERM);
}

}  // namespace
}  // namespace shipmatch::platform
