// The run directory as the run would find it, for the run's own steps to
// walk: every open answered as the real open would answer it, and nothing
// created, changed, locked or written. Inputs are read through read-only
// views of the very files the run would read.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/CheckError.h"
#include "check/Report.h"
#include "prediction/UnitPrediction.h"
#include "records/RecordFile.h"
#include "records/Units.h"
#include "run/RunFiles.h"

namespace shipmatch::check {

// Where the run would go on in a way the files alone do not tell: it would
// wait for a pipe's other end or read it to its end, or read or write a
// device or pseudo-file. Thrown out of the run's steps by the view.
struct RunUnforeseen {
  RunFile file;
  FileState state;  // Pipe, Device or Other
};

class RunDirectoryView final : public RunFiles {
 public:
  // Throws CheckError when `directory` cannot be entered and listed.
  explicit RunDirectoryView(const std::string& directory);
  ~RunDirectoryView() override;
  RunDirectoryView(const RunDirectoryView&) = delete;
  RunDirectoryView& operator=(const RunDirectoryView&) = delete;

  [[nodiscard]] std::optional<Failure> open(RunFile file, std::string_view name) override;
  RecordFile& input(RunFile file) override;
  [[nodiscard]] std::optional<Failure> write(RunFile file, std::string_view record) override;
  [[nodiscard]] std::optional<Failure> close(RunFile file) override;
  [[nodiscard]] std::optional<Failure> closeAll() override;

  // The directory as the run would have it as its current one.
  const std::string& path() const { return path_; }

  // What the run's open of `file` met, when the run got that far.
  const UnitPrediction* opened(RunFile file) const;
  // The file's facts: as the run's open met it, else as an open would meet
  // it now (for a file the run does not get to).
  FileFacts facts(RunFile file, FileRole role, std::string_view name) const;
  // A reader of what the run would read as `file`, from the start, for the
  // check's own reading past the run's first refusal. False when there is
  // nothing the check may read.
  bool reread(RunFile file, RecordFile& records) const;
  // The records the run would write to the result file, without line ends.
  const std::vector<std::string>& resultRecords() const { return resultRecords_; }

 private:
  static std::size_t slot(RunFile file) { return static_cast<std::size_t>(file); }

  RunFolder folder_;
  std::string path_;
  OwnFiles own_;
  std::array<std::optional<UnitPrediction>, 4> opens_;
  std::array<RecordFile, 4> readers_;
  std::vector<std::string> resultRecords_;
};

// The facts of a file from the prediction of its open.
FileFacts factsOf(FileRole role, std::string_view name, const UnitPrediction& prediction,
                  const std::string& runDirectory);

// Notes, for each pair of files that are one and the same (same inode, or
// the same resolved name), each other's role.
void relateSameFiles(std::vector<FileFacts>& files);

}  // namespace shipmatch::check
