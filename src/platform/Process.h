// Standard error, process exit, call frames and console events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace shipmatch::platform {

// Standard error as a text stream: every LF goes out as CR LF. The whole
// text is written with one write(2) where the kernel takes it at once.
void writeStandardError(std::string_view text);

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

}  // namespace shipmatch::platform
