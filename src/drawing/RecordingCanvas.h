#pragma once
// A canvas that records every drawing call with the pen, brush and font in force, for
// tests that assert exact calls. It can pass everything on to another canvas (to get real
// metrics and pixels too); alone it measures with a fixed font of half-em advances.
#include <string>
#include <vector>

#include "drawing/Canvas.h"

namespace pel {

struct TCanvasCall {
  std::string Op;         // "Line", "Rectangle", "Ellipse", "Polygon", "Polyline", "TextOut",
                          // "StretchDraw", "SetClipRect", "ClearClip"
  std::vector<int> Args;  // coordinates as passed (points flattened x, y, x, y ...)
  std::string Text;       // TextOut only, Windows-1252
  int PenColor = 0, PenWidth = 0, PenStyle = 0;
  int BrushColor = 0, BrushStyle = 0;
  std::string FontName;
  int FontSize = 0, FontColor = 0, FontEscapement = 0;
  TFontStyles FontStyle;

  // One line: op, args, text and the state that op uses, e.g.
  // TextOut 10 20 "H" font=Arial/8/b/color=0/esc=0
  std::string Describe() const;
};

class RecordingCanvas final : public TCanvas {
 public:
  // `inner` (not owned, may be null) receives every call after it is recorded.
  explicit RecordingCanvas(TCanvas* inner = nullptr, int fontPpi = 96);

  int FontPixelsPerInch() const override;
  void Line(int x1, int y1, int x2, int y2) override;
  void Rectangle(int x1, int y1, int x2, int y2) override;
  void Ellipse(int x1, int y1, int x2, int y2) override;
  void Polygon(const std::vector<TPoint>& points) override;
  void Polyline(const std::vector<TPoint>& points) override;
  void TextOut(int x, int y, const std::string& text) override;
  int TextWidth(const std::string& text) override;
  int TextHeight(const std::string& text) override;
  void StretchDraw(int x1, int y1, int x2, int y2, const TPicture& picture) override;
  void SetClipRect(int x1, int y1, int x2, int y2) override;
  void ClearClip() override;

  std::vector<TCanvasCall> Calls;
  // Describe() of every call with the given op ("" for all).
  std::vector<std::string> Lines(const std::string& op = "") const;
  // Number of measuring calls (TextWidth and TextHeight).
  int Measures = 0;

 private:
  TCanvasCall& record(const char* op, std::vector<int> args);
  void syncInner();

  TCanvas* inner_;
  int fontPpi_;
};

}  // namespace pel
