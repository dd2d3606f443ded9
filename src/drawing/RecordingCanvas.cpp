/*
 * Records each drawing call as a TCanvasCall holding the pen, brush and font state at that moment,
 * then forwards it to an optional inner canvas. The state setters are inherited and act only on
 * this canvas, so syncInner copies the whole state to the inner canvas after each recording and
 * before each forwarded measure. Measuring calls are counted in Measures rather than recorded, and
 * without an inner canvas they return sizes from a fixed em derived from the font size and
 * fontPpi_.
 */
#include "drawing/RecordingCanvas.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace pel {

std::string TCanvasCall::Describe() const {
  std::string s = Op;
  for (const int a : Args) s += " " + std::to_string(a);
  if (Op == "TextOut") {
    s += " \"" + Text + "\" font=" + FontName + "/" + std::to_string(FontSize) + "/";
    // Style letters come in the fixed order b, i, u, s, so a bold italic font reads /bi/.
    if (FontStyle.Has(TFontStyle::Bold)) s += "b";
    if (FontStyle.Has(TFontStyle::Italic)) s += "i";
    if (FontStyle.Has(TFontStyle::Underline)) s += "u";
    if (FontStyle.Has(TFontStyle::StrikeOut)) s += "s";
    s += "/color=" + std::to_string(FontColor) + "/esc=" + std::to_string(FontEscapement);
  } else if (Op == "Line" || Op == "Polyline") {
    s += " pen=" + std::to_string(PenColor) + "/" + std::to_string(PenWidth) + "/" +
         std::to_string(PenStyle);
  } else if (Op == "Rectangle" || Op == "Ellipse" || Op == "Polygon") {
    s += " pen=" + std::to_string(PenColor) + "/" + std::to_string(PenWidth) + "/" +
         std::to_string(PenStyle) + " brush=" + std::to_string(BrushColor) + "/" +
         std::to_string(BrushStyle);
  }
  return s;
}

RecordingCanvas::RecordingCanvas(TCanvas* inner, int fontPpi) : inner_(inner), fontPpi_(fontPpi) {}

// With an inner canvas its resolution wins and fontPpi_ is ignored.
int RecordingCanvas::FontPixelsPerInch() const { return inner_ ? inner_->FontPixelsPerInch() : fontPpi_; }

// Copies every pen, brush and font setting, because the setters are not overridden and so never
// reach the inner canvas on their own.
void RecordingCanvas::syncInner() {
  if (!inner_) return;
  inner_->SetPenColor(PenColor());
  inner_->SetPenWidth(PenWidth());
  inner_->SetPenStyle(PenStyle());
  inner_->SetBrushColor(BrushColor());
  inner_->SetBrushStyle(BrushStyle());
  inner_->SetFontColor(FontColor());
  inner_->SetFontName(FontName());
  inner_->SetFontSize(FontSize());
  inner_->SetFontDrawing(FontDrawPoints(), FontDrawScale());
  inner_->SetFontStyle(FontStyle());
  inner_->SetFontEscapement(FontEscapement());
}

// The returned reference points into Calls and stays valid only until the next push_back; TextOut
// fills its Text through it straight away.
TCanvasCall& RecordingCanvas::record(const char* op, std::vector<int> args) {
  TCanvasCall c;
  c.Op = op;
  c.Args = std::move(args);
  c.PenColor = PenColor();
  c.PenWidth = PenWidth();
  c.PenStyle = PenStyle();
  c.BrushColor = BrushColor();
  c.BrushStyle = BrushStyle();
  c.FontName = FontName();
  c.FontSize = FontSize();
  c.FontColor = FontColor();
  c.FontEscapement = FontEscapement();
  c.FontStyle = FontStyle();
  Calls.push_back(std::move(c));
  syncInner();
  return Calls.back();
}

