// The three renderings of a small hand-made report.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <sys/stat.h>

#include "CheckTestSupport.h"
#include "check/Inspection.h"
#include "check/JsonRender.h"
#include "check/ShownText.h"
#include "check/SvgRender.h"
#include "check/TextRender.h"
#include "check/Verdict.h"
#include "support/TestSupport.h"

namespace shipmatch::check {
namespace {

// Tag is the last digit of the line number. For each time, the placement is kept only when that
// time did not match; a matched time gets a default EventPlacement.
EventFacts eventAt(int line, double day, bool primary, bool secondary, EventPlacement placement) {
  EventFacts event;
  event.line = line;
  event.tag = line % 10;
  event.hour = 6;
  event.day = day;
  event.matchedByPrimary = primary;
  event.matchedBySecondary = secondary;
  event.primary = primary ? EventPlacement{} : placement;
  event.secondary = secondary ? EventPlacement{} : placement;
  return event;
}

// A series from `from` to `to` with a gap in each of `gaps` intervals, and
// events spread over it, some in the gaps.
CheckReport handMadeReport(double from, double to, int gaps) {
  // The directory name holds '<', '&' and spaces, so each rendering has to escape it for its own
  // format.
  CheckReport report;
  report.runDirectory = "/data/run <17> & co";
  // There is one finding of each severity: the first has file, line and column, the second a file
  // alone, the third no place at all. The JSON test checks the null line and the null place that
  // result.
  report.findings.push_back(Finding{Severity::Error, FindingKind::RunNumberOutOfRange, Place{"mom.inp", 2, 1},
                                    "run number 1000 is outside 0 to 999", "stop quietly"});
  report.findings.push_back(
      Finding{Severity::Warning, FindingKind::InputWouldBeCreatedEmpty, Place{"times017.dat", {}, {}}, "missing", "create it"});
  report.findings.push_back(Finding{Severity::Note, FindingKind::GapLongerThanWindow, std::nullopt, "a gap", "no match"});
  report.config = ConfigFacts{1000, Place{"mom.inp", 2, 1}, "***", "cruise.dat", false, "", 0};
  FileFacts file;
  file.role = FileRole::ShipData;
  file.name = "cruise.dat";
  file.resolvedName = "/data/run/cruise.dat";
  file.state = FileState::Regular;
  file.exists = true;
  file.size = 1234;
  file.modified = FileTime{1800000000, 5};
  report.files.push_back(file);

  SeriesSummary series;
  series.recordsRead = 1000;
  series.recordsStored = 990;
  series.recordsRejected = 10;
  // The range is cut into 2*gaps+1 equal pieces that alternate interval, gap, interval, and start
  // and end with an interval. For 201.25 to 201.55 with one gap, step is 0.1: intervals
  // 201.25–201.35 and 201.45–201.55, and gap 201.35–201.45.
  const double step = (to - from) / (2 * gaps + 1);
  for (TimeCoverage* coverage : {&series.primary, &series.secondary}) {
    coverage->range = TimeSpan{from, to};
    for (int i = 0; i <= gaps; ++i) {
      coverage->intervals.push_back(TimeSpan{from + 2 * i * step, from + (2 * i + 1) * step});
      if (i < gaps) coverage->gaps.push_back(Gap{from + (2 * i + 1) * step, from + (2 * i + 2) * step});
    }
  }
  report.series = series;
  for (int i = 0; i < 200; ++i) {
    // The 200 days are evenly spaced from half a step before `from` (i = 0) to half a step after
    // `to` (i = 199). So the first event lies before the series and the last after it.
    const double day = from - step / 2 + (to - from + step) * i / 199.0;
    // This is the index of the piece the day falls in; odd pieces are gaps. Days just before
    // `from` give a quotient between -0.5 and 0, which truncates to 0, so they are not counted as
    // in a gap.
    const bool inGap = static_cast<long>((day - from) / step) % 2 == 1;
    EventPlacement placement;
    placement.where = day < from ? EventWhere::BeforeSeries : day > to ? EventWhere::AfterSeries : EventWhere::InGap;
    placement.nearestDistance = 0.1;
    if (placement.where == EventWhere::InGap) placement.gap = Gap{from, to};
    // The primary time matches only inside an interval. The secondary time also matches every
    // third event, wherever it lies, so the two coverages disagree.
    const bool matched = !inGap && day >= from && day <= to;
    report.events.push_back(eventAt(i + 1, day, matched, matched || i % 3 == 0, placement));
  }
  // The SVG headline test reads "50 of 200 events unmatched" from these counts.
  report.eventsSummary = EventsSummary{200, false, std::nullopt, 120, 150, 50};
  // A fatal outcome with status 59 and a diagnostic line. The text verdict turns this into "the
  // run would fail (status 59)" and quotes the line before "(then a traceback)".
  report.outcome.kind = OutcomeKind::Fatal;
  report.outcome.exitStatus = 59;
  report.outcome.diagnosticLines = {"forrtl: severe (59): list-directed I/O syntax error, unit 2, file /data/run/cruise.dat"};
  report.outcome.resultFile = ResultFileFacts{"/data/run/shipcr017.dat", true, 470, FileTime{1700000000, 0},
                                              ResultFate::LeftAsItIs, 0, false,
                                              ResultDifference{3, 14, Place{"times017.dat", 3, {}}, "clock"}};
  return report;
}

// What `command` writes on standard output.
std::string outputOf(const std::string& command) {
  // pclose is the deleter, so the pipe is closed and the child reaped on every return. If popen
  // fails, the result is an empty string.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  std::string output;
  if (!pipe) return output;
  char chunk[4096];
  while (std::fgets(chunk, sizeof chunk, pipe.get()) != nullptr) output += chunk;
  return output;
}

// A copy of examples/run in `dir`, with `shipPath` on the path line of mom.inp.
std::string exampleRunNaming(const TempDir& dir, const std::string& shipPath) {
  const std::string run = dir.file("run");
  // The copy and the later mom.inp rewrite both work inside `dir`, so the example in the source
  // tree is left untouched.
  EXPECT_EQ(std::system(("cp -r '" + std::string(SHIPMATCH_SOURCE_DIR) + "/examples/run' '" + run + "'").c_str()), 0);
  // mom.inp is rewritten as title, run number 17, then the ship path line.
  writeFile(run + "/mom.inp", "title\n17\n" + shipPath + "\n");
  return run;
}

// The report is rendered with and without events; the "events" key must be present exactly when
// they were asked for.
TEST(JsonRenderTest, ParsesAndFollowsTheSchema) {
  const CheckReport report = handMadeReport(201.25, 201.55, 1);
  for (const bool events : {false, true}) {
    const std::string text = renderJson(report, events, "9.9.9");
    EXPECT_TRUE(followsTheSchema(text));
    const auto json = nlohmann::json::parse(text);
    EXPECT_EQ(json["schema"], "shipmatch-check/2");
    EXPECT_EQ(json["checkerVersion"], "9.9.9");
    EXPECT_EQ(json["runDirectory"], report.runDirectory);
    EXPECT_EQ(json["verdict"]["exitStatus"], checkRunStops);
    EXPECT_EQ(json["verdict"]["counts"]["warning"], 1);
    EXPECT_EQ(json["outcome"]["kind"], "fatal");
    EXPECT_EQ(json["outcome"]["exitStatus"], 59);
    EXPECT_EQ(json["outcome"]["diagnosticLines"][0], report.outcome.diagnosticLines[0]);
    EXPECT_EQ(json["outcome"]["resultFile"]["fate"], "left-as-it-is");
    EXPECT_EQ(json["outcome"]["resultFile"]["modified"]["utc"], "2023-11-14T22:13:20.000000000Z");
    EXPECT_EQ(json["outcome"]["resultFile"]["current"], false);
    EXPECT_EQ(json["outcome"]["resultFile"]["firstDifference"]["column"], 14);
    EXPECT_EQ(json["outcome"]["resultFile"]["firstDifference"]["eventPlace"]["line"], 3);
    const auto& findings = json["findings"];
    ASSERT_EQ(findings.size(), 3u);
    EXPECT_EQ(findings[0]["severity"], "error");
    EXPECT_EQ(findings[0]["place"]["line"], 2);
    // Finding 1 has a file but no line, so its line is null. Finding 2 has no place, so the whole
    // place is null.
    EXPECT_TRUE(findings[1]["place"]["line"].is_null());
    EXPECT_TRUE(findings[2]["place"].is_null());
    EXPECT_EQ(json["config"]["runCode"], "***");
    EXPECT_EQ(json["files"][0]["state"], "regular");
    EXPECT_EQ(json["series"]["primary"]["gaps"].size(), 1u);
    EXPECT_EQ(json.contains("events"), events);
    if (events) {
      EXPECT_EQ(json["events"].size(), 200u);
      // The first hand-made event lies half a step before the series, so its primary placement is
      // before-series.
      EXPECT_EQ(json["events"][0]["primary"]["where"], "before-series");
    }
  }
}

// Bytes that are not UTF-8 are replaced, control bytes escaped, and a
// kind found many times lists its first few.
TEST(JsonRenderTest, HostileTextAndManyFindingsStayBounded) {
  CheckReport report;
  // Both bytes are invalid UTF-8. The last check expects each to become its own three-byte
  // replacement sequence.
  report.runDirectory = "/data/\xff\xfe";
  // There are twenty findings of one kind. Only the first five are listed, and the other fifteen
  // are given as a count under findingsNotListed.
  for (int line = 1; line <= 20; ++line) {
    report.findings.push_back(Finding{Severity::Warning, FindingKind::ValueRefused, Place{"ship.dat", line, 1}, "\x1b", "w"});
  }
  const std::string text = renderJson(report, false, "1");
  EXPECT_TRUE(followsTheSchema(text));
  const auto json = nlohmann::json::parse(text);
  EXPECT_EQ(json["findings"].size(), 5u);
  EXPECT_EQ(json["findingsNotListed"], nlohmann::json::parse(R"([{"kind": "value-refused", "count": 15}])"));
  EXPECT_NE(text.find("\\u001b"), std::string::npos);

  // With 3000 gaps the series has 3001 intervals. Each list is capped at 1000 entries, while
  // gapCount and intervalCount keep the full numbers.
  const std::string gappy = renderJson(handMadeReport(100.0, 247.0, 3000), false, "1");
  EXPECT_TRUE(followsTheSchema(gappy));
  const auto series = nlohmann::json::parse(gappy)["series"]["primary"];
  EXPECT_EQ(series["gaps"].size(), 1000u);
  EXPECT_EQ(series["gapCount"], 3000);
  EXPECT_EQ(series["intervals"].size(), 1000u);
  EXPECT_EQ(series["intervalCount"], 3001);
  EXPECT_EQ(json["runDirectory"], "/data/\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(TextRenderTest, FindingLinesPlacesAndVerdict) {
  const CheckReport report = handMadeReport(201.25, 201.55, 1);
  // The first option turns colour off, so not one ESC byte may appear in the text.
  const std::string plain = renderText(report, TextOptions{false, true});
  EXPECT_EQ(plain.find('\x1b'), std::string::npos);
  // The form is place: severity: kind: message, then " -- run would " and the finding's
  // consequence.
  EXPECT_NE(plain.find("mom.inp:2:1: error: run-number-out-of-range: run number 1000 is outside 0 to 999 -- run "
                       "would stop quietly\n"),
            std::string::npos);
  // A finding with no place starts its line at the severity.
  EXPECT_NE(plain.find("\nnote: gap-longer-than-window: a gap -- run would no match\n"), std::string::npos);
  EXPECT_NE(plain.find("the run would print (then a traceback):\n  forrtl: severe (59)"), std::string::npos);
  EXPECT_NE(plain.find("before the series"), std::string::npos);
  EXPECT_NE(plain.find("\nper event:\n"), std::string::npos);
  EXPECT_NE(plain.find(": left as it is; it differs from what its inputs give at line 3 column 14 (clock of the event "
                       "at times017.dat:3)\n"),
            std::string::npos);
  // The search starts back from just before the final newline, so it finds the start of the last
  // line.
  const std::string lastLine = plain.substr(plain.rfind('\n', plain.size() - 2) + 1);
  EXPECT_EQ(lastLine, "verdict: " + verdictSentence(report) + "\n");
  // One finding of each severity, plus the fatal outcome with status 59, give this sentence.
  EXPECT_EQ(verdictSentence(report), "1 error, 1 warning, 1 note: the run would fail (status 59)");

  // With colour on, the severity word is wrapped in bold red and a reset.
  const std::string coloured = renderText(report, TextOptions{true, false});
  EXPECT_NE(coloured.find("\x1b[1;31merror\x1b[0m"), std::string::npos);
}

TEST(ShownTextTest, ControlBytesAreEscapedAndLongTextsCut) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"plain 201.25 \xc3\xa9t\xc3\xa9", "plain 201.25 \xc3\xa9t\xc3\xa9"},
      {"a\rb\tc\nd", "a\\rb\\tc\\nd"},
      {"\x1b[2Jforged", "\\x1b[2Jforged"},
      {std::string("nul\0bel\x07" "del\x7f", 12), "nul\\x00bel\\x07del\\x7f"},
      {"\xef\xbb\xbf" "17", "<BOM>17"},
      {"c1 \xc2\x9b and raw \x9b", "c1 \\u009b and raw \\x9b"},
      {"overlong \xc0\xaf, cut \xe2\x82", "overlong \\xc0\\xaf, cut \\xe2\\x82"},
      {"back\\slash", "back\\\\slash"},
  };
  for (const Case& c : cases) EXPECT_EQ(escapedText(c.text), c.shown) << c.shown;

