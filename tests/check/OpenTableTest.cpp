// Each situation a file of the run can be in, made twice: the run's real
// open in one copy, the check's predicted open in the other. Both must give
// the same message number, read-only flag and created-or-not; as the user
// the tests run as, and as a user whom permission bits bind.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CheckTestSupport.h"
#include "LockHolder.h"
#include "check/RunDirectoryView.h"
#include "records/Units.h"
#include "run/UnitTableFiles.h"
#include "support/TestSupport.h"

namespace shipmatch::check {
namespace {

// What one open gave: the message (0 for none), read-only, created.
struct OpenOutcome {
  int message = 0;
  bool readOnly = false;
  bool created = false;

  bool operator==(const OpenOutcome&) const = default;
  // As a child's exit status: messages stay below 64.
  int encoded() const { return message | (readOnly ? 64 : 0) | (created ? 128 : 0); }
  static OpenOutcome decoded(int status) { return {status & 63, (status & 64) != 0, (status & 128) != 0}; }
};

std::ostream& operator<<(std::ostream& out, const OpenOutcome& o) {
  return out << "{message " << o.message << (o.readOnly ? ", read-only" : "") << (o.created ? ", created" : "") << "}";
}

struct Open {
  RunFile file;
  std::string name;
};

// A process at the other end of a FIFO of the real copy.
enum class Peer { None, WriterFirst, WriterAfter, Reader };

struct Case {
  Case(const char* situation_, std::function<void(const std::string&)> make_, std::vector<Open> opens_,
       OpenOutcome bound_, std::optional<OpenOutcome> root_ = {}, Lock lock_ = Lock::None, Peer peer_ = Peer::None)
      : situation(situation_), make(std::move(make_)), opens(std::move(opens_)), bound(bound_), root(root_),
        lock(lock_), peer(peer_) {}

  const char* situation;
  std::function<void(const std::string& folder)> make;  // in each copy
  std::vector<Open> opens;                              // the outcome is the last one's
  OpenOutcome bound;                                    // for a user whom permission bits bind
  std::optional<OpenOutcome> root;                      // for root, where it differs
  Lock lock;
  Peer peer;
};

void makeFile(const std::string& path, mode_t mode) {
  writeFile(path, "1 0 201 6 0 0\n");
  ::chmod(path.c_str(), mode);
}

bool exists(const std::string& name) {
  struct stat info {};
  return ::stat(name.c_str(), &info) == 0;
}

// The opens before the last one, which must succeed.
bool openAllButLast(RunFiles& files, const std::vector<Open>& opens) {
  for (std::size_t i = 0; i + 1 < opens.size(); ++i) {
    if (files.open(opens[i].file, opens[i].name)) return false;
  }
  return true;
}

int realOpen(const std::string& folder, const std::vector<Open>& opens) {
  UnitTableFiles files;
  if (::chdir(folder.c_str()) != 0 || !openAllButLast(files, opens)) return 255;
  const Open& last = opens.back();
  const bool existed = exists(last.name);
  OpenOutcome o;
  if (const std::optional<Failure> failure = files.open(last.file, last.name)) {
    o.message = failure->message;
  } else {
    o.readOnly = unitFile(unitOf(last.file)).readOnly();
    o.created = !existed && exists(last.name);
  }
  return o.encoded();
}

int predictedOpen(const std::string& folder, const std::vector<Open>& opens) {
  RunDirectoryView view(folder);
  if (!openAllButLast(view, opens)) return 255;
  const Open& last = opens.back();
  // The prediction below tells, also where the view goes no further (a
  // FIFO: the run waits for its other end).
  static_cast<void>(view.open(last.file, last.name));
  const UnitPrediction& prediction = *view.opened(last.file);
  OpenOutcome o;
  if (prediction.failure) {
    o.message = prediction.failure->message;
  } else {
    o.readOnly = prediction.open.readOnly;
    o.created = prediction.open.created;
  }
  return o.encoded();
}

// The other end of a FIFO: opens it and closes it again at once.
pid_t startPeer(const std::string& fifo, bool writer) {
  const pid_t pid = forkOrFail();
  if (pid == 0) ::_exit(::open(fifo.c_str(), writer ? O_WRONLY : O_RDONLY) >= 0 ? 0 : 1);
  return pid;
}

// `body` in a child, as the tests' user or bound by permission bits; its
// exit status.
int inChild(const std::function<int()>& body, bool bound) {
  const ChildOutcome child = runInChild([&] { ::_exit(body()); }, bound);
  EXPECT_TRUE(child.standardError.empty()) << child.standardError;
  return child.exitStatus;
}

TEST(OpenTableTest, ThePredictedOpenIsTheRealOpen) {
  const auto plain = [](const char* name, mode_t mode) {
    return [name, mode](const std::string& folder) { makeFile(folder + "/" + name, mode); };
  };
  const auto link = [](const char* name, const char* target) {
    return [name, target](const std::string& folder) { ASSERT_EQ(::symlink(target, (folder + "/" + name).c_str()), 0); };
  };
  const auto fifo = [](const std::string& folder) {
    ASSERT_EQ(::mkfifo((folder + "/f.dat").c_str(), 0666), 0);
    ::chmod((folder + "/f.dat").c_str(), 0666);
  };
  const auto nothing = [](const std::string&) {};
  const std::vector<Open> events = {{RunFile::Events, "f.dat"}};
  const std::vector<Open> result = {{RunFile::Result, "f.dat"}};
  const std::vector<Open> twice = {{RunFile::Events, "f.dat"}, {RunFile::Ship, "f.dat"}};
  const OpenOutcome opened{0, false, false};
  const OpenOutcome readOnly{0, true, false};
  const OpenOutcome created{0, false, true};
  const OpenOutcome locked{30, false, false};
  const std::string longest(255, 'n');

  std::vector<Case> cases = {
      {"missing", nothing, events, created},
      {"missing folder", nothing, {{RunFile::Events, "none/f.dat"}}, OpenOutcome{29}},
      {"directory", [](const std::string& f) { ::mkdir((f + "/f.dat").c_str(), 0777); }, events, OpenOutcome{9}},
      {"FIFO, its writer there first", fifo, events, readOnly, {}, Lock::None, Peer::WriterFirst},
      {"FIFO, its writer coming later", fifo, events, readOnly, {}, Lock::None, Peer::WriterAfter},
      {"FIFO as the result, a reader there", fifo, result, opened, {}, Lock::None, Peer::Reader},
      {"socket",
       [](const std::string& f) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::strncpy(address.sun_path, (f + "/f.dat").c_str(), sizeof address.sun_path - 1);
         ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         ::close(fd);
         ::chmod((f + "/f.dat").c_str(), 0666);
       },
       events, OpenOutcome{42}},
      {"/dev/null", nothing, {{RunFile::Ship, "/dev/null"}}, opened},
      {"/dev/full as the result", nothing, {{RunFile::Result, "/dev/full"}}, opened},
      {"no read permission", plain("f.dat", 0222), events, OpenOutcome{9}, opened},
      {"no write permission", plain("f.dat", 0444), events, readOnly, opened},
      {"dangling link", link("f.dat", "target.dat"), events, created},
      {"dangling link into a missing folder", link("f.dat", "none/target.dat"), events, OpenOutcome{29}},
      {"link loop",
       [&](const std::string& f) {
         link("f.dat", "g.dat")(f);
         link("g.dat", "f.dat")(f);
       },
       events, OpenOutcome{43}},
      {"link to a directory", [](const std::string& f) { ::symlink("/", (f + "/f.dat").c_str()); }, events, OpenOutcome{9}},
      {"record write lock", plain("f.dat", 0666), events, locked, {}, Lock::RecordWrite},
      {"record read lock", plain("f.dat", 0666), events, locked, {}, Lock::RecordRead},
      {"record read lock on a read-only file", plain("f.dat", 0444), events, readOnly, locked, Lock::RecordRead},
      {"description write lock", plain("f.dat", 0666), events, locked, {}, Lock::DescriptionWrite},
      {"description read lock", plain("f.dat", 0666), events, locked, {}, Lock::DescriptionRead},
      {"flock, which holds no one back", plain("f.dat", 0666), events, opened, {}, Lock::Whole},
      {"opened twice by the run", plain("f.dat", 0666), twice, locked},
      {"opened twice by the run, read-only", plain("f.dat", 0444), twice, readOnly, locked},
      {"created, then opened again by the run", nothing, twice, locked},
      {"a name of 255 characters", nothing, {{RunFile::Events, longest}}, created},
      {"a name of 256 characters", nothing, {{RunFile::Events, longest + "n"}}, OpenOutcome{43}},
      {"a name holding '*'", nothing, {{RunFile::Events, "f*.dat"}}, OpenOutcome{43}},
      {"append-only", plain("f.dat", 0666), result, readOnly},
  };

