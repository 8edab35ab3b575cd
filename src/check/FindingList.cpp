/*
 * Chooses which findings a rendering shows and orders them for reading. listFindings keeps up to
 * findingsListedPerKind findings of each kind and turns the rest into per-kind counts. The report
 * overload also folds in the counts that were never kept as findings. inReadingOrder then stably
 * sorts the listed pointers by file, line and column.
 */
#include "check/FindingList.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace shipmatch::check {

FindingList listFindings(const std::vector<Finding>& findings) {
  FindingList list;
  // Per-kind tally. For example, 8 findings of one kind give 5 listed and a notListed count of 3.
  std::map<FindingKind, int> seen;
  for (const Finding& finding : findings) {
    int& count = seen[finding.kind];
    if (++count <= findingsListedPerKind) {
      // These pointers refer into `findings`, so the list is valid only while that vector lives
      // unchanged.
      list.listed.push_back(&finding);
      continue;
    }
    // The sixth finding of a kind opens its counter at zero; the search below then finds it and
    // adds one.
    if (count == findingsListedPerKind + 1) list.notListed.push_back(KindCount{finding.kind, 0});
    const auto entry = std::find_if(list.notListed.begin(), list.notListed.end(),
                                    [&](const KindCount& each) { return each.kind == finding.kind; });
    ++entry->count;
  }
  return list;
}

FindingList listFindings(const CheckReport& report) {
  FindingList list = listFindings(report.findings);
  // Kinds already counted gain the report's uncounted ones; new kinds go after them, keeping
  // first-appearance order.
  for (const KindCount& counted : report.findingsNotKept) {
    const auto entry = std::find_if(list.notListed.begin(), list.notListed.end(),
                                    [&](const KindCount& each) { return each.kind == counted.kind; });
    if (entry == list.notListed.end()) {
      list.notListed.push_back(counted);
    } else {
      entry->count += counted.count;
    }
  }
  return list;
}

std::vector<const Finding*> inReadingOrder(std::vector<const Finding*> findings) {
  // Files are ranked from 1 by first appearance, so placeless findings, keyed 0, sort first.
  std::map<std::string, int> fileRank;
  for (const Finding* finding : findings) {
    if (finding->place) fileRank.try_emplace(finding->place->file, static_cast<int>(fileRank.size()) + 1);
  }
  const auto key = [&](const Finding* finding) {
    // A missing line or column counts as 0, ahead of any numbered one in the same file.
    if (!finding->place) return std::tuple(0, 0, 0);
    return std::tuple(fileRank[finding->place->file], finding->place->line.value_or(0),
                      finding->place->column.value_or(0));
  };
  // A stable sort keeps findings with equal keys in run order.
  std::stable_sort(findings.begin(), findings.end(),
                   [&](const Finding* left, const Finding* right) { return key(left) < key(right); });
  return findings;
}

}  // namespace shipmatch::check
