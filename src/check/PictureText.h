// Text in the picture: how wide a line may be drawn, and text broken into
// lines that fit a width, so that nothing runs past the picture's edge.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace shipmatch::check {

struct TextStyle {
  double size = 12.0;  // font size in pixels
  bool bold = false;
};

// The widest `text` (UTF-8, as shown: escaped already) can be drawn in the
// picture's sans-serif font: each character at least 0.65 of the font size,
// wide letters and signs more, any character beyond ASCII a full size.
double drawnWidth(std::string_view text, TextStyle style);

// `text` in lines no wider than `width`, broken after blanks where it can
// and inside a word where it must; at most `mostLines`, the last ending in
// "..." when the text goes on.
std::vector<std::string> wrapToWidth(std::string_view text, double width, TextStyle style, std::size_t mostLines);

// Text as XML character data or an attribute value.
std::string xmlEscaped(std::string_view text);

}  // namespace shipmatch::check
