// The four files of a run, the unit each is connected to, and what the run
// needs of whatever opens them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "diagnostics/Failure.h"
#include "loading/RunConfig.h"
#include "platform/File.h"

namespace shipmatch {

class RecordFile;

// In the order the run opens them.
enum class RunFile { Config, Events, Ship, Result };

inline constexpr RunFile runFiles[] = {RunFile::Config, RunFile::Events, RunFile::Ship, RunFile::Result};

// The unit the file is connected to. mom.inp and the event file share unit
// 1: the first is closed before the second is opened.
constexpr int unitOf(RunFile file) {
  switch (file) {
    case RunFile::Config: return 1;
    case RunFile::Events: return 1;
    case RunFile::Ship: return 2;
    case RunFile::Result: return 3;
  }
  return 0;
}

constexpr platform::OpenUse useOf(RunFile file) {
  return file == RunFile::Result ? platform::OpenUse::Write : platform::OpenUse::Read;
}

// The name the run opens the file by. `config` is not needed for mom.inp.
std::string runFileName(RunFile file, const RunConfig& config);

// Where the run's files are opened, read, written and closed. Failures are
// values; only open and write may throw, and only std::bad_alloc, when the
// memory for a failure's file name or a record's copy cannot be had.
class RunFiles {
 public:
  virtual ~RunFiles() = default;
  // Connects `file`'s unit to `name`; gives the open's failure.
  [[nodiscard]] virtual std::optional<Failure> open(RunFile file, std::string_view name) = 0;
  // The connected file, to be read from.
  virtual RecordFile& input(RunFile file) noexcept = 0;
  // Writes one record to the connected file; gives the write's failure.
  [[nodiscard]] virtual std::optional<Failure> write(RunFile file, std::string_view record) = 0;
  [[nodiscard]] virtual std::optional<Failure> close(RunFile file) noexcept = 0;
  // Closes whatever is still connected; gives the first failure.
  [[nodiscard]] virtual std::optional<Failure> closeAll() noexcept = 0;
};

}  // namespace shipmatch
