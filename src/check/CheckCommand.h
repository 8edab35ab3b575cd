// The command line of shipmatch-check: options, output and exit status.
#pragma once

#include <iosfwd>
#include <string_view>

namespace shipmatch::check {

struct Terminal {
  bool outputIsTerminal = false;
  bool noColour = false;         // NO_COLOR is set
  bool errorIsTerminal = false;  // a progress line may go there
};

// The exit status of --list, in the words of --help, the man page and the
// README alike (after the statuses of check/Verdict).
inline constexpr std::string_view listStatus = "with --list: 0 once the list is written, whatever it holds; else 3";

// Runs the checker with `argv` (argv[0] the program name); writes the report
// to `out`, usage errors and the progress line to `err`. Gives the exit status.
[[nodiscard]] int runCheckCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                                  const Terminal& terminal);

}  // namespace shipmatch::check
