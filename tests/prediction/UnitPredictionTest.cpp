#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>

#include "prediction/UnitPrediction.h"
#include "records/RecordTestSupport.h"

namespace shipmatch {
namespace {

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) >= 0 || errno != EBADF; }

// Runs in a fresh current directory, which names are resolved against.
class UnitPredictionTest : public UnitTest {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    current_ = std::filesystem::current_path().string();  // /tmp may be a link
    here_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(here_, 0);
  }
  void TearDown() override {
    ::close(here_);
    UnitTest::TearDown();
    std::filesystem::current_path(previous_);
  }

  std::filesystem::path previous_;
  std::string current_;
  int here_ = -1;
};

// Predicting an open creates nothing, takes no lock and does not wait on a
// FIFO: a run started meanwhile is never held back. What the prediction
// reads is what the unit would read.
TEST_F(UnitPredictionTest, LeavesEverythingAsItWasAndReadsWhatTheUnitWould) {
  const RunFolder folder{here_, current_};
  const UnitPrediction missing = predictUnitOpen(1, "missing.dat", platform::OpenUse::Read, folder, {});
  EXPECT_FALSE(missing.failure);
  EXPECT_TRUE(missing.open.created);
  EXPECT_FALSE(fileExists(current_ + "/missing.dat"));
  RecordFile empty;
  ASSERT_FALSE(readPrediction(1, missing, empty));
  EXPECT_EQ(empty.readRecord(), RecordStatus::EndOfFile);

  writeFile(current_ + "/times017.dat", "1 2\r\n");
  int view = -1;
  {
    UnitPrediction data = predictUnitOpen(2, "times017.dat", platform::OpenUse::Read, folder, {});
    ASSERT_FALSE(data.failure);
    RecordFile file;
    ASSERT_FALSE(readPrediction(2, data, file));
    ASSERT_EQ(file.readRecord(), RecordStatus::Ok);
    EXPECT_EQ(file.record(), "1 2");
    EXPECT_TRUE(file.readOnly());
    EXPECT_EQ(file.name(), current_ + "/times017.dat");
    // ... and a unit can take the file while it is being looked at.
    connect(1, "times017.dat");
    // The view moves with the prediction and is closed with it.
    view = data.open.view.get();
    const UnitPrediction moved = std::move(data);
    EXPECT_EQ(moved.open.view.get(), view);
    EXPECT_TRUE(isOpen(view));
  }
  EXPECT_FALSE(isOpen(view));

  ASSERT_EQ(::mkfifo((current_ + "/pipe").c_str(), 0600), 0);
  const UnitPrediction pipe = predictUnitOpen(2, "pipe", platform::OpenUse::Read, folder, {});
  EXPECT_FALSE(pipe.failure);
  EXPECT_EQ(pipe.open.type, S_IFIFO);
  EXPECT_FALSE(pipe.open.view.valid());
}

}  // namespace
}  // namespace shipmatch
