// PROVISIONAL: a stand-in for loading through the run's own reader, kept in
// this one file so that it can be replaced whole. It reads plain numbers
// separated by blanks, tabs or commas, one record per line (a record short
// of values goes on to the next lines), and nothing else of the free-form
// notation: no null values, slashes, repeat counts, logical or quoted
// values. Every value it cannot take as a number is reported as refused
// with the syntax error message, which the real reader will make exact.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string_view>

#include "check/InputLoad.h"

namespace shipmatch::check {
namespace {

constexpr int eventUnit = 1;
constexpr int shipUnit = 2;

struct Token {
  std::string text;
  int line = 0;
  int column = 0;
};

class NaiveRecords {
 public:
  explicit NaiveRecords(const FileFacts& file) {
    if (file.state == FileState::Regular) stream_.open(file.accessPath, std::ios::binary);
  }

  // The values of one record: from a fresh line, across lines when short.
  // False at the end of the file before `count` values.
  bool next(std::size_t count, std::vector<Token>& tokens) {
    tokens.clear();
    while (tokens.size() < count) {
      if (!nextLine()) return false;
      split(tokens);
    }
    tokens.resize(count);
    return true;
  }

  // Whether any line holding more than blanks is left.
  bool moreValues() {
    while (nextLine()) {
      if (line_.find_first_not_of(" \t,") != std::string::npos) return true;
    }
    return false;
  }

  int lineNumber() const { return lineNumber_; }

 private:
  bool nextLine() {
    if (!stream_.is_open() || !std::getline(stream_, line_)) return false;
    ++lineNumber_;
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    return line_ != "\x1a";
  }

  void split(std::vector<Token>& tokens) const {
    std::size_t position = 0;
    while ((position = line_.find_first_not_of(" \t,", position)) != std::string::npos) {
      const std::size_t end = std::min(line_.find_first_of(" \t,", position), line_.size());
      tokens.push_back(Token{line_.substr(position, end - position), lineNumber_, static_cast<int>(position) + 1});
      position = end;
    }
  }

  std::ifstream stream_;
  std::string line_;
  int lineNumber_ = 0;
};

// 0 when `token` is a number, else the message the run would give.
int parseReal(const Token& token, double& value) {
  const char* begin = token.text.c_str();
  char* end = nullptr;
  errno = 0;
  value = std::strtod(begin, &end);
  if (end != begin + token.text.size() || !std::isfinite(value)) return 59;
  if (errno == ERANGE && std::fabs(value) > 1.0) return 64;
  return 0;
}

int parseInteger(const Token& token, std::int32_t& value) {
  double real = 0.0;
  if (const int message = parseReal(token, real); message != 0) return message;
  real = std::trunc(real);
  if (real < std::numeric_limits<std::int32_t>::min() || real > std::numeric_limits<std::int32_t>::max()) return 64;
  value = static_cast<std::int32_t>(real);
  return 0;
}

void refuse(LoadedInputs& inputs, const FileFacts& file, int unit, const Token& token, int message) {
  Place place{file.name, token.line, token.column};
  inputs.failure = Failure{message, unit, file.resolvedName, 0, token.line, token.column};
  inputs.findings.push_back(Finding{Severity::Stop, "value-refused", place,
                                    "\"" + token.text + "\" is not a value the run can read",
                                    "end with a diagnostic here"});
}

void loadEvents(LoadedInputs& inputs, const FileFacts& file) {
  NaiveRecords records(file);
  std::vector<Token> tokens;
  std::int32_t day = 0;
  EventTable& table = *inputs.events;
  while (table.count < eventCapacity) {
    if (!records.next(6, tokens)) return;
    EventRecord& row = table.rows[static_cast<std::size_t>(table.count)];
    std::int32_t ignored = 0;
    std::int32_t* const targets[] = {&row.tag, &ignored, &day, &row.hour, &row.minute, &row.second};
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      if (const int message = parseInteger(tokens[i], *targets[i]); message != 0) {
        refuse(inputs, file, eventUnit, tokens[i], message);
        return;
      }
    }
    row.eventDay = decimalDay(day, row.hour, row.minute, row.second);
    inputs.eventLines.push_back(tokens.front().line);
    ++table.count;
  }
  const int lastLine = records.lineNumber();
  if (records.moreValues()) {
    inputs.eventCapacityReached = true;
    inputs.firstEventLineNotRead = lastLine + 1;
  }
}

void loadShip(LoadedInputs& inputs, const FileFacts& file) {
  NaiveRecords records(file);
  std::vector<Token> tokens;
  double columns[5] = {};
  ShipSeries& series = inputs.series;
  while (inputs.shipReads < shipReadLimit) {
    if (!records.next(5, tokens)) return;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      if (const int message = parseReal(tokens[i], columns[i]); message != 0) {
        refuse(inputs, file, shipUnit, tokens[i], message);
        return;
      }
    }
    ++inputs.shipReads;
    bool rejected = false;
    for (std::size_t column = 0; column < 3; ++column) {
      if (columns[column + 2] > missingValueThreshold) {
        ++inputs.rejectedByColumn[column];
        rejected = true;
      }
    }
    if (rejected) {
      ++inputs.shipRejected;
      if (inputs.firstRejectedLines.size() < rejectedLinesShown) inputs.firstRejectedLines.push_back(tokens[0].line);
      continue;
    }
    series.rows[static_cast<std::size_t>(series.count++)] =
        ShipRecord{columns[0], columns[1], columns[2], columns[3], columns[4] * scaleFactor};
  }
  const int lastLine = records.lineNumber();
  if (records.moreValues()) {
    inputs.shipLimitReached = true;
    inputs.firstShipLineNotRead = lastLine + 1;
  }
}

}  // namespace

LoadedInputs loadInputs(const FileFacts& eventFile, const FileFacts& shipFile) {
  LoadedInputs inputs;
  loadEvents(inputs, eventFile);
  if (!inputs.failure) loadShip(inputs, shipFile);
  return inputs;
}

}  // namespace shipmatch::check
