// What a read that did not give its values means for the file it read:
// the failure with its place, and the text of the value at fault. Declared
// with the reader, in values/FreeFormReader.h.
#include <algorithm>

#include "diagnostics/Condition.h"
#include "records/RecordFile.h"
#include "values/FreeFormReader.h"

namespace shipmatch {

std::string_view valueTextAt(std::string_view text) {
  return text.substr(0, std::min(text.size(), text.find_first_of(" \t,/")));
}

Failure readFailure(const RecordFile& file, ReadStatus status) {
  switch (status) {
    case ReadStatus::SyntaxError:
      return file.failure(message::syntaxError);
    case ReadStatus::ConversionError:
      return file.failure(message::conversionError);
    case ReadStatus::EndOfFile:
      return file.failureOf(RecordStatus::EndOfFile);
    case ReadStatus::ReadError:
      return file.failureOf(RecordStatus::ReadError);
    case ReadStatus::RecordTooLong:
      return file.failureOf(RecordStatus::TooLong);
    case ReadStatus::Ok:
      break;
  }
  return file.failure(0);
}

}  // namespace shipmatch
