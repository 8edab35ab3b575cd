// "Did you mean": near names and the run numbers of the event files beside.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "check/NearNames.h"
#include "support/TestSupport.h"

namespace shipmatch::check {
namespace {

// Each pair is checked both ways round, so the distance must be symmetric. A case change counts as
// one edit, and so does swapping two neighbouring characters ("017" to "071").
TEST(NearNamesTest, EditDistance) {
  struct Case {
    const char* from;
    const char* to;
    int distance;
  };
  const Case cases[] = {
      {"times017.dat", "times017.dat", 0}, {"times017.dat", "times17.dat", 1}, {"times017.dat", "times071.dat", 1},
      {"cruise.dat", "Cruise.dat", 1},     {"ship.dat", "ship.dta", 1},        {"abc", "", 3},
      {"times017.dat", "cruise017.dat", 3},  // more than the 2 asked: counting stops there
  };
  for (const Case& c : cases) {
    // The limit passed is 2, so any true distance above 2 comes back as 3; that is why the
    // expected value is capped with min(distance, 3).
    EXPECT_EQ(editDistance(c.from, c.to, 2), std::min(c.distance, 3)) << c.from << " " << c.to;
    EXPECT_EQ(editDistance(c.to, c.from, 2), std::min(c.distance, 3)) << c.to << " " << c.from;
  }
}

// The exact name is never offered. The three names one edit from "times017.dat" (a changed digit,
// a changed digit, a dropped digit) come back in name order here. Names three or more edits away,
// like cruise017.dat, are left out.
TEST(NearNamesTest, NearestFirstAndOnlyNear) {
  const std::vector<std::string> names = {"times17.dat", "times018.dat", "times017.dat", "cruise017.dat",
                                          "mom.inp",     "times117.dat", "shipcr017.dat", "a.dat"};
  EXPECT_EQ(nearNames("times017.dat", names),
            (std::vector<std::string>{"times018.dat", "times117.dat", "times17.dat"}));
  // The third argument caps how many names come back; with 1, only the first of the nearest is
  // kept.
  EXPECT_EQ(nearNames("times017.dat", names, 1), std::vector<std::string>{"times018.dat"});
  EXPECT_EQ(nearNames("cruise17.dat", names), std::vector<std::string>{"cruise017.dat"});
  // A short name still gets one edit: "b.dat" to "a.dat" is a single substitution.
  EXPECT_EQ(nearNames("b.dat", names), std::vector<std::string>{"a.dat"});
  EXPECT_TRUE(nearNames("x.inp", names).empty());  // mom.inp is 3 edits away; short names allow one
  // times17.dat and times017.dat both give 17, which appears once; the numbers come back
  // ascending, and names not of the event-file form give none.
  EXPECT_EQ(eventFileRunNumbers(names), (std::vector<int>{17, 18, 117}));
}

// The entry order is left to the file system, so the list is sorted before comparing. A directory
// that does not exist yields an empty list rather than a failure.
TEST(NearNamesTest, TheEntriesOfADirectory) {
  TempDir dir;
  for (const char* name : {"times17.dat", "mom.inp"}) writeFile(dir.file(name), "");
  std::vector<std::string> entries = directoryEntries(dir.path());
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"mom.inp", "times17.dat"}));
  EXPECT_TRUE(directoryEntries(dir.file("missing")).empty());
}

}  // namespace
}  // namespace shipmatch::check