  // By default 40 characters are kept and the rest counted: 100 − 40 = 60.
  EXPECT_EQ(cutText(std::string(100, 'a')), std::string(40, 'a') + "...(60 more)");
  // The limit counts characters, not bytes: three two-byte characters cut at 2 leave one more.
  EXPECT_EQ(cutText("\xc3\xa9\xc3\xa9\xc3\xa9", 2), "\xc3\xa9\xc3\xa9...(1 more)");
  // Only the quoted part is cut, to 40 characters, and then escaped: 40 CRs show as 40 "\r", and
  // 5000 − 40 = 4960 more. The text outside the quotes is escaped but not cut.
  const std::string message = shownMessage("the value \"" + std::string(5000, '\r') + "\" is cut \x1b");
  std::string escapes;
  for (int i = 0; i < 40; ++i) escapes += "\\r";
  EXPECT_EQ(message, "the value \"" + escapes + "...(4960 more)\" is cut \\x1b");
  // A message with no quotes is cut at 400 characters plus "...", so it never grows beyond 403
  // bytes.
  EXPECT_LE(shownMessage(std::string(100000, 'x')).size(), 403u);

  // For JSON, which escapes for itself: the same cuts, the bytes as they are.
  const std::string raw = "the value \"" + std::string(5000, '\r') + "\" is cut, \"\xc3\xa9\xff\"";
  EXPECT_EQ(boundedMessage(raw), "the value \"" + std::string(40, '\r') + "...(4960 more)\" is cut, \"\xc3\xa9\xff\"");
  // Lengths are counted in characters, an invalid byte counting as one: the 5000 CRs, then "é"
  // plus 0xff, which is 2.
  EXPECT_EQ(quotedLengths(raw), (std::vector<std::size_t>{5000, 2}));
  EXPECT_EQ(boundedMessage(std::string(1000, 'x')), std::string(400, 'x') + "...");
  // Each 0xff counts as one character. Keeping 2 leaves one 0xff and "é", so 2 more.
  EXPECT_EQ(cutRawText(std::string(3, '\xff') + "\xc3\xa9", 2), "\xff\xff...(2 more)");
}

