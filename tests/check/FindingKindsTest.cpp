// The table of finding kinds: sorted for its search, and knowing every kind
// the shipped examples show.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

#include "check/FindingKinds.h"
#include "check/ReportNames.h"
#include "support/TestSupport.h"

namespace shipmatch::check {
namespace {

TEST(FindingKindsTest, SortedUniqueAndComplete) {
  const auto kinds = findingKinds();
  // With >= as the predicate, adjacent_find stops at the first neighbouring pair not in strictly
  // rising order, so reaching end proves the names are both sorted and free of duplicates.
  EXPECT_TRUE(std::adjacent_find(kinds.begin(), kinds.end(), [](const KindEntry& left, const KindEntry& right) {
                return left.name >= right.name;
              }) == kinds.end());
  for (const KindEntry& kind : kinds) {
    EXPECT_FALSE(kind.whatToDo.empty()) << kind.name;
    // ASSERT ends the test at the first listed name the lookup misses, so the round trip from the
    // kind back to its name runs only for names the lookup knows.
    ASSERT_TRUE(findingKindNamed(kind.name)) << kind.name;
    EXPECT_EQ(kindName(kind.kind), kind.name);
  }
  EXPECT_FALSE(findingKindNamed("no-such-kind"));
  EXPECT_FALSE(findingKindNamed(""));
  // Every kind named by a finding in the shipped run and findings reports must be one the table
  // knows.
  for (const char* example : {"run", "findings"}) {
    const auto report = nlohmann::json::parse(
        readFile(std::string(SHIPMATCH_SOURCE_DIR) + "/examples/check/" + example + ".json"));
    for (const auto& finding : report["findings"]) {
      EXPECT_TRUE(findingKindNamed(finding["kind"].get<std::string>())) << finding["kind"];
    }
  }
}

// The man page gives every kind its severity and what to do; the JSON notes
// give it the same severity.
TEST(FindingKindsTest, TheDocsGiveEachKindItsSeverity) {
  const std::string source = SHIPMATCH_SOURCE_DIR;
  std::string manPage = readFile(source + "/man/shipmatch-check.1");
  // Removes the backslash of each troff "\-" so hyphenated kind names read as plain text; the next
  // search starts at the kept '-', just past the erased escape.
  for (std::size_t at = manPage.find("\\-"); at != std::string::npos; at = manPage.find("\\-", at)) {
    manPage.erase(at, 1);
  }
  const std::string notes = readFile(source + "/docs/check-json.md");
  for (const KindEntry& kind : findingKinds()) {
    const std::string severity(severityName(kind.severity));
    // The entry each kind needs in the man page: a .BR line with its name and its severity in
    // parentheses, then its what-to-do text on a line of its own.
    const std::string entry =
        ".BR " + std::string(kind.name) + " \" (" + severity + ")\"\n" + std::string(kind.whatToDo) + "\n";
    EXPECT_NE(manPage.find(entry), std::string::npos) << entry;
    const std::size_t row = notes.find("`" + std::string(kind.name) + "`");
    ASSERT_NE(row, std::string::npos) << kind.name;
    const std::size_t rowEnd = notes.find('\n', row);
    EXPECT_NE(notes.substr(row, rowEnd - row).find(" | " + severity + " | "), std::string::npos) << kind.name;
  }
}

}  // namespace
}  // namespace shipmatch::check
