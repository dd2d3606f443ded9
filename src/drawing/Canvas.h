#pragma once
// The device canvas the drawing surface paints on: pen, brush and font state plus the
// primitive shapes and text in integer device pixels. No Qt here, so that core code can
// hold a canvas; the Qt painter, a recorder for tests and a null canvas implement it.
#include <string>
#include <vector>

#include "drawing/TFont.h"

namespace pel {

class TPicture;

struct TPoint {
  int X = 0;
  int Y = 0;
  bool operator==(const TPoint&) const = default;
};

// Pen styles (the values objects use are Solid and Dot).
enum TPenStyle : int { psSolid = 0, psDash = 1, psDot = 2, psDashDot = 3, psDashDotDot = 4, psClear = 5 };

// Fill codes of the document: 0 solid, 1 none, 2 horizontal, 3 vertical, 4 forward
// diagonal, 5 backward diagonal, 6 cross, 7 diagonal cross. Hatches are transparent
// between their lines.
enum TBrushStyle : int {
  bsSolid = 0,
  bsClear = 1,
  bsHorizontal = 2,
  bsVertical = 3,
  bsFDiagonal = 4,
  bsBDiagonal = 5,
  bsCross = 6,
  bsDiagCross = 7
};

// The canvas state is plain data read by the implementations when they draw; setting it
// never fails. Colours are 0x00BBGGRR, pen width in device pixels (0: the thinnest line
// the device draws), font size in points at FontPixelsPerInch(), font name Windows-1252,
// escapement in tenths of a degree counted anticlockwise. Texts are Windows-1252.
class TCanvas {
 public:
  virtual ~TCanvas() = default;

  void SetPenColor(int color) { penColor_ = color; }
  void SetPenWidth(int px) { penWidth_ = px < 0 ? 0 : px; }
  void SetPenStyle(int style) { penStyle_ = style; }
  void SetBrushColor(int color) { brushColor_ = color; }
  void SetBrushStyle(int style) { brushStyle_ = style; }
  void SetFontColor(int color) { fontColor_ = color; }
  void SetFontName(const std::string& name) { fontName_ = name; }
  // Also has text drawn as measured again (see SetFontDrawing).
  void SetFontSize(int points) {
    fontSize_ = points;
    drawPoints_ = 0;
    drawScale_ = 1;
  }
  // Text is drawn in the font of `points` scaled by `scale` (points 0: FontSize), while
  // measurement keeps using FontSize. Small screen text is measured in an enlarged font
  // and scaled back; drawing that same font scaled the same way gives every glyph the
  // width and place the measurement gave it, where a device font of whole pixels per em
  // would grow wider or narrower than the words were laid out with.
  void SetFontDrawing(int points, double scale) {
    drawPoints_ = points;
    drawScale_ = scale > 0 ? scale : 1;
  }
  void SetFontStyle(TFontStyles style) { fontStyle_ = style; }
  void SetFontEscapement(int tenths) { fontEscapement_ = tenths; }

  int PenColor() const { return penColor_; }
  int PenWidth() const { return penWidth_; }
  int PenStyle() const { return penStyle_; }
  int BrushColor() const { return brushColor_; }
  int BrushStyle() const { return brushStyle_; }
  int FontColor() const { return fontColor_; }
  const std::string& FontName() const { return fontName_; }
  int FontSize() const { return fontSize_; }
  int FontDrawPoints() const { return drawPoints_ > 0 ? drawPoints_ : fontSize_; }
  double FontDrawScale() const { return drawScale_; }
  TFontStyles FontStyle() const { return fontStyle_; }
  int FontEscapement() const { return fontEscapement_; }

  // Pixels per inch the font size is scaled with (the device's vertical resolution).
  virtual int FontPixelsPerInch() const = 0;

  // Line from (x1, y1) towards (x2, y2); the end pixel itself is not drawn.
  virtual void Line(int x1, int y1, int x2, int y2) = 0;
  // Filled with the brush and outlined with the pen; covers x1..x2-1, y1..y2-1.
  virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;
  // Ellipse inscribed in the same box as Rectangle.
  virtual void Ellipse(int x1, int y1, int x2, int y2) = 0;
  virtual void Polygon(const std::vector<TPoint>& points) = 0;
  virtual void Polyline(const std::vector<TPoint>& points) = 0;
  // Text with its top-left corner (of the character cell, unrotated) at (x, y), in the
  // current font and escapement, transparent background.
  virtual void TextOut(int x, int y, const std::string& text) = 0;
  // Extent of a text in the current font, device pixels. The height is the font's line
  // height whatever the text holds.
  virtual int TextWidth(const std::string& text) = 0;
  virtual int TextHeight(const std::string& text) = 0;
  // Stretches a picture into the box from (x1, y1) to (x2, y2); an empty picture draws nothing.
  virtual void StretchDraw(int x1, int y1, int x2, int y2, const TPicture& picture) = 0;
  // Limits drawing to the box (x1, y1)-(x2, y2) until ClearClip.
  virtual void SetClipRect(int x1, int y1, int x2, int y2) = 0;
  virtual void ClearClip() = 0;

 private:
  int penColor_ = 0;
  int penWidth_ = 1;
  int penStyle_ = psSolid;
  int brushColor_ = 0x00FFFFFF;
  int brushStyle_ = bsSolid;
  int fontColor_ = 0;
  std::string fontName_ = "Arial";
  int fontSize_ = 8;
  int drawPoints_ = 0;
  double drawScale_ = 1;
  TFontStyles fontStyle_;
  int fontEscapement_ = 0;
};

// A canvas that draws nothing and measures every text as empty: a surface that was never
// bound to a device uses it, so that nothing dereferences a missing canvas.
class TNullCanvas final : public TCanvas {
 public:
  int FontPixelsPerInch() const override { return 96; }
  void Line(int, int, int, int) override {}
  void Rectangle(int, int, int, int) override {}
  void Ellipse(int, int, int, int) override {}
  void Polygon(const std::vector<TPoint>&) override {}
  void Polyline(const std::vector<TPoint>&) override {}
  void TextOut(int, int, const std::string&) override {}
  int TextWidth(const std::string&) override { return 0; }
  int TextHeight(const std::string&) override { return 0; }
  void StretchDraw(int, int, int, int, const TPicture&) override {}
  void SetClipRect(int, int, int, int) override {}
  void ClearClip() override {}
};

}  // namespace pel
