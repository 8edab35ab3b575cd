// fuzz_check: shipmatch-check on a run directory made from arbitrary input,
// held against the run itself on the same files. The bytes before the
// first 0xFF are mom.inp, those up to the next 0xFF the event times file, the
// rest the ship data file (a part with no separator before it is empty).
// The check must agree with the run on the outcome (a value refused, a
// quiet stop, a complete run) and place its first refused value where the
// run's loaders fail, and the report, rendered in one of its five ways,
// must stay small. The unit tests keep the reports that once broke a
// rendering (tests/check/RenderTest.cpp).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "check/Inspection.h"
#include "check/JsonRender.h"
#include "check/SvgRender.h"
#include "check/TextRender.h"
#include "diagnostics/Condition.h"
#include "diagnostics/DiagnosticText.h"
#include "loading/RunConfig.h"
#include "records/Units.h"
#include "run/RunObserver.h"
#include "run/RunSteps.h"
#include "run/UnitTableFiles.h"

namespace shipmatch::fuzz {
namespace {

namespace fs = std::filesystem;


// A report names its first few places of each kind and counts the rest:
// however long the inputs, a rendering without the per-event table stays
// within this. The table and the picture add a bounded amount per event.
constexpr std::size_t reportBound = 64 * 1024;
constexpr std::size_t perEventBound = 1024;

// A broken requirement: said on standard error (where the fuzzer keeps it)
// for whoever reruns the input, then the crash the fuzzer records.
void require(bool holds, std::string_view what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz_check: %.*s\n", static_cast<int>(what.size()), what.data());
  __builtin_trap();
}

// One run directory, emptied and refilled for every input. On a tmpfs where
// there is one: nothing reaches a disk. It is named after the process, so
// that the directories of fuzzers that crashed can be told and removed.
class RunDirectory {
 public:
  RunDirectory() {
    const fs::path base = ::access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm") : fs::temp_directory_path();
    removeLeftovers(base);
    const fs::path path = base / (std::string(prefix) + std::to_string(::getpid()));
    fs::create_directories(path);
    path_ = fs::canonical(path).string();
    empty();
  }
  RunDirectory(const RunDirectory&) = delete;
  RunDirectory& operator=(const RunDirectory&) = delete;
  ~RunDirectory() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }

  const std::string& path() const { return path_; }

  // `name` as the run opens it from inside the directory; an absolute name
  // or one with a ".." step would lead out of it.
  static bool holds(const std::string& name) {
    const fs::path relative(name);
    return !relative.is_absolute() && std::none_of(relative.begin(), relative.end(), [](const fs::path& step) {
      return step == "..";
    });
  }

  // Makes `bytes` the whole content of `name`; a name the system refuses
  // (a missing folder on the way, a folder itself) leaves nothing behind.
  void write(const std::string& name, std::string_view bytes) const {
    const int descriptor = ::open((path_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) return;
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
      require(written > 0, "an input file can be written");
      done += static_cast<std::size_t>(written);
    }
    require(::close(descriptor) == 0, "an input file can be closed");
  }

  // The run's current directory while it lives, as for the run itself, so
  // that the run's names reach the run's files; the fuzzer's own relative
  // paths hold again after it.
  class Inside {
   public:
    explicit Inside(const RunDirectory& directory) : before_(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)) {
      require(before_ >= 0 && ::chdir(directory.path_.c_str()) == 0, "the run directory can be entered");
    }
    Inside(const Inside&) = delete;
    Inside& operator=(const Inside&) = delete;
    ~Inside() {
      require(::fchdir(before_) == 0, "the fuzzer's directory can be entered again");
      ::close(before_);
    }

   private:
    int before_;
  };

  // The directories of fuzzers that are gone: a crash ends a process
  // without its destructors.
  static void removeLeftovers(const fs::path& base) {
    for (const fs::directory_entry& entry : fs::directory_iterator(base)) {
      const std::string name = entry.path().filename().string();
      if (!name.starts_with(prefix)) continue;
      const char* const digits = name.c_str() + prefix.size();
      char* end = nullptr;
      const long process = std::strtol(digits, &end, 10);
      if (end == digits || *end != '\0' || process <= 0) continue;
      if (::kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH) {
        std::error_code ignored;
        fs::remove_all(entry.path(), ignored);
      }
    }
  }

  void empty() const {
    for (const fs::directory_entry& entry : fs::directory_iterator(path_)) fs::remove_all(entry.path());
  }

 private:
  static constexpr std::string_view prefix = "shipmatch-fuzz-check.";
  std::string path_;
};

struct Parts {
  std::string_view config;
  std::string_view events;
  std::string_view ship;
};

