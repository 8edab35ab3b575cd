// What a check of a run directory found: plain records, filled by the
// inspection and read by the three renderings.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace shipmatch::check {

// As compilers name them. A note leaves the result usable; a warning marks
// a result likely not all that was meant; an error means no usable fresh
// result (the run fails, stops quietly, or completes with a result of no use).
enum class Severity { Note, Warning, Error };

// Every kind of finding, in the alphabetical order of the names the reports
// show (check/FindingKinds.h gives each its name, severity and what to do).
enum class FindingKind : std::uint8_t {
  CheckCannotRead,
  DecimalComma,
  EmptySeries,
  EventFileIsResultFile,
  EventsBeyondSeries,
  EventsPastCapacity,
  EventsUnmatched,
  EveryEventUnmatched,
  FileIsDevice,
  FileIsOther,
  FileIsPipe,
  GapLongerThanWindow,
  InputDirectoryMissing,
  InputIsDirectory,
  InputLeased,
  InputLocked,
  InputNameHasAsterisk,
  InputNameLinkLoop,
  InputNameTooLong,
  InputNotAccessible,
  InputNotOpenable,
  InputWouldBeCreatedEmpty,
  LastEventCutShort,
  LastRecordCutShort,
  LineRanShort,
  LogicalValues,
  MissingValueRows,
  NoEvents,
  ReadWouldWait,
  ReadsPastLimit,
  RepeatCountsOrPairs,
  ResultFileLeftStale,
  ResultFileLinkElsewhere,
  ResultFileLocked,
  ResultFileNotCurrent,
  ResultFileNotWritable,
  ResultFileReadOnly,
  RunConfigEmpty,
  RunConfigLinkLoop,
  RunConfigLocked,
  RunConfigMissing,
  RunConfigNotAccessible,
  RunConfigNotOpenable,
  RunConfigTooShort,
  RunNumberFractionCut,
  RunNumberLogical,
  RunNumberMissing,
  RunNumberOutOfRange,
  ShipPathCut,
  ShipPathEmpty,
  ShipPathNamesEventFile,
  ShipPathNamesResultFile,
  ShipPathNamesRunConfig,
  ShipPathTrailingBlanks,
  TimesOutOfOrder,
  TimesRepeated,
  ValueRefused,
  ValuesLeftUnchanged,
};

// Where a finding is: the file as shown to the user, and line and column
// where the reading gives them (1-based).
struct Place {
  std::string file;
  std::optional<int> line;
  std::optional<int> column;
};

struct Finding {
  Severity severity = Severity::Note;
  FindingKind kind = FindingKind::CheckCannotRead;  // shown by its stable kebab-case name
  std::optional<Place> place;
  std::string message;   // what is wrong
  std::string runWould;  // what the run would do about it
  std::string hint{};                // what to change
  std::optional<Place> hintPlace{};  // where to change it, when not at `place`
};

// A moment as the file system gives it.
struct FileTime {
  std::int64_t seconds = 0;
  std::int32_t nanoseconds = 0;
};

enum class FileRole { RunConfig, EventTimes, ShipData, Result };

enum class FileState {
  Regular,
  WouldBeCreatedEmpty,  // missing in an existing directory the run may write
  Directory,
  MissingDirectory,  // a directory on the way does not exist (or is not one)
  Pipe,
  Device,
  RefusedName,  // empty, holding '*', or too long: the run cannot open it
  NoAccess,     // exists (or would be created) but the run could not open it
  Other,        // a socket, or a name the system could not describe
  Locked,       // another connection holds a lock the run's lock conflicts with
};

struct FileFacts {
  FileRole role = FileRole::RunConfig;
  std::string name;          // as the run uses it, cleaned
  std::string resolvedName;  // as the run resolves it (absolute when it can be)
  std::string accessPath;    // the same file named from the checker's current directory
  FileState state = FileState::Other;
  bool exists = false;
  bool readOnly = false;  // the run could only read it (write access refused)
  bool symbolicLink = false;
  std::int64_t size = 0;
  std::optional<FileTime> modified;
  std::vector<FileRole> sameFileAs;  // other roles naming the very same file
  // Identity for the same-file test; 0 when the file does not exist.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  // False when the run directory's owner may not read the file: a check run
  // with more rights than the owner then quotes none of its values.
  bool valuesShown = true;
};

enum class OutcomeKind { Complete, QuietStop, Fatal, Undetermined };

// What becomes of the result file.
enum class ResultFate {
  Written,        // replaced by the lines of this run
  CreatedEmpty,   // missing and created, no line to write
  LeftAsItIs,     // exists and keeps its content and time
  NotCreated,     // missing and stays missing
  Undetermined,
};

