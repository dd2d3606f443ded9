#include "drawing/Markup.h"

#include <algorithm>

#include "support/Numbers.h"
#include "support/RepeatedRemoval.h"

namespace pel {

size_t MarkupScanner::Char(char c, size_t from) {
  switch (c) {
    case '<': return Next(memos_[MarkupTags.size()], "<", from);
    case '>': return Next(memos_[MarkupTags.size() + 1], ">", from);
    default: return Next(memos_[MarkupTags.size() + 2], " ", from);
  }
}

size_t MarkupScanner::Next(Memo& memo, std::string_view needle, size_t from) const {
  constexpr size_t npos = std::string_view::npos;
  if (from > text_.size()) return npos;
  if (memo.lo != npos && from >= memo.lo && (memo.at == npos || from <= memo.at)) return memo.at;
  if (memo.lo != npos && from < memo.lo) {
    // Only what starts in [from, lo) is new; past it the known answer holds.
    const size_t found = text_.substr(from, memo.lo - from + needle.size() - 1).find(needle);
    if (found != npos) memo.at = from + found;
    memo.lo = from;
    return memo.at;
  }
  memo.lo = from;
  memo.at = text_.find(needle, from);
  return memo.at;
}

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
    // A removal may join the text around it into a new tag, which goes too.
    if (text.find(tag.Text) == std::string::npos) continue;
    const size_t lastGt = text.rfind('>');
    const size_t size = text.size();
    text = RemoveEachFirstOccurrence(text, text, tag.Text, [&](size_t tagEnd) {
      return lastGt != std::string::npos && lastGt >= tagEnd ? std::min<size_t>(tagEnd + 4, size) : tagEnd;
    });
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
