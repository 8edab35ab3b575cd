// What the check says about the data the run matched: the series' limits,
// rows screened out, order, repeats and gaps; events without a match.
#pragma once

#include <string>
#include <vector>

#include "check/Report.h"

namespace shipmatch::check {

void seriesFindings(std::vector<Finding>& out, const SeriesSummary& summary, const std::string& shipFile);

// The events as the run matched them; `result` is the result file.
void eventFindings(std::vector<Finding>& out, const EventsSummary& summary, const std::vector<EventFacts>& events,
                   int records, const FileFacts& eventFile, const FileFacts& shipFile, const FileFacts& result);

}  // namespace shipmatch::check
