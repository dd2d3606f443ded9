#pragma once
// The texts a document shows, in reading order: what `vxg text` prints and what the
// viewer's Find searches. Collected from what each sheet draws (as it prints), so every
// text that reaches the paper is there: texts, memos, table cells, chart and axis titles,
// scale labels, function labels, signature fields, texts drawn by calculators and the
// copyright band, each where it lands.
#include <string>
#include <vector>

namespace pel {

class TGPagina;

// One stretch of a line of reading: a table cell's text on that line, or words drawn close
// enough to read as one phrase. The stretches of one line are told apart by `line`.
struct TextRun {
  int sheet = 0;            // 1-based
  int line = 0;             // the line of reading on its sheet, from 0
  double left = 0, top = 0;  // cm, the stretch's bounding box on its sheet
  double right = 0, bottom = 0;
  double baseline = 0;      // cm from the top of the sheet
  double lineHeight = 0;    // cm, the tallest font's line height in the stretch
  std::string text;         // Windows-1252 bytes, one line
};

// Every non-blank text of sheet `sheet` (1-based; 0: every sheet), sheet by sheet. A line
// gathers the texts whose baselines lie within half a line height of each other, read left
// to right; lines go top to bottom. Runs the document's calculation pass for each sheet
// first (texts as they land), so the document may change its derived state; the sheet
// shown stays the one shown.
// Which drawing the texts are read from: the printed sheet (what a PDF of it holds) or the
// sheet as the screen shows it, with the objects that are not printed.
enum class TextsOf { Paper, Screen };
std::vector<TextRun> DocumentTexts(TGPagina& document, int sheet = 0, TextsOf from = TextsOf::Paper);

}  // namespace pel
