#include "check/SvgRender.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "check/Verdict.h"
#include "check/Wording.h"

namespace shipmatch::check {
namespace {

constexpr double width = 1200.0;
constexpr double plotLeft = 130.0;
constexpr double plotRight = width - 30.0;
constexpr double bandHeight = 26.0;
constexpr double primaryTop = 62.0;
constexpr double secondaryTop = 98.0;
constexpr double eventsTop = 134.0;
constexpr double axisTop = eventsTop + bandHeight + 6.0;
constexpr double height = 250.0;
constexpr double thinnest = 1.2;  // narrower marks would vanish when drawn
constexpr int mostTicks = 10;

constexpr const char* noRecordsColour = "#e6e6e6";
constexpr const char* recordsColour = "#3f72af";
constexpr const char* gapColour = "#e8a0a0";
constexpr const char* matchedColour = "#2e8b57";
constexpr const char* partlyColour = "#e6a23c";
constexpr const char* unmatchedColour = "#c0392b";

std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // XML 1.0 allows no other control characters.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
        break;
    }
  }
  return out;
}

struct Axis {
  double from = 0.0;
  double to = 1.0;
  double x(double day) const { return plotLeft + (day - from) / (to - from) * (plotRight - plotLeft); }
};

Axis axisFor(const CheckReport& report) {
  double low = HUGE_VAL;
  double high = -HUGE_VAL;
  const auto take = [&](double day) {
    low = std::min(low, day);
    high = std::max(high, day);
  };
  if (report.series) {
    for (const TimeCoverage* coverage : {&report.series->primary, &report.series->secondary}) {
      if (coverage->range) {
        take(coverage->range->from);
        take(coverage->range->to);
      }
    }
  }
  for (const EventFacts& event : report.events) take(event.day);
  if (!(low <= high)) return Axis{};
  const double span = high - low;
  const double margin = span > 0.0 ? span * 0.02 : 1.0 / 24.0;
  return Axis{low - margin, high + margin};
}

// Spans in pixels, neighbours closer than half a pixel merged, each at
// least `thinnest` wide.
std::string spanRects(const Axis& axis, const std::vector<std::pair<double, double>>& spans, double top,
                      const char* colour) {
  std::string out;
  double start = 0.0;
  double end = -HUGE_VAL;
  const auto flush = [&] {
    if (end == -HUGE_VAL) return;
    const double drawn = std::max(end - start, thinnest);
    out += fmt::format("<rect x=\"{:.2f}\" y=\"{:.1f}\" width=\"{:.2f}\" height=\"{:.1f}\" fill=\"{}\"/>\n", start,
                       top, drawn, bandHeight, colour);
  };
  for (const auto& [from, to] : spans) {
    const double x0 = axis.x(from);
    const double x1 = axis.x(to);
    if (x0 <= end + 0.5) {
      end = std::max(end, x1);
      continue;
    }
    flush();
    start = x0;
    end = x1;
  }
  flush();
  return out;
}

std::string band(const Axis& axis, const TimeCoverage& coverage, double top, std::string_view label) {
  std::string out = fmt::format(
      "<text x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"end\">{}</text>\n"
      "<rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.1f}\" height=\"{:.1f}\" fill=\"{}\"/>\n",
      plotLeft - 8.0, top + bandHeight * 0.65, label, plotLeft, top, plotRight - plotLeft, bandHeight,
      noRecordsColour);
  std::vector<std::pair<double, double>> spans;
  for (const TimeSpan& span : coverage.intervals) spans.emplace_back(span.from, span.to);
  out += spanRects(axis, spans, top, recordsColour);
  // Gaps drawn over the records, so that one narrower than a pixel still shows.
  spans.clear();
  for (const Gap& gap : coverage.gaps) spans.emplace_back(gap.from, gap.to);
  std::sort(spans.begin(), spans.end());
  out += spanRects(axis, spans, top, gapColour);
  return out;
}

// One mark per pixel column, in the colour of its least matched event.
std::string eventMarks(const Axis& axis, const std::vector<EventFacts>& events) {
  std::map<long, int> columns;  // 0 matched, 1 matched by one time, 2 by neither
  for (const EventFacts& event : events) {
    const int level = (event.matchedByPrimary ? 0 : 1) + (event.matchedBySecondary ? 0 : 1);
    int& column = columns.try_emplace(std::lround(axis.x(event.day) * 2.0), 0).first->second;
    column = std::max(column, level);
  }
  static constexpr const char* colours[] = {matchedColour, partlyColour, unmatchedColour};
  std::string out = fmt::format("<text x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"end\">events</text>\n",
                                plotLeft - 8.0, eventsTop + bandHeight * 0.65);
  for (const auto& [column, level] : columns) {
    out += fmt::format("<rect x=\"{:.2f}\" y=\"{:.1f}\" width=\"{:.1f}\" height=\"{:.1f}\" fill=\"{}\"/>\n",
                       static_cast<double>(column) / 2.0 - thinnest / 2.0, eventsTop, thinnest, bandHeight,
                       colours[level]);
  }
  return out;
}

