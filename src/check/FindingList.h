// Which findings a rendering lists, and in which order. A hostile input can
// give a finding for each of a million lines: each kind names its first few
// and counts the rest, so that every rendering stays small.
#pragma once

#include <string>
#include <vector>

#include "check/Report.h"

namespace shipmatch::check {

inline constexpr int findingsListedPerKind = 5;

struct FindingList {
  std::vector<const Finding*> listed;  // in the order of the run
  std::vector<KindCount> notListed;    // kinds in the order they first appear
};

FindingList listFindings(const std::vector<Finding>& findings);

// The report's findings, those it only counted among the ones not listed.
FindingList listFindings(const CheckReport& report);

// `findings` in reading order: those without a place first, then by file
// (in the order the files first appear), then line, then column.
std::vector<const Finding*> inReadingOrder(std::vector<const Finding*> findings);

}  // namespace shipmatch::check