Parts split(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  Parts parts{input, {}, {}};
  const std::size_t first = input.find('\xFF');
  if (first == std::string_view::npos) return parts;
  parts.config = input.substr(0, first);
  const std::string_view rest = input.substr(first + 1);
  const std::size_t second = rest.find('\xFF');
  parts.events = rest.substr(0, second);
  if (second != std::string_view::npos) parts.ship = rest.substr(second + 1);
  return parts;
}

// What the run makes of the directory: its own steps over the real files,
// as shipmatch walks them.
struct RunOutcome {
  check::OutcomeKind kind = check::OutcomeKind::Complete;
  std::optional<Failure> failure;
  int events = 0;
  int records = 0;
};

RunOutcome fatal(const Failure& failure) {
  // As the run ends on a fatal failure: every unit closed, failures ignored.
  closeAllUnitsQuietly();
  return RunOutcome{check::OutcomeKind::Fatal, failure, 0, 0};
}

// Counts the ship records the run keeps, streamed or stored.
class KeptRecords final : public RunObserver {
 public:
  void shipRecordRead(int /*read*/, const ShipColumns& /*columns*/, unsigned screenedOut,
                      const ReadTold& /*read*/) override {
    if (screenedOut == 0) ++count;
  }
  int count = 0;
};

// The run from its configuration on, from inside the run directory.
RunOutcome runFrom(const RunConfig& config) {
  UnitTableFiles files;
  RunTables tables;
  KeptRecords kept;
  const RunEnd end = runFromConfiguration(files, config, tables, &kept);
  if (const RunFailed* failed = std::get_if<RunFailed>(&end)) return fatal(failed->failure);
  if (std::holds_alternative<RunQuietStop>(end)) {
    return RunOutcome{check::OutcomeKind::QuietStop, std::nullopt, 0, 0};
  }
  return RunOutcome{check::OutcomeKind::Complete, std::nullopt, tables.events->count, kept.count};
}

// The last step of a name, however a report spells the folder before it:
// every file of the run is in the run directory.
std::string fileOf(const std::string& name) { return fs::path(name).lexically_normal().filename().string(); }

// A finding at the failure's place. The end of a file has no column, and
// may be placed at the file alone: the line after the last is not there.
bool at(const check::Finding& finding, const Failure& failure) {
  if (!finding.place || fileOf(finding.place->file) != fileOf(failure.name)) return false;
  if (failure.message == message::endOfFile && !finding.place->line) return true;
  const std::optional<int> column =
      failure.column > 0 ? std::optional<int>(static_cast<int>(failure.column)) : std::optional<int>();
  return finding.place->line == static_cast<int>(failure.line) && finding.place->column == column;
}

bool before(const check::Place& place, std::int64_t line, std::int64_t column) {
  const std::int64_t placeLine = place.line.value_or(0);
  return placeLine < line || (placeLine == line && place.column.value_or(0) < column);
}

const char* kindName(check::OutcomeKind kind) {
  switch (kind) {
    case check::OutcomeKind::Complete: return "complete";
    case check::OutcomeKind::QuietStop: return "quiet stop";
    case check::OutcomeKind::Fatal: return "fatal";
    case check::OutcomeKind::Undetermined: return "undetermined";
  }
  return "?";
}

// The check's first refused value is the failure that ends the run: the
// same status and diagnostic, a finding at its very place, and no refused
// value earlier in that file or, for a failure in the ship data, in the
// event file.
void checkSameFailure(const check::CheckReport& report, const Failure& failure, const std::string& eventFile) {
  const std::string ending = fmt::format("the run fails with {} in {} at {}:{}", failure.message,
                                         fileOf(failure.name), failure.line, failure.column);
  require(report.outcome.kind == check::OutcomeKind::Fatal,
          fmt::format("{}; the check predicts a {} run", ending, kindName(report.outcome.kind)));
  require(report.outcome.exitStatus == static_cast<int>(failure.condition() & 0xFF) &&
              report.outcome.diagnosticLines == check::failureLines(failure),
          fmt::format("{}; the check predicts status {}: {}", ending, report.outcome.exitStatus,
                      fmt::join(report.outcome.diagnosticLines, " / ")));
  require(std::any_of(report.findings.begin(), report.findings.end(),
                      [&](const check::Finding& finding) { return at(finding, failure); }),
          fmt::format("{}; the check has no finding there", ending));
  const bool shipFailure = failure.unit == unitOf(RunFile::Ship);
  const std::string file = fileOf(failure.name);
  for (const check::Finding& finding : report.findings) {
    if (finding.kind != check::FindingKind::ValueRefused || !finding.place) continue;
    const std::string refusedIn = fileOf(finding.place->file);
    require(!(refusedIn == file && before(*finding.place, failure.line, failure.column)) &&
                !(shipFailure && refusedIn != file && refusedIn == eventFile),
            fmt::format("{}; the check refuses a value before, in {} at {}:{}", ending, refusedIn,
                        finding.place->line.value_or(0), finding.place->column.value_or(0)));
  }
}

