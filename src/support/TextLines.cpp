/*
 * Splits text into lines in one scan, treating CR immediately followed by LF as one break.
 */
#include "support/TextLines.h"

namespace pel {

std::vector<std::string> SplitLineBreaks(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    // For example, "a\r\rb" gives "a", "" and "b".
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

}  // namespace pel
