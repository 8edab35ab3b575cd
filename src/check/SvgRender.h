// The report as a picture: the series' coverage by primary and secondary
// time as two bands with their gaps, and the events as marks coloured by
// whether they are matched, over an axis of days.
#pragma once

#include <string>

#include "check/Report.h"

namespace shipmatch::check {

std::string renderSvg(const CheckReport& report);

}  // namespace shipmatch::check
