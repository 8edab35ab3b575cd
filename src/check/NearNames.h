// "Did you mean": names a small edit away from one the run would open but
// cannot find, and the run numbers whose event files are there.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shipmatch::check {

// Entries read from a directory at most: a folder of a million files must
// not make the check slow.
inline constexpr std::size_t entriesLooked = 10000;

// The names of the entries of `directory` ("." and ".." left out), at most
// entriesLooked of them, in no particular order; none when it cannot be read.
std::vector<std::string> directoryEntries(const std::string& directory);

// Edits (a character inserted, left out, changed, or two neighbours swapped)
// from `from` to `to`; stops counting past `most` and gives most + 1.
int editDistance(std::string_view from, std::string_view to, int most);

// Of `names`, those a small edit from `wanted` (one for names up to 5
// characters, two for longer), nearest first and then by name; at most
// `most` of them. `wanted` itself is not one.
std::vector<std::string> nearNames(std::string_view wanted, std::span<const std::string> names, std::size_t most = 3);

// The run numbers (0 to 999) whose event file, as the run names it, is
// among `names`, ascending.
std::vector<int> eventFileRunNumbers(std::span<const std::string> names);

}  // namespace shipmatch::check
