#include "drawing/Markup.h"

#include "support/Numbers.h"

namespace pel {

std::string StripMarkup(std::string_view input) {
  std::string text(input);
  if (input.find('<') == std::string_view::npos) return text;  // every tag starts with "<"
  for (const TMarkupTag& tag : MarkupTags) {
    if (tag.Closed()) {
      std::string out;
      out.reserve(text.size());
      size_t from = 0;
      for (size_t p = text.find(tag.Text); p != std::string::npos; p = text.find(tag.Text, from)) {
        out.append(text, from, p - from);
        from = p + tag.Text.size();
      }
      if (from == 0) continue;
      out.append(text, from, std::string::npos);
      text = std::move(out);
      continue;
    }
    // Opening tags with an argument: the argument is dropped only when a ">" closes it
    // somewhere after the tag; without one the tag alone goes.
    for (size_t p = text.find(tag.Text); p != std::string::npos; p = text.find(tag.Text)) {
      std::string rest = text.substr(p + tag.Text.size());
      if (rest.find('>') != std::string::npos) rest.erase(0, 4);
      text = text.substr(0, p) + rest;
    }
  }
  return text;
}

bool MarkupColor(std::string_view d, int& color) {
  if (d.size() < 3) return false;
  int c = 0;
  for (int i = 0; i < 3; ++i) {
    if (d[i] < '0' || d[i] > '9') return false;
    c += static_cast<int>(RoundHalfEven((d[i] - '0') / 9.0 * 255.0)) << (8 * i);
  }
  color = c;
  return true;
}

}  // namespace pel
