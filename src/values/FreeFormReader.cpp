#include "values/FreeFormReader.h"

#include <array>
#include <cmath>
#include <string_view>

#include "records/RecordFile.h"
#include "values/NumberConversion.h"
#include "values/NumericText.h"
#include "values/PlainNumber.h"
#include "values/PlainRecord.h"
#include "values/VectorRecord.h"

namespace shipmatch {

namespace {

// Quoted text longer than this is malformed.
constexpr int quotedTextLimit = 2049;

// What a byte can be inside numeric text.
enum class CharClass : unsigned char { Other, Blank, Digit, Sign, Point, ExponentLetter, Terminator };

constexpr std::array<CharClass, 256> makeCharClasses() {
  std::array<CharClass, 256> classes{};
  for (char c = '0'; c <= '9'; ++c) classes[static_cast<unsigned char>(c)] = CharClass::Digit;
  for (char c : {' ', '\t'}) classes[static_cast<unsigned char>(c)] = CharClass::Blank;
  for (char c : {'+', '-'}) classes[static_cast<unsigned char>(c)] = CharClass::Sign;
  classes['.'] = CharClass::Point;
  for (char c : {'E', 'e', 'D', 'd', 'Q', 'q'}) classes[static_cast<unsigned char>(c)] = CharClass::ExponentLetter;
  for (char c : {',', '/', ')', '*'}) classes[static_cast<unsigned char>(c)] = CharClass::Terminator;
  return classes;
}

constexpr std::array<CharClass, 256> charClasses = makeCharClasses();

CharClass classOf(char c) { return charClasses[static_cast<unsigned char>(c)]; }
bool isLogicalLetter(char c) { return c == 'T' || c == 't' || c == 'F' || c == 'f'; }

// A value as found in the text, before it is given to an item.
struct Value {
  enum class Form : unsigned char { Null, Integer, Real, Logical, Quoted, Slash };
  Form form = Form::Null;
  bool truth = false;     // logical text
  std::string_view text;  // integer and real text; points into the record
};

[[nodiscard]] ReadStatus statusOf(RecordStatus status) {
  switch (status) {
    case RecordStatus::Ok:
      return ReadStatus::Ok;
    case RecordStatus::EndOfFile:
      return ReadStatus::EndOfFile;
    case RecordStatus::ReadError:
      return ReadStatus::ReadError;
    case RecordStatus::TooLong:
      return ReadStatus::RecordTooLong;
  }
  return ReadStatus::ReadError;
}

// The state of one read; it lives exactly as long as the read. The read
// leaves the file's position where it stopped: after the last value used,
// or at the start of the value at fault.
class ReadSession {
 public:
  ReadSession(RecordFile& file, ReadNotes* notes) : file_(file), notes_(notes) { takeRecord(); }
  ReadSession(const ReadSession&) = delete;
  ReadSession& operator=(const ReadSession&) = delete;

  [[nodiscard]] ReadStatus readItems(std::span<const FreeFormItem> items);

 private:
  const char* recordBegin() const { return file_.record().data(); }
  void takeRecord();
  [[nodiscard]] ReadStatus fetchRecord();
  [[nodiscard]] ReadStatus skipBlanksAcrossRecords();
  bool takePlainValue(const FreeFormItem& item);
  [[nodiscard]] ReadStatus readItem(const FreeFormItem& item);

  // Where a value is being looked for: right after a repeat count, inside
  // a parenthesis already passed over for it.
  struct Context {
    bool afterCount = false;
    bool pairOpen = false;
  };

  [[nodiscard]] ReadStatus findValue(FreeFormItem::Kind kind, Value& value, bool& pairToVerify, Context context);
  [[nodiscard]] ReadStatus scanValue(FreeFormItem::Kind kind, Value& value, bool& pairToVerify, Context context);
  [[nodiscard]] ReadStatus scanNumeric(Value& value, bool& endsAtCount);
  [[nodiscard]] ReadStatus scanRepeat(FreeFormItem::Kind kind, std::string_view countText, Value& value,
                                      bool& pairToVerify);
  [[nodiscard]] ReadStatus scanDoublePair(Value& value, bool& pairToVerify);
  [[nodiscard]] ReadStatus verifyPairRest();
  [[nodiscard]] ReadStatus scanQuoted(Value& value);
  void scanLogical(Value& value);
  bool commaBeforeCursor() const;