// Places open from the current directory; findings are read by file, then
// line; a kind found a thousand times lists its first few; no byte of the
// directory's files reaches the terminal raw.
TEST(TextRenderTest, PlacesOrderBoundsAndEscapes) {
  CheckReport report;
  report.runDirectory = "/data/run017";
  const auto at = [](const char* file, int line) { return Place{file, line, {}}; };
  report.findings.push_back(Finding{Severity::Warning, FindingKind::DecimalComma, at("times017.dat", 9), "m", "w"});
  report.findings.push_back(Finding{Severity::Note, FindingKind::TimesRepeated, at("times017.dat", 2), "m", "w"});
  report.findings.push_back(Finding{Severity::Note, FindingKind::GapLongerThanWindow, at("/abs/ship.dat", 1), "m", "w"});
  // The message carries an OSC title sequence, a BEL and a CR; all must come out escaped.
  report.findings.push_back(Finding{Severity::Note, FindingKind::RunNumberLogical, at("mom.inp", 3), "\"\x1b]0;owned\x07\r\" read", "w"});
  for (int line = 10; line < 1010; ++line) {
    report.findings.push_back(Finding{Severity::Note, FindingKind::ValueRefused, at("ship.dat", line), "m", "w"});
  }
  report.config = ConfigFacts{17, at("mom.inp", 2), "017", "\x1b[31mship\r.dat", false, "", 0};
  // The third option is put before each relative place; the absolute /abs/ship.dat is left as it
  // is.
  const std::string text = renderText(report, TextOptions{false, false, "run017/"});
  // The only control byte allowed in the output is newline.
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(c == '\n' || (byte >= 0x20 && byte != 0x7f)) << static_cast<int>(byte);
  }
  const std::vector<std::string> inOrder = {
      "run017/times017.dat:2: note: times-repeated", "run017/times017.dat:9: warning: decimal-comma",
      "/abs/ship.dat:1: note: gap-longer-than-window",
      "run017/mom.inp:3: note: run-number-logical: \"\\x1b]0;owned\\x07\\r\" read", "run017/ship.dat:10:", "run017/ship.dat:14:",
      "value-refused: 995 more finding(s) of this kind, not listed\n",
      "ship data path \"\\x1b[31mship\\r.dat\" (run number at run017/mom.inp:2)"};
  // Each piece is searched for after the end of the previous match, so the order is checked as
  // well as the presence.
  std::size_t from = 0;
  for (const std::string& piece : inOrder) {
    const std::size_t found = text.find(piece, from);
    ASSERT_NE(found, std::string::npos) << piece << "\n" << text;
    from = found + piece.size();
  }
  EXPECT_EQ(text.find("run017/ship.dat:15:"), std::string::npos);
  // Even with 1000 findings, the text stays under 4 KB.
  EXPECT_LT(text.size(), 4096u);
}