  const bool root = ::geteuid() == 0;
  for (const Case& c : cases) {
    for (const bool bound : {false, true}) {
      SCOPED_TRACE(std::string(c.situation) + (bound ? ", bound by permission bits" : ", as the tests' user"));
      TempDir top;
      top.openToAll();
      const std::string real = top.file("real");
      const std::string predicted = top.file("predicted");
      const bool appendOnly = std::string(c.situation) == "append-only";
      bool made = true;
      for (const std::string& copy : {real, predicted}) {
        ::mkdir(copy.c_str(), 0777);
        ::chmod(copy.c_str(), 0777);
        c.make(copy);
        if (appendOnly) made = setAppendOnly(copy + "/f.dat", true) && made;
      }
      // Only root may set the flag, and only where the file system has it.
      const auto clearFlags = [&] {
        for (const std::string& copy : {real, predicted}) {
          if (appendOnly) setAppendOnly(copy + "/f.dat", false);
        }
      };
      if (!made) {
        clearFlags();
        continue;
      }
      const std::string lockedName = c.opens.back().name;
      LockHolder holder(c.lock, {real + "/" + lockedName, predicted + "/" + lockedName});

      const int predictedStatus = inChild([&] { return predictedOpen(predicted, c.opens); }, bound);
      pid_t peer = -1;
      if (c.peer == Peer::WriterFirst || c.peer == Peer::Reader) peer = startPeer(real + "/f.dat", c.peer != Peer::Reader);
      // The real open of a FIFO waits for its peer: started after it, in
      // the other case, it comes whenever the child gets there.
      const ChildOutcome realChild = runInChild(
          [&] {
            if (c.peer == Peer::WriterAfter) startPeer(real + "/f.dat", true);
            ::_exit(realOpen(real, c.opens));
          },
          bound);
      if (peer > 0) {
        EXPECT_EQ(waitFor(peer), 0);
      }
      EXPECT_EQ(OpenOutcome::decoded(predictedStatus), OpenOutcome::decoded(realChild.exitStatus));
      const OpenOutcome expected = root && !bound && c.root ? *c.root : c.bound;
      EXPECT_EQ(OpenOutcome::decoded(realChild.exitStatus), expected);
      clearFlags();
    }
  }
}

}  // namespace
}  // namespace shipmatch::check
