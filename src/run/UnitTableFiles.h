// The run's files as the run itself has them: connected through the unit
// table, for real.
#pragma once

#include "run/RunFiles.h"

namespace shipmatch {

class UnitTableFiles final : public RunFiles {
 public:
  [[nodiscard]] std::optional<Failure> open(RunFile file, std::string_view name) override;
  RecordFile& input(RunFile file) noexcept override;
  [[nodiscard]] std::optional<Failure> write(RunFile file, std::string_view record) override;
  [[nodiscard]] std::optional<Failure> close(RunFile file) noexcept override;
  [[nodiscard]] std::optional<Failure> closeAll() noexcept override;
};

}  // namespace shipmatch
