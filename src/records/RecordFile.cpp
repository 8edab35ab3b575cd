#include "records/RecordFile.h"

#include <cstring>
#include <new>
#include <utility>

#include "diagnostics/Condition.h"
#include "platform/Process.h"

namespace shipmatch {

namespace {

constexpr char lineFeed = '\n';
constexpr char endOfFileMark = 0x1A;  // Ctrl-Z

}  // namespace

RecordFile::RecordFile(int unit, std::string name, const platform::OpenedFile& opened,
                       std::unique_ptr<char[]> buffer)
    : unit_(unit),
      name_(std::move(name)),
      handle_(opened.handle),
      readOnly_(opened.readOnly),
      regularFile_(opened.regularFile),
      truncatePending_(opened.regularFile),
      buffer_(std::move(buffer)),
      capacity_(initialBufferSize) {}

RecordFile::~RecordFile() {
  if (connected()) static_cast<void>(close());
}

RecordFile::RecordFile(RecordFile&& other) noexcept { *this = std::move(other); }

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
  if (this == &other) return *this;
  if (connected()) static_cast<void>(close());
  unit_ = other.unit_;
  name_ = std::move(other.name_);
  handle_ = std::exchange(other.handle_, platform::invalidHandle);
  readOnly_ = other.readOnly_;
  regularFile_ = other.regularFile_;
  truncatePending_ = other.truncatePending_;
  buffer_ = std::move(other.buffer_);
  capacity_ = other.capacity_;
  nextByte_ = other.nextByte_;
  bytesLeft_ = other.bytesLeft_;
  recordStart_ = other.recordStart_;
  recordEnd_ = other.recordEnd_;
  recordPos_ = other.recordPos_;
  lineNumber_ = other.lineNumber_;
  fileEnded_ = other.fileEnded_;
  osError_ = other.osError_;
  outputRecord_ = std::move(other.outputRecord_);
  former_ = std::move(other.former_);
  return *this;
}

// Doubles the read-ahead buffer, keeping its bytes. False when memory is short.
bool RecordFile::growBuffer() {
  const std::size_t capacity = capacity_ * 2;
  std::unique_ptr<char[]> larger(new (std::nothrow) char[capacity + readSlack]);
  if (!larger) return false;
  std::memcpy(larger.get(), buffer_.get(), bytesLeft_);
  buffer_ = std::move(larger);
  capacity_ = capacity;
  return true;
}

// Finds the next line in the buffer, reading more as needed; gives false at
// the end of the file or on a failure (`status` says which). The line is
// [start, end), its LF not included.
bool RecordFile::nextLine(std::size_t& start, std::size_t& end, RecordStatus& status) {
  status = RecordStatus::Ok;
  if (bytesLeft_ > 0) {
    const char* base = buffer_.get();
    if (const void* found = std::memchr(base + nextByte_, lineFeed, bytesLeft_)) {
      start = nextByte_;
      end = static_cast<std::size_t>(static_cast<const char*>(found) - base);
      bytesLeft_ -= end + 1 - nextByte_;
      nextByte_ = end + 1;
      return true;
    }
  }
  if (fileEnded_) {
    if (bytesLeft_ == 0) {
      status = RecordStatus::EndOfFile;
      return false;
    }
    // The last line of the file, without an LF.
    start = nextByte_;
    end = nextByte_ + bytesLeft_;
    nextByte_ = end;
    bytesLeft_ = 0;
    return true;
  }

  if (nextByte_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + nextByte_, bytesLeft_);
    nextByte_ = 0;
  }
  for (;;) {
    if (bytesLeft_ == capacity_ && !growBuffer()) {
      status = RecordStatus::TooLong;
      return false;
    }
    char* base = buffer_.get();
    std::size_t got = 0;
    if (const int code = platform::readBlock(handle_, base + bytesLeft_, capacity_ - bytesLeft_, got)) {
      osError_ = code;
      status = RecordStatus::ReadError;
      return false;
    }
    if (got == 0) {
      fileEnded_ = true;
      if (bytesLeft_ == 0) {
        status = RecordStatus::EndOfFile;
        return false;
      }
      start = 0;
      end = bytesLeft_;
      nextByte_ = end;
      bytesLeft_ = 0;
      return true;
    }
    // A short read does not end the line: only LF or the end of the file
    // does, so pipes and devices that deliver a line in pieces read whole.
    const std::size_t scanFrom = bytesLeft_;
    bytesLeft_ += got;
    if (const void* found = std::memchr(base + scanFrom, lineFeed, got)) {
      start = 0;
      end = static_cast<std::size_t>(static_cast<const char*>(found) - base);
      nextByte_ = end + 1;
      bytesLeft_ -= end + 1;
      return true;
    }
  }
}

