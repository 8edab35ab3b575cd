// The command line of shipmatch-check: options, output and exit status.
#pragma once

#include <array>
#include <iosfwd>
#include <string_view>

namespace shipmatch::check {

struct Terminal {
  bool outputIsTerminal = false;
  bool noColour = false;         // NO_COLOR is set
  bool errorIsTerminal = false;  // a progress line may go there
};

// What each exit status means, indexed by the status: the words --help
// gives, and the manual page and the README repeat.
inline constexpr std::array<std::string_view, 4> exitStatusMeanings{
    "nothing to fix: the run would write a fresh result from usable data (notes may remain)",
    "warnings: the run would write a fresh result, but some of it is likely not what was meant",
    "no usable fresh result: the run would fail or stop quietly, or what it writes would not be usable",
    "usage error, or the check could not run or could not write its report",
};
inline constexpr std::string_view severalDirectoriesStatus = "For several DIRs, the worst of their statuses.";
inline constexpr std::string_view listStatus = "With --list: 0 once the list is written, whatever it holds; else 3.";

// Runs the checker with `argv` (argv[0] the program name); writes the report
// to `out`, usage errors and the progress line to `err`. Gives the exit status.
[[nodiscard]] int runCheckCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                                  const Terminal& terminal);

}  // namespace shipmatch::check
