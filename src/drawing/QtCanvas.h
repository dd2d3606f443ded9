#pragma once
// The canvas over QPainter: draws on a QImage or a QPrinter and measures with the
// device's own font metrics. Fonts are sized in whole device pixels from the point size
// and FontPixelsPerInch, as the platform this viewer grew up on does, so that measurement
// and drawing agree on every device.
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QLine>
#include <QString>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "drawing/Canvas.h"

class QPaintDevice;

namespace pel {

// Windows-1252 bytes to a QString (every byte is one BMP character).
QString Cp1252ToQString(const std::string& text);

class QtCanvas final : public TCanvas {
 public:
  // `device` is not owned and must outlive the canvas. `fontPpi` is the resolution font
  // sizes are scaled with; dpiX/dpiY the device's resolution (they differ on printers
  // with non-square dots, where text is stretched to stay in proportion on paper).
  QtCanvas(QPaintDevice* device, int fontPpi, double dpiX, double dpiY);
  ~QtCanvas() override;
  QtCanvas(const QtCanvas&) = delete;
  QtCanvas& operator=(const QtCanvas&) = delete;

  int FontPixelsPerInch() const override { return fontPpi_; }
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

  // Painting starts on the first drawing call (on a printer that starts the job);
  // Begin starts it now and reports whether the device accepted it. End finishes it
  // (on an image: the pixels are final; on a printer: the job is sent).
  bool Begin();
  void End();
  // Draws the lines still held back (see Line) so that the device holds everything asked
  // of it so far; End and every other drawing call do it first. A printer calls it before
  // a new page.
  void DrawPendingLines();
  bool Active() const;

  // The device font for the current font state (for callers that draw with Qt directly).
  QFont CurrentQFont();

 private:
  struct FontEntry {
    QFont font;
    std::unique_ptr<QFontMetricsF> metrics;
    bool symbol = false;
    int height = 0;
    double ascent = 0;
    std::unordered_map<std::string, int> widths;
    // Advance of each byte alone, for long texts (filled on first use).
    std::vector<double> advances;
  };

  QPainter* painter();
  // The font for measuring (FontSize) or drawing (FontDrawPoints).
  FontEntry& currentFont(bool forDrawing);
  QString toQString(const std::string& text, bool symbol) const;
  // Sum of the advances of text[0, n) byte by byte: how long texts are measured.
  double additiveAdvance(FontEntry& f, const std::string& text, size_t n);
  void drawLongText(QPainter& p, FontEntry& f, int x, int y, const std::string& text);
  void applyPen(QPainter& p);
  bool penApplied() const;
  // Draws a rectangle's outline from its four sides held in pendingLines_.
  void strokeOutline(QPainter& p);
  void applyBrush(QPainter& p);

  QPaintDevice* device_;
  int fontPpi_;
  double stretchX_;  // horizontal text stretch on non-square dots (1 on square ones)
  std::unique_ptr<QPainter> painter_;
  std::unordered_map<std::string, std::unique_ptr<FontEntry>> fonts_;
  // The last font used and the state it was built for: most calls repeat it.
  FontEntry* lastFont_ = nullptr;
  std::string lastName_;
  int lastSize_ = -1;
  uint8_t lastStyle_ = 0;
  bool clipped_ = false;
  QRect clip_;
  // What the painter holds now, so that a run of shapes in one pen and brush sets them
  // once: valid only while the painter is the one they were set on and nothing else
  // (text, pictures) has painted since.
  bool penKnown_ = false;
  int appliedPenColor_ = 0, appliedPenWidth_ = 0, appliedPenStyle_ = 0;
  bool brushKnown_ = false;
  int appliedBrushColor_ = 0, appliedBrushStyle_ = 0;
  // Lines in the painter's pen not drawn yet: a run of thin solid lines, drawn in one
  // call, or the first sides of what may be a rectangle outline in a wide solid pen,
  // drawn as one closed outline once the fourth side closes it (separately otherwise).
  std::vector<QLine> pendingLines_;
  // Only images take the shortcuts above and the plain fill of Rectangle: a printer gets
  // every shape as it was asked for.
  bool raster_ = false;
};

}  // namespace pel
