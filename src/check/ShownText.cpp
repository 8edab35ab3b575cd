#include "check/ShownText.h"

#include <fmt/format.h>

#include <algorithm>

namespace shipmatch::check {
namespace {

// The length of the valid UTF-8 sequence at the start of `text`, 0 when it
// is not one (overlong forms, surrogates and values past U+10FFFF included).
std::size_t utf8Length(std::string_view text, char32_t& value) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  if (lead < 0x80) {
    value = lead;
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0u) != 0x80u) return 0;
    value = (value << 6) | (byte(i) & 0x3Fu);
  }
  static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  return length;
}

// Appends the character at the start of `text` as shown; gives the bytes used.
std::size_t appendShown(std::string_view text, std::string& out) {
  char32_t value = 0;
  const std::size_t length = utf8Length(text, value);
  if (length == 0) {
    out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[0]));
    return 1;
  }
  switch (value) {
    case '\t': out += "\\t"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\\': out += "\\\\"; break;
    case 0xFEFF: out += "<BOM>"; break;
    default:
      if (value < 0x20 || value == 0x7F) {
        out += fmt::format("\\x{:02x}", static_cast<unsigned>(value));
      } else if (value >= 0x80 && value <= 0x9F) {
        out += fmt::format("\\u{:04x}", static_cast<unsigned>(value));
      } else {
        out.append(text.substr(0, length));
      }
  }
  return length;
}

// The bytes of one character as they are.
std::size_t appendRaw(std::string_view text, std::string& out) {
  char32_t value = 0;
  const std::size_t length = std::max<std::size_t>(1, utf8Length(text, value));
  out.append(text.substr(0, length));
  return length;
}

// At most `most` characters of `text`, each appended by `append`, then
// "...(N more)" when there were more.
template <class Append>
std::string cutWith(std::string_view text, std::size_t most, Append append) {
  std::string out;
  std::size_t shown = 0;
  std::size_t at = 0;
  while (at < text.size() && shown < most) {
    at += append(text.substr(at), out);
    ++shown;
  }
  if (at < text.size()) out += fmt::format("...({} more)", characterCount(text.substr(at)));
  return out;
}

// `message` with its quoted parts given to `quoted` and the rest to `plain`.
template <class Quoted, class Plain>
std::string byQuotes(std::string_view message, Quoted quoted, Plain plain) {
  std::string out;
  bool inside = false;
  for (std::size_t at = 0; at <= message.size();) {
    const std::size_t quote = std::min(message.find('"', at), message.size());
    const std::string_view part = message.substr(at, quote - at);
    out += inside ? quoted(part) : plain(part);
    if (quote == message.size()) break;
    out += '"';
    inside = !inside;
    at = quote + 1;
  }
  return out;
}

// `text` cut before the character that starts at or after byte `most`.
std::string cutBefore(std::string text, std::size_t most) {
  if (text.size() <= most) return text;
  std::size_t end = most;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u) --end;
  text.resize(end);
  return text + "...";
}

}  // namespace

std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  char32_t value = 0;
  for (std::size_t at = 0; at < text.size(); ++count) at += std::max<std::size_t>(1, utf8Length(text.substr(at), value));
  return count;
}

std::string escapedText(std::string_view text) { return cutText(text, text.size()); }

std::string cutText(std::string_view text, std::size_t most) { return cutWith(text, most, appendShown); }

std::string cutRawText(std::string_view text, std::size_t most) { return cutWith(text, most, appendRaw); }

std::string shownMessage(std::string_view message, std::size_t most) {
  // What is shown is escapes and whole UTF-8 characters: cut before one.
  return cutBefore(byQuotes(message, [](std::string_view part) { return cutText(part); }, escapedText), most);
}

std::string boundedMessage(std::string_view message, std::size_t most) {
  const std::string cut = byQuotes(message, [](std::string_view part) { return cutRawText(part); },
                                   [](std::string_view part) { return std::string(part); });
  std::string whole;
  std::size_t at = 0;
  for (std::size_t shown = 0; at < cut.size() && shown < most; ++shown) at += appendRaw(std::string_view(cut).substr(at), whole);
  return at < cut.size() ? whole + "..." : whole;
}

std::vector<std::size_t> quotedLengths(std::string_view message) {
  std::vector<std::size_t> lengths;
  byQuotes(
      message,
      [&](std::string_view part) {
        lengths.push_back(characterCount(part));
        return std::string();
      },
      [](std::string_view) { return std::string(); });
  return lengths;
}

}  // namespace shipmatch::check