  void note(bool ReadNotes::*flag) {
    if (notes_ != nullptr) notes_->*flag = true;
  }
  void noteUnchanged(int items) {
    if (notes_ != nullptr) notes_->itemsLeftUnchanged += items;
  }

  RecordFile& file_;
  ReadNotes* notes_;  // null when nobody asks
  const char* cursor_ = nullptr;
  const char* end_ = nullptr;
  const char* valueStart_ = nullptr;  // where the value being dealt with begins
  std::int32_t repeatLeft_ = 0;
  Value repeatValue_;
  bool recordBegun_ = false;
  bool separatorPassed_ = false;
  bool slashMet_ = false;
};

void ReadSession::takeRecord() {
  const std::string_view record = file_.record();
  cursor_ = valueStart_ = record.data();
  end_ = record.data() + record.size();
  recordBegun_ = true;
}

ReadStatus ReadSession::fetchRecord() {
  const RecordStatus status = file_.readRecord();
  if (status != RecordStatus::Ok) {
    cursor_ = end_ = valueStart_ = recordBegin();
    return statusOf(status);
  }
  takeRecord();
  if (notes_ != nullptr) ++notes_->recordsAfterFirst;
  return ReadStatus::Ok;
}

// Blanks, tabs and record ends; a status other than Ok when the file ends
// first or a record cannot be had.
ReadStatus ReadSession::skipBlanksAcrossRecords() {
  for (;;) {
    while (cursor_ != end_ && isBlank(*cursor_)) ++cursor_;
    if (cursor_ != end_) return ReadStatus::Ok;
    if (const ReadStatus status = fetchRecord(); status != ReadStatus::Ok) return status;
  }
}

// The common case, plain numeric text in the current record, converted in
// the same pass that finds its end. False, with nothing but blanks
// consumed, for anything else; the general way then reads the value.
bool ReadSession::takePlainValue(const FreeFormItem& item) {
  while (cursor_ != end_ && isBlank(*cursor_)) ++cursor_;
  PlainNumber number;
  const char* const after = scanPlainNumber(cursor_, end_, number);
  if (after == nullptr) return false;
  if (after != end_ && (classOf(*after) != CharClass::Blank && classOf(*after) != CharClass::Terminator)) return false;
  if (after != end_ && *after == '*') return false;  // a repeat count
  if (item.kind == FreeFormItem::Kind::Double) {
    if (!plainToDouble(number, *static_cast<double*>(item.target))) return false;
  } else {
    if (!plainToInt32(number, *static_cast<std::int32_t*>(item.target))) return false;
  }
  cursor_ = after;
  return true;
}

// Whether the last character before the cursor in this record that is
// neither blank nor tab is a comma.
bool ReadSession::commaBeforeCursor() const {
  const char* begin = recordBegin();
  for (const char* p = cursor_; p != begin;) {
    --p;
    if (!isBlank(*p)) return *p == ',';
  }
  return false;
}

ReadStatus ReadSession::findValue(FreeFormItem::Kind kind, Value& value, bool& pairToVerify, Context context) {
  for (;;) {
    if (const ReadStatus status = skipBlanksAcrossRecords(); status != ReadStatus::Ok) return status;
    if (!context.pairOpen) valueStart_ = cursor_;
    if (*cursor_ != ',') return scanValue(kind, value, pairToVerify, context);
    const bool isNull = recordBegun_ || separatorPassed_ || commaBeforeCursor();
    ++cursor_;
    if (isNull) {
      value = Value{};
      return ReadStatus::Ok;
    }
    separatorPassed_ = true;  // the separator after the previous value
  }
}

// The value that begins at the cursor (neither blank nor comma).
ReadStatus ReadSession::scanValue(FreeFormItem::Kind kind, Value& value, bool& pairToVerify, Context context) {
  const char first = *cursor_;
  switch (first) {
    case '/':
      ++cursor_;
      value = Value{Value::Form::Slash, false, {}};
      return ReadStatus::Ok;
    case ')':
      return ReadStatus::SyntaxError;
    case '"':
    case '\'':
      return scanQuoted(value);
    case '(':
      if (context.pairOpen) return ReadStatus::SyntaxError;
      ++cursor_;
      if (kind == FreeFormItem::Kind::Double) return scanDoublePair(value, pairToVerify);
      // For an integer the parenthesis is only passed over.
      context.pairOpen = true;
      return findValue(kind, value, pairToVerify, context);
    default:
      break;
  }
  if (isLogicalLetter(first) || (first == '.' && end_ - cursor_ > 1 && isLogicalLetter(cursor_[1]))) {
    scanLogical(value);
    return ReadStatus::Ok;
  }
  bool endsAtCount = false;
  const ReadStatus status = scanNumeric(value, endsAtCount);
  if (status != ReadStatus::Ok || !endsAtCount) return status;
  if (context.afterCount) return ReadStatus::SyntaxError;  // a count whose value is a count
  return scanRepeat(kind, value.text, value, pairToVerify);
}

// Numeric text at the cursor, up to its ending character.
ReadStatus ReadSession::scanNumeric(Value& value, bool& endsAtCount) {
  const char* const start = cursor_;
  if (classOf(*start) == CharClass::ExponentLetter) return ReadStatus::SyntaxError;
  bool pointSeen = false;
  bool exponentSeen = false;
  const char* p = start;
  for (; p != end_; ++p) {
    if (isDigit(*p)) continue;
    const CharClass charClass = classOf(*p);
    if (charClass == CharClass::Sign) continue;
    if (charClass == CharClass::Blank || charClass == CharClass::Terminator) break;
    if (charClass == CharClass::Point && !pointSeen) {
      pointSeen = true;
    } else if (charClass == CharClass::ExponentLetter && !exponentSeen) {
      exponentSeen = true;
    } else {
      return ReadStatus::SyntaxError;
    }
  }
  cursor_ = p;
  endsAtCount = p != end_ && *p == '*';
  if (endsAtCount && p == start) return ReadStatus::SyntaxError;  // "*" with no count
  value = Value{pointSeen || exponentSeen ? Value::Form::Real : Value::Form::Integer, false,
                std::string_view(start, static_cast<std::size_t>(p - start))};
  return ReadStatus::Ok;
}

// The cursor is at the "*" after the count text.
ReadStatus ReadSession::scanRepeat(FreeFormItem::Kind kind, std::string_view countText, Value& value,
                                   bool& pairToVerify) {
  std::int32_t count = 0;
  if (convertInteger(countText, count) != ConversionStatus::Ok) return ReadStatus::ConversionError;
  ++cursor_;
  if (cursor_ == end_) {
    value = Value{};
  } else if (isBlank(*cursor_) || *cursor_ == ',') {
    ++cursor_;
    value = Value{};
  } else {
    const ReadStatus status = scanValue(kind, value, pairToVerify, Context{true, false});
    if (status != ReadStatus::Ok) return status;
  }
  repeatValue_ = value;
  note(&ReadNotes::repeatCount);
  repeatLeft_ = count < 1 ? 0 : count - 1;  // the current item is the first
  return ReadStatus::Ok;
}

// A pair for a real item: its first value must be numeric text.
ReadStatus ReadSession::scanDoublePair(Value& value, bool& pairToVerify) {
  if (const ReadStatus status = skipBlanksAcrossRecords(); status != ReadStatus::Ok) return status;
  const char first = *cursor_;
  if (first == ',' || first == '/' || first == '(' || first == ')' || first == '"' || first == '\'' ||
      isLogicalLetter(first) || (first == '.' && end_ - cursor_ > 1 && isLogicalLetter(cursor_[1]))) {
    return ReadStatus::SyntaxError;
  }
  bool endsAtCount = false;
  const ReadStatus status = scanNumeric(value, endsAtCount);
  if (status != ReadStatus::Ok) return status;
  if (endsAtCount) return ReadStatus::SyntaxError;
  pairToVerify = true;
  note(&ReadNotes::pair);
  return ReadStatus::Ok;
}

// The rest of a pair after its first value: ",", sign, digits, an optional
// fraction and exponent, ")", all in one record without blanks. The number
// is only checked; the item keeps the first value.
ReadStatus ReadSession::verifyPairRest() {
  if (const ReadStatus status = skipBlanksAcrossRecords(); status != ReadStatus::Ok) return status;
  valueStart_ = cursor_;
  const char* p = cursor_;
  if (*p != ',') return ReadStatus::SyntaxError;
  ++p;
  if (p != end_ && (*p == '+' || *p == '-')) ++p;
  const char* const digitsStart = p;
  while (p != end_ && isDigit(*p)) ++p;
  if (p == digitsStart) return ReadStatus::SyntaxError;
  if (p != end_ && *p == '.') {
    ++p;
    while (p != end_ && isDigit(*p)) ++p;
  }
  if (p != end_ && isExponentLetter(*p)) {
    ++p;
    while (p != end_ && isDigit(*p)) ++p;
  }
  if (p == end_ || *p != ')') return ReadStatus::SyntaxError;
  cursor_ = p + 1;
  return ReadStatus::Ok;
}

// Quoted text is never converted (no item takes it), so only its length is
// kept. A mark at the end of a record closes the text.
ReadStatus ReadSession::scanQuoted(Value& value) {
  const char mark = *cursor_++;
  int length = 0;
  for (;;) {
    if (cursor_ == end_) {
      if (const ReadStatus status = fetchRecord(); status != ReadStatus::Ok) return status;
      continue;
    }
    const char c = *cursor_++;
    if (c == mark) {
      if (cursor_ == end_ || *cursor_ != mark) break;
      ++cursor_;  // a doubled mark stands for one
    }
    if (++length > quotedTextLimit) return ReadStatus::SyntaxError;
  }
  value = Value{Value::Form::Quoted, false, {}};
  return ReadStatus::Ok;
}

// Only the first letter counts; the rest up to the value's end is skipped.
void ReadSession::scanLogical(Value& value) {
  if (*cursor_ == '.') ++cursor_;
  const bool truth = *cursor_ == 'T' || *cursor_ == 't';
  while (cursor_ != end_) {
    const char c = *cursor_;
    if (isBlank(c) || c == ',' || c == '/' || c == ')') break;
    ++cursor_;
  }
  value = Value{Value::Form::Logical, truth, {}};
  note(&ReadNotes::logicalValue);
}

[[nodiscard]] ReadStatus giveInt32(const Value& value, std::int32_t& target) {
  switch (value.form) {
    case Value::Form::Integer:
      return convertInteger(value.text, target) == ConversionStatus::Ok ? ReadStatus::Ok
                                                                        : ReadStatus::ConversionError;
    case Value::Form::Real: {
      double real = 0.0;
      if (convertReal(value.text, real) != ConversionStatus::Ok) return ReadStatus::ConversionError;
      const double truncated = std::trunc(real);
      if (!(truncated >= -2147483648.0 && truncated <= 2147483647.0)) return ReadStatus::ConversionError;
      target = static_cast<std::int32_t>(truncated);
      return ReadStatus::Ok;
    }
    case Value::Form::Logical:
      target = value.truth ? -1 : 0;
      return ReadStatus::Ok;
    case Value::Form::Quoted:
      return ReadStatus::ConversionError;
    case Value::Form::Null:
    case Value::Form::Slash:
      break;
  }
  return ReadStatus::Ok;
}

[[nodiscard]] ReadStatus giveDouble(const Value& value, double& target) {
  switch (value.form) {
    case Value::Form::Integer:
    case Value::Form::Real:
      return convertReal(value.text, target) == ConversionStatus::Ok ? ReadStatus::Ok
                                                                     : ReadStatus::ConversionError;
    case Value::Form::Logical:
      target = value.truth ? -1.0 : 0.0;
      return ReadStatus::Ok;
    case Value::Form::Quoted:
      return ReadStatus::ConversionError;
    case Value::Form::Null:
    case Value::Form::Slash:
      break;
  }
  return ReadStatus::Ok;
}

[[nodiscard]] ReadStatus giveValue(const FreeFormItem& item, const Value& value) {
  if (item.kind == FreeFormItem::Kind::Int32) return giveInt32(value, *static_cast<std::int32_t*>(item.target));
  return giveDouble(value, *static_cast<double*>(item.target));
}

ReadStatus ReadSession::readItem(const FreeFormItem& item) {
  if (repeatLeft_ > 0) {
    --repeatLeft_;
    if (repeatValue_.form == Value::Form::Null) {
      note(&ReadNotes::nullValue);
      noteUnchanged(1);
    }
    return giveValue(item, repeatValue_);
  }
  if (takePlainValue(item)) return ReadStatus::Ok;
  separatorPassed_ = false;
  Value value;
  bool pairToVerify = false;
  ReadStatus status = findValue(item.kind, value, pairToVerify, Context{});
  if (status != ReadStatus::Ok) return status;
  if (value.form == Value::Form::Slash) {
    slashMet_ = true;  // this and later items unchanged
    note(&ReadNotes::slash);
    return ReadStatus::Ok;
  }
  if (value.form == Value::Form::Null) {
    note(&ReadNotes::nullValue);
    noteUnchanged(1);
  }
  status = giveValue(item, value);
  if (status == ReadStatus::Ok && pairToVerify) status = verifyPairRest();
  return status;
}

ReadStatus ReadSession::readItems(std::span<const FreeFormItem> items) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    const FreeFormItem& item = items[i];
    const ReadStatus status = readItem(item);
    if (notes_ != nullptr) {
      if (i == 0) notes_->recordsBeforeFirstValue = notes_->recordsAfterFirst;
      if (status == ReadStatus::Ok) notes_->itemsDealtWith = static_cast<int>(i + 1);
    }
    if (status == ReadStatus::SyntaxError || status == ReadStatus::ConversionError) {
      file_.consumeTo(valueStart_);
      return status;
    }
    if (status != ReadStatus::Ok) return status;
    if (slashMet_) {
      noteUnchanged(static_cast<int>(items.size() - i));
      break;
    }
    recordBegun_ = false;
  }
  file_.consumeTo(cursor_);
  return ReadStatus::Ok;
}

}  // namespace

