// Where each fix goes when not at the finding's own place (mom.inp holds
// the names), and what stands near a name the run would not find.
#pragma once

#include "check/Report.h"

namespace shipmatch::check {

// Hints for the report's findings, from its configuration and files (the
// event, ship and result files at `events`, `ship`, `result` of its files).
void placeHints(CheckReport& report, std::size_t events, std::size_t ship);

}  // namespace shipmatch::check
