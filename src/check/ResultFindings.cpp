/*
 * Decides what becomes of the result file from how the run would end, and records findings about
 * it. For a run that would complete, it also compares an existing file with the bytes the run
 * would write. resultFileFacts fills the facts every path shares. resultBeforeItsOpen covers runs
 * that stop before the result file is opened, and resultAtTheEnd covers the rest, calling
 * compareWithHeld last. The existing bytes are read through the descriptor of the run's predicted
 * open, not by opening the file again by name.
 */
#include "check/ResultFindings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>

#include "check/FileFindings.h"
#include "check/FindingKinds.h"
#include "check/ResultComparison.h"
#include "check/Wording.h"
#include "diagnostics/Condition.h"
#include "records/RecordFile.h"

namespace shipmatch::check {
namespace {

// Up to `limit` bytes of the file open as `handle`, from its start; none
// when it cannot be read.
std::optional<std::string> readHeld(int handle, std::size_t limit) {
  if (handle < 0) return std::nullopt;
  // The buffer is sized to the limit first and then cut to the bytes actually read, so a short
  // file gives a short string.
  std::string bytes(limit, '\0');
  std::size_t got = 0;
  while (got < limit) {
    // pread at the running offset leaves the descriptor's own file position where it was.
    const ssize_t read = ::pread(handle, bytes.data() + got, limit - got, static_cast<off_t>(got));
    // A read interrupted by a signal is retried. Any other error gives no bytes at all, not a
    // partial string.
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return std::nullopt;
    // Zero means end of file: the file is shorter than the limit.
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
  }
  bytes.resize(got);
  return bytes;
}

// The existing result file against the lines the run would write: the
// bytes are read through the view's read-only descriptor, no further than
// those lines reach.
void compareWithHeld(std::vector<Finding>& out, ResultFileFacts& result, const FileFacts& file,
                     const ResultWalked& walked) {
  const UnitPrediction* opened = walked.opened;
  // Only an existing regular file, opened as one, is compared. For anything else, current and
  // firstDifference stay as resultFileFacts left them.
  if (!file.exists || file.state != FileState::Regular || opened == nullptr || opened->open.type != S_IFREG) return;
  // The read goes one byte past what the run would write. With 120 bytes to write, it reads 121,
  // so an existing file that is longer differs at byte 121 instead of matching on its first 120.
  const std::optional<std::string> held = readHeld(opened->open.view.get(), walked.written.size() + 1);
  if (!held) return;
  const ResultComparison comparison =
      compareResultFile(LinesWritten{walked.written, walked.eventLines, walked.eventFile}, *held);
  result.current = comparison.current;
  result.firstDifference = comparison.firstDifference;
  // The comparison is stored whatever the fate, but a finding is raised only when the run would
  // actually write the file.
  if (comparison.current || result.fate != ResultFate::Written) return;
  const ResultDifference& difference = *comparison.firstDifference;
  // An empty field means the first difference lies past the lines the run would write, so the
  // existing file is longer.
  std::string where = difference.field.empty() ? "holds lines the run would not write"
                                               : fmt::format("differs in its {}", difference.field);
  if (difference.eventPlace) {
    where += fmt::format(" (the event of {}:{})", difference.eventPlace->file, *difference.eventPlace->line);
  }
  out.push_back(makeFinding(FindingKind::ResultFileNotCurrent, Place{file.name, difference.line, difference.column},
                            fmt::format("{} is not what its inputs give: line {} {}", file.name, difference.line,
                                        where),
                            fmt::format("replace it with {} fresh line(s)", walked.lines)));
}

}  // namespace

ResultFileFacts resultFileFacts(const FileFacts& file) {
  ResultFileFacts result;
  result.name = file.resolvedName;
  result.exists = file.exists;
  result.size = file.size;
  result.modified = file.modified;
  return result;
}

ResultFileFacts resultBeforeItsOpen(std::vector<Finding>& out, const FileFacts& file, OutcomeKind outcome) {
  ResultFileFacts result = resultFileFacts(file);
  // A run that stops before its open leaves an existing file untouched and never creates a missing
  // one.
  result.fate = file.exists ? ResultFate::LeftAsItIs : ResultFate::NotCreated;
  // An undetermined outcome overrides both fates.
  if (outcome == OutcomeKind::Undetermined) result.fate = ResultFate::Undetermined;
  if (result.fate == ResultFate::LeftAsItIs) {
    // Only a file left as it is gets a finding, because its old results would remain beside a run
    // that produced none.
    out.push_back(makeFinding(FindingKind::ResultFileLeftStale, Place{file.name, {}, {}},
                              fmt::format("{} from an earlier run, modified {}, would be left as it is", file.name,
                                          file.modified ? formatFileTime(*file.modified) : "at an unknown time"),
                              "leave its former results in place, where they look fresh"));
  }
  return result;
}

ResultFileFacts resultAtTheEnd(std::vector<Finding>& out, const FileFacts& file, const RunEnd& end,
                               OutcomeKind outcome, const ResultWalked& walked) {
  ResultFileFacts result = resultFileFacts(file);
  const Place place{file.name, {}, {}};
  const int lines = walked.lines;
  // The cases are taken in order: an undetermined outcome, then a failed open of the result file,
  // then a failure later in the run, then whether any lines were written.
  if (outcome == OutcomeKind::Undetermined) {
    result.fate = ResultFate::Undetermined;
  } else if (walked.opened != nullptr && walked.opened->failure) {
    // The run's end is told with the failed open's own message.
    std::string runWould =
        fmt::format("end with status {} after reading both inputs", walked.opened->failure->message);
    if (file.state == FileState::Locked) {
      lockedFileFinding(out, FindingKind::ResultFileLocked, file, std::move(runWould));
    } else {
      out.push_back(makeFinding(FindingKind::ResultFileNotWritable, place,
                                file.state == FileState::Directory ? fmt::format("{} is a directory", file.name)
                                : file.state == FileState::NoAccess
                                    ? fmt::format("{} can be neither written nor created", file.name)
                                    : fmt::format("{} cannot be opened", file.name),
                                std::move(runWould)));
    }
    // A failed open leaves the file as it was, or not created.
    result.fate = file.exists ? ResultFate::LeftAsItIs : ResultFate::NotCreated;
  } else if (const RunFailed* failed = std::get_if<RunFailed>(&end)) {
    // Only a read-only refusal gets a finding here; any other failure only sets the fate.
    if (failed->failure.message == message::writeToReadOnly) {
      out.push_back(makeFinding(FindingKind::ResultFileReadOnly, place, fmt::format("{} is read-only", file.name),
                                "end with write to READONLY file at the first line"));
    }
    // After a failure past the open, a file that did not exist gets the fate CreatedEmpty.
    result.fate = file.exists ? ResultFate::LeftAsItIs : ResultFate::CreatedEmpty;
  } else if (lines > 0) {
    result.fate = ResultFate::Written;
    result.linesWritten = lines;
  } else {
    // With no lines written, an existing file keeps its former contents and a missing one is
    // created empty.
    result.fate = file.exists ? ResultFate::LeftAsItIs : ResultFate::CreatedEmpty;
  }
  // Only a complete run is compared; compareWithHeld skips anything that is not an existing
  // regular file.
  if (outcome == OutcomeKind::Complete) compareWithHeld(out, result, file, walked);
  return result;
}

}  // namespace shipmatch::check
