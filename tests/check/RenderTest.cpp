// The three renderings of a small hand-made report.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fmt/format.h>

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
  CheckReport report;
  report.runDirectory = "/data/run <17> & co";
  report.findings.push_back(Finding{Severity::Error, "run-number-out-of-range", Place{"mom.inp", 2, 1},
                                    "run number 1000 is outside 0 to 999", "stop quietly"});
  report.findings.push_back(
      Finding{Severity::Warning, "input-would-be-created-empty", Place{"times017.dat", {}, {}}, "missing", "create it"});
  report.findings.push_back(Finding{Severity::Note, "gap-longer-than-window", std::nullopt, "a gap", "no match"});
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
    const double day = from - step / 2 + (to - from + step) * i / 199.0;
    const bool inGap = static_cast<long>((day - from) / step) % 2 == 1;
    EventPlacement placement;
    placement.where = day < from ? EventWhere::BeforeSeries : day > to ? EventWhere::AfterSeries : EventWhere::InGap;
    placement.nearestDistance = 0.1;
    if (placement.where == EventWhere::InGap) placement.gap = Gap{from, to};
    const bool matched = !inGap && day >= from && day <= to;
    report.events.push_back(eventAt(i + 1, day, matched, matched || i % 3 == 0, placement));
  }
  report.eventsSummary = EventsSummary{200, false, std::nullopt, 120, 150, 50};
  report.outcome.kind = OutcomeKind::Fatal;
  report.outcome.exitStatus = 59;
  report.outcome.diagnosticLines = {"forrtl: severe (59): list-directed I/O syntax error, unit 2, file /data/run/cruise.dat"};
  report.outcome.resultFile = ResultFileFacts{"/data/run/shipcr017.dat", true, 470, FileTime{1700000000, 0},
                                              ResultFate::LeftAsItIs, 0, false,
                                              ResultDifference{3, 14, Place{"times017.dat", 3, {}}, "clock"}};
  return report;
}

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
    EXPECT_TRUE(findings[1]["place"]["line"].is_null());
    EXPECT_TRUE(findings[2]["place"].is_null());
    EXPECT_EQ(json["config"]["runCode"], "***");
    EXPECT_EQ(json["files"][0]["state"], "regular");
    EXPECT_EQ(json["series"]["primary"]["gaps"].size(), 1u);
    EXPECT_EQ(json.contains("events"), events);
    if (events) {
      EXPECT_EQ(json["events"].size(), 200u);
      EXPECT_EQ(json["events"][0]["primary"]["where"], "before-series");
    }
  }
}

// Bytes that are not UTF-8 are replaced, control bytes escaped, and a
// kind found many times lists its first few.
TEST(JsonRenderTest, HostileTextAndManyFindingsStayBounded) {
  CheckReport report;
  report.runDirectory = "/data/\xff\xfe";
  for (int line = 1; line <= 20; ++line) {
    report.findings.push_back(Finding{Severity::Warning, "value-refused", Place{"ship.dat", line, 1}, "\x1b", "w"});
  }
  const std::string text = renderJson(report, false, "1");
  EXPECT_TRUE(followsTheSchema(text));
  const auto json = nlohmann::json::parse(text);
  EXPECT_EQ(json["findings"].size(), 5u);
  EXPECT_EQ(json["findingsNotListed"], nlohmann::json::parse(R"([{"kind": "value-refused", "count": 15}])"));
  EXPECT_NE(text.find("\\u001b"), std::string::npos);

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
  const std::string plain = renderText(report, TextOptions{false, true});
  EXPECT_EQ(plain.find('\x1b'), std::string::npos);
  EXPECT_NE(plain.find("mom.inp:2:1: error: run-number-out-of-range: run number 1000 is outside 0 to 999 -- run "
                       "would stop quietly\n"),
            std::string::npos);
  EXPECT_NE(plain.find("\nnote: gap-longer-than-window: a gap -- run would no match\n"), std::string::npos);
  EXPECT_NE(plain.find("the run would print (then a traceback):\n  forrtl: severe (59)"), std::string::npos);
  EXPECT_NE(plain.find("before the series"), std::string::npos);
  EXPECT_NE(plain.find("\nper event:\n"), std::string::npos);
  EXPECT_NE(plain.find(": left as it is; it differs from what its inputs give at line 3 column 14 (clock of the event "
                       "at times017.dat:3)\n"),
            std::string::npos);
  const std::string lastLine = plain.substr(plain.rfind('\n', plain.size() - 2) + 1);
  EXPECT_EQ(lastLine, "verdict: " + verdictSentence(report) + "\n");
  EXPECT_EQ(verdictSentence(report), "1 error, 1 warning, 1 note: the run would fail (status 59)");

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

  EXPECT_EQ(cutText(std::string(100, 'a')), std::string(40, 'a') + "...(60 more)");
  EXPECT_EQ(cutText("\xc3\xa9\xc3\xa9\xc3\xa9", 2), "\xc3\xa9\xc3\xa9...(1 more)");
  const std::string message = shownMessage("the value \"" + std::string(5000, '\r') + "\" is cut \x1b");
  std::string escapes;
  for (int i = 0; i < 40; ++i) escapes += "\\r";
  EXPECT_EQ(message, "the value \"" + escapes + "...(4960 more)\" is cut \\x1b");
  EXPECT_LE(shownMessage(std::string(100000, 'x')).size(), 403u);
}

