#include "check/FindingKinds.h"

#include <algorithm>
#include <array>

namespace shipmatch::check {
namespace {

constexpr Severity note = Severity::Note;
constexpr Severity warning = Severity::Warning;
constexpr Severity noUsableResult = Severity::Error;

constexpr std::array kinds{
    FindingKind{"check-cannot-read", warning, "give the checker read access to the file, or check as its owner"},
    FindingKind{"decimal-comma", warning, "write decimal points: 12.5, not 12,5"},
    FindingKind{"empty-series", noUsableResult, "point the ship data path at the ship file that holds the records"},
    FindingKind{"event-file-is-result-file", noUsableResult, "rename the event file or change the run number"},
    FindingKind{"events-past-capacity", warning, "split the event file into runs of at most 9000 events"},
    FindingKind{"events-unmatched", note, "nothing, if the events lie in gaps or beyond the series"},
    FindingKind{"every-event-unmatched", noUsableResult, "check that the ship file covers the days of the events"},
    FindingKind{"file-is-device", warning, "name a regular file"},
    FindingKind{"file-is-other", warning, "name a regular file"},
    FindingKind{"file-is-pipe", warning, "name a regular file, or feed the pipe as the run reads it"},
    FindingKind{"gap-longer-than-window", note, "nothing: events inside the gap get the missing marker"},
    FindingKind{"input-directory-missing", noUsableResult, "create the directory or mend the path"},
    FindingKind{"input-is-directory", noUsableResult, "name the file inside the directory"},
    FindingKind{"input-locked", noUsableResult, "let the program that holds the lock finish first"},
    FindingKind{"input-name-refused", noUsableResult, "shorten the name or remove the '*'"},
    FindingKind{"input-not-accessible", noUsableResult, "give the run read and write access to the file"},
    FindingKind{"input-not-openable", noUsableResult, "mend the file's permissions or its name"},
    FindingKind{"input-would-be-created-empty", noUsableResult, "put the file in place or mend its name"},
    FindingKind{"last-event-cut-short", warning, "complete or remove the last line of the event file"},
    FindingKind{"last-record-cut-short", warning, "complete or remove the last line of the ship file"},
    FindingKind{"logical-values", warning, "write numbers where words starting with T or F stand"},
    FindingKind{"missing-value-rows", note, "nothing: rows with the missing mark are left out"},
    FindingKind{"no-events", noUsableResult, "put the events in the event file"},
    FindingKind{"read-would-wait", warning, "name a regular file"},
    FindingKind{"reads-past-limit", warning, "split the ship file into series of at most 200000 records"},
    FindingKind{"repeat-counts-or-pairs", warning, "write each value in full if r*value was not meant"},
    FindingKind{"result-file-left-stale", noUsableResult, "mend what stops the run, or remove the old result file"},
    FindingKind{"result-file-link-elsewhere", warning, "replace the link by a file in the run directory"},
    FindingKind{"result-file-not-current", warning, "run again: the result file is not what its inputs give"},
    FindingKind{"result-file-not-writable", noUsableResult, "give the run write access to the result file"},
    FindingKind{"result-file-read-only", noUsableResult, "give the run write access to the result file"},
    FindingKind{"run-config-empty", noUsableResult, "write the title, run number and ship path into mom.inp"},
    FindingKind{"run-config-missing", noUsableResult, "create mom.inp: a title line, the run number, the ship path"},
    FindingKind{"run-config-not-accessible", noUsableResult, "give the run read access to mom.inp"},
    FindingKind{"run-config-not-openable", noUsableResult,
                "make mom.inp a regular file, mend its link, or let the program that locks it finish"},
    FindingKind{"run-config-too-short", noUsableResult, "add the missing lines to mom.inp"},
    FindingKind{"run-number-fraction-cut", warning, "write the run number as a whole number"},
    FindingKind{"run-number-logical", warning, "write the run number as a number"},
    FindingKind{"run-number-missing", warning, "write the run number on the second line of mom.inp"},
    FindingKind{"run-number-out-of-range", noUsableResult, "use a run number from 0 to 999"},
    FindingKind{"ship-path-cut", warning, "shorten the ship path to 100 characters (move or link the file)"},
    FindingKind{"ship-path-empty", noUsableResult, "write the ship path on the third line of mom.inp"},
    FindingKind{"ship-path-names-event-file", noUsableResult, "point the ship path at the ship file"},
    FindingKind{"ship-path-names-result-file", noUsableResult, "point the ship path at the ship file"},
    FindingKind{"ship-path-names-run-config", noUsableResult, "point the ship path at the ship file"},
    FindingKind{"ship-path-trailing-blanks", note, "nothing: the blanks are dropped"},
    FindingKind{"times-out-of-order", note, "nothing, unless the order hides a mistyped time"},
    FindingKind{"times-repeated", note, "nothing: the first of equal times is matched"},
    FindingKind{"value-refused", noUsableResult, "mend the value at the place shown"},
    FindingKind{"values-left-unchanged", warning, "write every value: a null value or slash keeps the one before"},
};

}  // namespace

std::span<const FindingKind> findingKinds() { return kinds; }

std::optional<FindingKind> findingKindNamed(std::string_view kind) {
  const auto before = [](const FindingKind& entry, std::string_view name) { return entry.kind < name; };
  const auto found = std::lower_bound(kinds.begin(), kinds.end(), kind, before);
  if (found == kinds.end() || found->kind != kind) return std::nullopt;
  return *found;
}

Severity severityOf(std::string_view kind) {
  const std::optional<FindingKind> entry = findingKindNamed(kind);
  return entry ? entry->severity : Severity::Warning;
}

Finding makeFinding(std::string kind, std::optional<Place> place, std::string message, std::string runWould) {
  const std::optional<FindingKind> entry = findingKindNamed(kind);
  Finding finding;
  finding.severity = entry ? entry->severity : Severity::Warning;
  finding.kind = std::move(kind);
  finding.place = std::move(place);
  finding.message = std::move(message);
  finding.runWould = std::move(runWould);
  if (entry) finding.hint = std::string(entry->whatToDo);
  return finding;
}

}  // namespace shipmatch::check
