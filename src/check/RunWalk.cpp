/*
 * Records what the run tells while it reads and matches, as plain facts in `facts_`, with each
 * observer callback filling its own part. Every read of the event file or the ship file goes
 * through `noteRead`, which fills that input's `InputNotes`. Lists of lines, rejected lines and
 * refused values keep only their first few entries, but their counts keep rising. `shipPathRead`
 * is kept only after `runNumberRead` has run, and `expectLines_` hears the event count once, at
 * the first match.
 */
#include "check/RunWalk.h"

#include <algorithm>

#include "loading/RunConfig.h"
#include "values/NumericText.h"

namespace shipmatch::check {
namespace {

// A record whose blank-separated words are as many as the values of one
// read, some of them with a comma between digits: "12,5" read as 12 and 5.
bool suggestsDecimalCommas(std::string_view record, int valuesPerRead) {
  // Counts the blank-separated words and watches for a comma between two digits. For "1,5 2,5"
  // with 2 values per read there are 2 words and a comma between digits, so the result is true.
  int words = 0;
  bool commaBetweenDigits = false;
  std::size_t i = 0;
  while (i < record.size()) {
    while (i < record.size() && isBlank(record[i])) ++i;
    if (i == record.size()) break;
    ++words;
    for (; i < record.size() && !isBlank(record[i]); ++i) {
      // The bounds checks keep a comma at either end of the record from reading outside it.
      if (record[i] == ',' && i > 0 && i + 1 < record.size() && isDigit(record[i - 1]) && isDigit(record[i + 1])) {
        commaBetweenDigits = true;
      }
    }
  }
  return commaBetweenDigits && words == valuesPerRead;
}

// Clamps only from above, so that very long files fit the `int` line fields.
int lineOf(std::int64_t line) { return static_cast<int>(std::min<std::int64_t>(line, INT32_MAX)); }

void noteRead(InputNotes& notes, const ReadTold& read, int valuesPerRead) {
  const ReadNotes& met = read.notes;
  const std::int64_t line = read.lines.first;
  // Each note is filed under the line of the read's first value.
  if (met.itemsLeftUnchanged > 0) notes.leftUnchanged.add(line);
  if (met.logicalValue) notes.logical.add(line);
  if (met.repeatCount || met.pair) notes.notation.add(line);
  // A read that ends on a later line than it starts has run short.
  if (read.lines.last > read.lines.first) {
    ++notes.ranShortCount;
    if (notes.ranShort.size() < NotedLines::named) {
      constexpr std::size_t skippedShown = 80;
      // `usedUpTo` is clamped so that `substr` cannot start past the end. Leading blanks and
      // commas are dropped, and at most 80 characters are kept.
      std::string_view skipped = read.lastRecord.substr(std::min(read.usedUpTo, read.lastRecord.size()));
      const std::size_t start = skipped.find_first_not_of(" \t,");
      skipped = start == std::string_view::npos ? std::string_view() : skipped.substr(start, skippedShown);
      notes.ranShort.push_back(InputNotes::ShortLine{lineOf(read.lines.first), lineOf(read.lines.last),
                                                     std::string(skipped)});
    }
  }
  // A comma is a separator to the reader; only the look of a single line
  // shows that decimals were meant.
  if (read.lines.first == read.lines.last && read.lastRecord.find(',') != std::string_view::npos &&
      suggestsDecimalCommas(read.lastRecord, valuesPerRead)) {
    notes.decimalCommas.add(line);
  }
}

}  // namespace

void NotedLines::add(std::int64_t line) {
  ++count;
  // `count` rises on every call, but only the first `named` (5) lines are kept.
  if (lines.size() < named) lines.push_back(lineOf(line));
}

InputNotes& RunWalk::notesOf(int unit) {
  // Any unit other than the ship file's goes to the event notes.
  return unit == unitOf(RunFile::Ship) ? facts_.shipNotes : facts_.eventNotes;
}

void RunWalk::fileOpened(RunFile file, std::string_view name, const std::optional<Failure>& /*failure*/) {
  facts_.openedAs[static_cast<std::size_t>(file)] = std::string(name);
}

void RunWalk::runNumberRead(const RunConfig& config, std::string_view text, std::int64_t line, std::int64_t column,
                            const ReadNotes& notes) {
  // `emplace` replaces any earlier facts, so a second run number starts them over.
  ConfigFacts& facts = facts_.config.emplace();
  facts.runNumber = config.runNumber;
  facts.runCode = config.runCode;
  facts.runNumberPlace = Place{runConfigName, lineOf(line), lineOf(column)};
  facts_.runNumberText = std::string(text);
  facts_.runNumberNotes = notes;
}

void RunWalk::shipPathRead(const RunConfig& config, std::string_view record, std::int64_t line) {
  // Until a run number has been read, there are no config facts to complete.
  if (!facts_.config) return;
  facts_.runConfig = config;
  ConfigFacts& facts = *facts_.config;
  // The run keeps the first characters of the record, as many as its field
  // holds, without their trailing blanks.
  const std::size_t field = std::min(record.size(), config.shipDataPath.size());
  facts.shipPath = std::string(shipDataName(config));
  facts.shipPathCut = record.size() > field;
  if (facts.shipPathCut) facts.shipPathCutText = std::string(record.substr(field));
  // Blanks past `shipDataPathLength` within the field, floored at 0. For a field of 40 and a
  // length of 12, this gives 28.
  facts.shipPathTrailingBlanks = static_cast<int>(field - std::min(field, config.shipDataPathLength));
  const std::size_t first = record.find_first_not_of(' ');
  facts.shipPathPlace =
      Place{runConfigName, lineOf(line), static_cast<int>(first == std::string_view::npos ? 0 : first) + 1};
}

void RunWalk::eventRead(int /*row*/, const EventRecord& event, const ReadTold& read) {
  if (facts_.events.empty()) {
    // Room for a full table, taken from the system only as it is filled.
    facts_.events.reserve(eventCapacity);
    facts_.eventLines.reserve(eventCapacity);
  }
  facts_.events.push_back(event);
  facts_.eventLines.push_back(lineOf(read.lines.first));
  // For events, the values one read should hold are taken as those it dealt with.
  noteRead(facts_.eventNotes, read, read.notes.itemsDealtWith);
}

void RunWalk::shipRecordRead(int /*read*/, const ShipColumns& columns, unsigned screenedOut, const ReadTold& told) {
  ++facts_.shipReads;
  noteRead(facts_.shipNotes, told, static_cast<int>(columns.size()));
  if (screenedOut == 0) {
    ++facts_.shipKept;
    // Only records with no column screened out feed the coverage of the two times.
    facts_.primaryCoverage.add(columns[0]);
    facts_.secondaryCoverage.add(columns[1]);
    return;
  }
  for (std::size_t column = 0; column < facts_.rejectedByColumn.size(); ++column) {
    // Bit i of `screenedOut` marks column i. Bits past the array are not counted by column, but
    // the record still counts as rejected.
    if ((screenedOut & (1u << column)) != 0) ++facts_.rejectedByColumn[column];
  }
  ++facts_.shipRejected;
  if (facts_.firstRejectedLines.size() < static_cast<std::size_t>(rejectedLinesShown)) {
    facts_.firstRejectedLines.push_back(lineOf(told.lines.first));
  }
}

AfterRefusal RunWalk::valueRefused(const Failure& failure, std::string_view text) {
  // With `refusedKept_` at 0, every refusal is only counted.
  if (facts_.refused.size() < refusedKept_) {
    facts_.refused.push_back(RefusedValue{failure, std::string(text)});
  } else {
    ++facts_.refusedNotKept;
  }
  // Every value to mend shown in one check: the run's loaders read on.
  return AfterRefusal::ReadOn;
}

void RunWalk::endedInsideRead(int unit, const ReadTold& read) {
  // A read that had dealt with no value leaves `cutShort` unset. A later call replaces an earlier
  // one.
  if (read.notes.itemsDealtWith == 0) return;
  notesOf(unit).cutShort = InputNotes::CutShort{lineOf(read.lines.first), read.notes.itemsDealtWith};
}

void RunWalk::capacityReached(int unit, std::optional<std::int64_t> nextLine) {
  if (!nextLine) return;
  InputNotes& notes = notesOf(unit);
  notes.capacityReached = true;
  notes.firstLineNotRead = lineOf(*nextLine);
}

void RunWalk::eventMatched(std::size_t index, const EventRecord& /*event*/, NearestRecord primary,
                           NearestRecord secondary) {
  // On the first match, room is made for every event and `expectLines_` hears their number.
  if (!facts_.matched) {
    facts_.matches.reserve(facts_.events.size());
    if (expectLines_) expectLines_(facts_.events.size());
  }
  // Grows to reach `index`; skipped entries keep infinite distances.
  if (facts_.matches.size() <= index) facts_.matches.resize(index + 1);
  // A row below 0 means no record was found, so that distance stays infinite.
  facts_.matches[index] = EventMatch{primary.row >= 0 ? primary.distance : EventMatch{}.primary,
                                     secondary.row >= 0 ? secondary.distance : EventMatch{}.secondary};
  facts_.matched = true;
}

}  // namespace shipmatch::check