// The SVG is valid XML and renders to a picture, for a whole cruise of 147
// days with many gaps as for a single day.
TEST(SvgRenderTest, ParsesAndRenders) {
  struct Case {
    const char* name;
    double from;
    double to;
    int gaps;
  };
  // The cases cover 147 days with 300 gaps, a fraction of one day, and a range of zero width.
  const Case cases[] = {{"cruise", 100.0, 247.0, 300}, {"day", 201.25, 201.55, 1}, {"one instant", 5.0, 5.0, 0}};
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string svg = dir.file(std::string(c.name) + ".svg");
    const std::string png = dir.file(std::string(c.name) + ".png");
    writeFile(svg, renderSvg(handMadeReport(c.from, c.to, c.gaps)));
    // Both tools are run through the shell, and each must exit with 0; rsvg-convert must then have
    // written a PNG of more than 1000 bytes.
    EXPECT_EQ(std::system(("xmllint --noout '" + svg + "'").c_str()), 0);
    EXPECT_EQ(std::system(("rsvg-convert -o '" + png + "' '" + svg + "'").c_str()), 0);
    struct stat info {};
    ASSERT_EQ(::stat(png.c_str(), &info), 0);
    EXPECT_GT(info.st_size, 1000);
  }
}

// What a reader sees in the picture of examples/run, placed by the picture's
// own axis labels: the gap colour inside the gap 08:12 to 11:01, the matched
// colour at the matched event of 07:00:51, the no-match colour at 09:24:39.
TEST(SvgRenderTest, ThePictureOfTheExampleShowsGapAndMatches) {
  TempDir dir;
  const std::string svg = renderSvg(inspectRunDirectory(std::string(SHIPMATCH_SOURCE_DIR) + "/examples/run"));
  writeFile(dir.file("run.svg"), svg);
  ASSERT_EQ(std::system(("rsvg-convert -o '" + dir.file("run.png") + "' '" + dir.file("run.svg") + "'").c_str()), 0);

  // Every HH:MM tick label's x position is read straight from the SVG, so the points below follow
  // the picture's own layout.
  std::map<int, double> tickX;  // minutes of the day -> x
  const std::regex tick(R"re(<text x="([0-9.]+)"[^>]*>(\d\d):(\d\d)</text>)re");
  for (std::sregex_iterator it(svg.begin(), svg.end(), tick), end; it != end; ++it) {
    tickX[std::stoi((*it)[2]) * 60 + std::stoi((*it)[3])] = std::stod((*it)[1]);
  }
  ASSERT_GE(tickX.size(), 2u);
  const auto [firstMinute, firstX] = *tickX.begin();
  const auto [lastMinute, lastX] = *tickX.rbegin();
  // This interpolates linearly between the first and last ticks; a time halfway between them in
  // minutes lands halfway between their x positions.
  const auto xAt = [&](int hour, int minute, int second) {
    const double minutes = hour * 60 + minute + second / 60.0;
    return firstX + (minutes - firstMinute) / (lastMinute - firstMinute) * (lastX - firstX);
  };
  const auto rowOf = [&](const char* label) {
    std::smatch found;
    std::regex_search(svg, found, std::regex(std::string(R"re(<text x="[0-9.]+" y="([0-9.]+)"[^>]*>)re") + label));
    return found.empty() ? 0.0 : std::stod(found[1]) - 4.0;  // the middle of the band beside the label
  };
  // 09:36 lies inside the 08:12–11:01 gap, so it is sampled on both time bands; the two events are
  // sampled on the events band.
  const std::string points = fmt::format("{:.1f},{:.1f} {:.1f},{:.1f} {:.1f},{:.1f} {:.1f},{:.1f}", xAt(9, 36, 0),
                                         rowOf("primary time"), xAt(9, 36, 0), rowOf("secondary time"),
                                         xAt(7, 0, 51), rowOf("events"), xAt(9, 24, 39), rowOf("events"));
  const std::string command = std::string("python3 '") + SHIPMATCH_SOURCE_DIR + "/tests/check/png_colours.py' '" +
                              dir.file("run.png") + "' " + points;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  ASSERT_TRUE(pipe);
  std::string colours;
  char chunk[256];
  while (std::fgets(chunk, sizeof chunk, pipe.get()) != nullptr) colours += chunk;
  // One colour per point, in order: gap, gap, matched, no-match.
  EXPECT_EQ(colours, "#cc79a7\n#cc79a7\n#009e73\n#d55e00\n");
}

