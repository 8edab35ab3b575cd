/*
 * Keeps one compile-time table that gives each finding kind its stable name, its severity and its
 * advice, and answers every lookup from that table. Lookups by kind index straight into it, and
 * lookups by name use a binary search. Both ways depend on two rules: the entries follow the
 * enumeration, and the names rise strictly. The static_asserts check both rules at compile time. A
 * Finding built by makeFinding takes its severity and hint from the table, never from the caller.
 */
#include "check/FindingKinds.h"

#include <algorithm>
#include <array>

namespace shipmatch::check {
namespace {

// Short aliases keep each row on one line; Error is spelled noUsableResult because an error here
// means the run leaves no usable fresh result.
constexpr Severity note = Severity::Note;
constexpr Severity warning = Severity::Warning;
constexpr Severity noUsableResult = Severity::Error;

// The position of each entry must equal its enumerator's value, and the names must rise in byte
// order. A new kind therefore needs its enumerator and its row inserted at its name's alphabetical
// place, or compilation stops at the static_assert below.
constexpr std::array kinds{
    KindEntry{FindingKind::CheckCannotRead, "check-cannot-read", warning, "give the checker read access to the file, or check as its owner"},
    KindEntry{FindingKind::DecimalComma, "decimal-comma", warning, "write decimal points: 12.5, not 12,5"},
    KindEntry{FindingKind::EmptySeries, "empty-series", noUsableResult, "point the ship data path at the ship file that holds the records"},
    KindEntry{FindingKind::EventFileIsResultFile, "event-file-is-result-file", noUsableResult, "rename the event file or change the run number"},
    KindEntry{FindingKind::EventsBeyondSeries, "events-beyond-series", warning, "check that the ship file is whole and of the cruise of the events"},
    KindEntry{FindingKind::EventsPastCapacity, "events-past-capacity", warning, "split the event file into runs of at most 9000 events"},
    KindEntry{FindingKind::EventsUnmatched, "events-unmatched", note, "nothing, if the events lie in gaps or beyond the series"},
    KindEntry{FindingKind::EveryEventUnmatched, "every-event-unmatched", noUsableResult, "check that the ship file covers the days of the events"},
    KindEntry{FindingKind::FileIsDevice, "file-is-device", warning, "name a regular file"},
    KindEntry{FindingKind::FileIsOther, "file-is-other", warning, "name a regular file"},
    KindEntry{FindingKind::FileIsPipe, "file-is-pipe", warning, "name a regular file, or feed the pipe as the run reads it"},
    KindEntry{FindingKind::GapLongerThanWindow, "gap-longer-than-window", note, "nothing: events inside the gap get the missing marker"},
    KindEntry{FindingKind::InputDirectoryMissing, "input-directory-missing", noUsableResult, "create the directory or mend the path"},
    KindEntry{FindingKind::InputIsDirectory, "input-is-directory", noUsableResult, "name the file inside the directory"},
    KindEntry{FindingKind::InputLeased, "input-leased", warning, "let the program that holds the lease finish first"},
    KindEntry{FindingKind::InputLocked, "input-locked", noUsableResult, "let the program that holds the lock finish first"},
    KindEntry{FindingKind::InputNameHasAsterisk, "input-name-has-asterisk", noUsableResult, "remove the '*' from the name"},
    KindEntry{FindingKind::InputNameLinkLoop, "input-name-link-loop", noUsableResult, "point the link at the file itself"},
    KindEntry{FindingKind::InputNameTooLong, "input-name-too-long", noUsableResult, "shorten the name (move or link the file)"},
    KindEntry{FindingKind::InputNotAccessible, "input-not-accessible", noUsableResult, "give the run read and write access to the file"},
    KindEntry{FindingKind::InputNotOpenable, "input-not-openable", noUsableResult, "mend the file's permissions or its name"},
    KindEntry{FindingKind::InputWouldBeCreatedEmpty, "input-would-be-created-empty", noUsableResult, "put the file in place or mend its name"},
    KindEntry{FindingKind::LastEventCutShort, "last-event-cut-short", warning, "complete or remove the last line of the event file"},
    KindEntry{FindingKind::LastRecordCutShort, "last-record-cut-short", warning, "complete or remove the last line of the ship file"},
    KindEntry{FindingKind::LineRanShort, "line-ran-short", warning, "complete the short line: each line holds one whole record"},
    KindEntry{FindingKind::LogicalValues, "logical-values", warning, "write numbers where words starting with T or F stand"},
    KindEntry{FindingKind::MissingValueRows, "missing-value-rows", note, "nothing: rows with the missing mark are left out"},
    KindEntry{FindingKind::NoEvents, "no-events", noUsableResult, "put the events in the event file"},
    KindEntry{FindingKind::ReadWouldWait, "read-would-wait", warning, "name a regular file"},
    KindEntry{FindingKind::ReadsPastLimit, "reads-past-limit", warning, "split the ship file into series of at most 200000 records"},
    KindEntry{FindingKind::RepeatCountsOrPairs, "repeat-counts-or-pairs", warning, "write each value in full if r*value was not meant"},
    KindEntry{FindingKind::ResultFileLeftStale, "result-file-left-stale", noUsableResult, "mend what stops the run, or remove the old result file"},
    KindEntry{FindingKind::ResultFileLinkElsewhere, "result-file-link-elsewhere", warning, "replace the link by a file in the run directory"},
    KindEntry{FindingKind::ResultFileLocked, "result-file-locked", noUsableResult, "let the program that holds the lock finish first"},
    KindEntry{FindingKind::ResultFileNotCurrent, "result-file-not-current", warning, "run again: the result file is not what its inputs give"},
    KindEntry{FindingKind::ResultFileNotWritable, "result-file-not-writable", noUsableResult, "give the run write access to the result file"},
    KindEntry{FindingKind::ResultFileReadOnly, "result-file-read-only", noUsableResult, "give the run write access to the result file"},
    KindEntry{FindingKind::RunConfigEmpty, "run-config-empty", noUsableResult, "write the title, run number and ship path into mom.inp"},
    KindEntry{FindingKind::RunConfigLinkLoop, "run-config-link-loop", noUsableResult, "point the link mom.inp at the file itself"},
    KindEntry{FindingKind::RunConfigLocked, "run-config-locked", noUsableResult, "let the program that holds the lock finish first"},
    KindEntry{FindingKind::RunConfigMissing, "run-config-missing", noUsableResult, "create mom.inp: a title line, the run number, the ship path"},
    KindEntry{FindingKind::RunConfigNotAccessible, "run-config-not-accessible", noUsableResult, "give the run read access to mom.inp"},
    KindEntry{FindingKind::RunConfigNotOpenable, "run-config-not-openable", noUsableResult,
                "make mom.inp a regular file, or mend the folder its link leads to"},
    KindEntry{FindingKind::RunConfigTooShort, "run-config-too-short", noUsableResult, "add the missing lines to mom.inp"},
    KindEntry{FindingKind::RunNumberFractionCut, "run-number-fraction-cut", warning, "write the run number as a whole number"},
    KindEntry{FindingKind::RunNumberLogical, "run-number-logical", warning, "write the run number as a number"},
    KindEntry{FindingKind::RunNumberMissing, "run-number-missing", warning, "write the run number on the second line of mom.inp"},
    KindEntry{FindingKind::RunNumberOutOfRange, "run-number-out-of-range", noUsableResult, "use a run number from 0 to 999"},
    KindEntry{FindingKind::ShipPathCut, "ship-path-cut", warning, "shorten the ship path to 100 characters (move or link the file)"},
    KindEntry{FindingKind::ShipPathEmpty, "ship-path-empty", noUsableResult, "write the ship path on the third line of mom.inp"},
    KindEntry{FindingKind::ShipPathNamesEventFile, "ship-path-names-event-file", noUsableResult, "point the ship path at the ship file"},
    KindEntry{FindingKind::ShipPathNamesResultFile, "ship-path-names-result-file", noUsableResult, "point the ship path at the ship file"},
    KindEntry{FindingKind::ShipPathNamesRunConfig, "ship-path-names-run-config", noUsableResult, "point the ship path at the ship file"},
    KindEntry{FindingKind::ShipPathTrailingBlanks, "ship-path-trailing-blanks", note, "nothing: the blanks are dropped"},
    KindEntry{FindingKind::TimesOutOfOrder, "times-out-of-order", note, "nothing, unless the order hides a mistyped time"},
    KindEntry{FindingKind::TimesRepeated, "times-repeated", note, "nothing: the first of equal times is matched"},
    KindEntry{FindingKind::ValueRefused, "value-refused", noUsableResult, "mend the value at the place shown"},
    KindEntry{FindingKind::ValuesLeftUnchanged, "values-left-unchanged", warning, "write every value: a null value or slash keeps the one before"},
};

// Entry i is the kind numbered i, and the names are in order for the search.
constexpr bool tableInOrder() {
  // One pass checks both rules. Entry i must hold kind i, so that kindEntry can index directly,
  // and each name must be strictly above the one before, so that lower_bound works.
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (static_cast<std::size_t>(kinds[i].kind) != i) return false;
    // A strict less-than also rejects two entries with the same name, so no name can be looked up
    // ambiguously.
    if (i > 0 && !(kinds[i - 1].name < kinds[i].name)) return false;
  }
  return true;
}
// constexpr evaluation makes a misordered or misnumbered table a build failure rather than a wrong
// lookup at run time.
static_assert(tableInOrder(), "the kinds' table follows the enumeration, in the order of the names");
// The last kind is the table's last entry: every kind has one.
static_assert(static_cast<std::size_t>(FindingKind::ValuesLeftUnchanged) + 1 == kinds.size(),
              "every kind has its entry, ValuesLeftUnchanged the last");

}  // namespace

