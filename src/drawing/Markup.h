#pragma once
// The inline markup of document texts: one table of the 13 tags, walked by the drawing
// surface, StripMarkup and the tests alike. Table order is search order.
#include <array>
#include <string>
#include <string_view>

namespace pel {

enum TMarkupTagId : int {
  mtSuperscript = 0,  // "<^>"
  mtSubscript,        // "<v>"
  mtSymbol,           // "<s>"
  mtBoldOn,           // "<b>"
  mtBoldOff,          // "</b>"
  mtColor,            // "<color:" + three digits + ">"
  mtColorOff,         // "</color>"
  mtFontName,         // "<tipo:" + name + ">"
  mtFontNameOff,      // "</tipo>"
  mtItalicOn,         // "<i>"
  mtItalicOff,        // "</i>"
  mtUnderlineOn,      // "<u>"
  mtUnderlineOff,     // "</u>"
  mtNone = -1
};

struct TMarkupTag {
  TMarkupTagId Id;
  std::string_view Text;
  // The width measurement cuts the text at this tag (the font may change there).
  bool SplitPoint;
  // The tag applies to exactly the one character that follows it.
  bool OneCharacter;
  // The tag text is complete ("<b>"); otherwise an argument ending in ">" follows ("<color:").
  bool Closed() const { return !Text.empty() && Text.back() == '>'; }
};

inline constexpr std::array<TMarkupTag, 13> MarkupTags{{
    {mtSuperscript, "<^>", true, true},
    {mtSubscript, "<v>", true, true},
    {mtSymbol, "<s>", false, true},
    {mtBoldOn, "<b>", true, false},
    {mtBoldOff, "</b>", true, false},
    {mtColor, "<color:", false, false},
    {mtColorOff, "</color>", false, false},
    {mtFontName, "<tipo:", true, false},
    {mtFontNameOff, "</tipo>", true, false},
    {mtItalicOn, "<i>", true, false},
    {mtItalicOff, "</i>", true, false},
    {mtUnderlineOn, "<u>", true, false},
    {mtUnderlineOff, "</u>", true, false},
}};

// Where the tags and the characters '<', '>' and ' ' next occur in one text, for walks that
// go through it from front to back. What was searched is remembered, so a walk costs about
// one pass over the text per needle however many tags it meets: searching from each tag to
// the end of the text, as a plain find does, made a line of many tags cost the square of
// its length (a 500 KB line took half a minute to draw). Answers are those of
// std::string_view::find for any order of calls; only the cost assumes mostly forward ones.
// The text must outlive the scanner.
class MarkupScanner {
 public:
  explicit MarkupScanner(std::string_view text) : text_(text) {}
  // As text.find(MarkupTags[index].Text, from).
  size_t Tag(size_t index, size_t from) { return Next(memos_[index], MarkupTags[index].Text, from); }
  // As text.find(c, from); `c` is one of '<', '>' and ' '.
  size_t Char(char c, size_t from);

 private:
  // No occurrence starts in [lo, at); one starts at `at`, or none at or after lo when it is npos.
  struct Memo {
    size_t lo = std::string_view::npos;
    size_t at = std::string_view::npos;
  };
  size_t Next(Memo& memo, std::string_view needle, size_t from) const;

  std::string_view text_;
  std::array<Memo, MarkupTags.size() + 3> memos_{};
};

// The text without its tags. Closed tags are removed everywhere; each "<color:" and
// "<tipo:" is removed together with the four characters after it when a ">" follows it
// anywhere (the three-digit colour argument and its ">").
std::string StripMarkup(std::string_view text);

// The colour of a "<color:" argument: three decimal digits, red, green, blue, each scaled
// by Round(d / 9 * 255). Returns false when the three characters are not all digits.
bool MarkupColor(std::string_view threeDigits, int& color);

}  // namespace pel