// Far from 0 a step of the axis vanishes against the day: the ticks still
// end. A stray time (a header read as day -1) stays off the axis, marked at
// its edge; no label reads "-0".
TEST(SvgRenderTest, HugeTimesAndStraysKeepTheAxis) {
  // At 1e20 a step is lost against the day itself. The bound on size shows the tick loop still
  // ends.
  const std::string huge = renderSvg(handMadeReport(1e20, 1e20 + 3e5, 1));
  EXPECT_LT(huge.size(), 200000u);

  CheckReport report = handMadeReport(201.25, 201.55, 1);
  for (TimeCoverage* coverage : {&report.series->primary, &report.series->secondary}) {
    // An interval at day -1 is put before the cruise. It must be reported as a stray and marked at
    // the axis edge, not stretch the axis.
    coverage->intervals.insert(coverage->intervals.begin(), TimeSpan{-1.0, -1.0});
  }
  const std::string svg = renderSvg(report);
  EXPECT_NE(svg.find("1 stray time(s) off the axis, to day -1.000000"), std::string::npos);
  EXPECT_EQ(svg.find(">-0<"), std::string::npos);
  EXPECT_NE(svg.find(">day 201</text>"), std::string::npos);  // the axis is of the cruise, not of day -1 on
  EXPECT_NE(svg.find("<title>line 1, tag 1, "), std::string::npos);
  EXPECT_NE(svg.find(">error: mom.inp:2:1: run number 1000 is outside 0 to 999"), std::string::npos);
}

