// A listener that writes down everything the run's steps tell it, one line
// per hook, and keeps the reads and matches for a closer look.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "run/RunObserver.h"

namespace shipmatch {

// A read as told, copied out of the call.
struct ToldReadCopy {
  LineSpan lines;
  ReadNotes notes;
  std::string lastRecord;
  // Offset into lastRecord where the read stopped: for "1 2 3 x" with 5, skipped() gives " x".
  std::size_t usedUpTo = 0;

  // The part of the last record the read never used.
  std::string skipped() const { return lastRecord.substr(usedUpTo); }
};

struct ToldShipRead {
  ShipColumns columns{};
  // Nonzero when the run screened this record out; keptRecords leaves such reads out.
  unsigned screenedOut = 0;
  ToldReadCopy read;
};

class ToldRun : public RunObserver {
 public:
  // The answer given to every refusal: Stop by default, while ReadOn lets the loaders go on past
  // refused values.
  explicit ToldRun(AfterRefusal answer = AfterRefusal::Stop) : answer_(answer) {}

  std::vector<std::string> lines;  // what was told, in order
  std::vector<ToldReadCopy> events;
  std::vector<ToldShipRead> shipReads;
  std::vector<NearestRecords> matches;
  std::vector<Failure> refusals;

  void fileOpened(RunFile file, std::string_view name, const std::optional<Failure>& failure) override {
    // A failed open appends its message number, e.g. "open ship missing/ship.dat failed 29".
    lines.push_back("open " + fileWord(file) + " " + std::string(name) +
                    (failure ? " failed " + std::to_string(failure->message) : ""));
  }
  void fileClosed(RunFile file) override { lines.push_back("close " + fileWord(file)); }

  void runNumberRead(const RunConfig& config, std::string_view text, std::int64_t line, std::int64_t column,
                     const ReadNotes& /*notes*/) override {
    // Shows both the parsed number and the text it came from, e.g. "number 7 code 007 text '7.9'
    // at 3:3".
    lines.push_back("number " + std::to_string(config.runNumber) + " code " + config.runCode + " text '" +
                    std::string(text) + "' at " + std::to_string(line) + ":" + std::to_string(column));
  }
  void shipPathRead(const RunConfig& config, std::string_view record, std::int64_t line) override {
    // Shows the name as used next to the whole record's length, e.g. 'ship.dat' of 11 characters
    // when the record has trailing spaces.
    lines.push_back("path '" + std::string(shipDataName(config)) + "' of " + std::to_string(record.size()) +
                    " characters at line " + std::to_string(line));
  }
  void eventRead(int row, const EventRecord& event, const ReadTold& read) override {
    lines.push_back("event " + std::to_string(row) + " tag " + std::to_string(event.tag) + span(read));
    // copy keeps its own string of the last record, so it holds after the call returns.
    events.push_back(copy(read));
  }
  void shipRecordRead(int read, const ShipColumns& columns, unsigned screenedOut, const ReadTold& told) override {
    lines.push_back("ship " + std::to_string(read) + span(told) +
                    (screenedOut != 0 ? " screened " + std::to_string(screenedOut) : ""));
    shipReads.push_back({columns, screenedOut, copy(told)});
  }
  AfterRefusal valueRefused(const Failure& failure, std::string_view text) override {
    lines.push_back("refused " + std::to_string(failure.message) + " unit " + std::to_string(failure.unit) + " at " +
                    std::to_string(failure.line) + ":" + std::to_string(failure.column) + " '" + std::string(text) +
                    "'");
    refusals.push_back(failure);
    return answer_;
  }
  void endedInsideRead(int unit, const ReadTold& read) override {
    lines.push_back("ended inside a read of unit " + std::to_string(unit) + span(read) + " after " +
                    std::to_string(read.notes.itemsDealtWith));
  }
  void capacityReached(int unit, std::optional<std::int64_t> nextLine) override {
    lines.push_back("capacity of unit " + std::to_string(unit) + " next " +
                    (nextLine ? std::to_string(*nextLine) : std::string("none")));
  }
  void eventMatched(std::size_t index, const EventRecord& /*event*/, NearestRecord primary,
                    NearestRecord secondary) override {
    lines.push_back("matched " + std::to_string(index) + " primary " + std::to_string(primary.row) + " secondary " +
                    std::to_string(secondary.row));
    // Kept in the order told, so matches[i] belongs to the i-th event the run matched.
    matches.push_back({primary, secondary});
  }

  // The series as the run keeps it, from the reads told.
  std::vector<ShipRecord> keptRecords() const {
    std::vector<ShipRecord> kept;
    for (const ToldShipRead& read : shipReads) {
      // Read order is kept, so index i here is the row index a match reports for the run's series.
      if (read.screenedOut == 0) kept.push_back(shipRecordOf(read.columns));
    }
    return kept;
  }

 private:
  static std::string fileWord(RunFile file) {
    switch (file) {
      case RunFile::Config: return "config";
      case RunFile::Events: return "events";
      case RunFile::Ship: return "ship";
      case RunFile::Result: return "result";
    }
    // Reached only for a value outside the four listed enumerators.
    return "?";
  }
  static std::string span(const ReadTold& read) {
    return " lines " + std::to_string(read.lines.first) + "-" + std::to_string(read.lines.last);
  }
  static ToldReadCopy copy(const ReadTold& read) {
    return {read.lines, read.notes, std::string(read.lastRecord), read.usedUpTo};
  }

  AfterRefusal answer_;
};

}  // namespace shipmatch
