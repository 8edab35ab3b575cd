/*
 * Adds to each finding of a check report where its fix belongs, and more text for inputs that are
 * missing or empty. placeHints needs the report's configuration and the indices of the event and
 * ship files within report.files. For each finding it picks mom.inp's ship-path place or
 * run-number place, unless that place is the finding's own. For missing-input and empty-data kinds
 * it puts in front of the table's hint a note about a zero-byte file. It then adds similar names
 * from that file's folder and, for the event file, the run numbers of the event files found beside
 * it.
 */
#include "check/Hints.h"

#include <sys/stat.h>

#include <fmt/format.h>

#include <algorithm>

#include "check/NearNames.h"
#include "check/Wording.h"

namespace shipmatch::check {
namespace {

// "Did you mean": names a small edit away from `file`'s in its folder and,
// for the event file, the run numbers whose event files stand beside it.
std::string nearNamesOf(const FileFacts& file, bool eventFile) {
  // Splits accessPath into folder and base. "/data/ship.dat" gives "/data" and "ship.dat";
  // "/ship.dat" has its slash at 0, so max(0,1) keeps "/"; "ship.dat" with no slash reads from
  // ".".
  const std::string::size_type slash = file.accessPath.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : file.accessPath.substr(0, std::max<std::size_t>(slash, 1));
  const std::string base = slash == std::string::npos ? file.accessPath : file.accessPath.substr(slash + 1);
  const std::vector<std::string> names = directoryEntries(folder);
  std::string told;
  // A name an earlier run created empty is no file to mean.
  std::vector<std::string> near = nearNames(base, names);
  // A name whose stat fails is kept; only existing regular files of zero bytes are dropped.
  std::erase_if(near, [&](const std::string& name) {
    struct stat info {};
    return ::stat((folder + "/" + name).c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
  });
  if (!near.empty()) told = fmt::format("did you mean {}? ", fmt::join(near, " or "));
  if (eventFile) {
    const std::vector<int> runs = eventFileRunNumbers(names);
    if (!runs.empty()) {
      // At most the first five run numbers are shown, however many event files stand in the
      // folder.
      told += fmt::format("event files stand here for run(s) {}; ",
                          fmt::join(runs.begin(), runs.begin() + static_cast<long>(std::min<std::size_t>(runs.size(), 5)),
                                    ", "));
    }
  }
  return told;
}

// Kinds mended by naming another file: the names come from mom.inp.
bool mendedByAnotherName(FindingKind kind) {
  switch (kind) {
    case FindingKind::InputWouldBeCreatedEmpty:
    case FindingKind::InputDirectoryMissing:
    case FindingKind::InputIsDirectory:
    case FindingKind::InputNameHasAsterisk:
    case FindingKind::InputNameLinkLoop:
    case FindingKind::InputNameTooLong:
      return true;
    default:
      return false;
  }
}

// Kinds whose fix is a different ship path in mom.inp, including the empty series and the
// all-unmatched result that a wrong path leads to.
bool aboutTheShipPath(FindingKind kind) {
  switch (kind) {
    case FindingKind::ShipPathCut:
    case FindingKind::ShipPathEmpty:
    case FindingKind::ShipPathNamesEventFile:
    case FindingKind::ShipPathNamesResultFile:
    case FindingKind::ShipPathNamesRunConfig:
    case FindingKind::ShipPathTrailingBlanks:
    case FindingKind::EmptySeries:
    case FindingKind::EveryEventUnmatched:
      return true;
    default:
      return false;
  }
}

}  // namespace

void placeHints(CheckReport& report, std::size_t eventIndex, std::size_t shipIndex) {
  // Without a configuration, or with either index past the files, no hint is placed and the
  // findings stay as they are.
  if (!report.config || std::max(eventIndex, shipIndex) >= report.files.size()) return;
  const ConfigFacts& config = *report.config;
  const FileFacts& events = report.files[eventIndex];
  const FileFacts& ship = report.files[shipIndex];
  const auto about = [&](const Finding& finding, const FileFacts& file) {
    return finding.place && finding.place->file == file.name;
  };
  for (Finding& finding : report.findings) {
    const FindingKind kind = finding.kind;
    const bool onEvents = about(finding, events);
    const bool onShip = about(finding, ship);
    const bool named = mendedByAnotherName(kind);
    // The ship-path test comes first, so a kind that would match both gets the ship-path place.
    if (aboutTheShipPath(kind) || (onShip && named)) {
      finding.hintPlace = config.shipPathPlace;
    } else if (kind == FindingKind::EventFileIsResultFile || kind == FindingKind::NoEvents || (onEvents && named)) {
      finding.hintPlace = config.runNumberPlace;
    }
    // A hint place equal to the finding's own place adds nothing, so it is cleared.
    if (finding.hintPlace && finding.place && finding.hintPlace->file == finding.place->file &&
        finding.hintPlace->line == finding.place->line && finding.hintPlace->column == finding.place->column) {
      finding.hintPlace.reset();
    }
    const bool missingOrEmpty = kind == FindingKind::InputWouldBeCreatedEmpty || kind == FindingKind::NoEvents ||
                                kind == FindingKind::EmptySeries;
    if (!missingOrEmpty) continue;
    // NoEvents, or any finding on the event file, uses the event file's facts; every other kind
    // here, EmptySeries included, uses the ship file's.
    const FileFacts& file = kind == FindingKind::NoEvents || onEvents ? events : ship;
    std::string told;
    // Only an existing regular file of 0 bytes gets this note; a missing file goes straight to the
    // near names.
    if (file.exists && file.state == FileState::Regular && file.size == 0) {
      told = fmt::format("{} is empty (0 bytes, modified {}), as a run leaves a missing input it creates; ", file.name,
                         file.modified ? formatFileTime(*file.modified) : "at an unknown time");
    }
    // Comparing addresses tells whether `file` is the event file, which alone gets the run-number
    // listing.
    told += nearNamesOf(file, &file == &events);
    // Put in front, so the hint reads: the empty-file note, then the near names, then the table's
    // advice.
    finding.hint = told + finding.hint;
  }
}

}  // namespace shipmatch::check
