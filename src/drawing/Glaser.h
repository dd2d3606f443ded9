#pragma once
// TGLaser, the one drawing surface every object, the page renderer, printing and the
// viewer draw through. Objects speak centimetres on the paper; the surface maps them to
// the pixels of its target, scales document fonts to the device, picks pens and brushes
// and draws texts with inline markup (see Markup.h). No Qt here: the targets that bind it
// to a QImage or a QPrinter live in QtTargets.h.
//
// Paper coordinates: cm, origin top-left of the page, y downward. Device coordinates:
// integer pixels of the target. Angles: radians, positive turns clockwise on the page.
// Colours: 0x00BBGGRR. Every real-to-integer conversion rounds half to even.
#include <memory>
#include <string>
#include <vector>

#include "drawing/Canvas.h"
#include "drawing/Markup.h"
#include "drawing/TFont.h"

namespace pel {

class TPicture;

enum class TTargetKind { Screen, Printer };

// What a surface is bound to: a device with a canvas. The target owns its canvas and must
// outlive every surface bound to it.
class TDrawTarget {
 public:
  virtual ~TDrawTarget() = default;
  virtual TTargetKind Kind() const = 0;
  // Device size in pixels (a printer: its printable page in dots). A printer that cannot
  // be used throws std::exception with the reason.
  virtual int DeviceWidth() const = 0;
  virtual int DeviceHeight() const = 0;
  // Device resolution; may differ between the axes on printers with non-square dots.
  virtual double DotsPerInchX() const = 0;
  virtual double DotsPerInchY() const = 0;
  virtual TCanvas* Canvas() = 0;
};

class TGLaser {
 public:
  TGLaser();
  ~TGLaser();
  TGLaser(const TGLaser&) = delete;
  TGLaser& operator=(const TGLaser&) = delete;

  // Binds the surface to `target` (null: no target, the canvas and device size stay) and
  // prepares the whole-page view of a page of `pageWidth` x `pageHeight` cm. Re-binding an
  // existing surface keeps a non-zero Zoom. A page width <= 0 keeps the current page; when
  // there is none yet an A4 page (21 x 29.7) is taken; a height <= 0 takes A4 proportions.
  // A device of less than one pixel counts as one. Throws EVXException ("Problemas con la
  // impresora seleccionada\n\n" + reason) when a printer target cannot be used.
  void Create(TDrawTarget* target, double pageWidth, double pageHeight);
  // The page-width view: the page width takes 95 % of the device width and the page top
  // stands about 10 pixels below the top. Zoom becomes 0.95. A printer's errors pass
  // through unwrapped (std::exception).
  void CreateFitWidth(TDrawTarget* target, double pageWidth, double pageHeight);

  // Paints the desk, the page's shadow and the empty page (screen only).
  void ClearPage();

  // Paper cm to device pixel and back.
  int PixelX(double x) const;
  int PixelY(double y) const;
  double PaperX(double px) const;
  double PaperY(double py) const;
  // Moves the view centre by (dx, dy) cm.
  void Pan(double dx, double dy);

  // Pen colour and width: hundredths of a cm on a screen, device dots on a printer; 0 is
  // the thinnest line the device draws.
  void SetPen(int color, double width);
  void SetPenStyle(int style);
  // Brush colour first, then its fill code (see TBrushStyle).
  void SetBrush(int style, int color);
  void SetBrushStyle(int style);
  // Copies a document font to the canvas font, scaled to the device. A font the device
  // cannot take shows the "Tipo de letra inválido" warning and falls back to black 8-point
  // Arial; drawing goes on.
  void SetFont(const TFont& font);

  // Shapes in paper cm with the current pen and brush.
  void Line(double x1, double y1, double x2, double y2);
  void Rectangle(double x1, double y1, double x2, double y2);
  void RectanglePx(int x1, int y1, int x2, int y2);
  // Circle of `radius` device pixels around the paper point (x, y).
  void Circle(int radius, double x, double y);
  // The highlight box: pen 0x004444FF, brush 0x00DDFFFF.
  void MarkRectangle(double x1, double y1, double x2, double y2);
  // Two points draw a line, any other count a filled polygon.
  void PolygonPx(const std::vector<TPoint>& points);
  // Lines joining the device points in order: one call for a whole sampled curve.
  void PolylinePx(const std::vector<TPoint>& points);
  void DrawPicture(const TPicture& picture, double x1, double y1, double x2, double y2);

  // Draws a text with markup. (x, y) is the paper point on the bottom edge of the text
  // box: its left end for align 0, its middle for 1, its right end for 2. A null font
  // means the canvas's current font. fastFlag 1 on a screen draws only the outline of
  // the text box. The tag changes stay in *font.
  void TextOut(int align, const std::string& text, double x, double y, double angle, TFont* font,
               int fastFlag);
  // Draws a text with markup whose first run has its top-left corner at device point (x, y).
  void TextOutPx(int x, int y, double angle, const std::string& text, TFont& font);
  // Device width of a text with markup, at least 1. With keepFont the tag changes stay
  // in `font`; otherwise it is restored.
  int TextWidthPx(TFont& font, const std::string& text, bool keepFont);
  // Device height of a text (line height), at least 1.
  int TextHeightPx(const TFont& font, const std::string& text);
  double TextWidthInCm(TFont& font, const std::string& text, bool keepFont);
  double TextHeightInCm(const TFont& font, const std::string& text);
  static std::string StripMarkup(const std::string& text) { return pel::StripMarkup(text); }

  // The canvas drawn on; a null canvas while the surface is unbound. Never null.
  TCanvas& CanvasRef() const { return *canvasOrNull(); }

  // Fields, public as the viewer, the objects and the renderer read and write them.
  double PageWidth = 0;
  double PageHeight = 0;
  double Zoom = 0;
  double PixelCentreX = 0;
  double PixelCentreY = 0;
  double PxPerCmX = 0;
  double PxPerCmY = 0;
  double ViewCentreX = 0;
  double ViewCentreY = 0;
  int SavedColor = 0;
  std::string SavedFontName;
  int FastDraw = 0;
  int DeviceHeight = 0;
  int DeviceWidth = 0;
  bool IsScreen = false;
  // The target's canvas; owned by the target, never freed here. Null while unbound.
  TCanvas* Canvas = nullptr;

 private:
  TCanvas* canvasOrNull() const;
  void bindTarget(TDrawTarget* target, bool wrapPrinterErrors, bool fitWidth);
  void takePageSize(double pageWidth, double pageHeight);
  double scaledFontSize(int size) const;
  // The canvas font size a width was measured in and the factor from there to the true
  // zoom (small screen text is measured enlarged).
  struct MeasuringFont {
    int points = 0;
    long double ratio = 1;
  };
  // TextWidthPx that also tells, through `used` (may be null), which font it measured in.
  int measureWidth(TFont& font, const std::string& text, bool keepFont, MeasuringFont* used);

  std::unique_ptr<TNullCanvas> nullCanvas_;
  // Vertical over horizontal resolution of the device (1 for square dots).
  double dotAspect_ = 1.0;
};

// The platform's devices for core code, made with Qt (QtTargets.cpp); both are null without
// a QGuiApplication. Programs put them in their context (objects/Context.h); core code
// asks the context, never these.
// A target on the default printer with an A4 page; when no printer is installed, a PDF
// printer of the same page (nothing is written unless something is drawn).
std::unique_ptr<TDrawTarget> CreateDefaultPrinterQtTarget();
// A one-pixel screen image at 96 dpi that owns its image: enough to measure texts on.
std::unique_ptr<TDrawTarget> CreateScreenMeasureQtTarget();

}  // namespace pel
