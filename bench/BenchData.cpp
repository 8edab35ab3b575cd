#include "BenchData.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>

#include "records/Units.h"

namespace shipmatch::bench {
namespace {

// A directory of its own for this process; tmpfs where there is one, so
// that the benchmarks measure the program rather than the disk.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/shipmatch-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("shipmatch benchmarks: mkdtemp");
      std::exit(1);
    }
    path_ = pattern;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  std::string write(const std::string& name, const std::string& bytes) const {
    const std::string path = (path_ / name).string();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
        std::fclose(file) != 0) {
      std::perror(path.c_str());
      std::exit(1);
    }
    return path;
  }

 private:
  std::filesystem::path path_;
};

const ScratchDirectory& scratch() {
  static const ScratchDirectory directory;
  return directory;
}

RunShape shapeFor(bool crlf) {
  RunShape shape;
  shape.crlf = crlf;
  return shape;
}

int openOrExit(int unit, const std::string& path) {
  if (openUnit(unit, path)) {
    std::fprintf(stderr, "shipmatch benchmarks: cannot open %s\n", path.c_str());
    std::exit(1);
  }
  return unit;
}

}  // namespace

const GeneratedRun& fullSizeRun(bool crlf) {
  static const GeneratedRun lf = generateRun(shapeFor(false));
  static const GeneratedRun crlfRun = generateRun(shapeFor(true));
  return crlf ? crlfRun : lf;
}

const std::string& eventTimesPath(bool crlf) {
  static const std::string lf = scratch().write("times-lf.dat", fullSizeRun(false).eventTimes);
  static const std::string crlfPath = scratch().write("times-crlf.dat", fullSizeRun(true).eventTimes);
  return crlf ? crlfPath : lf;
}

const std::string& shipDataPath(bool crlf) {
  static const std::string lf = scratch().write("ship-lf.dat", fullSizeRun(false).shipData);
  static const std::string crlfPath = scratch().write("ship-crlf.dat", fullSizeRun(true).shipData);
  return crlf ? crlfPath : lf;
}

const EventTable& fullSizeEvents() {
  static const auto table = [] {
    auto loaded = std::make_unique<EventTable>();
    if (loadEventTable(unitFile(openOrExit(1, eventTimesPath(false))), *loaded) || closeUnit(1)) std::exit(1);
    return loaded;
  }();
  return *table;
}

const ShipSeries& fullSizeSeries() {
  static const auto series = [] {
    auto loaded = std::make_unique<ShipSeries>();
    if (loadShipSeries(unitFile(openOrExit(2, shipDataPath(false))), *loaded) || closeUnit(2)) std::exit(1);
    return loaded;
  }();
  return *series;
}

const ShipSeries& disorderedSeries() {
  static const auto series = [] {
    const ShipSeries& source = fullSizeSeries();
    auto copy = std::make_unique<ShipSeries>();
    copy->count = source.count;
    std::copy(source.rows.get(), source.rows.get() + source.count, copy->rows.get());
    for (int row = 0; row + 1 < copy->count; row += 97) std::swap(copy->rows[row], copy->rows[row + 1]);
    return copy;
  }();
  return *series;
}

}  // namespace shipmatch::bench
