// The check's ear on the run: a listener to the run's own steps that keeps
// what they tell, as plain facts, for the findings to be drawn from. It
// reads, loads, screens and matches nothing itself.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "check/Report.h"
#include "check/SeriesAnalysis.h"
#include "diagnostics/Failure.h"
#include "loading/EventTable.h"
#include "matching/NearestRecord.h"
#include "run/RunObserver.h"

namespace shipmatch::check {

// The lines of one kind of notable read, over a whole file: the first few
// named, all counted.
struct NotedLines {
  static constexpr std::size_t named = 5;
  std::size_t count = 0;
  std::vector<int> lines;

  void add(std::int64_t line);
};

// What the reads of one input told beyond their values.
struct InputNotes {
  NotedLines leftUnchanged;
  NotedLines logical;
  NotedLines notation;       // repeat counts or parenthesised pairs
  NotedLines decimalCommas;  // as many words as values, some with a comma between digits
  // The file ended inside a read that had dealt with `itemsDealtWith` values.
  struct CutShort {
    int line = 0;
    int itemsDealtWith = 0;
  };
  std::optional<CutShort> cutShort;
  // Reads that ran out of values on their line and took the rest from a
  // later one: the first few, all counted.
  struct ShortLine {
    int line = 0;        // the line that ran short
    int tookFrom = 0;    // the line the read's last values came from
    std::string skipped;  // what the read left of that line (its start)
  };
  std::vector<ShortLine> ranShort;
  int ranShortCount = 0;
  bool capacityReached = false;
  std::optional<int> firstLineNotRead;  // at the capacity: the first line holding anything
};

// A value the run refuses, as it was told.
struct RefusedValue {
  Failure failure;
  std::string text;
};

// An event's match as the run made it: the distance of the record matched
// by each time, infinite where none lies within the window.
struct EventMatch {
  double primary = std::numeric_limits<double>::infinity();
  double secondary = std::numeric_limits<double>::infinity();
};

struct WalkFacts {
  // mom.inp
  std::optional<ConfigFacts> config;    // from the run number on
  std::optional<RunConfig> runConfig;  // once the ship path is read too
  std::string runNumberText;
  ReadNotes runNumberNotes{};

  // The files the run opened, by the names it opened them by.
  std::array<std::optional<std::string>, 4> openedAs{};

  // The events read, the line of each one's first value.
  std::vector<EventRecord> events;
  std::vector<int> eventLines;

  // The ship reads; the times of the records kept, in series order.
  int shipReads = 0;
  int shipRejected = 0;
  std::array<int, 3> rejectedByColumn{};
  std::vector<int> firstRejectedLines;  // at most rejectedLinesShown
  int shipKept = 0;
  CoverageBuilder primaryCoverage;
  CoverageBuilder secondaryCoverage;

  InputNotes eventNotes;
  InputNotes shipNotes;

  // The first values refused are kept whole, the rest only counted: a
  // hostile file may refuse a million lines.
  std::vector<RefusedValue> refused;
  int refusedNotKept = 0;

  // By event index; told once the run matches, for every event.
  std::vector<EventMatch> matches;
  bool matched = false;
};

class RunWalk final : public RunObserver {
 public:
  // `refusedKept`: how many refused values are kept whole. `expectLines`
  // hears how many result lines the run will write, once it knows.
  RunWalk(std::size_t refusedKept, std::function<void(std::size_t)> expectLines)
      : refusedKept_(refusedKept), expectLines_(std::move(expectLines)) {}

  void fileOpened(RunFile file, std::string_view name, const std::optional<Failure>& failure) override;
  void runNumberRead(const RunConfig& config, std::string_view text, std::int64_t line, std::int64_t column,
                     const ReadNotes& notes) override;
  void shipPathRead(const RunConfig& config, std::string_view record, std::int64_t line) override;
  void eventRead(int row, const EventRecord& event, const ReadTold& read) override;
  void shipRecordRead(int read, const ShipColumns& columns, unsigned screenedOut, const ReadTold& told) override;
  AfterRefusal valueRefused(const Failure& failure, std::string_view text) override;
  void endedInsideRead(int unit, const ReadTold& read) override;
  void capacityReached(int unit, std::optional<std::int64_t> nextLine) override;
  void eventMatched(std::size_t index, const EventRecord& event, NearestRecord primary,
                    NearestRecord secondary) override;

  WalkFacts& facts() { return facts_; }

 private:
  InputNotes& notesOf(int unit);

  std::size_t refusedKept_;
  std::function<void(std::size_t)> expectLines_;
  WalkFacts facts_;
};

}  // namespace shipmatch::check