double tickStep(double span) {
  static constexpr double clockSteps[] = {1.0 / 1440, 2.0 / 1440, 5.0 / 1440, 10.0 / 1440, 15.0 / 1440,
                                          30.0 / 1440, 1.0 / 24,  2.0 / 24,   3.0 / 24,    6.0 / 24,
                                          12.0 / 24};
  for (const double step : clockSteps) {
    if (span / step <= mostTicks) return step;
  }
  for (double power = 1.0;; power *= 10.0) {
    for (const double factor : {1.0, 2.0, 5.0}) {
      if (span / (factor * power) <= mostTicks) return factor * power;
    }
  }
}

std::string dayAxis(const Axis& axis) {
  const double span = axis.to - axis.from;
  std::string out = fmt::format("<line x1=\"{:.1f}\" y1=\"{:.1f}\" x2=\"{:.1f}\" y2=\"{:.1f}\" stroke=\"#555\"/>\n",
                                plotLeft, axisTop, plotRight, axisTop);
  if (!std::isfinite(span) || span <= 0.0) return out;
  const double step = tickStep(span);
  long lastDay = std::numeric_limits<long>::min();
  for (double k = std::ceil(axis.from / step); k * step <= axis.to; k += 1.0) {
    const double day = k * step;
    const double x = axis.x(day);
    out += fmt::format("<line x1=\"{0:.2f}\" y1=\"{1:.1f}\" x2=\"{0:.2f}\" y2=\"{2:.1f}\" stroke=\"#555\"/>\n", x,
                       axisTop, axisTop + 5.0);
    if (step >= 1.0) {
      out += fmt::format("<text x=\"{:.2f}\" y=\"{:.1f}\" text-anchor=\"middle\">{:.0f}</text>\n", x, axisTop + 18.0,
                         day);
      continue;
    }
    const std::string clock = formatDayClock(day);
    const std::size_t blank = clock.find(' ');
    out += fmt::format("<text x=\"{:.2f}\" y=\"{:.1f}\" text-anchor=\"middle\">{}</text>\n", x, axisTop + 18.0,
                       clock.substr(blank + 1, 5));
    const long dayNumber = static_cast<long>(std::floor(day + 1e-9));
    if (dayNumber != lastDay) {
      out += fmt::format("<text x=\"{:.2f}\" y=\"{:.1f}\" text-anchor=\"middle\" fill=\"#555\">day {}</text>\n", x,
                         axisTop + 33.0, dayNumber);
      lastDay = dayNumber;
    }
  }
  out += fmt::format("<text x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"end\" fill=\"#555\">{}</text>\n",
                     plotLeft - 24.0, axisTop + 18.0, step >= 1.0 ? "day" : "time of day");
  return out;
}

std::string legend() {
  struct Entry {
    const char* colour;
    const char* text;
  };
  static constexpr Entry entries[] = {{recordsColour, "records"},
                                      {gapColour, "gap longer than the match window"},
                                      {noRecordsColour, "no records"},
                                      {matchedColour, "event matched"},
                                      {partlyColour, "matched by one time only"},
                                      {unmatchedColour, "no match"}};
  std::string out;
  double x = plotLeft;
  const double y = height - 22.0;
  for (const Entry& entry : entries) {
    out += fmt::format("<rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"12\" height=\"12\" fill=\"{}\" stroke=\"#888\" "
                       "stroke-width=\"0.5\"/>\n<text x=\"{:.1f}\" y=\"{:.1f}\">{}</text>\n",
                       x, y - 10.0, entry.colour, x + 17.0, y, entry.text);
    x += 40.0 + 6.6 * static_cast<double>(std::string_view(entry.text).size());
  }
  return out;
}

}  // namespace

std::string renderSvg(const CheckReport& report) {
  const Axis axis = axisFor(report);
  std::string out = fmt::format(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{0:.0f}\" height=\"{1:.0f}\" viewBox=\"0 0 {0:.0f} {1:.0f}\" "
      "font-family=\"DejaVu Sans, Verdana, sans-serif\" font-size=\"12\">\n"
      "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n"
      "<text x=\"{2:.1f}\" y=\"22\" font-size=\"15\" font-weight=\"bold\">{3}</text>\n"
      "<text x=\"{2:.1f}\" y=\"42\" fill=\"#333\">{4}</text>\n",
      width, height, plotLeft, escaped(report.runDirectory), escaped(verdictSentence(report)));
  if (report.series) {
    out += band(axis, report.series->primary, primaryTop, "primary time");
    out += band(axis, report.series->secondary, secondaryTop, "secondary time");
  } else {
    out += fmt::format("<text x=\"{:.1f}\" y=\"{:.1f}\" fill=\"#555\">the ship series was not loaded</text>\n",
                       plotLeft, primaryTop + bandHeight * 0.65);
  }
  out += eventMarks(axis, report.events);
  out += dayAxis(axis);
  out += legend();
  out += "</svg>\n";
  return out;
}

}  // namespace shipmatch::check