// Where an existing result file first differs from the lines the run
// would write from its inputs (1-based, in the result file).
struct ResultDifference {
  int line = 0;
  int column = 0;
  std::optional<Place> eventPlace;  // that line's event in the event file
  std::string field;             // the field of the result line ("tag", "clock", ...); empty past the run's lines
};

struct ResultFileFacts {
  std::string name;  // resolved
  bool exists = false;
  std::int64_t size = 0;
  std::optional<FileTime> modified;
  ResultFate fate = ResultFate::Undetermined;
  int linesWritten = 0;  // for Written
  // Whether the existing file holds exactly the lines the run would write;
  // none where that cannot be told (no file, or the run would not get that far).
  std::optional<bool> current{};
  std::optional<ResultDifference> firstDifference{};
};

struct PredictedOutcome {
  OutcomeKind kind = OutcomeKind::Undetermined;
  int exitStatus = 0;  // as the shell sees it
  // For a fatal outcome: the system error line (if any), then the message
  // line, each without its line end. The traceback is not predicted.
  std::vector<std::string> diagnosticLines;
  std::optional<ResultFileFacts> resultFile;
  // What the run would write to the result file: its lines in order, each
  // with its line end (for a run that completes).
  std::string resultText;
};

struct ConfigFacts {
  std::int32_t runNumber = 0;
  std::optional<Place> runNumberPlace;  // where it was read
  std::string runCode;                  // three characters
  std::string shipPath;                 // as used: cut at 100, trailing blanks dropped
  bool shipPathCut = false;
  std::string shipPathCutText;  // the characters after the 100th
  int shipPathTrailingBlanks = 0;
  std::optional<Place> shipPathPlace{};  // where its path record starts
};

struct TimeSpan {
  double from = 0.0;
  double to = 0.0;
};

// A stretch of at least the match window with no record time in it.
struct Gap {
  double from = 0.0;  // the time before it
  double to = 0.0;    // the time after it
  double length() const { return to - from; }
};

// One of the two times of the series.
struct TimeCoverage {
  std::optional<TimeSpan> range;  // none for an empty series
  std::vector<TimeSpan> intervals;  // in time order
  std::vector<Gap> gaps;            // largest first; ties in time order
  int outOfOrder = 0;               // rows whose time is below the row before
  std::optional<int> firstOutOfOrderRow;  // 1-based stored row
  int repeated = 0;                 // rows whose time an earlier row has too
};

inline constexpr int rejectedLinesShown = 5;

struct SeriesSummary {
  int recordsRead = 0;
  int recordsStored = 0;
  int recordsRejected = 0;
  std::array<int, 3> rejectedByColumn{};  // columns 3, 4 and 5; a record may count in several
  std::vector<int> firstRejectedLines;    // at most rejectedLinesShown
  bool readLimitReached = false;
  std::optional<int> firstLineNotRead;
  TimeCoverage primary;
  TimeCoverage secondary;
};

// NotMatched: the run ends (fails) before it matches any event.
enum class EventWhere { Matched, BeforeSeries, AfterSeries, InGap, EmptySeries, NotMatched };

// Where an event lies against one time of the series.
struct EventPlacement {
  EventWhere where = EventWhere::Matched;
  std::optional<double> nearestDistance;  // none for an empty series
  std::optional<Gap> gap;                 // for InGap
};

struct EventFacts {
  std::optional<int> line;
  std::int32_t tag = 0;
  std::int32_t hour = 0;
  std::int32_t minute = 0;
  std::int32_t second = 0;
  double day = 0.0;
  bool matchedByPrimary = false;
  bool matchedBySecondary = false;
  double primaryOffset = 0.0;  // as written in the result line
  EventPlacement primary;
  EventPlacement secondary;
};

struct EventsSummary {
  int eventsRead = 0;
  bool capacityReached = false;
  std::optional<int> firstLineNotRead;
  int matchedByPrimary = 0;
  int matchedBySecondary = 0;
  int unmatched = 0;  // by neither time
};

// Findings of one kind that were counted and not kept (a hostile file may
// give millions).
struct KindCount {
  FindingKind kind = FindingKind::CheckCannotRead;
  int count = 0;
};

struct CheckReport {
  std::string runDirectory;  // absolute
  PredictedOutcome outcome;
  std::vector<Finding> findings;  // in the order of the run
  std::vector<KindCount> findingsNotKept{};
  std::optional<ConfigFacts> config;
  std::vector<FileFacts> files;  // in the order the run opens them
  std::optional<SeriesSummary> series;
  std::optional<EventsSummary> eventsSummary;
  std::vector<EventFacts> events;
};

}  // namespace shipmatch::check
