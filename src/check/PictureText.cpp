#include "check/PictureText.h"

#include <algorithm>

namespace shipmatch::check {
namespace {

// Upper bounds of the advance widths of the sans-serif faces the picture
// names (a fraction of the font size): most ASCII characters stay within
// 0.65; capitals, 'm', 'w' and a few signs are wider.
double emWidth(unsigned char byte) {
  switch (byte) {
    case 'M': case 'W': case 'm': case 'w': case '%': case '@':
      return 1.0;
    case '#': case '+': case '=': case '<': case '>': case '~': case '^': case '&':
      return 0.85;
    default:
      return byte >= 'A' && byte <= 'Z' ? 0.8 : 0.65;
  }
}

// The bytes of the character at the start of `text`: a lead byte says how
// many follow (an invalid one stands alone; the picture's text is escaped).
std::size_t characterLength(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return std::min(length, text.size());
}

double characterWidth(std::string_view character) {
  if (character.size() == 1) return emWidth(static_cast<unsigned char>(character[0]));
  return character.size() == 4 ? 1.3 : 1.0;  // four bytes: pictographs, drawn wider
}

double scale(TextStyle style) { return style.size * (style.bold ? 1.13 : 1.0); }

}  // namespace

double drawnWidth(std::string_view text, TextStyle style) {
  double width = 0.0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = characterLength(text.substr(at));
    width += characterWidth(text.substr(at, length));
    at += length;
  }
  return width * scale(style);
}

std::vector<std::string> wrapToWidth(std::string_view text, double width, TextStyle style, std::size_t mostLines) {
  std::vector<std::string> lines;
  const double ellipsis = drawnWidth("...", style);
  while (!text.empty() && lines.size() < mostLines) {
    const bool last = lines.size() + 1 == mostLines;
    // The longest start of `text` that fits, and the last blank inside it.
    double used = 0.0;
    std::size_t end = 0;
    std::size_t blank = std::string_view::npos;
    while (end < text.size()) {
      const std::size_t length = characterLength(text.substr(end));
      const double next = characterWidth(text.substr(end, length)) * scale(style);
      if (used + next > width) break;
      if (text[end] == ' ') blank = end;
      used += next;
      end += length;
    }
    if (end == text.size()) {
      lines.emplace_back(text);
      break;
    }
    if (last) {
      // Room for the "..." that says the text goes on.
      while (end > 0 && drawnWidth(text.substr(0, end), style) + ellipsis > width) {
        do --end;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u);
      }
      lines.push_back(std::string(text.substr(0, end)) + "...");
      break;
    }
    const std::size_t cut = blank != std::string_view::npos && blank > 0 ? blank
                            : end > 0                                     ? end
                                                                          : characterLength(text);
    lines.emplace_back(text.substr(0, cut));
    text.remove_prefix(cut);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  return lines;
}

std::string xmlEscaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c; break;
    }
  }
  return out;
}

}  // namespace shipmatch::check
