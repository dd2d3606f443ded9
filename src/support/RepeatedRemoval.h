#pragma once
// Removing every tag of a kind from a text the way a plain loop does it (remove the first,
// search again from the start), in one walk of the text.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace pel {

// `text` after removing, again and again, the first occurrence of `tag` together with what
// follows it up to `removalEnd(tagEnd)` (a position of `text`, at least tagEnd, at most its
// size). A removal can join the text around it into a new occurrence, which goes too, just as
// when each search starts again at the beginning; but the text is walked once (searching
// from the start after each removal cost the square of the text's length).
// Occurrences are found in `folded`: `text` itself, or a form of it of the same length in
// which the search is made (lower case, to ignore case); `tag` is given in that form. What
// follows a tag is always text's own from tagEnd on, so `removalEnd` may look there; it is
// called with growing tagEnd.
std::string RemoveEachFirstOccurrence(const std::string& text, std::string_view folded, std::string_view tag,
                                      const std::function<size_t(size_t tagEnd)>& removalEnd);

}  // namespace pel