RecordStatus RecordFile::readRecord() {
  std::size_t start = 0;
  std::size_t end = 0;
  RecordStatus status = RecordStatus::Ok;
  if (!nextLine(start, end, status)) {
    setRecord(nextByte_, nextByte_);
    return status;
  }
  const std::string_view line = withoutCarriageReturn({buffer_.get() + start, end - start});
  // A line of Ctrl-Z alone marks the end of the file; the line is used up,
  // and the end of the file is placed at it.
  if (line.size() == 1 && line[0] == endOfFileMark) {
    setRecord(nextByte_, nextByte_);
    return RecordStatus::EndOfFile;
  }
  ++lineNumber_;
  setRecord(start, start + line.size());
  return RecordStatus::Ok;
}

RecordStatus RecordFile::readTextField(std::size_t width, std::string& field) {
  const RecordStatus status = readRecord();
  if (status != RecordStatus::Ok) return status;
  const std::string_view text = record().substr(0, width);
  field.assign(text);
  field.append(width - text.size(), ' ');  // a short record is padded with blanks
  consumeTo(text.data() + text.size());
  return RecordStatus::Ok;
}

std::optional<Failure> RecordFile::writeRecord(std::string_view record) {
  if (std::optional<Failure> refusal = writeRefusal()) return refusal;
  outputRecord_.assign(record);
  outputRecord_ += outputRecordEnd;
  if (truncatePending_) return writeFirstRecord();
  return writeOut({});
}

// The first record replaces whatever the file held before the run: written
// over its start, then the file is cut after it. A console event or SIGTERM
// waits until both are done, so that a run stopped there leaves a file of
// its own records; and a write that fails part-way, or a cut that fails
// after it, puts back the bytes the record overwrote, so that the file keeps
// its former content.
std::optional<Failure> RecordFile::writeFirstRecord() {
  const platform::ConsoleEventsHeld held;
  former_.resize(outputRecord_.size());
  std::size_t got = 0;
  if (const int code = platform::peekBlock(handle_, former_.data(), former_.size(), got)) {
    osError_ = code;  // nothing written: the file is as it was
    return failure(message::writeError);
  }
  former_.resize(got);
  if (std::optional<Failure> failed = writeOut(former_)) return failed;
  truncatePending_ = false;
  if (const int code = platform::setEndOfFile(handle_)) {
    osError_ = code;
    // As for a failed write, the cut's error is the one told.
    if (regularFile_) static_cast<void>(platform::takeBack(handle_, outputRecord_.size(), former_));
    return failure(message::writeError);
  }
  return std::nullopt;
}

// One write of the record and its line end, over `former`.
std::optional<Failure> RecordFile::writeOut(std::string_view former) {
  std::size_t written = 0;
  if (const int code = platform::writeBlock(handle_, outputRecord_.data(), outputRecord_.size(), written)) {
    osError_ = code;
    // The file ends with the last whole record, not with part of this one.
    // Taking it back may fail as well; the write's error is the one told.
    if (written > 0 && regularFile_) static_cast<void>(platform::takeBack(handle_, written, former));
    return failure(message::writeError);
  }
  return std::nullopt;
}

std::optional<Failure> RecordFile::writeRefusal() const {
  if (readOnly_) return failure(message::writeToReadOnly);
  return std::nullopt;
}

Failure RecordFile::failure(int message) const {
  Failure failure;
  failure.message = message;
  failure.unit = unit_;
  failure.name = name_;
  failure.osError = osError_;
  failure.line = lineNumber_;
  failure.column = lineNumber_ > 0 ? column() : 0;
  return failure;
}

Failure RecordFile::failureOf(RecordStatus status) const {
  Failure failure;
  switch (status) {
    case RecordStatus::EndOfFile:
      failure.message = message::endOfFile;
      break;
    case RecordStatus::ReadError:
      failure.message = message::readError;
      failure.osError = osError_;
      break;
    case RecordStatus::TooLong:
      failure.message = message::inputRecordTooLong;
      break;
    case RecordStatus::Ok:
      break;
  }
  failure.unit = unit_;
  failure.name = name_;
  failure.line = lineNumber_ + 1;
  return failure;
}

int RecordFile::close() noexcept {
  const int code = platform::closeFile(handle_);
  handle_ = platform::invalidHandle;
  return code;
}

std::optional<Failure> attachRecordFile(int unit, const platform::OpenedFile& opened, const std::string& name,
                                        RecordFile& file) {
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[initialBufferSize + readSlack]);
  if (buffer) {
    try {
      file = RecordFile(unit, name, opened, std::move(buffer));
      return std::nullopt;
    } catch (const std::bad_alloc&) {
    }
  }
  // No memory for the buffer or for the name's copy: the handle is not the
  // file's yet.
  static_cast<void>(platform::closeFile(opened.handle));
  Failure failure = outOfMemory();
  failure.unit = unit;
  failure.name = name;
  return failure;
}

}  // namespace shipmatch
