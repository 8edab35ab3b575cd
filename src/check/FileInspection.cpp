#include "check/FileInspection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "records/Units.h"

namespace shipmatch::check {
namespace {

namespace fs = std::filesystem;

FileTime modificationTime(const struct stat& info) {
  return FileTime{static_cast<std::int64_t>(info.st_mtim.tv_sec), static_cast<std::int32_t>(info.st_mtim.tv_nsec)};
}

// With the checker's effective identity, as the run would have it.
bool mayAccess(const std::string& path, int mode) { return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0; }

// The file named from the checker's own directory: the resolved name, or
// for a name that stayed relative the same name below the run directory.
std::string accessPathOf(const std::string& runDirectory, const std::string& resolved) {
  if (!resolved.empty() && resolved.front() == '/') return resolved;
  return runDirectory + "/" + resolved;
}

// A missing file: an open would create it when its directory exists and
// may be written.
FileState missingFileState(const std::string& path) {
  const std::string parent = fs::path(path).parent_path().string();
  struct stat info {};
  if (::stat(parent.empty() ? "/" : parent.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return FileState::MissingDirectory;
  }
  return mayAccess(parent, W_OK | X_OK) ? FileState::WouldBeCreatedEmpty : FileState::NoAccess;
}

FileState stateOfExisting(const struct stat& info) {
  if (S_ISREG(info.st_mode)) return FileState::Regular;
  if (S_ISDIR(info.st_mode)) return FileState::Directory;
  if (S_ISFIFO(info.st_mode)) return FileState::Pipe;
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return FileState::Device;
  return FileState::Other;
}

FileState stateOfStatFailure(int code, const std::string& path) {
  switch (code) {
    case ENOENT: return missingFileState(path);
    case ENOTDIR: return FileState::MissingDirectory;
    case ENAMETOOLONG:
    case ELOOP: return FileState::RefusedName;
    case EACCES: return FileState::NoAccess;
    default: return FileState::Other;
  }
}

}  // namespace

FileFacts inspectFile(FileRole role, const std::string& runDirectory, std::string_view name) {
  FileFacts facts;
  facts.role = role;
  facts.name = cleanUnitName(name);
  // Resolved as the run resolves it, the run directory as its current one.
  facts.resolvedName = resolveUnitName(facts.name, runDirectory);
  // The run refuses these names before it asks the system.
  if (facts.name.empty() || facts.name.find('*') != std::string::npos) {
    facts.state = FileState::RefusedName;
    return facts;
  }
  facts.accessPath = accessPathOf(runDirectory, facts.resolvedName);
  const std::string& path = facts.accessPath;
  struct stat info {};
  facts.symbolicLink = ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
  if (::stat(path.c_str(), &info) != 0) {
    facts.state = stateOfStatFailure(errno, path);
    return facts;
  }
  facts.exists = true;
  facts.size = static_cast<std::int64_t>(info.st_size);
  facts.modified = modificationTime(info);
  facts.device = static_cast<std::uint64_t>(info.st_dev);
  facts.inode = static_cast<std::uint64_t>(info.st_ino);
  facts.state = stateOfExisting(info);
  if (facts.state == FileState::Regular || facts.state == FileState::Pipe || facts.state == FileState::Device) {
    // Read and write, else read only (one retry), else no open at all.
    if (!mayAccess(path, R_OK)) {
      facts.state = FileState::NoAccess;
    } else {
      facts.readOnly = !mayAccess(path, W_OK);
    }
  }
  return facts;
}

void relateSameFiles(std::vector<FileFacts>& files) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    for (std::size_t j = i + 1; j < files.size(); ++j) {
      FileFacts& a = files[i];
      FileFacts& b = files[j];
      if (a.state == FileState::RefusedName || b.state == FileState::RefusedName) continue;
      const bool sameInode = a.exists && b.exists && a.device == b.device && a.inode == b.inode;
      if (sameInode || a.resolvedName == b.resolvedName) {
        a.sameFileAs.push_back(b.role);
        b.sameFileAs.push_back(a.role);
      }
    }
  }
}

}  // namespace shipmatch::check
