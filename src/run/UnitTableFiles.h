// The run's files as the run itself has them: connected through the unit
// table, for real.
#pragma once

#include "run/RunFiles.h"

namespace shipmatch {

class UnitTableFiles final : public RunFiles {
 public:
  std::optional<Failure> open(RunFile file, std::string_view name) override;
  RecordFile& input(RunFile file) override;
  std::optional<Failure> write(RunFile file, std::string_view record) override;
  std::optional<Failure> close(RunFile file) override;
  std::optional<Failure> closeAll() override;
};

}  // namespace shipmatch
