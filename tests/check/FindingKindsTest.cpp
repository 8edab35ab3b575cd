// The table of finding kinds: sorted for its search, and knowing every kind
// the shipped examples show.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

#include "check/FindingKinds.h"
#include "support/TestSupport.h"

namespace shipmatch::check {
namespace {

TEST(FindingKindsTest, SortedUniqueAndComplete) {
  const auto kinds = findingKinds();
  EXPECT_TRUE(std::adjacent_find(kinds.begin(), kinds.end(), [](const FindingKind& left, const FindingKind& right) {
                return left.kind >= right.kind;
              }) == kinds.end());
  for (const FindingKind& kind : kinds) {
    EXPECT_FALSE(kind.whatToDo.empty()) << kind.kind;
    ASSERT_TRUE(findingKindNamed(kind.kind)) << kind.kind;
  }
  EXPECT_FALSE(findingKindNamed("no-such-kind"));
  EXPECT_FALSE(findingKindNamed(""));
  for (const char* example : {"run", "findings"}) {
    const auto report = nlohmann::json::parse(
        readFile(std::string(SHIPMATCH_SOURCE_DIR) + "/examples/check/" + example + ".json"));
    for (const auto& finding : report["findings"]) {
      EXPECT_TRUE(findingKindNamed(finding["kind"].get<std::string>())) << finding["kind"];
    }
  }
}

}  // namespace
}  // namespace shipmatch::check
