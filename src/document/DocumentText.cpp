#include "document/DocumentText.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>

#include "document/GPagina.h"
#include "drawing/Glaser.h"
#include "drawing/RecordingCanvas.h"
#include "objects/GGrupo.h"
#include "objects/GTabla.h"

namespace pel {
namespace {

// Words drawn closer than this share a word (markup splits a word into pieces); farther
// apart they are separate words (fractions of a line height).
constexpr double kSameWordGap = 0.12;
// Loose texts farther apart than this on one line are separate stretches, as columns are.
constexpr double kColumnGap = 1.0;
// Where the baseline lies in a font's line, counted from its top (Arial and most faces
// documents use have about four fifths of the line above the baseline).
constexpr double kAscentShare = 0.8;
// Tops closer than this (cm, about a pixel on a screen) stand level.
constexpr double kLevelTops = 0.03;

// The collector's device: a printer, where the sheet draws as it prints (nothing of the
// screen's own marks), or a screen; either way on a canvas that records every text.
class CollectingTarget final : public TDrawTarget {
 public:
  CollectingTarget(TCanvas& canvas, double pageWidth, double pageHeight, TTargetKind kind)
      : canvas_(canvas),
        kind_(kind),
        width_(std::max(1, static_cast<int>(std::lround(pageWidth / 2.54 * canvas.FontPixelsPerInch())))),
        height_(std::max(1, static_cast<int>(std::lround(pageHeight / 2.54 * canvas.FontPixelsPerInch())))) {}
  TTargetKind Kind() const override { return kind_; }
  int DeviceWidth() const override { return width_; }
  int DeviceHeight() const override { return height_; }
  double DotsPerInchX() const override { return canvas_.FontPixelsPerInch(); }
  double DotsPerInchY() const override { return canvas_.FontPixelsPerInch(); }
  TCanvas* Canvas() override { return &canvas_; }

 private:
  TCanvas& canvas_;
  TTargetKind kind_;
  int width_, height_;
};

struct Box {
  double left, top, right, bottom;
};

// A drawn piece of text in cm, with the table cell it lies in (-1: none).
struct Piece {
  double left = 0, right = 0, top = 0, bottom = 0;
  double baseline = 0, height = 0;
  int cell = -1;
  bool turned = false;
  std::string text;
};

void CellBoxes(TGObjeto& object, std::vector<Box>& cells) {
  if (auto* group = dynamic_cast<TGGrupo*>(&object)) {
    for (const auto& child : group->Children)
      if (child) CellBoxes(*child, cells);
    return;
  }
  if (auto* table = dynamic_cast<TGTabla*>(&object)) {
    table->Recalculate();
    for (TGCelda* cell : table->Cells()) {
      if (!cell) continue;
      cells.push_back({cell->MinX(), cell->MinY(), cell->MaxX(), cell->MaxY()});
    }
  }
}

bool Blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; });
}

std::string Trimmed(const std::string& text) {
  size_t first = 0, last = text.size();
  while (first < last && (text[first] == ' ' || text[first] == '\t' || text[first] == '\r')) ++first;
  while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t' || text[last - 1] == '\r' ||
                          text[last - 1] == '\n'))
    --last;
  return text.substr(first, last - first);
}

// The pieces the recorder saw, measured again in the font each was drawn in.
std::vector<Piece> Pieces(RecordingCanvas& canvas, const TGLaser& surface, const std::vector<Box>& cells) {
  std::vector<Piece> pieces;
  for (const TCanvasCall& call : canvas.Calls) {
    if (call.Op != "TextOut" || call.Args.size() < 2 || Blank(call.Text)) continue;
    canvas.SetFontName(call.FontName);
    canvas.SetFontSize(call.FontSize);
    canvas.SetFontStyle(call.FontStyle);
    canvas.SetFontEscapement(0);
    const double width = canvas.TextWidth(call.Text) / surface.PxPerCmX;
    const double height = canvas.TextHeight(call.Text) / surface.PxPerCmY;
    const double x = surface.PaperX(call.Args[0]);
    const double y = surface.PaperY(call.Args[1]);
    Piece p;
    p.text = Trimmed(call.Text);
    p.height = height;
    // A turned text (an axis title up the side of a chart) reads as one line of its own,
    // placed where its middle stands.
    const double angle = call.FontEscapement / 10.0 * M_PI / 180.0;
    if (std::fabs(std::sin(angle)) > 0.5) {
      const double dx = std::cos(angle) * width, dy = -std::sin(angle) * width;
      const double hx = std::sin(angle) * height, hy = std::cos(angle) * height;
      const double xs[] = {x, x + dx, x + hx, x + dx + hx};
      const double ys[] = {y, y + dy, y + hy, y + dy + hy};
      p.left = *std::min_element(std::begin(xs), std::end(xs));
      p.right = *std::max_element(std::begin(xs), std::end(xs));
      p.top = *std::min_element(std::begin(ys), std::end(ys));
      p.bottom = *std::max_element(std::begin(ys), std::end(ys));
      p.baseline = (p.top + p.bottom) / 2;
      p.turned = true;
    } else {
      p.left = x;
      p.right = x + width;
      p.top = y;
      p.bottom = y + height;
      p.baseline = y + kAscentShare * height;
    }
    const double cx = (p.left + p.right) / 2, cy = (p.top + p.bottom) / 2;
    for (size_t i = 0; i < cells.size() && p.cell < 0; ++i)
      if (cx >= cells[i].left && cx <= cells[i].right && cy >= cells[i].top && cy <= cells[i].bottom)
        p.cell = static_cast<int>(i);
    pieces.push_back(std::move(p));
  }
  return pieces;
}

