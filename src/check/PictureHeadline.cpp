/*
 * Builds the picture's headline as styled lines, each text wrapped to the given width by Lines.
 * The run directory comes first as a title. Next is the exit status with the verdict sentence, in
 * a colour chosen by that status. Unless the status is checkNothingToFix, the findings of the
 * worst severity present follow in reading order, at most headlineFindings of them, with a line
 * counting the rest. A line of event and record counts comes last. Lines keeps the order of the
 * add calls, so the order of calls in headlineOf is the order drawn.
 */
#include "check/PictureHeadline.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <numeric>

#include "check/FindingList.h"
#include "check/ReportNames.h"
#include "check/ShownText.h"
#include "check/TextRender.h"
#include "check/Verdict.h"

namespace shipmatch::check {
namespace {

constexpr TextStyle titleStyle{15.0, true};
constexpr TextStyle verdictStyle{12.0, true};
constexpr TextStyle bodyStyle{};
// Indexed by the exit status clamped to 0..3, so statuses 2 and 3 share a colour and any status
// above 3 takes the last one.
constexpr std::array<const char*, 4> statusColours{"#333", "#8a5a00", "#d55e00", "#d55e00"};

class Lines {
 public:
  explicit Lines(double width) : width_(width) {}
  // Only the first wrapped line of one add keeps `group`, so a text wrapped over three lines opens
  // one group, not three.
  void add(std::string_view text, TextStyle style, const char* colour, std::size_t mostLines, bool group) {
    for (std::string& line : wrapToWidth(text, width_, style, mostLines)) {
      lines_.push_back(HeadlineLine{std::move(line), style, colour, group});
      group = false;
    }
  }
  // Moves the lines out and leaves the collector empty, so call it once, after the last add.
  std::vector<HeadlineLine> take() { return std::move(lines_); }

 private:
  double width_;
  std::vector<HeadlineLine> lines_;
};

// As the text report has it, without what the run would do: severity,
// place, message, and what to change where.
std::string findingText(const Finding& finding) {
  std::string text = fmt::format("{}: ", severityName(finding.severity));
  if (finding.place) text += placeText(*finding.place) + ": ";
  text += shownMessage(finding.message);
  if (!finding.hint.empty()) {
    text += " -- to do: ";
    if (finding.hintPlace) text += placeText(*finding.hintPlace) + ": ";
    text += shownMessage(finding.hint);
  }
  return text;
}

std::string plural(int count, std::string_view one, std::string_view many) {
  return fmt::format("{} {}", count, count == 1 ? one : many);
}

// "52 of 80 events unmatched; records: 4320 read, 4300 kept, 20 rejected".
std::string countsText(const CheckReport& report) {
  std::string text;
  // Counts events matched by exactly one of the two times: the != holds when one flag is set and
  // the other is not.
  const auto byOneTime = std::count_if(report.events.begin(), report.events.end(), [](const EventFacts& event) {
    return event.matchedByPrimary != event.matchedBySecondary;
  });
  // Only the first event is looked at, since its primary placement is NotMatched when the run ends
  // before matching. No events at all counts as matched, so the summary branch decides.
  const bool matched = report.events.empty() || report.events.front().primary.where != EventWhere::NotMatched;
  if (!matched) {
    text = fmt::format("{} read, not matched: the run ends first",
                       plural(static_cast<int>(report.events.size()), "event", "events"));
  } else if (report.eventsSummary || !report.events.empty()) {
    // On a failure the events read are shown without a summary: counted here.
    const int read = report.eventsSummary ? report.eventsSummary->eventsRead : static_cast<int>(report.events.size());
    // Taken from the summary when there is one; otherwise events matched by neither time are
    // counted, so 5 read with 2 matched by neither gives "2 of 5 events unmatched".
    const auto unmatched =
        report.eventsSummary ? report.eventsSummary->unmatched
                             : std::count_if(report.events.begin(), report.events.end(), [](const EventFacts& event) {
                                 return !event.matchedByPrimary && !event.matchedBySecondary;
                               });
    text = fmt::format("{} of {} unmatched", unmatched, plural(read, "event", "events"));
    if (byOneTime > 0) text += fmt::format(", {} matched by one time only", byOneTime);
    // Each limit is mentioned only when the summary says reading stopped at it.
    if (report.eventsSummary && report.eventsSummary->capacityReached) text += ", more not read (capacity)";
  } else {
    text = "events not read";
  }
  if (report.series) {
    const SeriesSummary& series = *report.series;
    text += fmt::format("; records: {} read, {} kept, {} rejected by the missing-value mark", series.recordsRead,
                        series.recordsStored, series.recordsRejected);
    if (series.readLimitReached) text += ", more not read (read limit)";
  } else {
    text += "; records not read";
  }
  return text;
}

}  // namespace

std::vector<HeadlineLine> headlineOf(const CheckReport& report, double width) {
  Lines lines(width);
  // The directory is escaped before wrapping, so its width is measured on the text as shown, in at
  // most two lines.
  lines.add(escapedText(report.runDirectory), titleStyle, "#000", 2, false);
  const int status = checkExitStatus(report);
  const char* colour = statusColours[static_cast<std::size_t>(std::clamp(status, 0, 3))];
  lines.add(fmt::format("exit {}: {}", status, verdictSentence(report)), verdictStyle, colour, 3, true);

  if (status != checkNothingToFix) {
    // The findings that give the status, in reading order.
    const std::vector<const Finding*> ordered = inReadingOrder(listFindings(report).listed);
    // Severity is ordered Note < Warning < Error, so std::max finds the worst; with no findings it
    // stays Note and the loop shows nothing.
    Severity worst = Severity::Note;
    for (const Finding* finding : ordered) worst = std::max(worst, finding->severity);
    std::size_t shown = 0;
    for (const Finding* finding : ordered) {
      // Skips rather than stops, so findings of the worst severity are picked wherever they fall
      // in reading order; the first one shown opens a group.
      if (finding->severity != worst || shown == headlineFindings) continue;
      lines.add(findingText(*finding), bodyStyle, "#333", 3, shown == 0);
      ++shown;
    }
    const std::array<int, 3> counts = countFindings(report);
    // All three counts from countFindings are summed, less the findings shown: counts {1, 2, 4}
    // with 3 shown give "and 4 more findings".
    const int more = std::accumulate(counts.begin(), counts.end(), 0) - static_cast<int>(shown);
    if (more > 0) {
      lines.add(fmt::format("and {} more {}: the text report lists them", more, more == 1 ? "finding" : "findings"),
                bodyStyle, "#555", 1, false);
    }
  }
  lines.add(countsText(report), bodyStyle, "#333", 2, true);
  return lines.take();
}

}  // namespace shipmatch::check
