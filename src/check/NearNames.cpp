/*
 * Finds names close to a wanted one. It lists a directory's entries, measures how far two names
 * are apart in edits, keeps the nearest few, and works out which run numbers have their event file
 * present.
 */
#include "check/NearNames.h"

#include <dirent.h>

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "loading/RunConfig.h"

namespace shipmatch::check {

// A directory that cannot be opened gives an empty list. At most entriesLooked names are taken, in
// readdir's order, and "." and ".." are skipped.
std::vector<std::string> directoryEntries(const std::string& directory) {
  std::vector<std::string> names;
  const std::unique_ptr<DIR, int (*)(DIR*)> stream(::opendir(directory.c_str()), ::closedir);
  if (!stream) return names;
  while (names.size() < entriesLooked) {
    const dirent* entry = ::readdir(stream.get());
    if (entry == nullptr) break;
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  return names;
}

// This is the optimal string alignment distance, so swapping two neighbouring characters costs 1:
// "abc" and "acb" are at distance 1. Any result above `most` comes back as most + 1, and the work
// stops early when the lengths differ by more than `most` or when every cell of a row does.
int editDistance(std::string_view from, std::string_view to, int most) {
  const auto length = [](std::string_view text) { return static_cast<int>(text.size()); };
  if (std::abs(length(from) - length(to)) > most) return most + 1;
  // Three rows of the optimal string alignment table.
  const std::size_t width = to.size() + 1;
  std::vector<int> before(width);
  std::vector<int> previous(width);
  std::vector<int> current(width);
  for (std::size_t j = 0; j < width; ++j) previous[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= from.size(); ++i) {
    current[0] = static_cast<int>(i);
    int rowLeast = current[0];
    for (std::size_t j = 1; j < width; ++j) {
      const int change = from[i - 1] == to[j - 1] ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + change});
      if (i > 1 && j > 1 && from[i - 1] == to[j - 2] && from[i - 2] == to[j - 1]) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
      rowLeast = std::min(rowLeast, current[j]);
    }
    if (rowLeast > most) return most + 1;
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return std::min(previous[width - 1], most + 1);
}

std::vector<std::string> nearNames(std::string_view wanted, std::span<const std::string> names, std::size_t most) {
  // Names of up to 5 characters allow one edit, and longer names allow two. Sorting the pairs
  // orders by distance first, then by name.
  const int allowed = wanted.size() <= 5 ? 1 : 2;
  std::vector<std::pair<int, std::string>> near;
  for (const std::string& name : names) {
    if (name == wanted) continue;
    const int distance = editDistance(wanted, name, allowed);
    if (distance <= allowed) near.emplace_back(distance, name);
  }
  std::sort(near.begin(), near.end());
  std::vector<std::string> chosen;
  for (std::size_t i = 0; i < near.size() && i < most; ++i) chosen.push_back(std::move(near[i].second));
  return chosen;
}

std::vector<int> eventFileRunNumbers(std::span<const std::string> names) {
  // The names the run gives the event files of its run numbers, looked up.
  const std::unordered_set<std::string_view> present(names.begin(), names.end());
  std::vector<int> numbers;
  RunConfig config;
  // Every run number from 0 to 999 is tried: each gets the run code and the event file name the
  // run would use, and is kept when that name is among the entries.
  for (int run = 0; run <= 999; ++run) {
    config.runCode = runCodeText(run);
    if (present.contains(eventFileName(config))) numbers.push_back(run);
  }
  return numbers;
}

}  // namespace shipmatch::check