// The span views the static array, so callers may keep it for the whole program.
std::span<const KindEntry> findingKinds() { return kinds; }

// Direct indexing with no search: the static_asserts guarantee that entry i describes kind i for
// every enumerator up to ValuesLeftUnchanged.
const KindEntry& kindEntry(FindingKind kind) { return kinds[static_cast<std::size_t>(kind)]; }

// The view points at a string literal in the table, so it stays valid for the whole program.
std::string_view kindName(FindingKind kind) { return kindEntry(kind).name; }

// Used for names read back from a report, where an unknown name must give nothing rather than
// fail.
std::optional<KindEntry> findingKindNamed(std::string_view name) {
  // Argument order (element, wanted) is the one std::lower_bound passes to its comparator.
  const auto before = [](const KindEntry& entry, std::string_view wanted) { return entry.name < wanted; };
  // Binary search over names sorted at compile time, so a lookup costs about six comparisons for
  // the table's 58 entries.
  const auto found = std::lower_bound(kinds.begin(), kinds.end(), name, before);
  // lower_bound returns the first name not below the one wanted, so an absent name lands on a
  // neighbour or the end. For example, "decimal" lands on "decimal-comma", which differs, so the
  // result is nullopt.
  if (found == kinds.end() || found->name != name) return std::nullopt;
  // The entry is returned by value; its string views still refer to the static literals.
  return *found;
}

Severity severityOf(FindingKind kind) { return kindEntry(kind).severity; }

// The caller supplies only the place, the message and what the run would do; kind alone fixes
// severity and hint.
Finding makeFinding(FindingKind kind, std::optional<Place> place, std::string message, std::string runWould) {
  const KindEntry& entry = kindEntry(kind);
  Finding finding;
  finding.severity = entry.severity;
  finding.kind = kind;
  finding.place = std::move(place);
  finding.message = std::move(message);
  finding.runWould = std::move(runWould);
  // The hint is copied into an owned string so that later steps, such as placeHints, can put text
  // in front of it without touching the table.
  finding.hint = std::string(entry.whatToDo);
  return finding;
}

}  // namespace shipmatch::check
