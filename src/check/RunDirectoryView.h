// The run directory as the run would find it, for the run's own steps to
// walk: every open answered as the real open would answer it, and nothing
// created, changed, locked or written. Only regular files are read, through
// read-only views of the very files the run would read; where the run would
// open anything else (wait at a pipe, read a device or a pseudo-file made as
// it is read) the view ends the walk there and says so.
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

// Where the run would go on in a way the files alone do not tell.
struct Unforeseen {
  RunFile file = RunFile::Config;
  FileState state = FileState::Other;  // Pipe, Device or Other
};

class RunDirectoryView final : public RunFiles {
 public:
  // Throws CheckError when `directory` cannot be entered and listed. With
  // `runConfigText`, a mom.inp that holds anything reads as that text.
  explicit RunDirectoryView(const std::string& directory, std::optional<std::string> runConfigText = std::nullopt);
  ~RunDirectoryView() override;
  RunDirectoryView(const RunDirectoryView&) = delete;
  RunDirectoryView& operator=(const RunDirectoryView&) = delete;

  // An open the files alone do not tell gives a failure of its own (never
  // shown): the walk ends, and unforeseen() says where.
  [[nodiscard]] std::optional<Failure> open(RunFile file, std::string_view name) override;
  RecordFile& input(RunFile file) noexcept override;
  [[nodiscard]] std::optional<Failure> write(RunFile file, std::string_view record) override;
  [[nodiscard]] std::optional<Failure> close(RunFile file) noexcept override;
  [[nodiscard]] std::optional<Failure> closeAll() noexcept override;

  // The directory as the run would have it as its current one.
  const std::string& path() const { return path_; }

  // What the run's open of `file` met, when the run got that far.
  const UnitPrediction* opened(RunFile file) const;
  // The file's facts: as the run's open met it, else as an open would meet
  // it now (for a file the run does not get to).
  FileFacts facts(RunFile file, FileRole role, std::string_view name) const;
  // Where the walk met what the files alone do not tell.
  const std::optional<Unforeseen>& unforeseen() const { return unforeseen_; }
  // A file the check could not read although the run could: its reader
  // gave the run nothing.
  const std::optional<RunFile>& unreadable() const { return unreadable_; }
  // What the run would write to the result file, each line with its end,
  // and how many lines.
  const std::string& written() const { return written_; }
  std::string takeWritten() { return std::move(written_); }
  // Room for `lines` result lines, told before the first is written.
  void expectLines(std::size_t lines);
  int linesWritten() const { return linesWritten_; }

 private:
  static std::size_t slot(RunFile file) { return static_cast<std::size_t>(file); }
  std::optional<Failure> stopAt(RunFile file, FileState state);

  RunFolder folder_;
  std::string path_;
  OwnFiles own_;
  std::array<std::optional<UnitPrediction>, 4> opens_;
  std::array<RecordFile, 4> readers_;
  std::optional<std::string> runConfigText_;
  std::optional<Unforeseen> unforeseen_;
  std::optional<RunFile> unreadable_;
  std::string written_;
  int linesWritten_ = 0;
};

// The facts of a file from the prediction of its open.
FileFacts factsOf(FileRole role, std::string_view name, const UnitPrediction& prediction,
                  const std::string& runDirectory);

// Notes, for each pair of files that are one and the same (same inode, or
// the same resolved name), each other's role.
void relateSameFiles(std::vector<FileFacts>& files);

}  // namespace shipmatch::check
