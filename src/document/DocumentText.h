#pragma once
// The texts a document shows, in reading order: what `vxg text` prints and what the
// viewer's Find searches. Texts, memos and table cells, groups opened to any depth, each
// with the place it lands on its sheet after the calculation pass.
#include <string>
#include <vector>

namespace pel {

class TGPagina;

struct TextRun {
  int sheet = 0;            // 1-based
  double left = 0, top = 0;  // cm, the text's bounding box corner on its sheet
  double right = 0, bottom = 0;
  std::string text;         // Windows-1252 bytes, lines separated by "\n"
};

// Every non-blank text of sheet `sheet` (1-based; 0: every sheet), sheet by sheet, each
// sheet's texts top to bottom and, on one line, left to right. Runs the document's
// calculation pass first (texts as they land), so the document may change its derived state.
std::vector<TextRun> DocumentTexts(TGPagina& document, int sheet = 0);

}  // namespace pel
