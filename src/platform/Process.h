// Standard error, process exit, call frames and console events.
#pragma once

#include <signal.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace shipmatch::platform {

// Makes sure descriptors 0, 1 and 2 are open, opening /dev/null on any that
// is closed, so that no file the run opens can become standard input, output
// or error. Called first of all. False when a closed one could not be filled.
[[nodiscard]] bool holdStandardDescriptors() noexcept;

// Ignores SIGPIPE and SIGXFSZ: a reader gone from a pipe and a file size
// limit then fail the write (EPIPE, EFBIG) instead of ending the process.
void ignoreWriteSignals() noexcept;

// Standard error as a text stream: every LF goes out as CR LF. A text of up
// to 4 KiB is written with one write(2) where the kernel takes it at once.
// Allocates nothing, so it works when memory has run out.
void writeStandardError(std::string_view text) noexcept;

// Writes raw bytes to standard error with write(2) only: safe inside a
// signal handler. No LF translation.
void writeStandardErrorRaw(const char* data, std::size_t size) noexcept;

// Ends the process; the exit status seen is the low 8 bits of `status`.
[[noreturn]] void exitProcess(std::uint32_t status);

// Ends the process at once with _exit: safe inside a signal handler.
[[noreturn]] void exitImmediately(int status) noexcept;

struct CallFrame {
  std::string image;    // base name of the executable
  std::uint64_t address = 0;
  std::string routine;  // demangled name, or "Unknown"
};

// The active call frames, innermost first, at most `limit`.
std::vector<CallFrame> walkCallFrames(int limit);

enum class ConsoleEvent { Interrupt, Break, Close };  // SIGINT, SIGQUIT, SIGHUP

// Runs in signal context: may use only async-signal-safe calls.
using ConsoleEventHandler = void (*)(ConsoleEvent) noexcept;

// Installs `handler` for SIGINT, SIGQUIT and SIGHUP with sigaction.
void installConsoleEventHandler(ConsoleEventHandler handler);

// Holds back the console events and SIGTERM while it lives (sigprocmask),
// around a step that a stop must not cut in two; one that came meanwhile is
// delivered when it goes.
class ConsoleEventsHeld {
 public:
  ConsoleEventsHeld() noexcept;
  ~ConsoleEventsHeld();
  ConsoleEventsHeld(const ConsoleEventsHeld&) = delete;
  ConsoleEventsHeld& operator=(const ConsoleEventsHeld&) = delete;

 private:
  sigset_t before_;
  bool held_ = false;
};

}  // namespace shipmatch::platform
