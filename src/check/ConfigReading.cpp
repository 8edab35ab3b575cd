/*
 * Replays the run's own reads of its configuration file on a RecordFile: the title line, then the
 * run number, then the ship data path line, each starting where the last one stopped. ConfigReader
 * turns the first failing read into a finding and returns at once. Otherwise it adds findings
 * about how the run number text would be taken, and builds ConfigFacts from the path record with
 * describeConfig. Each finding carries a Place made of the file name, a line and a column, taken
 * from the record the reader stands in.
 */
#include "check/ConfigReading.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

#include "check/FindingKinds.h"
#include "check/Wording.h"
#include "diagnostics/Condition.h"
#include "loading/RunConfig.h"
#include "records/RecordFile.h"
#include "values/FreeFormReader.h"
#include "values/NumericText.h"

namespace shipmatch::check {
namespace {

class ConfigReader {
 public:
  ConfigReader(RecordFile& records, const std::string& shownName) : name_(shownName), records_(records) {}

  ConfigReading read() {
    // The run's own three reads, with a look at the file after each.
    if (const std::optional<Failure> failure = skipRunConfigTitle(records_)) {
      return failWith(*failure, "mom.inp has no line at all");
    }
    RunConfig config;
    ReadNotes notes;
    if (const std::optional<Failure> failure = readRunNumber(records_, config, &notes)) {
      return failWith(*failure, failure->message == message::endOfFile ? "mom.inp ends before a run number"
                                                                        : "the run number cannot be read");
    }
    // Taken right after the number is read, while the current record is still the one that held
    // it; the path read moves on past it.
    const Place numberPlace = runNumberPlace();
    noteRunNumber(notes, config.runNumber, numberPlace);
    if (const std::optional<Failure> failure = readShipDataPath(records_, config)) {
      return failWith(*failure, "mom.inp ends before the ship data path line");
    }
    // The whole path record, to show what the run cuts away.
    reading_.config = describeConfig(config.runNumber, numberPlace, records_.record());
    // describeConfig guesses the line as the number's line plus one; the actual line of the path
    // read replaces that guess.
    reading_.config->shipPathPlace->line = static_cast<int>(records_.lineNumber());
    return std::move(reading_);
  }

 private:
  // Where the run number stands: the first value of the record the read ended in.
  Place runNumberPlace() const {
    const std::string_view record = records_.record();
    const std::size_t first = record.find_first_not_of(" \t");
    Place place{name_, static_cast<int>(records_.lineNumber()), {}};
    // A blank record leaves the column unset, and runNumberText then gives empty text.
    if (first != std::string_view::npos) place.column = static_cast<int>(first) + 1;
    return place;
  }

  std::string_view runNumberText(const Place& place) const {
    if (!place.column) return {};
    return valueTextAt(records_.record().substr(static_cast<std::size_t>(*place.column - 1)));
  }

  void noteRunNumber(const ReadNotes& notes, std::int32_t runNumber, const Place& place) {
    const std::string_view text = runNumberText(place);
    // For example, ".TRUE." loses its leading point, so the message names T together with the
    // value the read gave.
    if (notes.logicalValue) {
      // Only the first letter counts, after a leading point: T is true, F false.
      const std::string_view word = text.starts_with('.') ? text.substr(1) : text;
      add("run-number-logical", place,
          fmt::format("the run number \"{}\" is a word starting with {}: it reads as {}", text,
                      word.empty() ? '?' : word.front(), runNumber),
          fmt::format("take {} as the run number", runNumber));
    } else if (notes.nullValue || notes.slash) {
      add("run-number-missing", place,
          fmt::format("the run number line holds a lone {}: no number is read", notes.slash ? "slash" : "comma"),
          "take 0 as the run number (run code 000)");
    } else if (text.find('.') != std::string_view::npos ||
               std::any_of(text.begin(), text.end(), [](char c) { return isExponentLetter(c); })) {
      // Any point or exponent letter, as in "12.5", means the text was not a whole number.
      add("run-number-fraction-cut", place,
          fmt::format("the run number \"{}\" is not a whole number", text),
          fmt::format("cut it toward zero to {}", runNumber));
    }
  }

  ConfigReading failWith(const Failure& failure, std::string_view what) {
    Place place{name_, static_cast<int>(failure.line), {}};
    if (failure.column > 0) place.column = static_cast<int>(failure.column);
    reading_.failure = failure;
    std::string text(what);
    if (failure.column > 0) text += fmt::format(": \"{}\"", valueTextAt(records_.unconsumed()));
    // End of file gives run-config-too-short, and every other failure gives value-refused. When
    // there is a column, the message quotes the value text not yet consumed.
    const char* const kind = failure.message == message::endOfFile ? "run-config-too-short" : "value-refused";
    add(kind, place, std::move(text),
        fmt::format("end with status {}", failure.message));
    // reading_ leaves with its failure and findings but with no config.
    return std::move(reading_);
  }

  void add(std::string kind, std::optional<Place> place, std::string message, std::string runWould) {
    // A finding with no place still names the file.
    if (!place) place = Place{name_, {}, {}};
    reading_.findings.push_back(
        makeFinding(std::move(kind), std::move(place), std::move(message), std::move(runWould)));
  }

  // A reference, so shownName must outlive the reader, as it does inside readRunConfiguration.
  const std::string& name_;
  RecordFile& records_;
  ConfigReading reading_;
};

}  // namespace

ConfigFacts describeConfig(std::int32_t runNumber, std::optional<Place> where, std::string_view pathRecord) {
  ConfigFacts config;
  config.runNumber = runNumber;
  // The path record follows the run number's; the run drops blanks before the path.
  if (where) {
    const std::size_t first = pathRecord.find_first_not_of(' ');
    config.shipPathPlace = Place{where->file, where->line ? *where->line + 1 : 3,
                                 static_cast<int>(first == std::string_view::npos ? 0 : first) + 1};
  }
  config.runNumberPlace = std::move(where);
  config.runCode = runCodeText(runNumber);
  // Only the first shipDataPathWidth characters form the path, and anything after them is kept in
  // shipPathCutText. shipPath keeps the field up to trimmedLength, and shipPathTrailingBlanks
  // counts the characters trimmedLength dropped.
  const std::string_view field = pathRecord.substr(0, std::min(pathRecord.size(), shipDataPathWidth));
  config.shipPathCut = pathRecord.size() > shipDataPathWidth;
  if (config.shipPathCut) config.shipPathCutText = std::string(pathRecord.substr(shipDataPathWidth));
  const std::size_t length = trimmedLength(field);
  config.shipPath = std::string(field.substr(0, length));
  config.shipPathTrailingBlanks = static_cast<int>(field.size() - length);
  return config;
}

ConfigReading readRunConfiguration(RecordFile& records, const std::string& shownName) {
  return ConfigReader(records, shownName).read();
}

}  // namespace shipmatch::check
