/*
 * Turns what the walk of the run recorded into findings appended to `out`, each built by
 * makeFinding from a kind, a place, a message and what the run would do. configFindings covers the
 * run number and, once mom.inp yields a configuration, the ship path. configReadFailureFinding
 * covers mom.inp failing before that point. refusedValueFindings and inputNoteFindings cover the
 * event and ship files. refusalWords words a refused value from the run's message number and adds
 * a hint read from the value's own text.
 */
#include "check/ReadFindings.h"

#include <fmt/format.h>

#include <algorithm>

#include "check/FindingKinds.h"
#include "check/Wording.h"
#include "diagnostics/Condition.h"
#include "loading/RunConfig.h"
#include "values/NumericText.h"

namespace shipmatch::check {
namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
// Shared wording for the out-of-range hint.
const char* const quietly = "stop quietly (status 0, nothing printed, no result file written)";

// Only ASCII letters count; bytes beyond ASCII do not.
bool holdsLetters(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

// Always gives a place in `file`; line and column stay empty when the failure holds 0 or less
// there.
std::optional<Place> placeOf(const std::string& file, const Failure& failure) {
  Place place{file, {}, {}};
  if (failure.line > 0) place.line = static_cast<int>(failure.line);
  if (failure.column > 0) place.column = static_cast<int>(failure.column);
  return place;
}

// The first noted line stands for the whole group; with no line noted, the place names only the
// file.
Place placeAt(const std::string& file, const NotedLines& noted) {
  Place place{file, {}, {}};
  if (!noted.lines.empty()) place.line = noted.lines.front();
  return place;
}

// Why a value is refused, in words, from the run's message for it.
std::string refusalWords(const RefusedValue& refused, std::string_view readName) {
  const Failure& failure = refused.failure;
  const std::string_view value = refused.text;
  switch (failure.message) {
    case message::syntaxError: {
      std::string words = fmt::format("\"{}\" is not a value the run can read", value);
      if (failure.line == 1 && value.starts_with(byteOrderMark)) {
        words += " (the file starts with a byte-order mark)";
      } else if (failure.line == 1 && holdsLetters(value)) {
        words += " (a header line? every line is read as data)";
      } else if (value.find("..") != std::string_view::npos || holdsLetters(value)) {
        words += " (a mistyped number?)";
      }
      return words;
    }
    case message::conversionError:
      // Quoted text is named as such; otherwise the item type follows the read: a 32-bit integer
      // for events, a finite double for records.
      return value.starts_with('"') || value.starts_with('\'')
                 ? fmt::format("quoted text {} cannot be a number", value)
                 : fmt::format("\"{}\" cannot be converted for its item ({})", value,
                               readName == "event" ? "a 32-bit integer" : "a finite double");
    default:
      // Any other message number is shown bare.
      return fmt::format("the {} cannot be read further (message {})", readName, failure.message);
  }
}

}  // namespace

void configFindings(std::vector<Finding>& out, const WalkFacts& walked) {
  const ConfigFacts& config = *walked.config;
  const std::optional<Place>& numberPlace = config.runNumberPlace;
  const std::string_view text = walked.runNumberText;
  const ReadNotes& notes = walked.runNumberNotes;
  // The three run-number cases exclude one another, and a logical word is tried first; ".TRUE."
  // drops its point and shows T.
  if (notes.logicalValue) {
    // Only the first letter counts, after a leading point: T is true, F false.
    const std::string_view word = text.starts_with('.') ? text.substr(1) : text;
    out.push_back(makeFinding(FindingKind::RunNumberLogical, numberPlace,
                              fmt::format("the run number \"{}\" is a word starting with {}: it reads as {}", text,
                                          word.empty() ? '?' : word.front(), config.runNumber),
                              fmt::format("take {} as the run number", config.runNumber)));
  } else if (notes.nullValue || notes.slash) {
    out.push_back(makeFinding(
        FindingKind::RunNumberMissing, numberPlace,
        fmt::format("the run number line holds a lone {}: no number is read", notes.slash ? "slash" : "comma"),
        "take 0 as the run number (run code 000)"));
  } else if (text.find('.') != std::string_view::npos ||
             std::any_of(text.begin(), text.end(), [](char c) { return isExponentLetter(c); })) {
    out.push_back(makeFinding(FindingKind::RunNumberFractionCut, numberPlace,
                              fmt::format("the run number \"{}\" is not a whole number", text),
                              fmt::format("cut it toward zero to {}", config.runNumber)));
  }
  // Without a run configuration no ship path was read, so the path findings below would describe
  // nothing.
  if (!walked.runConfig) return;  // the run ends before its ship path
  // Falls back to mom.inp with no line when the place of the path record is unknown.
  const std::optional<Place> pathPlace = config.shipPathPlace ? config.shipPathPlace : Place{runConfigName, {}, {}};
  // An asterisk in the run code marks a number outside 0 to 999, which the message and the refused
  // times file name both report.
  if (config.runCode.find('*') != std::string::npos) {
    out.push_back(makeFinding(FindingKind::RunNumberOutOfRange, numberPlace,
                              fmt::format("run number {} is outside 0 to 999: the run code is {}", config.runNumber,
                                          config.runCode),
                              fmt::format("refuse the name times{}.dat and {}", config.runCode, quietly)));
  }
  if (config.shipPathCut) {
    out.push_back(makeFinding(
        FindingKind::ShipPathCut, pathPlace,
        fmt::format("the ship data path is longer than 100 characters: \"{}\" is cut away", config.shipPathCutText),
        fmt::format("open \"{}\"", config.shipPath)));
  }
  // Reported only when something of the path is left; a path of blanks alone gives no finding
  // here.
  if (config.shipPathTrailingBlanks > 0 && !config.shipPath.empty()) {
    out.push_back(makeFinding(FindingKind::ShipPathTrailingBlanks, pathPlace,
                              fmt::format("the ship data path ends in {} blank(s)", config.shipPathTrailingBlanks),
                              "leave them out"));
  }
}

void configReadFailureFinding(std::vector<Finding>& out, const WalkFacts& walked, const Failure& failure,
                              const std::string& shownName) {
  const bool ended = failure.message == message::endOfFile;
  std::string what = walked.config ? "mom.inp ends before the ship data path line"
                     : ended       ? (failure.line <= 1 ? "mom.inp has no line at all" : "mom.inp ends before a run number")
                                   : "the run number cannot be read";
  // The first refused value on the same unit as the failure supplies the quoted text, shown only
  // when the failure is not an end of file.
  const auto told = std::find_if(walked.refused.begin(), walked.refused.end(),
                                 [&](const RefusedValue& refused) { return refused.failure.unit == failure.unit; });
  if (!ended && told != walked.refused.end()) what += fmt::format(": \"{}\"", told->text);
  // An end of file and a refused value take different kinds; either way the hint gives the message
  // number as the exit status.
  out.push_back(makeFinding(ended ? FindingKind::RunConfigTooShort : FindingKind::ValueRefused,
                            placeOf(shownName, failure), std::move(what),
                            fmt::format("end with status {}", failure.message)));
}

void refusedValueFindings(std::vector<Finding>& out, const WalkFacts& walked, const FileFacts& file,
                          const Failure& first) {
  // Any role but EventTimes is treated as ship records, both for the wording and for the unit
  // matched.
  const std::string_view readName = file.role == FileRole::EventTimes ? "event" : "record";
  const int unit = file.role == FileRole::EventTimes ? unitOf(RunFile::Events) : unitOf(RunFile::Ship);
  for (const RefusedValue& refused : walked.refused) {
    const Failure& failure = refused.failure;
    if (failure.unit != unit) continue;
    // The failure that ends the run is found by unit, line and column. Every other refusal on that
    // unit is one the run meets only after the earlier values are mended.
    const bool isFirst = failure.unit == first.unit && failure.line == first.line && failure.column == first.column;
    // When the directory's owner may not read the file, the value is neither quoted nor analysed;
    // only its message number is given.
    std::string message =
        file.valuesShown
            ? refusalWords(refused, readName)
            : fmt::format("a value the run cannot read (message {}), not quoted: the run directory's owner may not "
                          "read this file",
                          failure.message);
    out.push_back(makeFinding(FindingKind::ValueRefused, placeOf(file.name, failure), std::move(message),
                              isFirst ? fmt::format("end here with status {}", failure.message)
                                      : "end here too, once the values before are mended"));
  }
}

void inputNoteFindings(std::vector<Finding>& out, const InputNotes& notes, const FileFacts& file,
                       const InputWords& words) {
  // A last read cut short gives one finding at its line; its kind comes from `words`, so events
  // and records can differ.
  if (notes.cutShort) {
    out.push_back(makeFinding(words.cutShort, Place{file.name, notes.cutShort->line, {}},
                              fmt::format("the file ends after {} value(s) of the last {}",
                                          notes.cutShort->itemsDealtWith, words.read),
                              fmt::format("drop that {} without a word", words.read)));
  }
  const std::string_view read = words.read;
  // Each short line gets a finding of its own, unlike the groups below, which are each counted
  // into one.
  for (const InputNotes::ShortLine& line : notes.ranShort) {
    // `skipped` holds what the borrowed line still had; it is quoted only when it is not empty.
    const std::string what =
        line.skipped.empty() ? fmt::format("line {} ran short of values: the {} took the rest from line {}", line.line,
                                           read, line.tookFrom)
                             : fmt::format("line {} ran short of values: the {} took the rest from line {}, whose "
                                           "\"{}\" is skipped",
                                           line.line, read, line.tookFrom, line.skipped);
    out.push_back(makeFinding(FindingKind::LineRanShort, Place{file.name, line.line, {}}, what,
                              fmt::format("read on into line {} without a word, and skip the rest of it", line.tookFrom)));
  }
  // Each remaining group gives one finding, placed at its first noted line, listing its lines
  // through formatLines with the group's count.
  if (notes.leftUnchanged.count > 0) {
    out.push_back(makeFinding(FindingKind::ValuesLeftUnchanged, placeAt(file.name, notes.leftUnchanged),
                              fmt::format("{} {}(s) with a null value or a slash (line(s) {})",
                                          notes.leftUnchanged.count, read,
                                          formatLines(notes.leftUnchanged.lines, notes.leftUnchanged.count)),
                              std::string(words.unchangedEffect)));
  }
  if (notes.logical.count > 0) {
    out.push_back(makeFinding(FindingKind::LogicalValues, placeAt(file.name, notes.logical),
                              fmt::format("{} {}(s) hold a word starting with T or F (line(s) {})",
                                          notes.logical.count, read,
                                          formatLines(notes.logical.lines, notes.logical.count)),
                              "read such a word as -1 (T) or 0 (F)"));
  }
  if (notes.notation.count > 0) {
    out.push_back(makeFinding(
        FindingKind::RepeatCountsOrPairs, placeAt(file.name, notes.notation),
        fmt::format("{} {}(s) use repeat counts (r*value) or parenthesised pairs (line(s) {})", notes.notation.count,
                    read, formatLines(notes.notation.lines, notes.notation.count)),
        "read them as the free-form notation says"));
  }
  if (notes.decimalCommas.count > 0) {
    // Counted in lines rather than items, unlike the groups above.
    out.push_back(makeFinding(FindingKind::DecimalComma, placeAt(file.name, notes.decimalCommas),
                              fmt::format("{} line(s) look like numbers with decimal commas (line(s) {})",
                                          notes.decimalCommas.count,
                                          formatLines(notes.decimalCommas.lines, notes.decimalCommas.count)),
                              "read \"12,5\" as the two values 12 and 5"));
  }
}

}  // namespace shipmatch::check
