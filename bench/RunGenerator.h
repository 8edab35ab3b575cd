// A deterministic full-size run: the run configuration, the event times and
// the ship data of a realistic cruise, for benchmarks and timed runs.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace shipmatch::bench {

// The order of the records in the ship data file. The records themselves,
// and the events, are the same in every order.
enum class SeriesOrder {
  Ordered,   // in time order, some stamps repeated: what a logger writes
  Nearly,    // in time order but for 20 swapped pairs of neighbours
  Legs,      // two legs joined out of order: the second half of the cruise first
  Shuffled,  // in random order
};

inline constexpr std::array<SeriesOrder, 4> seriesOrders = {SeriesOrder::Ordered, SeriesOrder::Nearly,
                                                            SeriesOrder::Legs, SeriesOrder::Shuffled};

// "ordered", "nearly", "legs", "shuffled".
const char* seriesOrderName(SeriesOrder order);
std::optional<SeriesOrder> seriesOrderNamed(std::string_view name);

struct RunShape {
  int eventCount = 9000;
  int shipRecordCount = 200000;
  bool crlf = false;  // CR LF line ends instead of LF
  SeriesOrder order = SeriesOrder::Ordered;
  std::uint64_t seed = 0x5eed'0001'c2a1'5e00;
};

// The three files of a run directory, as their exact bytes.
struct GeneratedRun {
  std::string runConfig;   // mom.inp
  std::string eventTimes;  // times001.dat
  std::string shipData;    // ship.dat
};

inline constexpr int generatedRunNumber = 1;
inline constexpr const char* runConfigName = "mom.inp";
inline constexpr const char* eventTimesName = "times001.dat";
inline constexpr const char* shipDataName = "ship.dat";

// The same shape always gives the same bytes, on every platform.
GeneratedRun generateRun(const RunShape& shape);

// Writes the three files into `directory`, which must exist. Gives false
// (with errno describing the failure) when a file cannot be written.
bool writeRunDirectory(const std::filesystem::path& directory, const GeneratedRun& run);

}  // namespace shipmatch::bench
