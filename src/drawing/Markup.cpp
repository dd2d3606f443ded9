#include "drawing/Markup.h"

#include <algorithm>

#include "support/Numbers.h"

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

namespace {

// Removes every `tag` (one that takes an argument) with, when a ">" follows it anywhere,
// the four characters after it. Each removal may join the text around it into a new tag,
// which goes too: the result is that of removing the first tag and searching again from
// the start, but the text is walked once (searching from the start after each removal cost
// the square of the text's length).
std::string StripArgumentTags(const std::string& text, std::string_view tag) {
  const size_t lastGt = text.rfind('>');
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  // What is left is out + text[pos..]; out holds no whole tag.
  auto dropTagEnding = [&](size_t tagEnd) {
    pos = tagEnd;
    if (lastGt != std::string::npos && lastGt >= pos) pos += std::min<size_t>(4, text.size() - pos);
  };
  while (true) {
    // A tag that begins in the end of out and runs on into text[pos..]; the earliest first.
    bool joined = false;
    for (size_t k = std::min(tag.size() - 1, out.size()); k >= 1; --k) {
      if (std::string_view(out).substr(out.size() - k) == tag.substr(0, k) &&
          std::string_view(text).substr(pos, tag.size() - k) == tag.substr(k)) {
        out.resize(out.size() - k);
        dropTagEnding(pos + tag.size() - k);
        joined = true;
        break;
      }
    }
    if (joined) continue;
    const size_t found = text.find(tag, pos);
    if (found == std::string::npos) break;
    out.append(text, pos, found - pos);
    dropTagEnding(found + tag.size());
  }
  out.append(text, pos, std::string::npos);
  return out;
}

}  // namespace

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
    if (text.find(tag.Text) != std::string::npos) text = StripArgumentTags(text, tag.Text);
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