// Places open from the current directory; findings are read by file, then
// line; a kind found a thousand times lists its first few; no byte of the
// directory's files reaches the terminal raw.
TEST(TextRenderTest, PlacesOrderBoundsAndEscapes) {
  CheckReport report;
  report.runDirectory = "/data/run017";
  const auto at = [](const char* file, int line) { return Place{file, line, {}}; };
  report.findings.push_back(Finding{Severity::Warning, "late", at("times017.dat", 9), "m", "w"});
  report.findings.push_back(Finding{Severity::Note, "early", at("times017.dat", 2), "m", "w"});
  report.findings.push_back(Finding{Severity::Note, "elsewhere", at("/abs/ship.dat", 1), "m", "w"});
  report.findings.push_back(Finding{Severity::Note, "config", at("mom.inp", 3), "\"\x1b]0;owned\x07\r\" read", "w"});
  for (int line = 10; line < 1010; ++line) {
    report.findings.push_back(Finding{Severity::Note, "refused", at("ship.dat", line), "m", "w"});
  }
  report.config = ConfigFacts{17, at("mom.inp", 2), "017", "\x1b[31mship\r.dat", false, "", 0};
  const std::string text = renderText(report, TextOptions{false, false, "run017/"});
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(c == '\n' || (byte >= 0x20 && byte != 0x7f)) << static_cast<int>(byte);
  }
  const std::vector<std::string> inOrder = {
      "run017/times017.dat:2: note: early", "run017/times017.dat:9: warning: late", "/abs/ship.dat:1: note: elsewhere",
      "run017/mom.inp:3: note: config: \"\\x1b]0;owned\\x07\\r\" read", "run017/ship.dat:10:", "run017/ship.dat:14:",
      "refused: 995 more finding(s) of this kind, not listed\n",
      "ship data path \"\\x1b[31mship\\r.dat\" (run number at run017/mom.inp:2)"};
  std::size_t from = 0;
  for (const std::string& piece : inOrder) {
    const std::size_t found = text.find(piece, from);
    ASSERT_NE(found, std::string::npos) << piece << "\n" << text;
    from = found + piece.size();
  }
  EXPECT_EQ(text.find("run017/ship.dat:15:"), std::string::npos);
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
  const Case cases[] = {{"cruise", 100.0, 247.0, 300}, {"day", 201.25, 201.55, 1}, {"one instant", 5.0, 5.0, 0}};
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string svg = dir.file(std::string(c.name) + ".svg");
    const std::string png = dir.file(std::string(c.name) + ".png");
    writeFile(svg, renderSvg(handMadeReport(c.from, c.to, c.gaps)));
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

  std::map<int, double> tickX;  // minutes of the day -> x
  const std::regex tick(R"re(<text x="([0-9.]+)"[^>]*>(\d\d):(\d\d)</text>)re");
  for (std::sregex_iterator it(svg.begin(), svg.end(), tick), end; it != end; ++it) {
    tickX[std::stoi((*it)[2]) * 60 + std::stoi((*it)[3])] = std::stod((*it)[1]);
  }
  ASSERT_GE(tickX.size(), 2u);
  const auto [firstMinute, firstX] = *tickX.begin();
  const auto [lastMinute, lastX] = *tickX.rbegin();
  const auto xAt = [&](int hour, int minute, int second) {
    const double minutes = hour * 60 + minute + second / 60.0;
    return firstX + (minutes - firstMinute) / (lastMinute - firstMinute) * (lastX - firstX);
  };
  const auto rowOf = [&](const char* label) {
    std::smatch found;
    std::regex_search(svg, found, std::regex(std::string(R"re(<text x="[0-9.]+" y="([0-9.]+)"[^>]*>)re") + label));
    return found.empty() ? 0.0 : std::stod(found[1]) - 4.0;  // the middle of the band beside the label
  };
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
  EXPECT_EQ(colours, "#cc79a7\n#cc79a7\n#009e73\n#d55e00\n");
}

// Far from 0 a step of the axis vanishes against the day: the ticks still
// end. A stray time (a header read as day -1) stays off the axis, marked at
// its edge; no label reads "-0".
TEST(SvgRenderTest, HugeTimesAndStraysKeepTheAxis) {
  const std::string huge = renderSvg(handMadeReport(1e20, 1e20 + 3e5, 1));
  EXPECT_LT(huge.size(), 200000u);

  CheckReport report = handMadeReport(201.25, 201.55, 1);
  for (TimeCoverage* coverage : {&report.series->primary, &report.series->secondary}) {
    coverage->intervals.insert(coverage->intervals.begin(), TimeSpan{-1.0, -1.0});
  }
  const std::string svg = renderSvg(report);
  EXPECT_NE(svg.find("1 stray time(s) off the axis, to day -1.000000"), std::string::npos);
  EXPECT_EQ(svg.find(">-0<"), std::string::npos);
  EXPECT_NE(svg.find(">day 201</text>"), std::string::npos);  // the axis is of the cruise, not of day -1 on
  EXPECT_NE(svg.find("<title>line 1, tag 1, "), std::string::npos);
  EXPECT_NE(svg.find(">error: mom.inp:2:1: run number 1000 is outside 0 to 999"), std::string::npos);
}

TEST(SvgRenderTest, AnEmptyReportStillMakesAPicture) {
  TempDir dir;
  writeFile(dir.file("empty.svg"), renderSvg(CheckReport{}));
  EXPECT_EQ(std::system(("xmllint --noout '" + dir.file("empty.svg") + "'").c_str()), 0);
}

}  // namespace
}  // namespace shipmatch::check
