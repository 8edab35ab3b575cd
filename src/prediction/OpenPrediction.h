// What openShared would do with a name, found without creating, changing or
// locking anything: for a program that explains a run before it happens.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/File.h"
#include "prediction/OwnedHandle.h"

namespace shipmatch {

// A file the program would have open, or would have created: an existing
// file by its device and inode; a file still to be created by its folder's
// device and inode and its own name in that folder.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::string createdName;  // empty for a file that exists

  bool operator==(const FileIdentity&) const = default;
};

// What the program itself would hold when it opens the next file: the locks
// of its connected files, and the files it has created so far.
struct OwnFiles {
  struct Held {
    FileIdentity identity;
    bool writeLock = false;
  };
  std::vector<Held> held;
  std::vector<FileIdentity> created;
};

struct PredictedOpen {
  // As openShared would give it: its errno (0 when it would connect the
  // file), and the connection's kind.
  int error = 0;
  bool readOnly = false;
  bool regularFile = false;
  // No connection but a non-blocking read-only view of a regular file that
  // exists, for reading what the program would read; else none.
  OwnedHandle view;
  bool created = false;       // the open would create the file, empty
  bool createdBefore = false;  // an earlier open of the program created it: it is empty
  bool symbolicLink = false;  // the name itself is a symbolic link
  bool lockedByOwnFile = false;  // refused by a lock the program holds itself
  bool lockedByOther = false;    // refused by another program's lock
  mode_t type = 0;               // S_IFREG, S_IFIFO, ... of what was found; 0 when nothing was
  std::int64_t size = 0;
  std::optional<timespec> modified;
  FileIdentity identity;  // what the program would hold; empty after an error
};

// The folder names are taken from: a descriptor, so that a folder whose path
// is longer than PATH_MAX serves as well.
// Predicts openShared(`name`, `use`) with `directory` as the current folder
// and `own` what the program holds already. Directories, FIFOs, sockets and
// devices are looked at but never opened; a regular file is opened for
// reading only (O_NONBLOCK | O_NOCTTY, O_NOATIME on the caller's own files) and
// judged by the descriptor held, never by a name looked up before.
[[nodiscard]] PredictedOpen predictOpen(int directory, const std::string& name, platform::OpenUse use,
                                        const OwnFiles& own);

}  // namespace shipmatch