// A report with no series, events or findings must still give well-formed XML.
TEST(SvgRenderTest, AnEmptyReportStillMakesAPicture) {
  TempDir dir;
  writeFile(dir.file("empty.svg"), renderSvg(CheckReport{}));
  EXPECT_EQ(std::system(("xmllint --noout '" + dir.file("empty.svg") + "'").c_str()), 0);
}

// A run that completes (status 0) with a result of no use says so in its
// verdict, with the first error, shown as the text shows it.
TEST(VerdictTest, ACompleteRunWithAnErrorSaysItsResultIsOfNoUse) {
  struct Case {
    const char* name;
    std::vector<Finding> findings;
    OutcomeKind outcome;
    std::string verdict;
  };
  const Finding unmatched{Severity::Error, FindingKind::EveryEventUnmatched, Place{"times017.dat", 1, {}},
                          "none of the 3 event(s) has a record within the match window by either time", "w"};
  const Finding gap{Severity::Note, FindingKind::GapLongerThanWindow, std::nullopt, "a gap", "w"};
  const Finding hostile{Severity::Error, FindingKind::InputWouldBeCreatedEmpty, Place{"x", {}, {}},
                        "the ship data file \"\x1b[2J" + std::string(100, 'x') + "\" does not exist", "w"};
  // The hostile message's quoted part is the four characters of "\x1b[2J" plus 100 x's. Cut to 40
  // characters, that keeps 36 x's and leaves 104 − 40 = 64 more, and the ESC is escaped.
  const Case cases[] = {
      {"every event unmatched", {gap, unmatched}, OutcomeKind::Complete,
       "1 error, 1 note: the run would complete (status 0), but its result is not usable: none of the 3 event(s) "
       "has a record within the match window by either time"},
      {"notes alone", {gap}, OutcomeKind::Complete, "1 note: the run would complete (status 0)"},
      {"a quiet stop tells no more", {unmatched}, OutcomeKind::QuietStop,
       "1 error: the run would stop quietly (status 0, nothing printed)"},
      {"hostile text escaped and cut", {hostile}, OutcomeKind::Complete,
       "1 error: the run would complete (status 0), but its result is not usable: the ship data file "
       "\"\\x1b[2J" + std::string(36, 'x') + "...(64 more)\" does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckReport report;
    report.findings = c.findings;
    report.outcome.kind = c.outcome;
    EXPECT_EQ(verdictSentence(report), c.verdict);
  }
}

// --help, the man page, the README and the JSON notes give each exit status
// the same words.
TEST(VerdictTest, TheExitStatusesReadTheSameEverywhere) {
  const std::string source = SHIPMATCH_SOURCE_DIR;
  // The backslash of the man page's "\-" is removed, and newlines become spaces, so a sentence
  // wrapped across lines still matches.
  const auto flowing = [](std::string text) {
    for (std::size_t at = text.find("\\-"); at != std::string::npos; at = text.find("\\-", at)) text.erase(at, 1);
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
  };
  const std::string manPage = flowing(readFile(source + "/man/shipmatch-check.1"));
  const std::string readme = flowing(readFile(source + "/README.md"));
  const std::string notes = flowing(readFile(source + "/docs/check-json.md"));
  const ChildOutcome help = runChecker({"--help"}, source);
  ASSERT_EQ(help.exitStatus, 0);
  EXPECT_NE(help.standardOutput.find(exitStatusHelp()), std::string::npos) << help.standardOutput;
  // Each status and its meaning must appear as ".B status meaning" in the man page and as "-
  // status: meaning" in the README and the JSON notes.
  for (const ExitStatusMeaning& each : exitStatusMeanings) {
    const std::string meaning(each.meaning);
    EXPECT_NE(manPage.find(fmt::format(".B {} {}", each.status, meaning)), std::string::npos) << meaning;
    EXPECT_NE(readme.find(fmt::format("- {}: {}", each.status, meaning)), std::string::npos) << meaning;
    EXPECT_NE(notes.find(fmt::format("- {}: {}", each.status, meaning)), std::string::npos) << meaning;
  }
  std::string several(exitStatusOfSeveral);  // a sentence of its own in the man page
  // In the man page this sentence begins with a capital.
  several[0] = static_cast<char>(std::toupper(several[0]));
  EXPECT_NE(manPage.find(several), std::string::npos);
}

// A token of a megabyte and a ship path line of 20 MB give a JSON report of
// a few KB: quoted text cut as in the text, its full length a number.
TEST(JsonRenderTest, AMegabyteTokenAndA20MegabytePathStayBounded) {
  constexpr std::size_t token = std::size_t{1} << 20;
  constexpr std::size_t pathLine = std::size_t{20} << 20;
  TempDir dir;
  writeSmallRun(dir);
  // The second line's first field is a megabyte of 'x', which the check refuses as a value.
  writeFile(dir.file("times017.dat"), "1 0 201 6 0 0\n" + std::string(token, 'x') + " 0 201 6 3 0\n");
  const CheckReport refused = inspectRunDirectory(dir.path());
  const std::string json = renderJson(refused, true, "1");
  EXPECT_LT(json.size(), 64u * 1024);
  EXPECT_TRUE(followsTheSchema(json));
  const auto findings = nlohmann::json::parse(json)["findings"];
  const auto found = std::find_if(findings.begin(), findings.end(),
                                  [](const nlohmann::json& finding) { return finding["kind"] == "value-refused"; });
  ASSERT_NE(found, findings.end()) << json;
  // The full length, 1048576, is kept as a number. The message shows 40 characters and then
  // 1048576 − 40 more.
  EXPECT_EQ((*found)["quotedLengths"], nlohmann::json::array({token}));
  EXPECT_NE((*found)["message"].get<std::string>().find(std::string(40, 'x') + fmt::format("...({} more)\"", token - 40)),
            std::string::npos);

  TempDir longPath;
  writeSmallRun(longPath);
  writeFile(longPath.file("mom.inp"), "title\n17\n" + std::string(pathLine, 'p') + "\n");
  const std::string cut = renderJson(inspectRunDirectory(longPath.path()), false, "1");
  EXPECT_LT(cut.size(), 64u * 1024);
  EXPECT_TRUE(followsTheSchema(cut));
  const auto report = nlohmann::json::parse(cut);
  EXPECT_EQ(report["config"]["shipPathCutLength"], pathLine - 100);
  // The displayed text counts from the cut length: (pathLine − 100) − 40 = pathLine − 140 more.
  EXPECT_EQ(report["config"]["shipPathCutText"], std::string(40, 'p') + fmt::format("...({} more)", pathLine - 140));
  for (const auto& finding : report["findings"]) {
    if (finding["kind"] == "ship-path-cut") {
      EXPECT_EQ(finding["quotedLengths"][0], pathLine - 100);
    }
  }
}

// One text element as svg_texts.py reports it; headline is true when its class is "headline".
struct PictureText {
  double x = 0.0;
  double y = 0.0;
  double size = 0.0;
  bool bold = false;
  std::string anchor;
  std::string text;
  bool headline = false;
};

// The text elements of the picture in `path`, parsed as XML; its size.
std::vector<PictureText> textsOf(const std::string& path, double& width, double& height) {
  // The script prints one JSON object with the picture's width and height and a list of its texts.
  const auto parsed = nlohmann::json::parse(
      outputOf("python3 '" + std::string(SHIPMATCH_SOURCE_DIR) + "/tests/check/svg_texts.py' '" + path + "'"));
  width = parsed["width"];
  height = parsed["height"];
  std::vector<PictureText> texts;
  for (const auto& each : parsed["texts"]) {
    texts.push_back(PictureText{each["x"], each["y"], each["size"], each["bold"], each["anchor"], each["text"],
                                each["class"] == "headline"});
  }
  return texts;
}

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "é" counts as one.
std::size_t charactersOf(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u; }));
}

