// Lines of a text, cut the way the document's text lists cut them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pel {

// The lines of `text`, cut at CR LF, LF or CR (each break counts once). A break at the very
// end starts no empty last line, so "a\r\n" is one line and "" is none.
std::vector<std::string> SplitLineBreaks(std::string_view text);

}  // namespace pel
