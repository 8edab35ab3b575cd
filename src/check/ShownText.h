// Text taken from a run directory (names, values, whole lines) made safe to
// show on a terminal: no byte of it can move the cursor, change colours or
// hide a line, and none of it runs on without end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace shipmatch::check {

// Quoted values are cut to this many characters.
inline constexpr std::size_t quotedTextShown = 40;

// `text` with every control byte escaped: C0 as \t, \r, \n or \xNN, DEL as
// \x7f, a C1 control as \u0080 to \u009f, a byte that is not part of valid
// UTF-8 as \xNN, and a byte-order mark as <BOM>. Other UTF-8 is kept.
std::string escapedText(std::string_view text);

// escapedText of at most `most` characters of `text`, then "...(N more)"
// when there were more.
std::string cutText(std::string_view text, std::size_t most = quotedTextShown);

// A message as shown: escaped, each text between double quotes cut to
// quotedTextShown characters, the whole cut to `most` characters.
std::string shownMessage(std::string_view message, std::size_t most = 400);

// The same bounds for a reader that escapes for itself (JSON): the bytes as
// they are, whole characters only. Characters are counted as above: a byte
// that is not part of valid UTF-8 counts as one.
std::size_t characterCount(std::string_view text);

// At most `most` characters of `text` as they are, then "...(N more)" when
// there were more.
std::string cutRawText(std::string_view text, std::size_t most = quotedTextShown);

// A message with each text between double quotes cut as cutRawText does,
// the whole cut to `most` characters.
std::string boundedMessage(std::string_view message, std::size_t most = 400);

// The full length in characters of each text between double quotes in
// `message`, in order.
std::vector<std::size_t> quotedLengths(std::string_view message);

}  // namespace shipmatch::check
