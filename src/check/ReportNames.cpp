#include "check/ReportNames.h"

namespace shipmatch::check {

std::string_view severityName(Severity severity) {
  switch (severity) {
    case Severity::Info: return "info";
    case Severity::Warning: return "warning";
    case Severity::Stop: return "stop";
  }
  return "info";
}

std::string_view fileRoleName(FileRole role) {
  switch (role) {
    case FileRole::RunConfig: return "run-config";
    case FileRole::EventTimes: return "event-times";
    case FileRole::ShipData: return "ship-data";
    case FileRole::Result: return "result";
  }
  return "run-config";
}

std::string_view fileStateName(FileState state) {
  switch (state) {
    case FileState::Regular: return "regular";
    case FileState::WouldBeCreatedEmpty: return "would-be-created-empty";
    case FileState::Directory: return "directory";
    case FileState::MissingDirectory: return "missing-directory";
    case FileState::Pipe: return "pipe";
    case FileState::Device: return "device";
    case FileState::RefusedName: return "refused-name";
    case FileState::NoAccess: return "no-access";
    case FileState::Other: return "other";
  }
  return "other";
}

std::string_view outcomeKindName(OutcomeKind kind) {
  switch (kind) {
    case OutcomeKind::Complete: return "complete";
    case OutcomeKind::QuietStop: return "quiet-stop";
    case OutcomeKind::Fatal: return "fatal";
    case OutcomeKind::Undetermined: return "undetermined";
  }
  return "undetermined";
}

std::string_view resultFateName(ResultFate fate) {
  switch (fate) {
    case ResultFate::Written: return "written";
    case ResultFate::CreatedEmpty: return "created-empty";
    case ResultFate::LeftAsItIs: return "left-as-it-is";
    case ResultFate::NotCreated: return "not-created";
    case ResultFate::Undetermined: return "undetermined";
  }
  return "undetermined";
}

std::string_view eventWhereName(EventWhere where) {
  switch (where) {
    case EventWhere::Matched: return "matched";
    case EventWhere::BeforeSeries: return "before-series";
    case EventWhere::AfterSeries: return "after-series";
    case EventWhere::InGap: return "in-gap";
    case EventWhere::EmptySeries: return "empty-series";
  }
  return "matched";
}

}  // namespace shipmatch::check
