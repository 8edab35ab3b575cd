/*
 * Stands in for the run's file operations so the run's own steps can walk a directory without
 * touching it. Each open is predicted by predictUnitOpen against the directory's descriptor
 * instead of being performed. Reads go through RecordFile readers built from those predictions.
 * Writes to the result file are appended to an in-memory string, and closes only reset readers and
 * drop held-file entries. OwnFiles records what the walk holds and creates, so later predictions
 * take it into account. factsOf and relateSameFiles turn predictions into the report's FileFacts.
 * The constructor must succeed first, since every prediction uses the descriptor it opens.
 */
#include "check/RunDirectoryView.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include "diagnostics/Condition.h"
#include "matching/ResultWriter.h"

namespace shipmatch::check {
namespace {

namespace fs = std::filesystem;

// Filesystem type numbers, compared with statfs's f_type to spot the proc and sysfs pseudo
// filesystems.
constexpr long procMagic = 0x9fa0;
constexpr long sysfsMagic = 0x62656572;

// Each failure to reach the directory becomes a CheckError carrying the directory as given and the
// system's error text.
[[noreturn]] void cannotCheck(const std::string& directory, int code) {
  throw CheckError(fmt::format("{}: {}", directory, std::strerror(code)));
}

// The directory opened to be listed, one step at a time when its path is
// too long to be given whole, as the run would be in it: by descriptor.
int openDirectory(const std::string& directory, const fs::path& absolute) {
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  // A path shorter than PATH_MAX is opened in one call. A longer one is walked component by
  // component from the root.
  if (absolute.native().size() < PATH_MAX) {
    const int fd = ::open(absolute.c_str(), flags);
    if (fd < 0) cannotCheck(directory, errno);
    return fd;
  }
  // Intermediate components are opened with O_PATH, which needs only search rights. Only the last
  // component gets the listing flags.
  int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  // steps[0] is the root, already open, so the walk starts at index 1. Empty components, such as
  // one after a trailing separator, are skipped.
  std::vector<fs::path> steps(absolute.begin(), absolute.end());
  for (std::size_t i = 1; i < steps.size() && fd >= 0; ++i) {
    if (steps[i].empty()) continue;
    const int next = ::openat(fd, steps[i].c_str(), i + 1 == steps.size() ? flags : O_PATH | O_DIRECTORY | O_CLOEXEC);
    // errno is saved before close, so cannotCheck reports the open's error and not one from close.
    const int code = errno;
    ::close(fd);
    fd = next;
    errno = code;
  }
  if (fd < 0) cannotCheck(directory, errno);
  return fd;
}

// The directory as the run's current directory names it: links resolved;
// where that cannot be had, the absolute path as given.
std::string runDirectoryPath(const fs::path& absolute) {
  std::error_code error;
  const fs::path canonical = fs::canonical(absolute, error);
  // canonical fails when a component cannot be resolved; the lexically normalised absolute path is
  // used then.
  return error ? absolute.lexically_normal().string() : canonical.string();
}

bool onPseudoFileSystem(int fd) {
  struct statfs info {};
  // A failed fstatfs counts as not being on a pseudo filesystem.
  return ::fstatfs(fd, &info) == 0 && (info.f_type == procMagic || info.f_type == sysfsMagic);
}

// Character and block devices share one state; every other type that is not a regular file or pipe
// is Other.
FileState stateOfType(mode_t type) {
  switch (type) {
    case S_IFREG: return FileState::Regular;
    case S_IFIFO: return FileState::Pipe;
    case S_IFCHR:
    case S_IFBLK: return FileState::Device;
    default: return FileState::Other;
  }
}

// A reader of `text`, as if it were the file `name`; unconnected when the
// system gives no memory file.
RecordFile textReader(int unit, const std::string& name, std::string_view text) noexcept {
  // The run configuration text is written to an anonymous memory file so a RecordFile can read it
  // like a real file. A failed create, a short write or a failed rewind gives an unconnected
  // reader.
  const int fd = ::memfd_create("mom.inp", MFD_CLOEXEC);
  std::size_t done = 0;
  while (fd >= 0 && done < text.size()) {
    const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    if (written <= 0) break;
    done += static_cast<std::size_t>(written);
  }
  if (fd < 0 || done < text.size() || ::lseek(fd, 0, SEEK_SET) != 0) {
    if (fd >= 0) ::close(fd);
    return RecordFile{};
  }
  // The buffer is allocated without throwing because the function is noexcept. If allocation
  // fails, the memory file is closed and the reader is left unconnected.
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[initialBufferSize + readSlack]);
  if (!buffer) {
    ::close(fd);
    return RecordFile{};
  }
  platform::OpenedFile opened;
  opened.handle = fd;
  opened.readOnly = true;
  return RecordFile(unit, name, opened, std::move(buffer));
}

// A failed open as the run's message for it tells it, and what was found.
FileState stateOfFailure(const UnitPrediction& prediction) {
  const PredictedOpen& open = prediction.open;
  // A lock takes precedence over the message: a locked file reports Locked whatever the failure
  // said.
  if (open.lockedByOther || open.lockedByOwnFile) return FileState::Locked;
  switch (prediction.failure->message) {
    case message::fileNotFound: return FileState::MissingDirectory;
    // Permission denied on a directory is reported as Directory, not as missing access rights.
    case message::permissionDenied: return open.type == S_IFDIR ? FileState::Directory : FileState::NoAccess;
    case message::badFileName: return FileState::RefusedName;
    default: return FileState::Other;
  }
}

}  // namespace

