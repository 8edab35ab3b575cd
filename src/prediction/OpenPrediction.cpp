#include "prediction/OpenPrediction.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

namespace shipmatch {
namespace {

using platform::OpenUse;

// The links open(2) follows before it gives up with ELOOP.
constexpr int linkLimit = 40;

std::string procPathOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Whether the calling user may access the file `fd` stands for, with the
// effective identity, as an open would judge it: 0 or the errno.
int accessOf(int fd, int mode) {
  if (::faccessat(fd, "", mode, AT_EMPTY_PATH | AT_EACCESS) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A kernel without AT_EMPTY_PATH here: the same file through /proc.
  return ::faccessat(AT_FDCWD, procPathOf(fd).c_str(), mode, AT_EACCESS) == 0 ? 0 : errno;
}

// The regular file behind `pathFd`, opened for reading without waiting,
// without a controlling terminal and, where the caller may (its own files),
// without moving its access time.
int openForLooking(int directory, const std::string& name, int pathFd, const struct stat& info) {
  const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const std::string again = procPathOf(pathFd);
  int fd = ::open(again.c_str(), flags | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = ::open(again.c_str(), flags);
  if (fd >= 0 || errno != ENOENT) return fd;
  // No /proc: the name once more, held to the identity found first.
  fd = ::openat(directory, name.c_str(), flags | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = ::openat(directory, name.c_str(), flags);
  struct stat now {};
  if (fd >= 0 && (::fstat(fd, &now) != 0 || now.st_dev != info.st_dev || now.st_ino != info.st_ino)) {
    ::close(fd);
    errno = EAGAIN;
    return -1;
  }
  return fd;
}

bool appendOnly(int fd) {
  int flags = 0;
  return ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
}

// Whether another program holds a lock on the file that the lock the open
// would take conflicts with. Only asks: takes nothing.
bool lockedByOther(int fd, bool writeLock) {
  struct flock lock {};
  lock.l_type = writeLock ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

bool lockedByOwnFile(const FileIdentity& identity, bool writeLock, const OwnFiles& own) {
  return std::any_of(own.held.begin(), own.held.end(), [&](const OwnFiles::Held& held) {
    return held.identity == identity && (writeLock || held.writeLock);
  });
}

// Nothing is held after an error: no identity, no view.
PredictedOpen failed(PredictedOpen prediction, int code) {
  prediction.error = code;
  prediction.identity = {};
  prediction.view.reset();
  return prediction;
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string leafOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A regular file opened read-write, else read-only; locked unless a lock
// stands in the way.
PredictedOpen regularOpen(PredictedOpen prediction, const OwnFiles& own) {
  const bool writeLock = !prediction.readOnly;
  if (lockedByOwnFile(prediction.identity, writeLock, own)) {
    prediction.lockedByOwnFile = true;
  } else if (prediction.view.valid() && lockedByOther(prediction.view.get(), writeLock)) {
    prediction.lockedByOther = true;
  }
  if (prediction.lockedByOwnFile || prediction.lockedByOther) return failed(std::move(prediction), EAGAIN);
  return prediction;
}

// A name that is missing, or a symbolic link to a missing file: the open
// creates the file at the end of the links, when its folder exists and may
// be written.
PredictedOpen missingFile(PredictedOpen prediction, int directory, const std::string& name, const OwnFiles& own) {
  std::string path = name;
  for (int links = 0;; ++links) {
    struct stat info {};
    if (::fstatat(directory, path.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(info.st_mode)) break;
    if (links == linkLimit) return failed(std::move(prediction), ELOOP);
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlinkat(directory, path.c_str(), target.data(), target.size());
    if (length < 0) return failed(std::move(prediction), errno);
    target.resize(static_cast<std::size_t>(length));
    path = target.starts_with('/') ? target : folderOf(path) + "/" + target;
  }
  const std::string leaf = leafOf(path);
  if (leaf.size() > NAME_MAX) return failed(std::move(prediction), ENAMETOOLONG);
  OwnedHandle folder(::openat(directory, folderOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return failed(std::move(prediction), errno);
  struct stat folderInfo {};
  if (::fstat(folder.get(), &folderInfo) != 0) return failed(std::move(prediction), errno);
  const FileIdentity identity{folderInfo.st_dev, folderInfo.st_ino, leaf};
  const bool createdBefore = std::find(own.created.begin(), own.created.end(), identity) != own.created.end();
  if (!createdBefore) {
    if (const int code = accessOf(folder.get(), W_OK | X_OK)) return failed(std::move(prediction), code);
  }
  prediction.identity = identity;
  prediction.regularFile = true;
  prediction.type = S_IFREG;
  // Made by an earlier open of the program, it is there now: empty,
  // read-write, perhaps still locked.
  prediction.createdBefore = createdBefore;
  prediction.created = !createdBefore;
  if (createdBefore) return regularOpen(std::move(prediction), own);
  return prediction;
}

}  // namespace

PredictedOpen predictOpen(int directory, const std::string& name, OpenUse use, const OwnFiles& own) {
  PredictedOpen prediction;
  if (name.empty()) return failed(std::move(prediction), ENOENT);
  struct stat linkInfo {};
  prediction.symbolicLink =
      ::fstatat(directory, name.c_str(), &linkInfo, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(linkInfo.st_mode);

  // O_PATH follows the name as open(2) does, but opens nothing: no FIFO is
  // woken, no device is touched.
  OwnedHandle path(::openat(directory, name.c_str(), O_PATH | O_CLOEXEC));
  if (path.get() < 0) {
    const int code = errno;
    if (code == ENOENT) return missingFile(std::move(prediction), directory, name, own);
    return failed(std::move(prediction), code);
  }
  struct stat info {};
  if (::fstat(path.get(), &info) != 0) return failed(std::move(prediction), errno);
  prediction.type = info.st_mode & S_IFMT;
  prediction.size = static_cast<std::int64_t>(info.st_size);
  prediction.modified = info.st_mtim;
  prediction.identity = {info.st_dev, info.st_ino, {}};

  switch (prediction.type) {
    case S_IFDIR: return failed(std::move(prediction), EISDIR);
    case S_IFIFO:
      // Opened for its one use alone; never locked.
      if (const int code = accessOf(path.get(), use == OpenUse::Read ? R_OK : W_OK)) {
        return failed(std::move(prediction), code);
      }
      prediction.readOnly = use == OpenUse::Read;
      return prediction;
    default: break;
  }

  // Read and write, else (access refused) read only.
  if (const int code = accessOf(path.get(), R_OK | W_OK)) {
    if (!platform::refusesAccess(code)) return failed(std::move(prediction), code);
    if (const int readCode = accessOf(path.get(), R_OK)) return failed(std::move(prediction), readCode);
    prediction.readOnly = true;
  }
  // A socket passes the permission check, then cannot be opened at all.
  if (prediction.type == S_IFSOCK) return failed(std::move(prediction), ENXIO);
  if (prediction.type != S_IFREG) return prediction;  // devices: no lock, nothing read
  prediction.regularFile = true;
  const int view = openForLooking(directory, name, path.get(), info);
  if (view < 0) return failed(std::move(prediction), errno);
  prediction.view = OwnedHandle(view);
  // An append-only file refuses the read-write open (EPERM): the retry
  // connects it read-only.
  if (!prediction.readOnly && appendOnly(view)) prediction.readOnly = true;
  return regularOpen(std::move(prediction), own);
}

}  // namespace shipmatch
