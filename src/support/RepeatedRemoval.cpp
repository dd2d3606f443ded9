#include "support/RepeatedRemoval.h"

#include <algorithm>

namespace pel {

std::string RemoveEachFirstOccurrence(const std::string& text, std::string_view folded, std::string_view tag,
                                      const std::function<size_t(size_t tagEnd)>& removalEnd) {
  if (tag.empty()) return text;
  // What is left is out + text[pos..]; out holds no whole tag. outFolded is out as searched.
  std::string out, outFolded;
  out.reserve(text.size());
  outFolded.reserve(text.size());
  size_t pos = 0;
  for (;;) {
    // A tag that begins in the end of out and runs on into text[pos..]; the earliest first.
    bool joined = false;
    for (size_t k = std::min(tag.size() - 1, out.size()); k >= 1; --k) {
      if (std::string_view(outFolded).substr(outFolded.size() - k) == tag.substr(0, k) &&
          folded.substr(pos, tag.size() - k) == tag.substr(k)) {
        out.resize(out.size() - k);
        outFolded.resize(outFolded.size() - k);
        pos = removalEnd(pos + tag.size() - k);
        joined = true;
        break;
      }
    }
    if (joined) continue;
    const size_t found = folded.find(tag, pos);
    if (found == std::string_view::npos) break;
    out.append(text, pos, found - pos);
    outFolded.append(folded.substr(pos, found - pos));
    pos = removalEnd(found + tag.size());
  }
  out.append(text, pos, std::string::npos);
  return out;
}

}  // namespace pel
