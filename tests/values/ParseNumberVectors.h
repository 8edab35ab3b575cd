// The public decimal-to-double vectors of the shared test data, with the
// double each text must give under the 27-significant-digit rule.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace shipmatch {

struct NumberVector {
  std::string text;
  std::string where;  // file:line, for failure messages
  bool overflow = false;
  double expected = 0.0;

  bool overflows() const { return overflow; }
  std::uint64_t expectedBits() const { return std::bit_cast<std::uint64_t>(expected); }
};

inline std::filesystem::path parseNumberVectorsDir() {
  return std::filesystem::path(sharedDir()) / "testdata" / "parse-number-vectors";
}

// The text with every significant digit after the 27th turned into a zero:
// the value the program is meant to round.
inline std::string truncatedTo27Digits(const std::string& text) {
  std::string truncated = text;
  int significant = 0;
  for (char& c : truncated) {
    if (c == 'e' || c == 'E') break;
    if (c < '0' || c > '9') continue;
    if (significant == 0 && c == '0') continue;
    if (++significant > 27) c = '0';
  }
  return truncated;
}

// The line "f16 f32 f64 f128 text" as a vector; false for a malformed line.
inline bool parseVectorLine(const std::string& line, NumberVector& vector) {
  std::istringstream fields(line);
  std::string half, single, bits, quad;
  if (!(fields >> half >> single >> bits >> quad >> vector.text) || bits.size() != 16) return false;
  const std::string reference = truncatedTo27Digits(vector.text);
  if (reference == vector.text) {
    const std::uint64_t pattern = std::stoull(bits, nullptr, 16);
    vector.overflow = pattern == 0x7FF0000000000000u || pattern == 0xFFF0000000000000u;
    vector.expected = std::bit_cast<double>(pattern);
  } else {
    // The C library's conversion is correctly rounded: it rounds the
    // truncated text, overflow giving infinity and underflow zero.
    errno = 0;
    vector.expected = std::strtod(reference.c_str(), nullptr);
    vector.overflow = std::isinf(vector.expected);
  }
  return true;
}

// Every vector of every file, in file order; empty when the folder is absent.
inline std::vector<NumberVector> loadParseNumberVectors() {
  std::vector<NumberVector> vectors;
  const std::filesystem::path dir = parseNumberVectorsDir();
  std::error_code error;
  if (!std::filesystem::is_directory(dir, error)) return vectors;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() == ".txt") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    std::ifstream in(path);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      NumberVector vector;
      vector.where = path.filename().string() + ":" + std::to_string(number) + ": " + line;
      if (parseVectorLine(line, vector)) {
        vectors.push_back(std::move(vector));
      } else {
        ADD_FAILURE() << "malformed vector line " << vector.where;
      }
    }
  }
  return vectors;
}

}  // namespace shipmatch