void checkSameOutcome(const check::CheckReport& report, const RunOutcome& run, const std::string& eventFile) {
  if (run.failure) return checkSameFailure(report, *run.failure, eventFile);
  require(report.outcome.kind == run.kind, fmt::format("the run makes a {} run, the check predicts a {} run",
                                                       kindName(run.kind), kindName(report.outcome.kind)));
  if (run.kind != check::OutcomeKind::Complete) return;
  require(report.eventsSummary && report.eventsSummary->eventsRead == run.events,
          fmt::format("the run reads {} event(s), the check {}", run.events,
                      report.eventsSummary ? report.eventsSummary->eventsRead : -1));
  require(report.series && report.series->recordsStored == run.records,
          fmt::format("the run stores {} record(s), the check {}", run.records,
                      report.series ? report.series->recordsStored : -1));
  require(run.events == 0 || (report.outcome.resultFile &&
                              report.outcome.resultFile->fate == check::ResultFate::Written &&
                              report.outcome.resultFile->linesWritten == run.events),
          fmt::format("the run writes {} line(s), the check predicts otherwise", run.events));
}

void requireWithin(const std::string& rendering, std::size_t bound, std::string_view what) {
  require(rendering.size() <= bound, fmt::format("{} takes {} bytes, over {}", what, rendering.size(), bound));
}

// The report rendered one of its five ways, within its bound; the JSON
// parses. Which way is the input's own (a hash of its bytes): every input
// pays for one rendering, not five, and across inputs each is held to its
// bound, while the fuzzer's time goes to the walk where the findings are made.
enum class Rendering { Text, TextWithEvents, Json, JsonWithEvents, Picture };
constexpr std::size_t renderingCount = 5;

Rendering renderingOf(std::string_view input) {
  return static_cast<Rendering>(std::hash<std::string_view>{}(input) % renderingCount);
}

void checkRendering(const check::CheckReport& report, Rendering rendering) {
  const std::size_t tableBound = reportBound + perEventBound * report.events.size();
  switch (rendering) {
    case Rendering::Text:
      return requireWithin(check::renderText(report, check::TextOptions{}), reportBound, "the text");
    case Rendering::TextWithEvents: {
      check::TextOptions everything;
      everything.colour = true;
      everything.events = true;
      return requireWithin(check::renderText(report, everything), tableBound, "the text with events");
    }
    case Rendering::Json: {
      const std::string json = check::renderJson(report, false, "fuzz");
      requireWithin(json, reportBound, "the JSON");
      return require(nlohmann::json::accept(json), "the JSON parses");
    }
    case Rendering::JsonWithEvents: {
      const std::string json = check::renderJson(report, true, "fuzz");
      requireWithin(json, tableBound, "the JSON with events");
      return require(nlohmann::json::accept(json), "the JSON with events parses");
    }
    case Rendering::Picture: return requireWithin(check::renderSvg(report), tableBound, "the picture");
  }
}

// The run configuration as the run reads it, from inside the run directory.
std::optional<Failure> readConfiguration(RunConfig& config) {
  UnitTableFiles files;
  const std::optional<Failure> failure = readConfiguration(files, config);
  if (failure) closeAllUnitsQuietly();
  return failure;
}

}  // namespace
}  // namespace shipmatch::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace shipmatch;
  static const fuzz::RunDirectory directory;
  directory.empty();
  const fuzz::Parts parts = fuzz::split(data, size);
  directory.write(runConfigName, parts.config);

  // The run configuration names the other files.
  RunConfig config;
  std::optional<Failure> configFailure;
  {
    const fuzz::RunDirectory::Inside inside(directory);
    configFailure = fuzz::readConfiguration(config);
  }
  const std::string shipName = configFailure ? std::string() : cleanUnitName(shipDataName(config));
  // A ship data path leading out of the directory is not followed.
  if (!fuzz::RunDirectory::holds(shipName)) return -1;
  const std::string eventFile = configFailure ? std::string() : eventFileName(config);
  if (!configFailure) {
    // The later write wins where the ship data path names another input.
    directory.write(shipName, parts.ship);
    directory.write(eventFile, parts.events);
    directory.write(runConfigName, parts.config);
  }

  const check::CheckReport report = check::inspectRunDirectory(directory.path());
  fuzz::RunOutcome run;
  if (configFailure) {
    run = fuzz::fatal(*configFailure);
  } else {
    const fuzz::RunDirectory::Inside inside(directory);
    run = fuzz::runFrom(config);
  }
  fuzz::checkSameOutcome(report, run, eventFile);
  fuzz::checkRendering(report, fuzz::renderingOf(std::string_view(reinterpret_cast<const char*>(data), size)));
  return 0;
}
