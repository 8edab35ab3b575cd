// Checks of many run directories, each in a child process of its own.
//
// The inspection uses the run's unit table, which is global, and a report of
// one hostile directory may take much memory: a child per directory keeps
// both to itself, and a fault in one check ends only its child. The cost (a
// fork, some milliseconds) is small against reading a full-size directory.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace shipmatch::check {

struct DirectoryOutcome {
  int exitStatus = 3;
  bool resultNotCurrent = false;  // an existing result file differs from what its inputs give
  std::string output;             // what the check of the directory writes
  std::string failure;            // why the child gave nothing (a signal, a failed fork); empty when it did
};

struct ChildCheckPlan {
  int jobs = 1;  // children running at a time
  // Runs in the child: the check of one directory.
  std::function<DirectoryOutcome(const std::string& directory)> check;
  // Runs in the parent for each directory, in the order given, as soon as it
  // and every one before it are done.
  std::function<void(std::size_t index, const DirectoryOutcome& outcome)> done;
  // Runs in the parent each time a child ends, with how many have ended.
  std::function<void(std::size_t ended)> progress;
};

void checkInChildren(const std::vector<std::string>& directories, const ChildCheckPlan& plan);

// The processors this process may run on (at least 1).
int processorCount();

}  // namespace shipmatch::check
