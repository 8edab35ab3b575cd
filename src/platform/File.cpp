#include "platform/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace shipmatch::platform {

namespace {

constexpr int fileNotFound = 29;
constexpr int permissionDenied = 9;
constexpr int noSuchDevice = 42;
constexpr int badFileName = 43;
constexpr int openFailure = 30;

constexpr std::size_t resolvedNameLimit = 256;

bool accessRefused(int code) { return code == EACCES || code == EPERM || code == EROFS; }

// The run-time message for an errno of open(2). Only the codes this table
// does not name keep their errno for the system error line.
OpenOutcome openFailureFor(int code) {
  OpenOutcome outcome;
  switch (code) {
    case ENOENT:
    case ENOTDIR:
      outcome.message = fileNotFound;
      break;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      outcome.message = permissionDenied;
      break;
    case ENXIO:
    case ENODEV:
      outcome.message = noSuchDevice;
      break;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
    case ELOOP:
      outcome.message = badFileName;
      break;
    case EMFILE:
    case ENFILE:
      outcome.message = openFailure;
      break;
    default:
      outcome.message = openFailure;
      outcome.osError = code;
      break;
  }
  return outcome;
}

int openRetrying(const char* name, int flags) {
  int handle;
  do {
    handle = ::open(name, flags, 0666);
  } while (handle < 0 && errno == EINTR);
  return handle;
}

// Others may read the file while it is connected, but not write it. The lock
// is advisory: it holds back only programs that take such locks too. A file
// system without these locks connects the file unlocked.
int lockForSharing(FileHandle handle, bool readOnly) {
  struct flock lock {};
  lock.l_type = readOnly ? F_RDLCK : F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // the whole file, however long it grows
  if (::fcntl(handle, F_OFD_SETLK, &lock) == 0) {
    return 0;
  }
  const int code = errno;
  if (code == ENOLCK || code == EINVAL || code == EOPNOTSUPP) {
    return 0;
  }
  return code;
}

}  // namespace

OpenOutcome openShared(const std::string& name) {
  if (name.find('*') != std::string::npos) {
    return openFailureFor(EINVAL);
  }
  const int commonFlags = O_CREAT | O_CLOEXEC;
  bool readOnly = false;
  FileHandle handle = openRetrying(name.c_str(), O_RDWR | commonFlags);
  if (handle < 0 && accessRefused(errno)) {
    handle = openRetrying(name.c_str(), O_RDONLY | commonFlags);
    readOnly = handle >= 0;
  }
  if (handle < 0) {
    return openFailureFor(errno);
  }

  struct stat info {};
  if (::fstat(handle, &info) != 0) {
    const int code = errno;
    closeFile(handle);
    return openFailureFor(code);
  }
  if (S_ISDIR(info.st_mode)) {
    closeFile(handle);
    return openFailureFor(EISDIR);
  }
  const bool regularFile = S_ISREG(info.st_mode);
  if (regularFile) {
    if (const int code = lockForSharing(handle, readOnly); code != 0) {
      closeFile(handle);
      OpenOutcome conflict;
      conflict.message = openFailure;
      conflict.osError = code;
      return conflict;
    }
  }

  OpenOutcome outcome;
  outcome.handle = handle;
  outcome.readOnly = readOnly;
  outcome.regularFile = regularFile;
  return outcome;
}

long readBlock(FileHandle handle, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(handle, buffer, size);
    if (got >= 0) {
      return static_cast<long>(got);
    }
    if (errno != EINTR) {
      return -static_cast<long>(errno);
    }
  }
}

int writeBlock(FileHandle handle, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(handle, data, size);
    if (put < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    if (put == 0) {
      return EIO;  // the kernel took nothing and gave no reason
    }
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return 0;
}

int setEndOfFile(FileHandle handle) {
  const off_t position = ::lseek(handle, 0, SEEK_CUR);
  if (position < 0) {
    return errno;
  }
  while (::ftruncate(handle, position) != 0) {
    if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

int closeFile(FileHandle handle) noexcept {
  // On Linux the descriptor is gone even when close reports EINTR; trying
  // again could close a descriptor opened meanwhile.
  if (::close(handle) != 0 && errno != EINTR) {
    return errno;
  }
  return 0;
}

std::string absoluteName(const std::string& name) {
  namespace fs = std::filesystem;
  if (name.empty()) {
    return name;
  }
  fs::path absolute;
  const fs::path given(name);
  if (given.is_absolute()) {
    absolute = given;
  } else {
    std::error_code error;
    const fs::path current = fs::current_path(error);
    if (error) {
      return name;
    }
    absolute = current / given;
  }
  std::string resolved = absolute.lexically_normal().string();
  if (resolved.size() >= resolvedNameLimit) {
    return name;
  }
  return resolved;
}

std::string describeError(int code) {
  const char* text = std::strerror(code);
  constexpr std::string_view unknownPrefix = "Unknown error";
  if (text == nullptr || std::string_view(text).starts_with(unknownPrefix)) {
    char fallback[80];
    std::snprintf(fallback, sizeof fallback, "FormatMessage failed for sysmem message number %i", code);
    return fallback;
  }
  std::string description(text);
  description += '\n';
  return description;
}

}  // namespace shipmatch::platform
