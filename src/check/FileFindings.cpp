/*
 * Writes the findings about how the run's opens would meet its files, working from the FileFacts
 * gathered for each file. configOpenFindings and inputOpenFindings return whether the run gets
 * past the open, so a caller can stop there; the other functions only append findings. Lock
 * holders come from lockHolderOf, and leases come from locksOn. The link and ownership checks ask
 * the filesystem directly through std::filesystem and stat, and through the user and group
 * databases.
 */
#include "check/FileFindings.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

#include "check/FindingKinds.h"
#include "check/ReportNames.h"
#include "check/SystemLocks.h"
#include "diagnostics/Condition.h"
#include "loading/RunConfig.h"

namespace shipmatch::check {
namespace {

namespace fs = std::filesystem;

// What the run would do at every input open that inputOpenFindings turns down.
const char* const quietly = "stop quietly (status 0, nothing printed, no result file written)";

void add(std::vector<Finding>& out, FindingKind kind, const std::string& file, std::string message,
         std::string runWould) {
  out.push_back(makeFinding(kind, Place{file, {}, {}}, std::move(message), std::move(runWould)));
}

// sameFileAs lists the roles of the other files found to be this same file.
bool hasRole(const FileFacts& file, FileRole role) {
  return std::find(file.sameFileAs.begin(), file.sameFileAs.end(), role) != file.sameFileAs.end();
}

// Where a lock on `file` has a holder the system names, the finding names it
// and tells to wait for it.
void lockedFinding(std::vector<Finding>& out, FindingKind kind, const FileFacts& file, const std::string& what,
                   std::string runWould) {
  const std::string holder = lockHolderOf(file.accessPath);
  out.push_back(makeFinding(kind, Place{file.name, {}, {}}, fmt::format("{} holds a lock on {}", holder, what),
                            std::move(runWould)));
  // A hint is added only when a holder is named; the plain "another program" leaves no one to wait
  // for.
  if (holder != "another program") out.back().hint = fmt::format("let {} finish first", holder);
}

// The failure's message stands as the run's end status in the wording.
std::string endingWith(const Failure& failure) { return fmt::format("end with status {}", failure.message); }

}  // namespace

bool configOpenFindings(std::vector<Finding>& out, const FileFacts& file, const std::optional<Failure>& openFailure,
                        const std::optional<Failure>& failure) {
  // An open failure decides the finding on its own. Its kind is chosen in order: permission denied
  // (worded by what the file is), then a lock, then a looping link, then anything else.
  if (openFailure) {
    if (openFailure->message == message::permissionDenied) {
      add(out, FindingKind::RunConfigNotAccessible, file.name,
          file.state == FileState::Directory ? "mom.inp is a directory"
          : file.exists                      ? "mom.inp cannot be read"
                                             : "mom.inp does not exist and cannot be created",
          endingWith(*openFailure));
    } else if (file.state == FileState::Locked) {
      lockedFinding(out, FindingKind::RunConfigLocked, file, file.name, endingWith(*openFailure));
    } else if (file.state == FileState::RefusedName && file.symbolicLink) {
      add(out, FindingKind::RunConfigLinkLoop, file.name,
          "mom.inp is a symbolic link that leads round in a loop (or through too many links)",
          endingWith(*openFailure));
    } else {
      add(out, FindingKind::RunConfigNotOpenable, file.name,
          fmt::format("mom.inp cannot be opened ({})", fileStateName(file.state)), endingWith(*openFailure));
    }
    return false;
  }
  // The run would create the missing mom.inp and meet end-of-file at once, so nothing would be
  // read.
  if (file.state == FileState::WouldBeCreatedEmpty) {
    add(out, FindingKind::RunConfigMissing, file.name, "mom.inp does not exist",
        "create it empty, then end with end-of-file during read");
    return false;
  }
  // An existing empty file is reported only when the run's end is end-of-file; otherwise reading
  // goes on and true is returned.
  if (file.exists && file.size == 0 && failure && failure->message == message::endOfFile) {
    add(out, FindingKind::RunConfigEmpty, file.name, "mom.inp is empty", "end with end-of-file during read");
    return false;
  }
  return true;
}

void lockedFileFinding(std::vector<Finding>& out, FindingKind kind, const FileFacts& file, std::string runWould) {
  lockedFinding(out, kind, file, file.name, std::move(runWould));
}

void leaseFinding(std::vector<Finding>& out, const FileFacts& file) {
  for (const HeldLock& lock : locksOn(file.accessPath)) {
    // Only leases count here. The first one found gives the finding and ends the loop, so later
    // leases are not reported.
    if (lock.kind != HeldLock::Kind::Lease) continue;
    const std::string holder = lock.process > 0 ? fmt::format("process {} ({})", lock.process, lock.command)
                                                : std::string("another program");
    // The break time is quoted only when the system reports one.
    const std::optional<int> seconds = leaseBreakSeconds();
    add(out, FindingKind::InputLeased, file.name, fmt::format("{} holds a lease on {}", holder, file.name),
        seconds ? fmt::format("wait at its open until the system breaks the lease, up to {} s (lease-break-time)",
                              *seconds)
                : std::string("wait at its open until the system breaks the lease (lease-break-time)"));
    return;
  }
}

bool inputOpenFindings(std::vector<Finding>& out, const FileFacts& file, std::string_view what,
                       std::string_view emptyRead, bool explainName) {
  // For ship data the stop also says that the event file is opened first, so that file may already
  // have been created by then.
  const std::string stop =
      file.role == FileRole::ShipData
          ? fmt::format("{}; the event times file is opened first (and created empty if missing)", quietly)
          : std::string(quietly);
  // The openable states and a file that would be created return true; a lease only delays the
  // open. Every other state falls to the final return false.
  switch (file.state) {
    case FileState::Regular:
      leaseFinding(out, file);
      return true;
    case FileState::Pipe:
    case FileState::Device:
      return true;  // the last two told where the run would read them
    case FileState::WouldBeCreatedEmpty:
      add(out, FindingKind::InputWouldBeCreatedEmpty, file.name, fmt::format("the {} {} does not exist", what, file.name),
          fmt::format("create it empty and {}", emptyRead));
      return true;
    case FileState::RefusedName:
      // An empty ship path is placed at mom.inp, where the path is read. When explainName is
      // false, a non-empty refused name adds no finding here, yet false is still returned.
      if (file.name.empty()) {
        add(out, FindingKind::ShipPathEmpty, runConfigName, "the ship data path is empty", stop);
      } else if (!explainName) {
      } else if (file.name.find('*') != std::string::npos) {
        add(out, FindingKind::InputNameHasAsterisk, file.name,
            fmt::format("the name of the {} holds '*', which the run refuses", what), stop);
      } else if (file.symbolicLink) {
        add(out, FindingKind::InputNameLinkLoop, file.name,
            fmt::format("the {} {} is a symbolic link that leads round in a loop (or through too many links)", what,
                        file.name),
            stop);
      } else {
        add(out, FindingKind::InputNameTooLong, file.name,
            fmt::format("the name of the {} is longer than the system or the run allows", what), stop);
      }
      break;
    case FileState::Directory:
      add(out, FindingKind::InputIsDirectory, file.name, fmt::format("the {} {} is a directory", what, file.name), stop);
      break;
    case FileState::MissingDirectory:
      add(out, FindingKind::InputDirectoryMissing, file.name,
          fmt::format("the directory of the {} {} does not exist", what, file.name), stop);
      break;
    case FileState::NoAccess:
      add(out, FindingKind::InputNotAccessible, file.name,
          fmt::format("the {} {} can be neither read nor created", what, file.name), stop);
      break;
    case FileState::Locked:
      lockedFinding(out, FindingKind::InputLocked, file, fmt::format("the {} {}", what, file.name), stop);
      break;
    case FileState::Other:
      add(out, FindingKind::InputNotOpenable, file.name,
          fmt::format("the {} {} is neither a file, a directory, a pipe nor a device", what, file.name), stop);
      break;
  }
  return false;
}

void sameFileFindings(std::vector<Finding>& out, const FileFacts& events, const FileFacts& ship,
                      const FileFacts& result) {
  if (hasRole(ship, FileRole::RunConfig)) {
    add(out, FindingKind::ShipPathNamesRunConfig, ship.name, "the ship data path names mom.inp",
        "read the run configuration as ship data");
  }
  if (hasRole(ship, FileRole::Result)) {
    add(out, FindingKind::ShipPathNamesResultFile, ship.name,
        fmt::format("the ship data path names the result file {}", result.name),
        "read it as ship data, then overwrite it with the results");
  }
  if (hasRole(events, FileRole::Result)) {
    add(out, FindingKind::EventFileIsResultFile, events.name, "the event times file and the result file are one file",
        "read it as events, then overwrite it with the results");
  }
}

void notReadFinding(std::vector<Finding>& out, const FileFacts& file, FileState state) {
  // Only the result file is written into; any other is read. For a pipe the run would wait for the
  // other end first.
  const bool written = file.role == FileRole::Result;
  std::string runWould = state != FileState::Pipe ? (written ? "write its results into it" : "read from it")
                         : written                ? "wait for a reader, then write its results into it"
                                                  : "wait for a writer, then read it until every writer has closed it";
  const FindingKind kind = state == FileState::Pipe     ? FindingKind::FileIsPipe
                           : state == FileState::Device ? FindingKind::FileIsDevice
                                                        : FindingKind::FileIsOther;
  add(out, kind, file.name,
      fmt::format("{} is {}: the check does not read it", file.name,
                  state == FileState::Pipe     ? "a pipe"
                  : state == FileState::Device ? "a device"
                                               : "a pseudo-file made as it is read, or neither a regular file, a "
                                                 "directory, a pipe nor a device"),
      std::move(runWould));
}

void linkedResultFinding(std::vector<Finding>& out, const FileFacts& file, const std::string& runDirectory) {
  std::error_code error;
  fs::path target = file.accessPath;
  // Follows at most 40 links, taking a relative target from the link's own directory. A read error
  // drops the finding silently.
  for (int hops = 0; hops < 40 && fs::is_symlink(target, error); ++hops) {
    const fs::path next = fs::read_symlink(target, error);
    if (error) return;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  // An unchanged path means the file was no symbolic link.
  if (target == fs::path(file.accessPath)) return;  // no link
  // weakly_canonical keeps a target that does not exist yet, so a link to a file still to be
  // created is judged too.
  target = fs::weakly_canonical(target, error);
  const fs::path directory = fs::canonical(runDirectory, error);
  if (error) return;
  // The trailing slash keeps /data/run2 from passing as inside /data/run.
  const std::string inside = directory.string() + "/";
  const bool outside = !target.string().starts_with(inside);
  struct stat owner {};
  struct stat info {};
  // Another owner counts only when both stats succeed and the user ids differ.
  const bool otherOwner =
      ::stat(directory.c_str(), &owner) == 0 && ::stat(target.c_str(), &info) == 0 && info.st_uid != owner.st_uid;
  // A link that stays inside the directory and belongs to the directory's owner raises nothing.
  if (!outside && !otherOwner) return;
  add(out, FindingKind::ResultFileLinkElsewhere, file.name,
      fmt::format("{} is a symbolic link to {}, {}", file.name, target.string(),
                  outside ? "outside the run directory" : "a file of another owner"),
      fmt::format("overwrite {}", target.string()));
}

bool ownerMayRead(const FileFacts& file, const std::string& runDirectory) {
  struct stat directory {};
  struct stat info {};
  // When the file is missing or either stat fails, nothing is held back.
  if (!file.exists || ::stat(runDirectory.c_str(), &directory) != 0 || ::stat(file.accessPath.c_str(), &info) != 0) {
    return true;
  }
  if (directory.st_uid == ::geteuid()) return true;  // the check has the owner's rights, no more
  // A file of the directory's owner is judged by its user read bit alone.
  if (info.st_uid == directory.st_uid) return (info.st_mode & S_IRUSR) != 0;
  if (const passwd* owner = ::getpwuid(directory.st_uid)) {
    std::vector<gid_t> groups(64);
    int count = static_cast<int>(groups.size());
    // getgrouplist returns below zero when 64 entries are too few and sets count to the size
    // needed; the list is grown and asked again.
    if (::getgrouplist(owner->pw_name, owner->pw_gid, groups.data(), &count) < 0) {
      groups.resize(static_cast<std::size_t>(count));
      ::getgrouplist(owner->pw_name, owner->pw_gid, groups.data(), &count);
    }
    // Trims the vector to the groups returned; a negative count leaves it empty.
    groups.resize(static_cast<std::size_t>(std::max(count, 0)));
    if (std::find(groups.begin(), groups.end(), info.st_gid) != groups.end()) return (info.st_mode & S_IRGRP) != 0;
  }
  // Reached when the directory's owner is neither the file's owner nor in the file's group, or is
  // unknown to the user database; the read bit for others then decides.
  return (info.st_mode & S_IROTH) != 0;
}

}  // namespace shipmatch::check
