/*
 * Builds the benchmarks' shared inputs on first use and keeps them for the process. Generated runs
 * are cached by line ending and record order, written as files into one scratch directory, and
 * those files are loaded back through the program's own loaders. Each accessor memoizes in a
 * function-local static, so the first call pays for generating, writing or loading, and later
 * calls return the same reference. Any failure to create, write, open or load ends the process
 * with status 1.
 */
#include "BenchData.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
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
    // mkdtemp overwrites the trailing XXXXXX in place, so afterwards pattern holds the created
    // directory's name.
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("shipmatch benchmarks: mkdtemp");
      std::exit(1);
    }
    path_ = pattern;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing; a failed removal is ignored.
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
  // Built on the first call and destroyed at exit, which deletes every file written through it.
  static const ScratchDirectory directory;
  return directory;
}

RunShape shapeFor(bool crlf, SeriesOrder order) {
  RunShape shape;
  shape.crlf = crlf;
  shape.order = order;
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

const GeneratedRun& fullSizeRun(bool crlf, SeriesOrder order) {
  // std::map nodes never move, so references handed out earlier stay valid as later keys are
  // added.
  static std::map<std::pair<bool, SeriesOrder>, GeneratedRun> runs;
  const auto key = std::pair(crlf, order);
  auto found = runs.find(key);
  if (found == runs.end()) found = runs.emplace(key, generateRun(shapeFor(crlf, order))).first;
  return found->second;
}

const std::string& eventTimesPath(bool crlf) {
  // Only the default-order run is used, since the events are the same in every order. The first
  // call writes both files, whichever one was asked for.
  static const std::string lf = scratch().write("times-lf.dat", fullSizeRun(false).eventTimes);
  static const std::string crlfPath = scratch().write("times-crlf.dat", fullSizeRun(true).eventTimes);
  return crlf ? crlfPath : lf;
}

const std::string& shipDataPath(bool crlf, SeriesOrder order) {
  static std::map<std::pair<bool, SeriesOrder>, std::string> paths;
  const auto key = std::pair(crlf, order);
  auto found = paths.find(key);
  if (found == paths.end()) {
    // For example, shuffled with crlf gives "ship-shuffled-crlf.dat".
    const std::string name = std::string("ship-") + seriesOrderName(order) + (crlf ? "-crlf.dat" : "-lf.dat");
    found = paths.emplace(key, scratch().write(name, fullSizeRun(crlf, order).shipData)).first;
  }
  return found->second;
}

const std::string& oneLineShipPath(int mebibytes) {
  static std::map<int, std::string> paths;
  auto found = paths.find(mebibytes);
  if (found == paths.end()) {
    std::string line = "201.25 201.25 14.24 35.148 12.63";
    // For 64 this is 67108864 bytes. The loop stops while the line is still shorter than this, so
    // with the newline the file is at most this size and at most 5 bytes short of it.
    const std::size_t size = static_cast<std::size_t>(mebibytes) << 20;
    while (line.size() + 5 < size) line += " 1.25";
    line += '\n';
    found = paths.emplace(mebibytes, scratch().write("ship-one-line-" + std::to_string(mebibytes) + ".dat", line)).first;
  }
  return found->second;
}

const EventTable& fullSizeEvents() {
  static const auto table = [] {
    auto loaded = std::make_unique<EventTable>();
    // The LF event file is read on unit 1, and a nonzero result from the load or the close exits.
    // The table is heap-held inside the static.
    if (loadEventTable(unitFile(openOrExit(1, eventTimesPath(false))), *loaded) || closeUnit(1)) std::exit(1);
    return loaded;
  }();
  return *table;
}

const ShipSeries& fullSizeSeries(SeriesOrder order) {
  static std::map<SeriesOrder, std::unique_ptr<ShipSeries>> loaded;
  // operator[] inserts a null entry for a new order, and that entry is filled once. Loading always
  // reads the LF file on unit 2.
  std::unique_ptr<ShipSeries>& series = loaded[order];
  if (series == nullptr) {
    series = std::make_unique<ShipSeries>();
    if (loadShipSeries(unitFile(openOrExit(2, shipDataPath(false, order))), *series) || closeUnit(2)) std::exit(1);
  }
  return *series;
}

}  // namespace shipmatch::bench
