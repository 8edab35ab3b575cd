// What the check says about what the run read: mom.inp's items, the values
// it refuses, and the reads of the inputs that a person may not expect.
#pragma once

#include <string_view>
#include <vector>

#include "check/Report.h"
#include "check/RunWalk.h"
#include "diagnostics/Failure.h"

namespace shipmatch::check {

// The run number and the ship path as the run read them (the run number
// alone when mom.inp ends before the path).
void configFindings(std::vector<Finding>& out, const WalkFacts& walked);

// mom.inp ending, or a run number refused, before the run has its
// configuration; `failure` ends the run.
void configReadFailureFinding(std::vector<Finding>& out, const WalkFacts& walked, const Failure& failure,
                              const std::string& shownName);

// The values of `file` the run refuses, each at its place, quoted unless
// `file.valuesShown` is false; `first` is the one that ends the run.
void refusedValueFindings(std::vector<Finding>& out, const WalkFacts& walked, const FileFacts& file,
                          const Failure& first);

// What the reads of an input met: a last read cut short by the end of the
// file, values left unchanged, logical words, repeat counts, decimal commas.
struct InputWords {
  std::string_view read;  // "event", "record"
  FindingKind cutShort;
  std::string_view unchangedEffect;
};
void inputNoteFindings(std::vector<Finding>& out, const InputNotes& notes, const FileFacts& file,
                       const InputWords& words);

}  // namespace shipmatch::check
