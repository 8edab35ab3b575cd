/*
 * Maps each report enumeration to a fixed text name by using the enumerator's numeric value as an
 * index into a constant table. One generic lookup serves all six enumerations, and any value past
 * the end of its table reads as "unknown" instead of going out of bounds.
 */
#include "check/ReportNames.h"

#include <array>
#include <cstddef>

namespace shipmatch::check {
namespace {

// Each table lists the names in the order of the enumeration's values.
template <class Enum, std::size_t count>
std::string_view nameIn(const std::array<std::string_view, count>& names, Enum value) {
  // The tables must keep the enumeration's order: an added enumerator needs its name at the same
  // position, or a middle one shifts every later name.
  const auto index = static_cast<std::size_t>(value);
  return index < count ? names[index] : std::string_view("unknown");
}

constexpr std::array<std::string_view, 3> severityNames{"note", "warning", "error"};
constexpr std::array<std::string_view, 4> roleNames{"run-config", "event-times", "ship-data", "result"};
// Ten names: index 9 gives "locked", and 10 or more gives "unknown".
constexpr std::array<std::string_view, 10> stateNames{
    "regular", "would-be-created-empty", "directory", "missing-directory", "pipe",
    "device",  "refused-name",           "no-access", "other",             "locked"};
constexpr std::array<std::string_view, 4> outcomeNames{"complete", "quiet-stop", "fatal", "undetermined"};
constexpr std::array<std::string_view, 5> fateNames{"written", "created-empty", "left-as-it-is", "not-created",
                                                    "undetermined"};
constexpr std::array<std::string_view, 6> whereNames{"matched", "before-series", "after-series", "in-gap",
                                                     "empty-series", "not-matched"};

}  // namespace

std::string_view severityName(Severity severity) { return nameIn(severityNames, severity); }
std::string_view fileRoleName(FileRole role) { return nameIn(roleNames, role); }
std::string_view fileStateName(FileState state) { return nameIn(stateNames, state); }
std::string_view outcomeKindName(OutcomeKind kind) { return nameIn(outcomeNames, kind); }
std::string_view resultFateName(ResultFate fate) { return nameIn(fateNames, fate); }
std::string_view eventWhereName(EventWhere where) { return nameIn(whereNames, where); }

}  // namespace shipmatch::check