// An empty op matches every call; otherwise the match is exact, so Polyline calls are not listed
// under Line.
std::vector<std::string> RecordingCanvas::Lines(const std::string& op) const {
  std::vector<std::string> out;
  for (const TCanvasCall& c : Calls)
    if (op.empty() || c.Op == op) out.push_back(c.Describe());
  return out;
}

void RecordingCanvas::Line(int x1, int y1, int x2, int y2) {
  record("Line", {x1, y1, x2, y2});
  if (inner_) inner_->Line(x1, y1, x2, y2);
}

void RecordingCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  record("Rectangle", {x1, y1, x2, y2});
  if (inner_) inner_->Rectangle(x1, y1, x2, y2);
}

void RecordingCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  record("Ellipse", {x1, y1, x2, y2});
  if (inner_) inner_->Ellipse(x1, y1, x2, y2);
}

// Points become x, y pairs in order, e.g. (1,2),(3,4) gives 1 2 3 4.
static std::vector<int> Flatten(const std::vector<TPoint>& points) {
  std::vector<int> v;
  v.reserve(points.size() * 2);
  for (const TPoint& p : points) {
    v.push_back(p.X);
    v.push_back(p.Y);
  }
  return v;
}

void RecordingCanvas::Polygon(const std::vector<TPoint>& points) {
  record("Polygon", Flatten(points));
  if (inner_) inner_->Polygon(points);
}

void RecordingCanvas::Polyline(const std::vector<TPoint>& points) {
  record("Polyline", Flatten(points));
  if (inner_) inner_->Polyline(points);
}

void RecordingCanvas::TextOut(int x, int y, const std::string& text) {
  record("TextOut", {x, y}).Text = text;
  if (inner_) inner_->TextOut(x, y, text);
}

// Without a real device: every character is half an em wide and a line one em high, the
// em being the point size at FontPixelsPerInch in whole pixels. Any size and any length of
// text measure within an int: what would not fit is the largest int.
static int FakeEm(int points, int ppi) {
  // Adding 36 rounds to the nearest pixel: size 8 at 96 ppi gives (768 + 36) / 72 = 11. Negative
  // sizes count by their magnitude, and the clamp makes size 0 measure 1.
  const long long em = (std::llabs(static_cast<long long>(points)) * ppi + 36) / 72;
  return static_cast<int>(std::clamp<long long>(em, 1, INT_MAX));
}

int RecordingCanvas::TextWidth(const std::string& text) {
  // Counted even when forwarded, so tests see how often layout measures.
  ++Measures;
  if (inner_) {
    // Synced first so the inner canvas measures with the current font.
    syncInner();
    return inner_->TextWidth(text);
  }
  // Both factors are below 2^31, so their product fits before it is clamped.
  const long long length = static_cast<long long>(std::min<size_t>(text.size(), INT_MAX));
  // Width is length times em over two: "abc" at size 8 and 96 ppi gives 3 * 11 / 2 = 16.
  return static_cast<int>(std::min<long long>(length * FakeEm(FontSize(), fontPpi_) / 2, INT_MAX));
}

int RecordingCanvas::TextHeight(const std::string& text) {
  ++Measures;
  if (inner_) {
    syncInner();
    return inner_->TextHeight(text);
  }
  // The height ignores the text, even an empty one: it is one em.
  return FakeEm(FontSize(), fontPpi_);
}

void RecordingCanvas::StretchDraw(int x1, int y1, int x2, int y2, const TPicture& picture) {
  record("StretchDraw", {x1, y1, x2, y2});
  if (inner_) inner_->StretchDraw(x1, y1, x2, y2, picture);
}

void RecordingCanvas::SetClipRect(int x1, int y1, int x2, int y2) {
  record("SetClipRect", {x1, y1, x2, y2});
  if (inner_) inner_->SetClipRect(x1, y1, x2, y2);
}

void RecordingCanvas::ClearClip() {
  // Recorded with no arguments, so it describes as just ClearClip.
  record("ClearClip", {});
  if (inner_) inner_->ClearClip();
}

}  // namespace pel