FileFacts factsOf(FileRole role, std::string_view name, const UnitPrediction& prediction,
                  const std::string& runDirectory) {
  const PredictedOpen& open = prediction.open;
  FileFacts facts;
  facts.role = role;
  facts.name = cleanUnitName(name);
  facts.resolvedName = prediction.resolvedName;
  // A relative resolved name is joined to the run directory: "out.dat" in /runs/a gives
  // /runs/a/out.dat.
  facts.accessPath = facts.resolvedName.starts_with('/') ? facts.resolvedName : runDirectory + "/" + facts.resolvedName;
  facts.symbolicLink = open.symbolicLink;
  facts.readOnly = open.readOnly;
  // The order matters: a refused or empty name first, then a failed open, then creation. The file
  // type decides the state only after a successful open of a file that was not created.
  if (prediction.nameRefused || facts.name.empty()) {
    facts.state = FileState::RefusedName;
  } else if (prediction.failure) {
    facts.state = stateOfFailure(prediction);
  } else if (open.created) {
    facts.state = FileState::WouldBeCreatedEmpty;
  } else {
    facts.state = stateOfType(open.type);
  }
  // A file that would be created, or is flagged createdBefore, does not count as existing, even
  // though its type is known.
  facts.exists = open.type != 0 && !open.created && !open.createdBefore;
  if (facts.exists) {
    facts.size = open.size;
    if (open.modified) facts.modified = FileTime{open.modified->tv_sec, static_cast<std::int32_t>(open.modified->tv_nsec)};
    // Device and inode are kept only when identity.createdName is empty; otherwise relateSameFiles
    // can match the file only by its resolved name.
    if (open.identity.createdName.empty()) {
      facts.device = open.identity.device;
      facts.inode = open.identity.inode;
    }
  }
  return facts;
}

RunDirectoryView::RunDirectoryView(const std::string& directory, std::optional<std::string> runConfigText)
    : runConfigText_(std::move(runConfigText)) {
  std::error_code error;
  // An empty directory argument means the current directory.
  const fs::path given(directory.empty() ? "." : directory);
  fs::path absolute = given.is_absolute() ? given : fs::current_path(error) / given;
  if (error) cannotCheck(directory, error.value());
  folder_.descriptor = openDirectory(directory, absolute);
  // The run goes into it: it must be searchable too.
  if (::faccessat(folder_.descriptor, "", X_OK, AT_EMPTY_PATH | AT_EACCESS) != 0) {
    // errno is taken before close can change it.
    const int code = errno;
    ::close(folder_.descriptor);
    cannotCheck(directory, code);
  }
  // The resolved path becomes both path() and the folder's path that predictions use.
  path_ = runDirectoryPath(absolute);
  folder_.path = path_;
}

// Copying is deleted, so the descriptor is closed exactly once.
RunDirectoryView::~RunDirectoryView() { ::close(folder_.descriptor); }

std::optional<Failure> RunDirectoryView::open(RunFile file, std::string_view name) {
  // Each file has one slot, so a second open replaces the earlier prediction.
  std::optional<UnitPrediction>& prediction = opens_[slot(file)];
  // own_ lets the prediction take into account the files this walk already holds or created.
  prediction = predictUnitOpen(unitOf(file), name, useOf(file), folder_, own_);
  if (prediction->failure) return prediction->failure;
  const PredictedOpen& opened = prediction->open;
  // Only regular files are read: a pipe's open waits for its other end, a
  // device or a pseudo-file gives what is not there to be looked at (some
  // are used up as they are read).
  if (opened.type != S_IFREG) return stopAt(file, stateOfType(opened.type));
  // A regular file on proc or sysfs is refused as well, because its content is produced as it is
  // read.
  if (opened.view.valid() && onPseudoFileSystem(opened.view.get())) {
    return stopAt(file, FileState::Other);
  }
  // Held and created files are recorded by identity so that later opens see them and close can
  // find them.
  if (opened.regularFile) {
    own_.held.push_back({opened.identity, !opened.readOnly});
    if (opened.created) own_.created.push_back(opened.identity);
  }
  if (useOf(file) == platform::OpenUse::Write) {
    // The run's record file, connected as the open would connect it, for
    // the refusal of a write; it writes nothing here.
    platform::OpenedFile target;
    target.readOnly = opened.readOnly;
    target.regularFile = true;
    // A reader with no buffer serves only writeRefusal; the target file itself is never opened for
    // writing.
    readers_[slot(file)] = RecordFile(unitOf(file), prediction->resolvedName, target, nullptr);
  }
  return std::nullopt;
}