// Every text of the picture lies inside it, its extent taken generously (0.65
// of the font size a character, 0.72 in bold); the headline tells the
// verdict, its reason, the first findings with their places, and the counts.
TEST(SvgRenderTest, EveryTextLiesInsideThePictureAndTheHeadlineTellsTheVerdict) {
  TempDir dir;
  CheckReport failure = handMadeReport(201.25, 201.55, 1);
  // Long texts, a full event capacity, and a stray at -1e300 push every text toward the picture's
  // edges.
  failure.runDirectory = "/data/" + std::string(300, 'd') + "/run 17";
  failure.findings[0].message = "run number \"" + std::string(3000, 'W') + "\" is outside 0 to 999";
  failure.eventsSummary->capacityReached = true;
  failure.eventsSummary->firstLineNotRead = 9001;
  // Moving the last event to the first event's day puts the capacity mark at the left end of the
  // axis.
  failure.events.back().day = failure.events.front().day;  // the capacity mark at the axis' left end
  for (TimeCoverage* coverage : {&failure.series->primary, &failure.series->secondary}) {
    coverage->intervals.insert(coverage->intervals.begin(), TimeSpan{-1e300, -1e300});
  }
  TempDir missingDir;
  TempDir staleDir;
  const std::string stale = exampleRunNaming(staleDir, "nodir/cruise017.dat");
  // The ship path points into a missing directory, and a copy of the expected result lies beside
  // it, so an earlier run's result is present.
  writeFile(stale + "/shipcr017.dat", readFile(std::string(SHIPMATCH_SOURCE_DIR) + "/examples/expected/shipcr017.dat"));

  struct Case {
    const char* name;
    CheckReport report;
    std::vector<std::string> headline;  // in this order
    std::string elsewhere;              // a text below the headline
  };
  const Case cases[] = {
      {"a failure, long texts",
       failure,
       {"exit 2: 1 error, 1 warning, 1 note: the run would fail (status 59)",
        "error: mom.inp:2:1: run number \"" + std::string(40, 'W') + "...(2960 more)\" is outside 0 to 999",
        "and 2 more findings", "50 of 200 events unmatched,", "more not read (capacity)"},
       "capacity: events from line 9001 not read"},
      {"a missing ship file with a near name",
       inspectRunDirectory(exampleRunNaming(missingDir, "cruise17.dat")),
       {"exit 2: 2 errors: the run would complete (status 0), but its result is not usable: the ship data file "
        "cruise17.dat does not exist",
        "error: cruise17.dat: the ship data file cruise17.dat does not exist -- to do: mom.inp:3:1: did you mean "
        "cruise017.dat?",
        "40 of 40 events unmatched"},
       "no usable record in the ship data file cruise17.dat: it does not exist, and the run would create it empty"},
      {"a quiet stop over a stale result",
       inspectRunDirectory(stale),
       {"exit 2: 2 errors: the run would stop quietly (status 0, nothing printed)",
        "error: nodir/cruise017.dat: the directory of the ship data file nodir/cruise017.dat does not exist",
        "error: shipcr017.dat: shipcr017.dat from an earlier run", "events not read; records not read"},
       "the events are not read: the run ends before it reads them"},
      {"the example",
       inspectRunDirectory(std::string(SHIPMATCH_SOURCE_DIR) + "/examples/run"),
       {"exit 0: 4 notes: the run would complete (status 0)",
        "9 of 40 events unmatched; records: 253 read, 244 kept, 9 rejected by the missing-value mark"},
       "time of day"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string svg = dir.file("picture.svg");
    writeFile(svg, renderSvg(c.report));
    ASSERT_EQ(std::system(("xmllint --noout '" + svg + "'").c_str()), 0);
    double width = 0.0;
    double height = 0.0;
    std::string headline;
    bool elsewhere = false;
    for (const PictureText& text : textsOf(svg, width, height)) {
      // The width is estimated generously. For example, 10 characters at size 12, not bold, take
      // 10 × 12 × 0.65 = 78.
      const double extent = static_cast<double>(charactersOf(text.text)) * text.size * (text.bold ? 0.72 : 0.65);
      // The left edge depends on the text anchor: with "end" the whole extent lies left of x, and
      // with "middle" half of it does.
      const double left = text.anchor == "end" ? text.x - extent : text.anchor == "middle" ? text.x - extent / 2 : text.x;
      EXPECT_GE(left, 0.0) << text.text;
      EXPECT_LE(left + extent, width) << text.text;
      // y is the baseline, so the top is taken as y minus the font size.
      EXPECT_GE(text.y - text.size, 0.0) << text.text;
      EXPECT_LE(text.y, height) << text.text;
      // The headline texts are joined with spaces in document order, so a piece split over several
      // text elements still matches.
      if (text.headline) headline += (headline.empty() ? "" : " ") + text.text;
      elsewhere = elsewhere || (!text.headline && text.text.find(c.elsewhere) != std::string::npos);
    }
    std::size_t from = 0;
    for (const std::string& piece : c.headline) {
      // Each piece is searched for after the previous one, so the headline must give them in this
      // order.
      const std::size_t found = headline.find(piece, from);
      EXPECT_NE(found, std::string::npos) << piece << "\nin the headline: " << headline;
      if (found != std::string::npos) from = found + piece.size();
    }
    EXPECT_TRUE(elsewhere) << c.elsewhere;
  }
}

}  // namespace
}  // namespace shipmatch::check
