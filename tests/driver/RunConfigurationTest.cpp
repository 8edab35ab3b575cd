// mom.inp: the run number, the run code and names built from it, the ship
// data path, and the ways reading it ends the run.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "driver/RunFixture.h"

namespace shipmatch {
namespace {

// mom.inp contents and the event times file and result file names they lead to.
struct ConfigCase {
  const char* config;
  const char* eventFile;
  const char* resultFile;
};

TEST(RunConfiguration, RunNumberAndPathLines) {
  const ConfigCase cases[] = {
      {"title\n5\nship.dat\n", "times005.dat", "shipcr005.dat"},
      {"not a number: 1,2,3\n12 34\nship.dat\n", "times012.dat", "shipcr012.dat"},
      {"t\n7.9\nship.dat\n", "times007.dat", "shipcr007.dat"},
      {"t\n,\nship.dat\n", "times000.dat", "shipcr000.dat"},
      {"t\n/\nship.dat\n", "times000.dat", "shipcr000.dat"},
      {"t\n\n   \n42\nship.dat\n", "times042.dat", "shipcr042.dat"},
      {"t\r\n8\r\nship.dat   \r\nignored\r\n", "times008.dat", "shipcr008.dat"},
  };
  for (const ConfigCase& c : cases) {
    TempDir dir;
    writeFile(dir.file("mom.inp"), c.config);
    expectQuiet(runIn(dir));
    EXPECT_TRUE(fileExists(dir.file(c.eventFile))) << c.config;
    EXPECT_TRUE(fileExists(dir.file(c.resultFile))) << c.config;
    EXPECT_TRUE(fileExists(dir.file("ship.dat"))) << c.config;  // created empty
    EXPECT_EQ(readFile(dir.file(c.resultFile)), "");
  }
}

// The run code is three digits from 000 to 999; any other number gives "***",
// and a name holding '*' cannot be opened: the run stops quietly at the event
// times file and creates nothing.
TEST(RunConfiguration, RunCodeIsThreeDigitsElseAQuietStop) {
  const std::pair<const char*, const char*> cases[] = {
      {"0", "000"},       {"7", "007"},     {"42", "042"},         {"999", "999"},          {"1000", nullptr},
      {"-1", nullptr},    {"-3", nullptr},  {"2147483647", nullptr}, {"-2147483648", nullptr},
  };
  for (const auto& [number, code] : cases) {
    SCOPED_TRACE(number);
    TempDir dir;
    writeFile(dir.file("mom.inp"), std::string("t\n") + number + "\nship.dat\n");
    expectQuiet(runIn(dir));
    const std::string runCode = code != nullptr ? code : "***";
    EXPECT_EQ(fileExists(dir.file("times" + runCode + ".dat")), code != nullptr);
    EXPECT_EQ(fileExists(dir.file("ship.dat")), code != nullptr);
    EXPECT_EQ(fileExists(dir.file("shipcr" + runCode + ".dat")), code != nullptr);
  }
}

TEST(RunConfiguration, PathIsTheFirstHundredCharacters) {
  TempDir dir;
  const std::string name(100, 'p');
  writeFile(dir.file("mom.inp"), "t\n1\n" + name + "tail-beyond-100\n");
  expectQuiet(runIn(dir));
  EXPECT_TRUE(fileExists(dir.file(name)));
  EXPECT_FALSE(fileExists(dir.file(name + "tail-beyond-100")));
}

// Only spaces are trimmed from the end of the path: a tab before them stays
// part of the name.
TEST(RunConfiguration, PathKeepsATrailingTab) {
  TempDir dir;
  writeFile(dir.file("mom.inp"), "t\n1\nship.dat\t  \n");
  expectQuiet(runIn(dir));
  EXPECT_TRUE(fileExists(dir.file("ship.dat\t")));
  EXPECT_FALSE(fileExists(dir.file("ship.dat")));
}

TEST(RunConfiguration, BlankPathIsQuietStopAfterTheEventFileOpened) {
  for (const char* path : {"", "      "}) {
    TempDir dir;
    writeFile(dir.file("mom.inp"), std::string("t\n3\n") + path + "\n");
    expectQuiet(runIn(dir));
    EXPECT_TRUE(fileExists(dir.file("times003.dat")));
    EXPECT_FALSE(fileExists(dir.file("shipcr003.dat")));
  }
}

TEST(RunConfiguration, ShipDataPathThatCannotBeOpenedIsQuietStop) {
  // A directory, a missing directory, and the event times file itself (held by unit 1).
  for (const char* path : {"subdir", "missing/ship.dat", "times004.dat"}) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("subdir").c_str(), 0755), 0);
    writeFile(dir.file("times004.dat"), "1 0 1 0 0 0\n");
    writeFile(dir.file("mom.inp"), std::string("t\n4\n") + path + "\n");
    expectQuiet(runIn(dir));
    EXPECT_FALSE(fileExists(dir.file("shipcr004.dat"))) << path;
    EXPECT_EQ(readFile(dir.file("times004.dat")), "1 0 1 0 0 0\n");
  }
}

TEST(RunConfiguration, ShortOrMissingConfigurationEndsWithEndOfFile) {
  for (const char* config : std::initializer_list<const char*>{nullptr, "", "title only\n", "title\n17\n", "title\n\n\n"}) {
    TempDir dir;
    if (config != nullptr) writeFile(dir.file("mom.inp"), config);
    const ChildOutcome outcome = runIn(dir);
    expectSevere(outcome, 24, "end-of-file during read, unit 1, file " + dir.file("mom.inp"));
    EXPECT_TRUE(fileExists(dir.file("mom.inp")));  // a missing one is created and stays
  }
}

TEST(RunConfiguration, MalformedRunNumberIsFatal) {
  const std::pair<const char*, int> cases[] = {
      {"abc", 59}, {"1.5.2", 59}, {"3000000000", 64}, {"'12'", 64}, {"1E400", 64}};
  for (const auto& [number, messageNumber] : cases) {
    TempDir dir;
    writeFile(dir.file("mom.inp"), std::string("t\n") + number + "\nship.dat\n");
    const std::string text = messageNumber == 59 ? "list-directed I/O syntax error" : "input conversion error";
    expectSevere(runIn(dir), messageNumber, text + ", unit 1, file " + dir.file("mom.inp"));
    EXPECT_FALSE(fileExists(dir.file("ship.dat")));
  }
}

}  // namespace
}  // namespace shipmatch
