// Checks shared by the record file tests.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>

namespace shipmatch {

// The traceback as it reaches standard error: the header, then 1 to 20 rows,
// every one ending CR LF.
inline void expectTraceback(std::string_view text) {
  const std::string header = "Image              PC        Routine            Line        Source             \r\n";
  ASSERT_TRUE(text.starts_with(header)) << text;
  text.remove_prefix(header.size());
  const std::regex row(R"(.{17}  [0-9A-F]{8}  .{17}     Unknown  Unknown)");
  int rows = 0;
  while (!text.empty()) {
    const std::size_t end = text.find("\r\n");
    ASSERT_NE(end, std::string_view::npos) << "row without CR LF: " << text;
    const std::string line(text.substr(0, end));
    EXPECT_TRUE(std::regex_match(line, row)) << line;
    text.remove_prefix(end + 2);
    ++rows;
  }
  EXPECT_GE(rows, 1);
  EXPECT_LE(rows, 20);
}

// A fatal diagnostic: `lines` exactly (system error line and message line),
// then the traceback.
inline void expectFatal(std::string_view standardError, std::string_view lines) {
  ASSERT_TRUE(standardError.starts_with(lines)) << standardError;
  expectTraceback(standardError.substr(lines.size()));
}

}  // namespace shipmatch
