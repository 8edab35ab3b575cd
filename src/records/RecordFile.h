// A text file read and written a record (line) at a time. Input records are
// lines ending at LF, a CR just before the LF dropped; output records are
// written followed by CR LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "diagnostics/Failure.h"
#include "platform/File.h"

namespace shipmatch {

enum class RecordStatus {
  Ok,
  EndOfFile,
  ReadError,  // the system failed a read; its code is the file's osError()
  TooLong,    // the read-ahead buffer could not grow to hold the record
};

// The first block read; a record longer than the buffer doubles it. The
// size only sets how much each platform read asks for: records are the same
// whatever it is.
inline constexpr std::size_t initialBufferSize = 65536;
// Bytes allocated past the capacity and never filled: a reader's wide loads
// may start near the last byte read and run on past it.
inline constexpr std::size_t readSlack = 128;

// What ends every record written.
inline constexpr std::string_view outputRecordEnd = "\r\n";

// A line as a record: without the one CR that may stand before its LF.
constexpr std::string_view withoutCarriageReturn(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

class RecordFile {
 public:
  RecordFile() = default;
  // Takes over an open handle; `buffer` holds initialBufferSize + readSlack bytes.
  RecordFile(int unit, std::string name, const platform::OpenedFile& opened, std::unique_ptr<char[]> buffer);
  // A file still connected when it goes is closed quietly.
  ~RecordFile();
  RecordFile(RecordFile&& other) noexcept;
  RecordFile& operator=(RecordFile&& other) noexcept;

  int unit() const { return unit_; }
  const std::string& name() const { return name_; }
  bool connected() const { return handle_ != platform::invalidHandle; }
  platform::FileHandle handle() const { return handle_; }
  bool readOnly() const { return readOnly_; }
  // The system's code of the last failed platform call, 0 when none.
  int osError() const { return osError_; }

  // --- Input ---

  // Makes the next line the current record, its position at its start.
  [[nodiscard]] RecordStatus readRecord();

  // The current record, and the part of it not yet consumed.
  std::string_view record() const { return {buffer_.get() + recordStart_, recordEnd_ - recordStart_}; }
  std::string_view unconsumed() const { return {buffer_.get() + recordPos_, recordEnd_ - recordPos_}; }
  // Moves the position inside the current record to `position`, a pointer
  // into record() (its end included).
  void consumeTo(const char* position) { recordPos_ = static_cast<std::size_t>(position - buffer_.get()); }

  // The record's line number from 1 (0 before the first), and the column of
  // the position, from 1.
  std::int64_t lineNumber() const { return lineNumber_; }
  std::int64_t column() const { return static_cast<std::int64_t>(recordPos_ - recordStart_) + 1; }

  // The bytes read ahead after the current record's line. At least readSlack
  // more bytes past its end may be loaded (their values mean nothing).
  std::span<const char> buffered() const { return {buffer_.get() + nextByte_, bytesLeft_}; }

  // Makes the buffered line that ends at buffered()[lineFeedAt] (an LF) the
  // current record, as readRecord would: a CR before the LF is dropped. The
  // caller has made sure the line is not the end-of-file mark.
  // Inline: the vector readers take nearly every record this way.
  std::string_view takeBufferedLine(std::size_t lineFeedAt) {
    const std::size_t start = nextByte_;
    const std::string_view line = withoutCarriageReturn({buffer_.get() + start, lineFeedAt});
    nextByte_ += lineFeedAt + 1;
    bytesLeft_ -= lineFeedAt + 1;
    ++lineNumber_;
    setRecord(start, start + line.size());
    return line;
  }

  // The next record as exactly `width` characters, blank padded or cut.
  [[nodiscard]] RecordStatus readTextField(std::size_t width, std::string& field);

  // --- Output ---

  // Writes `record` followed by CR LF with one write; the first record on a
  // regular file cuts the file after itself. Gives the failure (47 or 38). A
  // regular file keeps whole records only: what a failed write put out of
  // its record is taken back off the file, and where that was the first
  // record, the bytes it overwrote are put back.
  [[nodiscard]] std::optional<Failure> writeRecord(std::string_view record);
  // The failure writeRecord gives before anything goes out (47, a file
  // connected for reading only); none where the write is tried.
  [[nodiscard]] std::optional<Failure> writeRefusal() const;

  // --- Failures and the end ---

  // `message` for this file, at the current place: the current record and
  // the column of its position.
  [[nodiscard]] Failure failure(int message) const;
  // The failure a status other than Ok stands for (24, 39 or 22), placed at
  // the record that was to be fetched.
  [[nodiscard]] Failure failureOf(RecordStatus status) const;

  // Closes the handle; gives 0 or the system's code. The object is then
  // unconnected.
  [[nodiscard]] int close() noexcept;

 private:
  [[nodiscard]] std::optional<Failure> writeFirstRecord();
  [[nodiscard]] std::optional<Failure> writeOut(std::string_view former);
  [[nodiscard]] bool nextLine(std::size_t& start, std::size_t& end, RecordStatus& status);
  [[nodiscard]] bool growBuffer();
  void setRecord(std::size_t start, std::size_t end) {
    recordStart_ = start;
    recordEnd_ = end;
    recordPos_ = start;
  }

  int unit_ = 0;
  std::string name_;  // the resolved name, shown in diagnostics
  platform::FileHandle handle_ = platform::invalidHandle;
  bool readOnly_ = false;
  bool regularFile_ = false;
  bool truncatePending_ = false;
  std::unique_ptr<char[]> buffer_;  // read-ahead, capacity_ plus readSlack
  std::size_t capacity_ = 0;
  std::size_t nextByte_ = 0;
  std::size_t bytesLeft_ = 0;
  std::size_t recordStart_ = 0;
  std::size_t recordEnd_ = 0;
  std::size_t recordPos_ = 0;
  std::int64_t lineNumber_ = 0;
  bool fileEnded_ = false;  // the platform has reported the end; no more reads
  int osError_ = 0;
  std::string outputRecord_;  // record and line end of the write under way; reused
  std::string former_;        // what the first record is written over
};

// Makes `file` the connection of `unit` over the open handle of `opened`,
// with a read-ahead buffer of its own. Gives message 41 when memory is short
// for the buffer or the name; the handle is then closed.
[[nodiscard]] std::optional<Failure> attachRecordFile(int unit, const platform::OpenedFile& opened,
                                                      const std::string& name, RecordFile& file);

}  // namespace shipmatch
