/*
 * Turns a CheckReport into one JSON document. It uses nlohmann's ordered_json, so keys come out in
 * the order they are written. Small helpers each map one part of the report to JSON, and any
 * absent optional becomes null. renderJson assembles these under fixed top-level keys, listing
 * findings through listFindings. renderJsonError writes the shorter document for a directory the
 * check could not inspect. Both dump with invalid UTF-8 replaced and end with a line end.
 */
#include "check/JsonRender.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

#include "check/FindingKinds.h"
#include "check/FindingList.h"
#include "check/ReportNames.h"
#include "check/ShownText.h"
#include "check/Verdict.h"
#include "check/Wording.h"

namespace shipmatch::check {
namespace {

using Json = nlohmann::ordered_json;

template <class T>
Json optional(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

Json fileTime(const std::optional<FileTime>& time) {
  if (!time) return nullptr;
  // The raw seconds and nanoseconds are kept next to formatFileTime's UTC text.
  return Json{{"seconds", time->seconds}, {"nanoseconds", time->nanoseconds}, {"utc", formatFileTime(*time)}};
}

Json place(const std::optional<Place>& place) {
  if (!place) return nullptr;
  return Json{{"file", place->file}, {"line", optional(place->line)}, {"column", optional(place->column)}};
}

// "length" comes from Gap::length(), not from the two ends stored here.
Json gap(const Gap& gap) { return Json{{"from", gap.from}, {"to", gap.to}, {"length", gap.length()}}; }

// A series of records two hours apart has a gap between every two: the
// lists stop here, and the counts say how many there are.
constexpr std::size_t spansListed = 1000;

Json coverage(const TimeCoverage& coverage) {
  Json intervals = Json::array();
  // Each list stops at spansListed entries, while the count keys carry the full sizes. For
  // example, 2500 gaps give 1000 listed and a gapCount of 2500.
  for (std::size_t i = 0; i < std::min(spansListed, coverage.intervals.size()); ++i) {
    intervals.push_back(Json{{"from", coverage.intervals[i].from}, {"to", coverage.intervals[i].to}});
  }
  Json gaps = Json::array();
  for (std::size_t i = 0; i < std::min(spansListed, coverage.gaps.size()); ++i) gaps.push_back(gap(coverage.gaps[i]));
  Json range = nullptr;
  // "range" stays null when the coverage has no range.
  if (coverage.range) range = Json{{"from", coverage.range->from}, {"to", coverage.range->to}};
  return Json{{"range", std::move(range)},
              {"intervals", std::move(intervals)},
              {"intervalCount", coverage.intervals.size()},
              {"gaps", std::move(gaps)},
              {"gapCount", coverage.gaps.size()},
              {"outOfOrder", coverage.outOfOrder},
              {"firstOutOfOrderRow", optional(coverage.firstOutOfOrderRow)},
              {"repeated", coverage.repeated}};
}

Json placement(const EventPlacement& placement) {
  return Json{{"where", eventWhereName(placement.where)},
              {"nearestDistance", optional(placement.nearestDistance)},
              {"gap", placement.gap ? gap(*placement.gap) : Json(nullptr)}};
}

Json outcome(const PredictedOutcome& outcome) {
  Json result = nullptr;
  if (outcome.resultFile) {
    const ResultFileFacts& file = *outcome.resultFile;
    // "firstDifference" is written as null first so that it keeps its place among the ordered
    // keys; assigning it below replaces the value without moving the key.
    result = Json{{"name", file.name},
                  {"exists", file.exists},
                  {"size", file.size},
                  {"modified", fileTime(file.modified)},
                  {"fate", resultFateName(file.fate)},
                  {"linesWritten", file.linesWritten},
                  {"current", optional(file.current)},
                  {"firstDifference", nullptr}};
    if (file.firstDifference) {
      const ResultDifference& difference = *file.firstDifference;
      result["firstDifference"] = Json{{"line", difference.line},
                                       {"column", difference.column},
                                       {"eventPlace", place(difference.eventPlace)},
                                       {"field", difference.field.empty() ? Json(nullptr) : Json(difference.field)}};
    }
  }
  return Json{{"kind", outcomeKindName(outcome.kind)},
              {"exitStatus", outcome.exitStatus},
              {"diagnosticLines", outcome.diagnosticLines},
              {"resultFile", std::move(result)}};
}

Json config(const std::optional<ConfigFacts>& config) {
  if (!config) return nullptr;
  return Json{{"runNumber", config->runNumber},
              {"runNumberPlace", place(config->runNumberPlace)},
              {"shipPathPlace", place(config->shipPathPlace)},
              {"runCode", config->runCode},
              {"shipPath", config->shipPath},
              {"shipPathCut", config->shipPathCut},
              {"shipPathCutText", cutRawText(config->shipPathCutText)},
              {"shipPathCutLength", characterCount(config->shipPathCutText)},
              {"shipPathTrailingBlanks", config->shipPathTrailingBlanks}};
}

Json file(const FileFacts& file) {
  Json same = Json::array();
  for (const FileRole role : file.sameFileAs) same.push_back(fileRoleName(role));
  return Json{{"role", fileRoleName(file.role)},
              {"name", file.name},
              {"resolvedName", file.resolvedName},
              {"state", fileStateName(file.state)},
              {"exists", file.exists},
              {"readOnly", file.readOnly},
              {"symbolicLink", file.symbolicLink},
              {"size", file.size},
              {"modified", fileTime(file.modified)},
              {"sameFileAs", std::move(same)}};
}

Json series(const std::optional<SeriesSummary>& series) {
  if (!series) return nullptr;
  return Json{{"recordsRead", series->recordsRead},
              {"recordsStored", series->recordsStored},
              {"recordsRejected", series->recordsRejected},
              {"rejectedByColumn",
               Json{{"3", series->rejectedByColumn[0]}, {"4", series->rejectedByColumn[1]}, {"5", series->rejectedByColumn[2]}}},
              {"firstRejectedLines", series->firstRejectedLines},
              {"readLimitReached", series->readLimitReached},
              {"firstLineNotRead", optional(series->firstLineNotRead)},
              {"primary", coverage(series->primary)},
              {"secondary", coverage(series->secondary)}};
}

Json eventsSummary(const std::optional<EventsSummary>& summary) {
  if (!summary) return nullptr;
  return Json{{"eventsRead", summary->eventsRead},
              {"capacityReached", summary->capacityReached},
              {"firstLineNotRead", optional(summary->firstLineNotRead)},
              {"matchedByPrimary", summary->matchedByPrimary},
              {"matchedBySecondary", summary->matchedBySecondary},
              {"unmatched", summary->unmatched}};
}

Json event(const EventFacts& event) {
  return Json{{"line", optional(event.line)},
              {"tag", event.tag},
              {"hour", event.hour},
              {"minute", event.minute},
              {"second", event.second},
              {"day", event.day},
              {"matchedByPrimary", event.matchedByPrimary},
              {"matchedBySecondary", event.matchedBySecondary},
              {"primaryOffset", event.primaryOffset},
              {"primary", placement(event.primary)},
              {"secondary", placement(event.secondary)}};
}

Json severityCounts(const std::array<int, 3>& counts) {
  Json named = Json::object();
  for (const Severity severity : {Severity::Note, Severity::Warning, Severity::Error}) {
    // The enum value is used as the array index, so Note, Warning and Error must take the values 0
    // to 2 for the three counts to line up.
    named[std::string(severityName(severity))] = counts[static_cast<std::size_t>(severity)];
  }
  return named;
}

}  // namespace

std::string renderJson(const CheckReport& report, bool events, std::string_view checkerVersion, bool oneLine) {
  // The counts cover every finding in the report, while only the findings that listFindings keeps
  // are written out in full.
  const std::array<int, 3> counts = countFindings(report);
  const FindingList listedFindings = listFindings(report);
  Json findings = Json::array();
  for (const Finding* finding : listedFindings.listed) {
    // Quoted text from the files is cut as the text report cuts it: a token
    // of a megabyte gives a line, not a megabyte.
    findings.push_back(Json{{"severity", severityName(finding->severity)},
                            {"kind", kindName(finding->kind)},
                            {"place", place(finding->place)},
                            {"message", boundedMessage(finding->message)},
                            {"quotedLengths", quotedLengths(finding->message)},
                            {"runWould", boundedMessage(finding->runWould)},
                            {"hint", boundedMessage(finding->hint)},
                            {"hintPlace", place(finding->hintPlace)}});
  }
  Json notListed = Json::array();
  for (const KindCount& rest : listedFindings.notListed) {
    // The findings left out of the list appear only as a count per kind.
    notListed.push_back(Json{{"kind", kindName(rest.kind)}, {"count", rest.count}});
  }
  Json files = Json::array();
  for (const FileFacts& each : report.files) files.push_back(file(each));

  Json document{{"schema", jsonSchema},
                {"checkerVersion", checkerVersion},
                {"runDirectory", report.runDirectory},
                {"verdict",
                 Json{{"exitStatus", checkExitStatus(report)},
                      {"text", verdictSentence(report)},
                      {"counts", severityCounts(counts)}}},
                {"outcome", outcome(report.outcome)},
                {"findings", std::move(findings)},
                {"findingsNotListed", std::move(notListed)},
                {"config", config(report.config)},
                {"files", std::move(files)},
                {"series", series(report.series)},
                {"eventsSummary", eventsSummary(report.eventsSummary)}};
  // The per-event array is added only when asked for, and it becomes the last key.
  if (events) {
    Json list = Json::array();
    for (const EventFacts& each : report.events) list.push_back(event(each));
    document["events"] = std::move(list);
  }
  // Names and file contents need not be UTF-8: replace what is not.
  return document.dump(oneLine ? -1 : 2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string renderJsonError(const std::string& directory, const std::string& error, std::string_view checkerVersion) {
  // The error text appears twice, as the verdict's text and under "checkError". The exit status is
  // checkCouldNotRun, and the output is always a single line.
  const Json document{{"schema", jsonSchema},
                      {"checkerVersion", checkerVersion},
                      {"runDirectory", directory},
                      {"verdict", Json{{"exitStatus", checkCouldNotRun}, {"text", error}}},
                      {"checkError", error}};
  return document.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace shipmatch::check