// Appends one line of reading (its pieces left to right) to `runs`: the pieces of one
// table cell make one stretch, as do loose words near each other.
void AppendLine(std::vector<Piece>& pieces, int sheet, int line, std::vector<TextRun>& runs) {
  std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.left < b.left; });
  const Piece* previous = nullptr;
  for (const Piece& p : pieces) {
    const double gap = previous ? p.left - previous->right : 0;
    const double height = previous ? std::max(previous->height, p.height) : p.height;
    const bool sameStretch = previous && previous->cell == p.cell && (p.cell >= 0 || gap < kColumnGap * height);
    if (!sameStretch) {
      TextRun run;
      run.sheet = sheet;
      run.line = line;
      run.left = p.left;
      run.top = p.top;
      run.right = p.right;
      run.bottom = p.bottom;
      run.baseline = p.baseline;
      run.lineHeight = p.height;
      run.text = p.text;
      runs.push_back(std::move(run));
    } else {
      TextRun& run = runs.back();
      if (gap >= kSameWordGap * height) run.text += ' ';
      run.text += p.text;
      run.left = std::min(run.left, p.left);
      run.top = std::min(run.top, p.top);
      run.right = std::max(run.right, p.right);
      run.bottom = std::max(run.bottom, p.bottom);
      run.lineHeight = std::max(run.lineHeight, p.height);
    }
    previous = &p;
  }
}

// Lines of reading from the pieces of one sheet, appended to `runs`.
void ReadingLines(std::vector<Piece> pieces, int sheet, std::vector<TextRun>& runs) {
  std::vector<Piece> turned;
  std::vector<Piece> level;
  for (Piece& p : pieces) (p.turned ? turned : level).push_back(std::move(p));
  std::stable_sort(level.begin(), level.end(), [](const Piece& a, const Piece& b) { return a.baseline < b.baseline; });
  std::vector<std::vector<Piece>> lines;
  std::vector<double> tops;
  for (size_t start = 0; start < level.size();) {
    // A line takes the pieces whose baselines lie within half a line height of its first:
    // half the smaller line height, so that each of two texts finds the other within its
    // own half line (a label hanging under a chart's axis stays off the line of the scale's
    // zero beside it).
    size_t end = start + 1;
    while (end < level.size() &&
           level[end].baseline - level[start].baseline <= std::min(level[start].height, level[end].height) / 2)
      ++end;
    lines.emplace_back(std::make_move_iterator(level.begin() + static_cast<std::ptrdiff_t>(start)),
                       std::make_move_iterator(level.begin() + static_cast<std::ptrdiff_t>(end)));
    double top = lines.back().front().top;
    for (const Piece& p : lines.back()) top = std::min(top, p.top);
    tops.push_back(top);
    start = end;
  }
  // A turned text (a scale's title up the side of a chart, a table cell's vertical text)
  // is a line of its own, read where its upper end stands: after the lines that start
  // above it or level with it.
  std::stable_sort(turned.begin(), turned.end(), [](const Piece& a, const Piece& b) { return a.top < b.top; });
  for (Piece& p : turned) {
    size_t at = 0;
    while (at < lines.size() && tops[at] <= p.top + kLevelTops) ++at;
    tops.insert(tops.begin() + static_cast<std::ptrdiff_t>(at), p.top);
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), std::vector<Piece>{std::move(p)});
  }
  for (size_t i = 0; i < lines.size(); ++i) AppendLine(lines[i], sheet, static_cast<int>(i), runs);
}

}  // namespace

std::vector<TextRun> DocumentTexts(TGPagina& document, int sheet, TextsOf from) {
  std::vector<TextRun> all;
  // Real font metrics where the program has them; the recorder's estimate otherwise.
  std::unique_ptr<TDrawTarget> measure = document.Context().MeasureTarget();
  CurrentSheetKeeper keeper(document);
  for (int i = 0; i < document.SheetCount(); ++i) {
    if (sheet != 0 && i + 1 != sheet) continue;
    TGHoja* page = document.Sheet(i);
    if (!page) continue;
    document.SetCurrentSheet(i + 1);
    document.UpdateCalculations();
    std::vector<Box> cells;
    for (int k = 0; k < page->ObjectCount(); ++k)
      if (TGObjeto* object = page->Object(k)) CellBoxes(*object, cells);
    RecordingCanvas canvas(measure ? measure->Canvas() : nullptr);
    CollectingTarget target(canvas, document.PageWidth(), document.PageHeight(),
                            from == TextsOf::Paper ? TTargetKind::Printer : TTargetKind::Screen);
    TGLaser surface;
    surface.Create(&target, document.PageWidth(), document.PageHeight());
    canvas.Calls.clear();
    document.DrawSheet(surface);
    ReadingLines(Pieces(canvas, surface, cells), i + 1, all);
  }
  return all;
}

}  // namespace pel