namespace {

[[nodiscard]] ReadStatus readValuesNoting(RecordFile& file, std::span<const FreeFormItem> items, ReaderScanMode mode,
                            ReadPlans* plans, ReadNotes* notes) {
  // The quick paths take plain numbers only, which leave nothing to note.
  if (!items.empty() && readVectorRecord(file, items, mode, plans)) return ReadStatus::Ok;
  if (const RecordStatus status = file.readRecord(); status != RecordStatus::Ok) return statusOf(status);
  if (items.empty()) return ReadStatus::Ok;  // the read only consumes the record
  if (readPlainRecord(file, items)) return ReadStatus::Ok;
  ReadSession session(file, notes);
  return session.readItems(items);
}

}  // namespace

ReadStatus readValues(RecordFile& file, std::span<const FreeFormItem> items, ReaderScanMode mode,
                      ReadPlans* plans) {
  return readValuesNoting(file, items, mode, plans, nullptr);
}

ReadStatus readValues(RecordFile& file, std::span<const FreeFormItem> items, ReadNotes& notes,
                      ReadPlans* plans) {
  notes = ReadNotes{};
  const ReadStatus status = readValuesNoting(file, items, fastestReaderScanMode(), plans, &notes);
  // The quick paths read every item or none.
  if (status == ReadStatus::Ok) notes.itemsDealtWith = static_cast<int>(items.size());
  return status;
}

}  // namespace shipmatch