std::optional<Failure> RunDirectoryView::stopAt(RunFile file, FileState state) {
  // Only the latest stop is kept. The failure carries openFailure, so the walk ends.
  unforeseen_ = Unforeseen{file, state};
  return Failure{message::openFailure, unitOf(file), opens_[slot(file)]->resolvedName, 0, 0, 0};
}

RecordFile& RunDirectoryView::input(RunFile file) noexcept {
  RecordFile& reader = readers_[slot(file)];
  const UnitPrediction& prediction = *opens_[slot(file)];
  // The given configuration text replaces mom.inp only when the real file holds something and was
  // not just created. It is built on the first call, while the reader is still unconnected.
  if (file == RunFile::Config && runConfigText_ && !reader.connected() && prediction.open.size > 0 &&
      !prediction.open.created) {
    reader = textReader(unitOf(file), prediction.resolvedName, *runConfigText_);
  }
  // readPrediction is given the unconnected reader; when it returns true, the file is recorded as
  // unreadable. After that, no further call is made for any file.
  if (!reader.connected() && !unreadable_) {
    // Left unconnected, the reader fails its first read: the walk ends.
    if (readPrediction(unitOf(file), *opens_[slot(file)], reader)) unreadable_ = file;
  }
  return reader;
}

std::optional<Failure> RunDirectoryView::write(RunFile file, std::string_view record) {
  // A refusal, such as a read-only target, comes from the reader set up in open, and nothing is
  // appended.
  if (std::optional<Failure> refusal = readers_[slot(file)].writeRefusal()) return refusal;
  // As the run's record file writes it: the record, then the line end.
  written_.append(record).append(outputRecordEnd);
  ++linesWritten_;
  return std::nullopt;
}

void RunDirectoryView::expectLines(std::size_t lines) {
  // Full-length lines are assumed: 100 lines reserve 100 × (resultLineLength + line end size)
  // bytes.
  written_.reserve(lines * (resultLineLength + outputRecordEnd.size()));
}

std::optional<Failure> RunDirectoryView::close(RunFile file) noexcept {
  // Only the reader is reset; the prediction stays, so opened() and facts() still report it.
  readers_[slot(file)] = RecordFile{};
  if (const std::optional<UnitPrediction>& prediction = opens_[slot(file)]) {
    const FileIdentity& identity = prediction->open.identity;
    const auto held = std::find_if(own_.held.begin(), own_.held.end(),
                                   [&](const OwnFiles::Held& h) { return h.identity == identity; });
    // Only the first entry with this identity is removed.
    if (held != own_.held.end()) own_.held.erase(held);
  }
  return std::nullopt;
}

std::optional<Failure> RunDirectoryView::closeAll() noexcept {
  for (const RunFile file : runFiles) static_cast<void>(close(file));
  // Clearing after the loop drops any holds that no slot's close removed.
  own_.held.clear();
  return std::nullopt;
}

const UnitPrediction* RunDirectoryView::opened(RunFile file) const {
  const std::optional<UnitPrediction>& prediction = opens_[slot(file)];
  return prediction ? &*prediction : nullptr;
}

FileFacts RunDirectoryView::facts(RunFile file, FileRole role, std::string_view name) const {
  // A file the run reached keeps its own prediction. Otherwise a fresh prediction, with nothing
  // held, describes it as it is now.
  if (const UnitPrediction* prediction = opened(file)) return factsOf(role, name, *prediction, path_);
  const UnitPrediction now = predictUnitOpen(unitOf(file), name, useOf(file), folder_, OwnFiles{});
  return factsOf(role, name, now, path_);
}

void relateSameFiles(std::vector<FileFacts>& files) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    for (std::size_t j = i + 1; j < files.size(); ++j) {
      FileFacts& a = files[i];
      FileFacts& b = files[j];
      // A refused name is never matched with any file, not even another refused one.
      if (a.state == FileState::RefusedName || b.state == FileState::RefusedName) continue;
      const bool sameInode = a.exists && b.exists && a.device == b.device && a.inode == b.inode;
      // Device and inode count only when both files exist; identical resolved names match either
      // way. Each pair is visited once, and both files note the other's role.
      if (sameInode || a.resolvedName == b.resolvedName) {
        a.sameFileAs.push_back(b.role);
        b.sameFileAs.push_back(a.role);
      }
    }
  }
}

}  // namespace shipmatch::check
