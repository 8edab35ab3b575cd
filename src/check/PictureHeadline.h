// The picture's headline: the run directory, the verdict with the reason for
// an exit status of 1 or 2, the first findings that give it, with their
// places, and the counts that matter; each wrapped to the picture's width.
#pragma once

#include <string>
#include <vector>

#include "check/PictureText.h"
#include "check/Report.h"

namespace shipmatch::check {

struct HeadlineLine {
  std::string text;  // as shown (escaped), not yet for XML
  TextStyle style;
  const char* colour = "#333";
  bool startsGroup = false;  // a little more room above
};

// Findings of the worst severity the headline names; the rest are counted.
inline constexpr std::size_t headlineFindings = 3;

std::vector<HeadlineLine> headlineOf(const CheckReport& report, double width);

}  // namespace shipmatch::check
