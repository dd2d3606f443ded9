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

// The text without its tags. Closed tags are removed everywhere; each "<color:" and
// "<tipo:" is removed together with the four characters after it when a ">" follows it
// anywhere (the three-digit colour argument and its ">").
std::string StripMarkup(std::string_view text);

// The colour of a "<color:" argument: three decimal digits, red, green, blue, each scaled
// by Round(d / 9 * 255). Returns false when the three characters are not all digits.
bool MarkupColor(std::string_view threeDigits, int& color);

}  // namespace pel
