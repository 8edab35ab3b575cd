#include "check/RunDirectoryView.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "diagnostics/Condition.h"

namespace shipmatch::check {
namespace {

namespace fs = std::filesystem;

constexpr long procMagic = 0x9fa0;
constexpr long sysfsMagic = 0x62656572;

[[noreturn]] void cannotCheck(const std::string& directory, int code) {
  throw CheckError(fmt::format("{}: {}", directory, std::strerror(code)));
}

// The directory opened to be listed, one step at a time when its path is
// too long to be given whole, as the run would be in it: by descriptor.
int openDirectory(const std::string& directory, const fs::path& absolute) {
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  if (absolute.native().size() < PATH_MAX) {
    const int fd = ::open(absolute.c_str(), flags);
    if (fd < 0) cannotCheck(directory, errno);
    return fd;
  }
  int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  std::vector<fs::path> steps(absolute.begin(), absolute.end());
  for (std::size_t i = 1; i < steps.size() && fd >= 0; ++i) {
    if (steps[i].empty()) continue;
    const int next = ::openat(fd, steps[i].c_str(), i + 1 == steps.size() ? flags : O_PATH | O_DIRECTORY | O_CLOEXEC);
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
  return error ? absolute.lexically_normal().string() : canonical.string();
}

bool onPseudoFileSystem(int fd) {
  struct statfs info {};
  return ::fstatfs(fd, &info) == 0 && (info.f_type == procMagic || info.f_type == sysfsMagic);
}

FileState stateOfError(int code, bool locked) {
  if (locked) return FileState::Locked;
  switch (code) {
    case EISDIR: return FileState::Directory;
    case ENOENT:
    case ENOTDIR: return FileState::MissingDirectory;
    case EACCES:
    case EPERM:
    case EROFS: return FileState::NoAccess;
    case ELOOP:
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ: return FileState::RefusedName;
    default: return FileState::Other;
  }
}

FileState stateOfType(mode_t type) {
  switch (type) {
    case S_IFREG: return FileState::Regular;
    case S_IFIFO: return FileState::Pipe;
    case S_IFCHR:
    case S_IFBLK: return FileState::Device;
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
  facts.accessPath = facts.resolvedName.starts_with('/') ? facts.resolvedName : runDirectory + "/" + facts.resolvedName;
  facts.symbolicLink = open.symbolicLink;
  facts.readOnly = open.readOnly;
  if (prediction.nameRefused || facts.name.empty()) {
    facts.state = FileState::RefusedName;
  } else if (open.error != 0) {
    facts.state = stateOfError(open.error, open.lockedByOther || open.lockedByOwnFile);
  } else if (open.created) {
    facts.state = FileState::WouldBeCreatedEmpty;
  } else {
    facts.state = stateOfType(open.type);
  }
  facts.exists = open.type != 0 && !open.created && !open.createdBefore;
  if (facts.exists) {
    facts.size = open.size;
    if (open.modified) facts.modified = FileTime{open.modified->tv_sec, static_cast<std::int32_t>(open.modified->tv_nsec)};
    if (open.identity.createdName.empty()) {
      facts.device = open.identity.device;
      facts.inode = open.identity.inode;
    }
  }
  return facts;
}

RunDirectoryView::RunDirectoryView(const std::string& directory) {
  std::error_code error;
  const fs::path given(directory.empty() ? "." : directory);
  fs::path absolute = given.is_absolute() ? given : fs::current_path(error) / given;
  if (error) cannotCheck(directory, error.value());
  folder_.descriptor = openDirectory(directory, absolute);
  // The run goes into it: it must be searchable too.
  if (::faccessat(folder_.descriptor, "", X_OK, AT_EMPTY_PATH | AT_EACCESS) != 0) {
    const int code = errno;
    ::close(folder_.descriptor);
    cannotCheck(directory, code);
  }
  path_ = runDirectoryPath(absolute);
  folder_.path = path_;
}

RunDirectoryView::~RunDirectoryView() { ::close(folder_.descriptor); }

std::optional<Failure> RunDirectoryView::open(RunFile file, std::string_view name) {
  std::optional<UnitPrediction>& prediction = opens_[slot(file)];
  prediction = predictUnitOpen(unitOf(file), name, useOf(file), folder_, own_);
  if (prediction->failure) return prediction->failure;
  const PredictedOpen& opened = prediction->open;
  if (opened.type == S_IFIFO && useOf(file) == platform::OpenUse::Write) {
    throw RunUnforeseen{file, FileState::Pipe};  // the open waits for a reader
  }
  if (opened.regularFile) {
    own_.held.push_back({opened.identity, !opened.readOnly});
    if (opened.created) own_.created.push_back(opened.identity);
  }
  return std::nullopt;
}

RecordFile& RunDirectoryView::input(RunFile file) {
  const UnitPrediction& prediction = *opens_[slot(file)];
  const mode_t type = prediction.open.type;
  if (type != S_IFREG) throw RunUnforeseen{file, stateOfType(type)};
  // A pseudo-file is made as it is read, and reading some uses them up
  // (/proc/kmsg): what the run would read is not there to be looked at.
  const platform::FileHandle view = prediction.open.view.get();
  if (view != platform::invalidHandle && onPseudoFileSystem(view)) throw RunUnforeseen{file, FileState::Other};
  RecordFile& reader = readers_[slot(file)];
  if (!reader.connected()) {
    if (std::optional<Failure> failure = readPrediction(unitOf(file), prediction, reader)) {
      throw CheckError(fmt::format("{}: {}", prediction.resolvedName, std::strerror(failure->osError)));
    }
  }
  return reader;
}

std::optional<Failure> RunDirectoryView::write(RunFile file, std::string_view record) {
  const UnitPrediction& prediction = *opens_[slot(file)];
  const PredictedOpen& opened = prediction.open;
  // Refused before anything reaches the file, as the record file refuses it.
  if (opened.readOnly) return Failure{message::writeToReadOnly, unitOf(file), prediction.resolvedName, 0, 0, 0};
  if (opened.type != S_IFREG) throw RunUnforeseen{file, stateOfType(opened.type)};
  if (opened.view.valid() && onPseudoFileSystem(opened.view.get())) {
    throw RunUnforeseen{file, FileState::Other};
  }
  resultRecords_.emplace_back(record);
  return std::nullopt;
}

std::optional<Failure> RunDirectoryView::close(RunFile file) {
  readers_[slot(file)] = RecordFile{};
  if (const std::optional<UnitPrediction>& prediction = opens_[slot(file)]) {
    const FileIdentity& identity = prediction->open.identity;
    const auto held = std::find_if(own_.held.begin(), own_.held.end(),
                                   [&](const OwnFiles::Held& h) { return h.identity == identity; });
    if (held != own_.held.end()) own_.held.erase(held);
  }
  return std::nullopt;
}

std::optional<Failure> RunDirectoryView::closeAll() {
  for (const RunFile file : runFiles) static_cast<void>(close(file));
  own_.held.clear();
  return std::nullopt;
}

const UnitPrediction* RunDirectoryView::opened(RunFile file) const {
  const std::optional<UnitPrediction>& prediction = opens_[slot(file)];
  return prediction ? &*prediction : nullptr;
}

FileFacts RunDirectoryView::facts(RunFile file, FileRole role, std::string_view name) const {
  if (const UnitPrediction* prediction = opened(file)) return factsOf(role, name, *prediction, path_);
  const UnitPrediction now = predictUnitOpen(unitOf(file), name, useOf(file), folder_, OwnFiles{});
  return factsOf(role, name, now, path_);
}

bool RunDirectoryView::reread(RunFile file, RecordFile& records) const {
  const UnitPrediction* prediction = opened(file);
  if (prediction == nullptr || prediction->failure || prediction->open.type != S_IFREG) return false;
  return !readPrediction(unitOf(file), *prediction, records);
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
