#include "RunGenerator.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

namespace shipmatch::bench {
namespace {

// splitmix64: tiny, fast and the same on every platform, so the generated
// bytes never depend on the standard library's distributions.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }

  // Uniform in [low, high]; the modulo bias is irrelevant at these ranges.
  std::int64_t between(std::int64_t low, std::int64_t high) {
    return low + static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(high - low + 1));
  }

  // True once in `n` calls on average.
  bool oneIn(std::uint64_t n) { return next() % n == 0; }

 private:
  std::uint64_t state_;
};

// All times and values are kept as integers in units of their last printed
// decimal, so that the text is exact and needs no floating point at all.
constexpr std::int64_t microdaysPerDay = 1'000'000;
constexpr std::int64_t microdaysPerMinute = 694;  // 60 s is 694.4 microdays
constexpr std::int64_t microdaysPerHour = 41'667;
constexpr std::int64_t secondsPerDay = 86'400;
constexpr std::int64_t cruiseStart = 120 * microdaysPerDay + 250'000;  // day 120, 06:00

void appendInteger(std::string& out, std::int64_t value) {
  char digits[24];
  int length = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
  out.append(digits, static_cast<std::size_t>(length));
}

// `value` in units of 10^-decimals, written with exactly `decimals` decimals.
void appendFixed(std::string& out, std::int64_t value, int decimals) {
  std::int64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  if (value < 0) {
    out += '-';
    value = -value;
  }
  appendInteger(out, value / scale);
  out += '.';
  std::int64_t fraction = value % scale;
  for (std::int64_t place = scale / 10; place > 0; place /= 10) {
    out += static_cast<char>('0' + fraction / place);
    fraction %= place;
  }
}

// A bounded random walk: a sensor reading that drifts within its range.
struct Walk {
  std::int64_t value;
  std::int64_t low;
  std::int64_t high;
  std::int64_t maxStep;

  std::int64_t step(SplitMix64& random) {
    value = std::clamp(value + random.between(-maxStep, maxStep), low, high);
    return value;
  }
};

struct ShipSpan {
  std::int64_t first = cruiseStart;  // microdays
  std::int64_t last = cruiseStart;
};

// Where a record's line lies in the generated text, and what reordering it needs to know.
struct ShipLine {
  std::size_t start;
  std::size_t length;
  std::int64_t primary;  // microdays
  bool rejected;         // carries the missing mark
};

