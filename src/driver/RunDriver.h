// The run: configuration, file names, phases and the stop.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace shipmatch {

inline constexpr std::size_t shipDataPathWidth = 100;

struct RunConfig {
  std::int32_t runNumber = 0;
  std::string runCode;       // exactly 3 characters
  std::string shipDataPath;  // exactly 100 characters, blank padded
  std::size_t shipDataPathLength = 0;
};

// The run number as three characters: 000 to 999, else three asterisks.
std::string runCodeText(std::int32_t runNumber);

// Position of the last character that is not a space (0 when all are).
std::size_t trimmedLength(std::string_view text);

// The whole run in the current directory. Never returns.
[[noreturn]] void runShipmatch();

}  // namespace shipmatch
