#include "check/SvgRender.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "check/PictureText.h"
#include "check/ShownText.h"
#include "check/PictureHeadline.h"
#include "check/Wording.h"
#include "matching/MatchRow.h"

namespace shipmatch::check {
namespace {

constexpr double width = 1200.0;
constexpr double sideMargin = 16.0;  // left and right of the headline
constexpr double plotLeft = 130.0;
constexpr double plotRight = width - 30.0;
constexpr double bandHeight = 26.0;
constexpr double bandStep = 36.0;
constexpr double thinnest = 1.2;  // narrower marks would vanish when drawn
constexpr int mostTicks = 10;
constexpr TextStyle plain{};
constexpr TextStyle small{10.0, false};

// The rows below the headline, which is as tall as its text.
struct Layout {
  explicit Layout(double headlineBottom)
      : primaryTop(headlineBottom + 14.0),
        secondaryTop(primaryTop + bandStep),
        eventsTop(secondaryTop + bandStep),
        axisTop(eventsTop + bandHeight + 6.0),
        legendBase(axisTop + 82.0),
        height(legendBase + 22.0) {}
  double primaryTop;
  double secondaryTop;
  double eventsTop;
  double axisTop;
  double legendBase;
  double height;
};

// Colours that readers with any common colour vision deficiency tell apart,
// and marks that differ in shape as well.
constexpr const char* noRecordsColour = "#e6e6e6";
constexpr const char* reachColour = "#56b4e9";    // sky blue: within the match window of a record
constexpr const char* recordsColour = "#0072b2";  // blue
constexpr const char* gapColour = "#cc79a7";      // reddish purple: beyond the window on both sides
constexpr const char* matchedColour = "#009e73";  // bluish green, a circle
constexpr const char* partlyColour = "#e69f00";   // orange, a triangle
constexpr const char* unmatchedColour = "#d55e00";  // vermilion, a cross
constexpr const char* stopColour = "#d55e00";

// Text from the run directory as the picture shows it: escaped like the text
// report (no control character, which XML 1.0 forbids), then for XML.
std::string shown(std::string_view text, std::size_t most = 120) { return xmlEscaped(cutText(text, most)); }

// Times far from all the others (a header read as a day of -1, say) stay
// off the axis, so that they do not squash the rest into a sliver.
struct Strays {
  int count = 0;
  double farthest = 0.0;
};

struct Axis {
  double from = 0.0;
  double to = 1.0;
  bool empty = true;  // no time to place: no ticks
  Strays below;
  Strays above;
  double x(double day) const {
    const double at = plotLeft + (day - from) / (to - from) * (plotRight - plotLeft);
    return std::clamp(at, plotLeft, plotRight);
  }
};

// The times the axis must hold: the ends of every stretch of records and
// every event.
std::vector<double> timesShown(const CheckReport& report) {
  std::vector<double> times;
  if (report.series) {
    for (const TimeCoverage* coverage : {&report.series->primary, &report.series->secondary}) {
      for (const TimeSpan& span : coverage->intervals) {
        times.push_back(span.from);
        times.push_back(span.to);
      }
    }
  }
  for (const EventFacts& event : report.events) times.push_back(event.day);
  std::erase_if(times, [](double day) { return !std::isfinite(day); });
  std::sort(times.begin(), times.end());
  return times;
}

// Cuts off a few extreme times when the jump to them is far larger than the
// span of all the rest: at most a fiftieth of the times (at least 4) per side.
Axis axisFor(const CheckReport& report) {
  std::vector<double> times = timesShown(report);
  if (times.empty()) return Axis{};
  const std::size_t most = std::max<std::size_t>(4, times.size() / 50);
  std::size_t low = 0;
  std::size_t high = times.size() - 1;
  const auto strayJump = [&](std::size_t first, std::size_t last) {
    return times[last] - times[first];
  };
  for (std::size_t cut = 1; cut <= most && cut < times.size(); ++cut) {
    if (strayJump(cut - 1, cut) > 4.0 * strayJump(cut, high)) low = cut;
  }
  for (std::size_t cut = 1; cut <= most && cut + low < high; ++cut) {
    const std::size_t last = times.size() - 1 - cut;
    if (strayJump(last, last + 1) > 4.0 * strayJump(low, last)) high = last;
  }
  Axis axis;
  axis.empty = false;
  const auto distinct = [&](std::size_t from, std::size_t to) {
    return static_cast<int>(std::unique(times.begin() + static_cast<std::ptrdiff_t>(from),
                                        times.begin() + static_cast<std::ptrdiff_t>(to)) -
                            (times.begin() + static_cast<std::ptrdiff_t>(from)));
  };
  axis.below = Strays{distinct(0, low), times.front()};
  axis.above = Strays{distinct(high + 1, times.size()), times.back()};
  const double span = times[high] - times[low];
  const double margin = span > 0.0 ? span * 0.02 : 1.0 / 24.0;
  axis.from = times[low] - margin;
  axis.to = times[high] + margin;
  if (!(axis.to > axis.from)) axis = Axis{times[low] - 1.0, times[low] + 1.0, false, axis.below, axis.above};
  return axis;
}

// Spans in pixels, neighbours closer than half a pixel merged, each at
// least `thinnest` wide.
std::string spanRects(const Axis& axis, std::vector<std::pair<double, double>> spans, double top, const char* colour) {
  std::sort(spans.begin(), spans.end());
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

// A band: no records, the reach of the records (within the match window of
// one), the records, and the part of each gap beyond the window on both sides.
std::string band(const Axis& axis, const TimeCoverage& coverage, double top, std::string_view label) {
  std::string out = fmt::format(
      "<text x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"end\">{}</text>\n"
      "<rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.1f}\" height=\"{:.1f}\" fill=\"{}\"/>\n",
      plotLeft - 8.0, top + bandHeight * 0.65, label, plotLeft, top, plotRight - plotLeft, bandHeight,
      noRecordsColour);
  std::vector<std::pair<double, double>> spans;
  for (const TimeSpan& span : coverage.intervals) spans.emplace_back(span.from - matchWindow, span.to + matchWindow);
  out += spanRects(axis, spans, top, reachColour);
  spans.clear();
  for (const TimeSpan& span : coverage.intervals) spans.emplace_back(span.from, span.to);
  out += spanRects(axis, spans, top, recordsColour);
  spans.clear();
  for (const Gap& gap : coverage.gaps) {
    if (gap.to - gap.from > 2.0 * matchWindow) spans.emplace_back(gap.from + matchWindow, gap.to - matchWindow);
  }
  out += spanRects(axis, spans, top, gapColour);
  return out;
}

// A line of text inside a band or a row, cut to the plot's width.
std::string rowText(std::string_view text, double top) {
  const std::vector<std::string> lines = wrapToWidth(text, plotRight - plotLeft - 16.0, plain, 1);
  return fmt::format("<text x=\"{:.1f}\" y=\"{:.1f}\" fill=\"#333\">{}</text>\n", plotLeft + 8.0,
                     top + bandHeight * 0.65, xmlEscaped(lines.empty() ? std::string() : lines.front()));
}

// The series' bands, and why they hold no record when they hold none: the
// ship file named, and what the run makes of it.
std::string seriesBands(const Axis& axis, const CheckReport& report, const Layout& layout) {
  if (!report.series) return rowText("the ship series is not read: the run ends before it reads it", layout.primaryTop);
  std::string out = band(axis, report.series->primary, layout.primaryTop, "primary time");
  out += band(axis, report.series->secondary, layout.secondaryTop, "secondary time");
  if (report.series->primary.range) return out;
  std::string why = "no usable record";
  for (const FileFacts& file : report.files) {
    if (file.role != FileRole::ShipData) continue;
    why = fmt::format("no usable record in the ship data file {}", escapedText(file.name));
    if (file.state == FileState::WouldBeCreatedEmpty) {
      why += ": it does not exist, and the run would create it empty";
    } else if (file.exists && file.size == 0) {
      why += ": it is empty";
    } else if (report.series->recordsRejected > 0 && report.series->recordsRejected == report.series->recordsRead) {
      why += ": every record carries the missing-value mark";
    }
  }
  return out + rowText(why, layout.primaryTop);
}

std::string eventTitle(const EventFacts& event) {
  std::string title = fmt::format("line {}, tag {}, {}", event.line ? std::to_string(*event.line) : "-", event.tag,
                                  formatDayClock(event.day));
  const EventPlacement& placement = event.matchedByPrimary ? event.secondary : event.primary;
  const std::optional<double> nearest =
      event.primary.nearestDistance ? event.primary.nearestDistance : placement.nearestDistance;
  if (nearest) title += fmt::format(", nearest record {} away", formatDuration(*nearest));
  if (event.matchedByPrimary && event.matchedBySecondary) return title + ", matched";
  if (event.matchedByPrimary || event.matchedBySecondary) return title + ", matched by one time only";
  if (event.primary.where == EventWhere::NotMatched) return title + ", not matched: the run ends first";
  return title + ", no match";
}

// Each event a mark with its title; the least matched drawn last, on top.
// Without events, the row says why.
std::string eventMarks(const Axis& axis, const CheckReport& report, double top) {
  std::string out = fmt::format("<text x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"end\">events</text>\n",
                                plotLeft - 8.0, top + bandHeight * 0.65);
  if (report.events.empty()) {
    return out + rowText(report.eventsSummary ? "no event read: the event times file holds no complete event"
                                              : "the events are not read: the run ends before it reads them",
                         top);
  }
  const double middle = top + bandHeight / 2.0;
  for (const int level : {0, 1, 2}) {
    for (const EventFacts& event : report.events) {
      if ((event.matchedByPrimary ? 0 : 1) + (event.matchedBySecondary ? 0 : 1) != level) continue;
      const double x = axis.x(event.day);
      const std::string title = "<title>" + shown(eventTitle(event)) + "</title>";
      if (event.primary.where == EventWhere::NotMatched) {
        // The run ends before it matches: the event is read, neither matched nor not.
        out += fmt::format("<circle cx=\"{:.2f}\" cy=\"{:.1f}\" r=\"4\" fill=\"none\" stroke=\"#888\" "
                           "stroke-width=\"1.5\">{}</circle>\n",
                           x, middle, title);
        continue;
      }
      switch (level) {
        case 0:
          out += fmt::format("<circle cx=\"{:.2f}\" cy=\"{:.1f}\" r=\"4\" fill=\"{}\">{}</circle>\n", x, middle,
                             matchedColour, title);
          break;
        case 1:
          out += fmt::format("<path d=\"M{:.2f},{:.1f}l5,9h-10z\" fill=\"{}\">{}</path>\n", x, middle - 5.0,
                             partlyColour, title);
          break;
        default:
          out += fmt::format(
              "<path d=\"M{0:.2f},{1:.1f}l9,9m0,-9l-9,9\" stroke=\"{2}\" stroke-width=\"2.5\">{3}</path>\n", x - 4.5,
              middle - 4.5, unmatchedColour, title);
          break;
      }
    }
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
  double power = 1.0;
  for (int exponent = 0; exponent < 310; ++exponent, power *= 10.0) {
    for (const double factor : {1.0, 2.0, 5.0}) {
      if (span / (factor * power) <= mostTicks) return factor * power;
    }
  }
  return span;
}

// A day number on the axis; one too long to stand under its tick in full
// in scientific notation.
std::string dayLabel(double day) {
  const std::string whole = fmt::format("{:.0f}", day == 0.0 ? 0.0 : day);
  return whole.size() <= 12 ? whole : fmt::format("{:.6g}", day);
}

std::string dayAxis(const Axis& axis, double axisTop) {
  const double span = axis.to - axis.from;
  std::string out = fmt::format("<line x1=\"{:.1f}\" y1=\"{:.1f}\" x2=\"{:.1f}\" y2=\"{:.1f}\" stroke=\"#555\"/>\n",
                                plotLeft, axisTop, plotRight, axisTop);
  if (axis.empty) {
    return out + fmt::format(
                     "<text x=\"{:.1f}\" y=\"{:.1f}\" fill=\"#555\">no time to place: no record and no event "
                     "read</text>\n",
                     plotLeft, axisTop + 18.0);
  }
  if (!std::isfinite(span) || span <= 0.0) return out;
  const double step = tickStep(span);
  const double first = std::ceil(axis.from / step) * step;
  std::optional<double> lastDay;
  // Counted in integers: far from 0 a step may vanish against the day.
  for (int tick = 0; tick <= mostTicks + 1; ++tick) {
    const double day = first + tick * step + 0.0;  // + 0.0: no "-0"
    if (day > axis.to) break;
    const double x = axis.x(day);
    out += fmt::format("<line x1=\"{0:.2f}\" y1=\"{1:.1f}\" x2=\"{0:.2f}\" y2=\"{2:.1f}\" stroke=\"#555\"/>\n", x,
                       axisTop, axisTop + 5.0);
    if (step >= 1.0 || std::fabs(day) > 1e9) {
      out += fmt::format("<text x=\"{:.2f}\" y=\"{:.1f}\" text-anchor=\"middle\">{}</text>\n", x, axisTop + 18.0,
                         dayLabel(day));
      continue;
    }
    const std::string clock = formatDayClock(day);
    const std::size_t blank = clock.find(' ');
    out += fmt::format("<text x=\"{:.2f}\" y=\"{:.1f}\" text-anchor=\"middle\">{}</text>\n", x, axisTop + 18.0,
                       clock.substr(blank + 1, 5));
    const double dayNumber = std::floor(day + 1e-9) + 0.0;
    if (dayNumber != lastDay) {
      out += fmt::format("<text x=\"{:.2f}\" y=\"{:.1f}\" text-anchor=\"middle\" fill=\"#555\">day {}</text>\n", x,
                         axisTop + 33.0, dayLabel(dayNumber));
      lastDay = dayNumber;
    }
  }
  out += fmt::format("<text x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"end\" fill=\"#555\">{}</text>\n",
                     plotLeft - 24.0, axisTop + 18.0, step >= 1.0 ? "day" : "time of day");
  return out;
}

// Each within half the plot, so that the two never meet.
std::string strayMarks(const Axis& axis, double axisTop) {
  std::string out;
  const auto mark = [&](const Strays& strays, double x, const char* arrow, const char* anchor) {
    if (strays.count == 0) return;
    const std::vector<std::string> text =
        wrapToWidth(fmt::format("{} stray time(s) off the axis, to day {}", strays.count, formatDay(strays.farthest)),
                    (plotRight - plotLeft) / 2.0 - 24.0, plain, 1);
    out += fmt::format(
        "<text x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"{}\" fill=\"{}\">{} {}<title>left off the axis so that they "
        "do not squash the rest</title></text>\n",
        x, axisTop + 48.0, anchor, stopColour, arrow, xmlEscaped(text.front()));
  };
  mark(axis.below, plotLeft, "&#9664;", "start");
  mark(axis.above, plotRight, "&#9654;", "end");
  return out;
}

// Where reading stops early: the capacity cut of the events, the read limit
// of the series. A dashed line at the last time read, its label on the side
// where it fits.
std::string cutMarks(const Axis& axis, const CheckReport& report, const Layout& layout) {
  std::string out;
  const auto mark = [&](double day, double top, double bottom, const std::string& text) {
    const double x = axis.x(day);
    const char* anchor = x - drawnWidth(text, small) >= sideMargin ? "end" : "start";
    out += fmt::format(
        "<line x1=\"{0:.2f}\" y1=\"{1:.1f}\" x2=\"{0:.2f}\" y2=\"{2:.1f}\" stroke=\"{3}\" stroke-width=\"2\" "
        "stroke-dasharray=\"4,3\"><title>{4}</title></line>\n"
        "<text x=\"{0:.2f}\" y=\"{5:.1f}\" text-anchor=\"{6}\" fill=\"{3}\" font-size=\"10\">{4}</text>\n",
        x, top, bottom, stopColour, xmlEscaped(text), top - 2.0, anchor);
  };
  if (report.eventsSummary && report.eventsSummary->capacityReached && !report.events.empty()) {
    const EventsSummary& summary = *report.eventsSummary;
    mark(report.events.back().day, layout.eventsTop, layout.eventsTop + bandHeight,
         summary.firstLineNotRead ? fmt::format("capacity: events from line {} not read", *summary.firstLineNotRead)
                                  : std::string("capacity: later events not read"));
  }
  if (report.series && report.series->readLimitReached && report.series->primary.range) {
    const SeriesSummary& series = *report.series;
    mark(series.primary.range->to, layout.primaryTop, layout.secondaryTop + bandHeight,
         series.firstLineNotRead ? fmt::format("read limit: records from line {} not read", *series.firstLineNotRead)
                                 : std::string("read limit: later records not read"));
  }
  return out;
}

std::string legend(double y) {
  std::string out;
  double x = plotLeft;
  const auto entry = [&](const std::string& mark, std::string_view text) {
    out += mark + fmt::format("\n<text x=\"{:.1f}\" y=\"{:.1f}\">{}</text>\n", x + 17.0, y, text);
    x += 34.0 + drawnWidth(text, plain);
  };
  const auto box = [&](const char* colour) {
    return fmt::format("<rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"12\" height=\"12\" fill=\"{}\" stroke=\"#888\" "
                       "stroke-width=\"0.5\"/>",
                       x, y - 10.0, colour);
  };
  entry(box(recordsColour), "records");
  entry(box(reachColour), "within the match window");
  entry(box(gapColour), "gap beyond the window");
  entry(box(noRecordsColour), "no records");
  entry(fmt::format("<circle cx=\"{:.1f}\" cy=\"{:.1f}\" r=\"4\" fill=\"{}\"/>", x + 6.0, y - 4.0, matchedColour),
        "matched");
  entry(fmt::format("<path d=\"M{:.1f},{:.1f}l5,9h-10z\" fill=\"{}\"/>", x + 6.0, y - 9.0, partlyColour),
        "by one time only");
  entry(fmt::format("<path d=\"M{:.1f},{:.1f}l9,9m0,-9l-9,9\" stroke=\"{}\" stroke-width=\"2.5\"/>", x + 1.5, y - 8.5,
                    unmatchedColour),
        "no match");
  return out;
}

// The headline's lines, one below the other; gives where they end.
double drawHeadline(const std::vector<HeadlineLine>& lines, std::string& out) {
  double y = 0.0;
  for (const HeadlineLine& line : lines) {
    y += line.style.size + (line.startsGroup ? 8.0 : 5.0);
    out += fmt::format("<text x=\"{:.1f}\" y=\"{:.1f}\" class=\"headline\" fill=\"{}\"{}{}>{}</text>\n", sideMargin, y,
                       line.colour, line.style.bold ? " font-weight=\"bold\"" : "",
                       line.style.size != plain.size ? fmt::format(" font-size=\"{:.0f}\"", line.style.size) : "",
                       xmlEscaped(line.text));
  }
  return y;
}

}  // namespace

std::string renderSvg(const CheckReport& report) {
  const Axis axis = axisFor(report);
  std::string body;
  const Layout layout(drawHeadline(headlineOf(report, width - 2.0 * sideMargin), body));
  body += seriesBands(axis, report, layout);
  body += eventMarks(axis, report, layout.eventsTop);
  body += cutMarks(axis, report, layout);
  body += dayAxis(axis, layout.axisTop);
  body += strayMarks(axis, layout.axisTop);
  body += legend(layout.legendBase);
  return fmt::format(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{0:.0f}\" height=\"{1:.0f}\" viewBox=\"0 0 {0:.0f} "
             "{1:.0f}\" font-family=\"DejaVu Sans, Verdana, sans-serif\" font-size=\"{2:.0f}\">\n"
             "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n",
             width, layout.height, plain.size) +
         body + "</svg>\n";
}

}  // namespace shipmatch::check