ShipSpan generateShipData(const RunShape& shape, SplitMix64& random, std::string& out, std::vector<ShipLine>& lines) {
  const std::string_view lineEnd = shape.crlf ? "\r\n" : "\n";
  Walk temperature{14'240, -1'800, 30'500, 15};  // column 3, 0.001 degC
  Walk salinity{35'148, 30'000, 37'500, 8};      // column 4, 0.001 PSU
  Walk windSpeed{1'263, 0, 4'000, 30};           // column 5, 0.01 m/s
  std::int64_t primary = cruiseStart;
  std::int64_t clockOffset = 35;  // secondary minus primary: a few seconds, drifting
  std::int64_t secondary = primary + clockOffset;

  out.reserve(static_cast<std::size_t>(shape.shipRecordCount) * 46);
  for (int record = 0; record < shape.shipRecordCount; ++record) {
    if (record > 0) {
      // A repeated stamp keeps both times; otherwise about a minute passes,
      // now and then with an hours-long gap in the logging.
      if (!random.oneIn(500)) {
        primary += microdaysPerMinute + random.between(-12, 12);
        if (random.oneIn(7000)) primary += random.between(1, 10) * microdaysPerHour;
        clockOffset = std::clamp<std::int64_t>(clockOffset + random.between(-1, 1), -60, 60);
        secondary = primary + clockOffset;
      }
    }
    const std::int64_t values[3] = {temperature.step(random), salinity.step(random), windSpeed.step(random)};
    constexpr int decimals[3] = {3, 3, 2};
    const int missingColumn = random.oneIn(50) ? static_cast<int>(random.between(0, 2)) : -1;

    const std::size_t start = out.size();
    appendFixed(out, primary, 6);
    out += ' ';
    appendFixed(out, secondary, 6);
    for (int column = 0; column < 3; ++column) {
      out += ' ';
      if (column == missingColumn) {
        out += "999.9";
      } else {
        appendFixed(out, values[column], decimals[column]);
      }
    }
    out += lineEnd;
    lines.push_back({start, out.size() - start, primary, missingColumn >= 0});
  }
  return {cruiseStart, primary};
}

// Reorders the lines of `out`. The reordering draws from a stream of its
// own, so that the records, the events and the file in time order are the
// same whatever the order asked for.
void arrangeShipLines(const RunShape& shape, const std::vector<ShipLine>& lines, std::string& out) {
  if (shape.order == SeriesOrder::Ordered) return;
  SplitMix64 random(shape.seed ^ 0x0bde'4ed5'7ab1'e000);
  std::vector<std::size_t> sequence(lines.size());
  for (std::size_t i = 0; i < sequence.size(); ++i) sequence[i] = i;

  switch (shape.order) {
    case SeriesOrder::Ordered:
      break;
    case SeriesOrder::Nearly: {
      // One pair in each twentieth of the file, two stored records of
      // different times, so that every swap reaches the series.
      constexpr std::size_t swappedPairs = 20;
      const std::size_t stride = sequence.size() / swappedPairs;
      const auto swaps = [&](std::size_t at) {
        return !lines[at].rejected && !lines[at + 1].rejected && lines[at].primary != lines[at + 1].primary;
      };
      for (std::size_t pair = 0; stride >= 4 && pair < swappedPairs; ++pair) {
        std::size_t at = pair * stride + static_cast<std::size_t>(random.between(0, static_cast<std::int64_t>(stride / 2)));
        while (at + 2 < (pair + 1) * stride && !swaps(at)) ++at;
        if (swaps(at)) std::swap(sequence[at], sequence[at + 1]);
      }
      break;
    }
    case SeriesOrder::Legs:
      std::rotate(sequence.begin(), sequence.begin() + static_cast<std::ptrdiff_t>(sequence.size() / 2),
                  sequence.end());
      break;
    case SeriesOrder::Shuffled:
      for (std::size_t i = sequence.size(); i > 1; --i) {
        std::swap(sequence[i - 1], sequence[static_cast<std::size_t>(random.between(0, static_cast<std::int64_t>(i - 1)))]);
      }
      break;
  }

  std::string arranged;
  arranged.reserve(out.size());
  for (std::size_t line : sequence) arranged.append(out, lines[line].start, lines[line].length);
  out = std::move(arranged);
}

void appendEvent(std::string& out, std::string_view lineEnd, std::int64_t tag, std::int64_t second) {
  appendInteger(out, tag);
  out += " 0 ";
  appendInteger(out, second / secondsPerDay);
  out += ' ';
  appendInteger(out, second % secondsPerDay / 3600);
  out += ' ';
  appendInteger(out, second % 3600 / 60);
  out += ' ';
  appendInteger(out, second % 60);
  out += lineEnd;
}

// Events in time order over the cruise, tags 1 to 9; a few before it starts
// and a few after it ends, and some inside the logging gaps by chance.
void generateEventTimes(const RunShape& shape, const ShipSpan& span, SplitMix64& random, std::string& out) {
  const std::string_view lineEnd = shape.crlf ? "\r\n" : "\n";
  const std::int64_t firstSecond = span.first * secondsPerDay / microdaysPerDay;
  const std::int64_t lastSecond = span.last * secondsPerDay / microdaysPerDay;
  const int outside = shape.eventCount >= 60 ? 15 : 0;  // on each side
  const std::int64_t inside = shape.eventCount - 2 * outside;

  out.reserve(static_cast<std::size_t>(shape.eventCount) * 18);
  for (int i = 0; i < outside; ++i) {
    appendEvent(out, lineEnd, random.between(1, 9), firstSecond - secondsPerDay + i * 1800);
  }
  const std::int64_t spanSeconds = std::max<std::int64_t>(lastSecond - firstSecond, 1);
  for (std::int64_t i = 0; i < inside; ++i) {
    const std::int64_t slot = (i * 1000 + random.between(0, 999)) * spanSeconds / (inside * 1000);
    appendEvent(out, lineEnd, random.between(1, 9), firstSecond + slot);
  }
  for (int i = 0; i < outside; ++i) {
    appendEvent(out, lineEnd, random.between(1, 9), lastSecond + 7200 + i * 1800);
  }
}

bool writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = std::fclose(file) == 0;
  return written && closed;
}

}  // namespace

GeneratedRun generateRun(const RunShape& shape) {
  SplitMix64 random(shape.seed);
  const std::string_view lineEnd = shape.crlf ? "\r\n" : "\n";
  GeneratedRun run;
  run.runConfig = "generated full-size cruise run";
  run.runConfig += lineEnd;
  appendInteger(run.runConfig, generatedRunNumber);
  run.runConfig += lineEnd;
  run.runConfig += shipDataName;
  run.runConfig += lineEnd;
  std::vector<ShipLine> lines;
  const ShipSpan span = generateShipData(shape, random, run.shipData, lines);
  arrangeShipLines(shape, lines, run.shipData);
  generateEventTimes(shape, span, random, run.eventTimes);
  return run;
}

const char* seriesOrderName(SeriesOrder order) {
  switch (order) {
    case SeriesOrder::Ordered:
      return "ordered";
    case SeriesOrder::Nearly:
      return "nearly";
    case SeriesOrder::Legs:
      return "legs";
    case SeriesOrder::Shuffled:
      return "shuffled";
  }
  return "?";
}

std::optional<SeriesOrder> seriesOrderNamed(std::string_view name) {
  for (SeriesOrder order : seriesOrders) {
    if (name == seriesOrderName(order)) return order;
  }
  return std::nullopt;
}

bool writeRunDirectory(const std::filesystem::path& directory, const GeneratedRun& run) {
  return writeFile(directory / runConfigName, run.runConfig) && writeFile(directory / eventTimesName, run.eventTimes) &&
         writeFile(directory / shipDataName, run.shipData);
}

}  // namespace shipmatch::bench
