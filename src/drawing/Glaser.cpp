#include "drawing/Glaser.h"

#include <cmath>
#include <exception>
#include <numbers>

#include "drawing/Picture.h"
#include "support/Encoding.h"
#include "support/Errors.h"
#include "support/Messages.h"
#include "support/Numbers.h"

namespace pel {
namespace {

// Every device integer this surface hands out lies within +-kDeviceLimit pixels (some
// hundreds of metres of paper at printer resolution), so sums of a few of them, here or in
// the canvas, never overflow an int. A coordinate far off the page just lands off the page.
constexpr long double kDeviceLimit = 1 << 24;

// Half-to-even rounding of the extended-precision intermediates, saturated to
// +-kDeviceLimit; NaN is 0.
int Rnd(long double v) {
  if (std::isnan(v)) return 0;
  const long double r = std::nearbyint(v);  // the default rounding mode is to nearest, ties even
  if (r >= kDeviceLimit) return static_cast<int>(kDeviceLimit);
  if (r <= -kDeviceLimit) return -static_cast<int>(kDeviceLimit);
  return static_cast<int>(r);
}

// Device coordinates of paper points: the transform in double precision, rounded with the
// hardware's round-to-nearest-even. Within a millionth of a pixel of a half the double may
// fall on the other side of the tie than the extended-precision value this surface has
// always rounded (its error is about 1e-9 pixels here); those few go through `exact`, so
// every point lands on the very pixel it always did.
template <typename Exact>
int DevicePixel(double v, Exact exact) {
  constexpr double limit = static_cast<double>(kDeviceLimit);
  if (!(v > -limit && v < limit)) return std::isnan(v) ? 0 : v > 0 ? static_cast<int>(limit) : -static_cast<int>(limit);
  const double frac = v - std::floor(v);
  if (std::fabs(frac - 0.5) < 1e-6) return exact();
  return static_cast<int>(std::lrint(v));
}

constexpr double kA4Width = 21.0;
constexpr double kA4Height = 29.7;
// Device font sizes the measurement zooms up to before it measures (points).
constexpr int kWidthMeasureSize = 48;
constexpr int kHeightMeasureSize = 24;
constexpr double kMeasureZoomLimit = 25;
// Larger fonts than this are not a size any device can take; they get the fallback font.
constexpr long double kMaxFontPoints = 32767;

// Applies a style tag to the document font's style; false when `id` is not a style tag.
bool ApplyStyleTag(TMarkupTagId id, TFontStyles& style) {
  switch (id) {
    case mtBoldOn: style.Include(TFontStyle::Bold); return true;
    case mtBoldOff: style.Exclude(TFontStyle::Bold); return true;
    case mtItalicOn: style.Include(TFontStyle::Italic); return true;
    case mtItalicOff: style.Exclude(TFontStyle::Italic); return true;
    case mtUnderlineOn: style.Include(TFontStyle::Underline); return true;
    case mtUnderlineOff: style.Exclude(TFontStyle::Underline); return true;
    default: return false;
  }
}

std::string TrimRightBlanks(const std::string& s) {
  size_t n = s.size();
  while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= ' ') --n;
  return s.substr(0, n);
}

// One colour channel digit of a "<color:" argument, read as the platform's integer
// conversion does: anything but a decimal digit is a conversion error.
int ColorDigit(char c) {
  if (c < '0' || c > '9') {
    throw EVXException(NotAnIntegerMessage(std::string_view(&c, 1)));
  }
  return c - '0';
}

}  // namespace

TGLaser::TGLaser() : nullCanvas_(std::make_unique<TNullCanvas>()) {}
TGLaser::~TGLaser() = default;

TCanvas* TGLaser::canvasOrNull() const { return Canvas ? Canvas : nullCanvas_.get(); }

void TGLaser::bindTarget(TDrawTarget* target, bool wrapPrinterErrors, bool fitWidth) {
  if (!fitWidth) IsScreen = false;
  if (!target) return;
  if (target->Kind() == TTargetKind::Screen) {
    Canvas = target->Canvas();
    DeviceWidth = target->DeviceWidth();
    DeviceHeight = target->DeviceHeight();
    dotAspect_ = target->DotsPerInchX() > 0 ? target->DotsPerInchY() / target->DotsPerInchX() : 1.0;
    IsScreen = true;
    return;
  }
  IsScreen = false;
  if (!wrapPrinterErrors) {
    Canvas = target->Canvas();
    DeviceWidth = target->DeviceWidth();
    DeviceHeight = target->DeviceHeight();
  } else {
    try {
      Canvas = target->Canvas();
      DeviceWidth = target->DeviceWidth();
      DeviceHeight = target->DeviceHeight();
    } catch (const std::exception& e) {
      throw EVXException(std::string("Problemas con la impresora seleccionada\n\n") + e.what());
    }
  }
  dotAspect_ = target->DotsPerInchX() > 0 ? target->DotsPerInchY() / target->DotsPerInchX() : 1.0;
}

void TGLaser::takePageSize(double pageWidth, double pageHeight) {
  if (std::isfinite(pageWidth) && pageWidth > 0) {
    PageWidth = pageWidth;
    // A page without a usable height takes the proportions of A4 rather than an
    // infinite scale.
    PageHeight = std::isfinite(pageHeight) && pageHeight > 0 ? pageHeight
                                                             : pageWidth * kA4Height / kA4Width;
    ViewCentreX = PageWidth / 2;
    ViewCentreY = PageHeight / 2;
  } else if (!(PageWidth > 0) || !(PageHeight > 0)) {
    // Nothing to keep: a surface needs some page to divide by.
    PageWidth = kA4Width;
    PageHeight = kA4Height;
    ViewCentreX = PageWidth / 2;
    ViewCentreY = PageHeight / 2;
  }
  // A device without pixels (a minimised window, a surface never bound) counts as one
  // pixel, so the scales stay positive and every conversion finite.
  if (DeviceWidth < 1) DeviceWidth = 1;
  if (DeviceHeight < 1) DeviceHeight = 1;
  PixelCentreX = DeviceWidth / 2.0;
  PixelCentreY = DeviceHeight / 2.0;
}

void TGLaser::Create(TDrawTarget* target, double pageWidth, double pageHeight) {
  bindTarget(target, true, false);
  takePageSize(pageWidth, pageHeight);
  PxPerCmX = DeviceWidth / PageWidth;
  PxPerCmY = DeviceHeight / PageHeight;
  if (IsScreen) {
    if (PxPerCmY >= PxPerCmX)
      PxPerCmY = PxPerCmX;
    else
      PxPerCmX = PxPerCmY;
  }
  if (Zoom == 0) Zoom = IsScreen ? 0.95 : 1.0;
  ClearPage();
}

void TGLaser::CreateFitWidth(TDrawTarget* target, double pageWidth, double pageHeight) {
  bindTarget(target, false, true);
  takePageSize(pageWidth, pageHeight);
  PxPerCmX = DeviceWidth / PageWidth;
  PxPerCmY = PxPerCmX;
  Zoom = 0.95;
  // Huge pages on small devices would take millions of 0.1-cm steps: jump to within a
  // few steps of the goal first, then walk as usual so ordinary pages land exactly where
  // the step-by-step walk puts them.
  const long double stepPx = 0.1L * PxPerCmY * Zoom;
  if (stepPx > 0) {
    const long double steps = ((0 - ViewCentreY) * static_cast<long double>(PxPerCmY) * Zoom +
                               PixelCentreY - 10) / stepPx;
    if (std::fabs(steps) > 10000) {
      const long double whole = steps > 0 ? std::floor(steps) - 2 : std::ceil(steps) + 2;
      ViewCentreY += static_cast<double>(whole * 0.1L);
    }
    long guard = 0;
    constexpr long kGuard = 1000000;
    while (PixelY(0) > 10 && guard++ < kGuard) ViewCentreY += 0.1;
    while (PixelY(0) < 10 && guard++ < kGuard) ViewCentreY -= 0.1;
  }
  ClearPage();
}

void TGLaser::ClearPage() {
  if (!IsScreen) return;
  TCanvas& c = *canvasOrNull();
  SetPen(0, 1);
  SetBrush(bsSolid, 0x00CCBBBB);
  RectanglePx(0, 0, DeviceWidth, DeviceHeight);
  SetBrush(bsSolid, 0x00999999);
  c.SetPenColor(0x00999999);
  Rectangle(0.3, 0.3, PageWidth + 0.3, PageHeight + 0.3);
  c.SetPenColor(0);
  c.SetBrushColor(0x00FFFFFF);
  Rectangle(0, 0, PageWidth, PageHeight);
}

int TGLaser::PixelX(double x) const {
  return DevicePixel((x - ViewCentreX) * PxPerCmX * Zoom + PixelCentreX, [&] {
    return Rnd((x - static_cast<long double>(ViewCentreX)) * PxPerCmX * Zoom + PixelCentreX);
  });
}
int TGLaser::PixelY(double y) const {
  return DevicePixel((y - ViewCentreY) * PxPerCmY * Zoom + PixelCentreY, [&] {
    return Rnd((y - static_cast<long double>(ViewCentreY)) * PxPerCmY * Zoom + PixelCentreY);
  });
}
double TGLaser::PaperX(double px) const {
  return static_cast<double>((px - static_cast<long double>(PixelCentreX)) / PxPerCmX / Zoom +
                             ViewCentreX);
}
double TGLaser::PaperY(double py) const {
  return static_cast<double>((py - static_cast<long double>(PixelCentreY)) / PxPerCmY / Zoom +
                             ViewCentreY);
}

void TGLaser::Pan(double dx, double dy) {
  ViewCentreX += dx;
  ViewCentreY += dy;
}

void TGLaser::SetPen(int color, double width) {
  TCanvas& c = *canvasOrNull();
  c.SetPenColor(color);
  if (IsScreen)
    c.SetPenWidth(Rnd(static_cast<long double>(width) * Zoom * PxPerCmX / 100));
  else
    c.SetPenWidth(Rnd(width));
}

void TGLaser::SetPenStyle(int style) { canvasOrNull()->SetPenStyle(style); }

void TGLaser::SetBrush(int style, int color) {
  TCanvas& c = *canvasOrNull();
  c.SetBrushColor(color);
  c.SetBrushStyle(style);
}

void TGLaser::SetBrushStyle(int style) { canvasOrNull()->SetBrushStyle(style); }

double TGLaser::scaledFontSize(int size) const {
  const int ppi = canvasOrNull()->FontPixelsPerInch();
  // On devices with non-square dots the horizontal scale is converted to the vertical
  // resolution the font is sized in, so the em height stays size / 150 cm on paper.
  return static_cast<double>(static_cast<long double>(size) * PxPerCmX * dotAspect_ * Zoom / 200 *
                             96 / (ppi > 0 ? ppi : 96));
}

void TGLaser::SetFont(const TFont& font) {
  TCanvas& c = *canvasOrNull();
  try {
    c.SetFontColor(font.Color);
    c.SetFontName(font.Name);
    const long double points = scaledFontSize(font.Size);
    if (!std::isfinite(static_cast<double>(points)) || std::fabs(points) > kMaxFontPoints)
      throw EVXException("font size out of range");
    c.SetFontSize(Rnd(points));
    c.SetFontStyle(font.Style);
  } catch (const std::exception&) {
    // The warning box carries its own beep.
    ShowWarning("Tipo de letra inválido",
                "Este documento utiliza un tipo de letra " + NoTr(Cp1252ToUtf8(font.Name)) +
                    " que no está " + "disponible, posiblemente por ser un font específico de una " +
                    "impresora. Intentaré usar Arial en su lugar.");
    c.SetFontColor(0);
    c.SetFontName("Arial");
    c.SetFontSize(8);
    c.SetFontStyle(TFontStyles());
  }
}

void TGLaser::Line(double x1, double y1, double x2, double y2) {
  canvasOrNull()->Line(PixelX(x1), PixelY(y1), PixelX(x2), PixelY(y2));
}

void TGLaser::Rectangle(double x1, double y1, double x2, double y2) {
  canvasOrNull()->Rectangle(PixelX(x1), PixelY(y1), PixelX(x2), PixelY(y2));
}

void TGLaser::RectanglePx(int x1, int y1, int x2, int y2) { canvasOrNull()->Rectangle(x1, y1, x2, y2); }

void TGLaser::Circle(int radius, double x, double y) {
  const int cx = PixelX(x);
  const int cy = PixelY(y);
  canvasOrNull()->Ellipse(cx - radius, cy - radius, cx + radius, cy + radius);
}

void TGLaser::MarkRectangle(double x1, double y1, double x2, double y2) {
  TCanvas& c = *canvasOrNull();
  c.SetPenColor(0x004444FF);
  c.SetBrushColor(0x00DDFFFF);
  Rectangle(x1, y1, x2, y2);
}

void TGLaser::PolygonPx(const std::vector<TPoint>& points) {
  TCanvas& c = *canvasOrNull();
  if (points.size() == 2)
    c.Line(points[0].X, points[0].Y, points[1].X, points[1].Y);
  else
    c.Polygon(points);
}

void TGLaser::PolylinePx(const std::vector<TPoint>& points) {
  if (points.size() >= 2) canvasOrNull()->Polyline(points);
}

void TGLaser::DrawPicture(const TPicture& picture, double x1, double y1, double x2, double y2) {
  canvasOrNull()->StretchDraw(PixelX(x1), PixelY(y1), PixelX(x2), PixelY(y2), picture);
}

int TGLaser::TextWidthPx(TFont& font, const std::string& text, bool keepFont) {
  return measureWidth(font, text, keepFont, nullptr);
}

int TGLaser::measureWidth(TFont& font, const std::string& text, bool keepFont, MeasuringFont* used) {
  TCanvas& c = *canvasOrNull();
  const double z0 = Zoom;
  TFont saved;
  if (!keepFont) saved = font;
  const std::string startName = font.Name;

  SetFont(font);
  if (IsScreen && Zoom > 0) {
    while (c.FontSize() < kWidthMeasureSize && Zoom < kMeasureZoomLimit) {
      Zoom += 1;
      SetFont(font);
    }
  }
  const long double ratio = static_cast<long double>(z0) / Zoom;
  if (used) *used = {c.FontSize(), ratio};
  long double total = 0;

  // What is left to measure is all.substr(pos).
  const std::string_view all(text);
  MarkupScanner scan(all);
  size_t pos = 0;
  while (pos < all.size()) {
    std::string_view rest = all.substr(pos);
    size_t end = rest.size();
    size_t skip = 0;
    TMarkupTagId current = mtNone;
    // Every tag starts with "<": a rest without one is a single run (a long line of a
    // damaged file is then not searched once per tag).
    const bool tagged = scan.Char('<', pos) != std::string_view::npos;
    for (size_t i = 0; i < MarkupTags.size() && tagged; ++i) {
      const TMarkupTag& tag = MarkupTags[i];
      if (!tag.SplitPoint) continue;
      const size_t at = scan.Tag(i, pos);
      // The run before the tag must be shorter than the one found so far; a tag in front
      // gives an empty run.
      if (at == std::string_view::npos || at - pos + 1 >= end) continue;
      end = at - pos;
      current = tag.Id;
      if (tag.Closed()) {
        skip = tag.Text.size();
      } else {
        const size_t gt = scan.Char('>', at);
        skip = gt == std::string_view::npos ? all.size() - at : gt - at + 1;
      }
    }
    const std::string_view run = rest.substr(0, end);
    const std::string_view argument =
        current == mtFontName ? rest.substr(end + 6, skip - 6) : std::string_view();
    pos += std::min(rest.size(), end + skip);
    rest = all.substr(pos);

    if (!tagged && run.size() == text.size())
      total += c.TextWidth(text) * ratio;
    else
      total += c.TextWidth(tagged ? pel::StripMarkup(run) : std::string(run)) * ratio;
    if (current == mtSuperscript || current == mtSubscript)
      total -= c.TextWidth(std::string(rest.substr(0, 1))) * ratio * (1 - 0.7L);

    if (ApplyStyleTag(current, font.Style)) c.SetFontStyle(font.Style);
    if (current == mtFontName) {
      std::string name(argument);
      if (!name.empty() && name.back() == '>') name.pop_back();
      font.Name = name;
      c.SetFontName(name);
    } else if (current == mtFontNameOff) {
      font.Name = startName;
      c.SetFontName(startName);
    }
  }

  Zoom = z0;
  if (!keepFont) font = saved;
  const int result = Rnd(total);
  return result == 0 ? 1 : result;
}

int TGLaser::TextHeightPx(const TFont& font, const std::string& text) {
  TCanvas& c = *canvasOrNull();
  const double z0 = Zoom;
  SetFont(font);
  if (Zoom > 0) {
    while (c.FontSize() < kHeightMeasureSize && Zoom < kMeasureZoomLimit) {
      Zoom += 1;
      SetFont(font);
    }
  }
  const int h = Rnd(c.TextHeight(text) * (static_cast<long double>(z0) / Zoom));
  Zoom = z0;
  return h < 1 ? 1 : h;
}

double TGLaser::TextWidthInCm(TFont& font, const std::string& text, bool keepFont) {
  const int w = TextWidthPx(font, text, keepFont);
  return std::fabs(PaperX(w) - PaperX(0));
}

double TGLaser::TextHeightInCm(const TFont& font, const std::string& text) {
  const int h = TextHeightPx(font, text);
  return std::fabs(PaperY(h) - PaperY(0));
}

void TGLaser::TextOutPx(int x, int y, double angle, const std::string& text, TFont& font) {
  TCanvas& c = *canvasOrNull();
  const int h = TextHeightPx(font, text);
  const long double sinA = std::sin(static_cast<long double>(angle));
  const long double cosA = std::cos(static_cast<long double>(angle));
  const int upX = Rnd(sinA * h);
  const int upY = Rnd(cosA * -h);
  const int x0 = x;
  const int y0 = y;
  long double advance = 0;

  // What is left to draw is all.substr(pos): the walk only moves forward, so the scanner
  // keeps it to a few passes over the text.
  const std::string_view all(text);
  MarkupScanner scan(all);
  size_t pos = 0;
  while (pos < all.size()) {
    size_t end = all.size() - pos;
    // Screen text goes word by word, each word with its following space, so that every
    // word stands where the measurement put it.
    if (IsScreen) {
      const size_t space = scan.Char(' ', pos);
      if (space != std::string::npos) end = space - pos + 1;
    }
    TMarkupTagId current = mtNone;
    for (size_t i = 0; i < MarkupTags.size(); ++i) {
      const TMarkupTag& tag = MarkupTags[i];
      const size_t at = scan.Tag(i, pos);
      if (at == std::string::npos || at - pos + 1 >= end) continue;
      if (at > pos) {
        end = std::min(end, at - pos);
        continue;
      }
      pos += tag.Text.size();
      current = tag.Id;
      switch (tag.Id) {
        case mtColor:
          // Taken only when the first ">" after the tag closes a three-character argument.
          if (scan.Char('>', pos) == pos + 3) {
            SavedColor = font.Color;
            for (int k = 0; k < 3; ++k) ColorDigit(all[pos + k]);
            MarkupColor(all.substr(pos, 3), font.Color);
            pos += 4;
          } else {
            current = mtNone;
          }
          break;
        case mtFontName: {
          const size_t gt = scan.Char('>', pos);
          if (gt != std::string::npos) {
            SavedFontName = font.Name;
            font.Name = std::string(all.substr(pos, gt - pos));
            pos = gt + 1;
          } else {
            current = mtNone;
          }
          break;
        }
        case mtColorOff: font.Color = SavedColor; break;
        case mtFontNameOff: font.Name = SavedFontName; break;
        default: break;
      }
      end = tag.OneCharacter ? 1 : 0;
      break;
    }
    ApplyStyleTag(current, font.Style);
    if (end == 0) continue;
    end = std::min(end, all.size() - pos);

    const std::string piece(all.substr(pos, end));
    // Measured before it is drawn, so that it is drawn in the very font its width comes
    // from, scaled as that width is: the piece then ends where the next one starts.
    MeasuringFont measured;
    const int width = measureWidth(font, piece, false, &measured);
    SetFont(font);
    long double scale = 1;
    if (current == mtSuperscript || current == mtSubscript) {
      c.SetFontSize(Rnd(c.FontSize() * 0.7L));
      scale = 0.7L;
    }
    c.SetFontDrawing(measured.points, static_cast<double>(measured.ratio * scale));
    if (current == mtSymbol) c.SetFontName("Symbol");
    const int previousEscapement = c.FontEscapement();
    // The escapement is taken within one turn: the angle itself may be any number of turns.
    if (angle != 0)
      c.SetFontEscapement(
          Rnd(std::remainder(-angle / 2 / std::numbers::pi_v<long double> * 3600, 3600.0L)));
    if (current == mtSuperscript)
      c.TextOut(x + Rnd(upX * 0.1L), y + Rnd(upY * 0.1L), piece);
    else if (current == mtSubscript)
      c.TextOut(x - Rnd(upX * 0.4L), y - Rnd(upY * 0.4L), piece);
    else
      c.TextOut(x, y, piece);
    if (angle != 0) c.SetFontEscapement(previousEscapement);
    c.SetFontDrawing(0, 1);

    advance += width * scale;
    pos += end;
    x = Rnd(cosA * advance) + x0;
    y = Rnd(sinA * advance) + y0;
  }
}

void TGLaser::TextOut(int align, const std::string& text, double x, double y, double angle,
                      TFont* font, int fastFlag) {
  TCanvas& c = *canvasOrNull();
  TFont canvasFont;
  if (!font) {
    canvasFont.Name = c.FontName();
    canvasFont.Size = c.FontSize();
    canvasFont.Color = c.FontColor();
    canvasFont.Style = c.FontStyle();
    font = &canvasFont;
  }
  c.SetBrushStyle(bsClear);
  const int w = TextWidthPx(*font, TrimRightBlanks(text), false);
  const int h = TextHeightPx(*font, text);
  long double cosA = 1;
  long double sinA = 0;
  if (angle != 0) {
    cosA = std::cos(static_cast<long double>(angle));
    sinA = std::sin(static_cast<long double>(angle));
  }
  const int wx = Rnd(w * cosA);
  const int wy = Rnd(w * sinA);
  const int hx = Rnd(h * sinA);
  const int hy = Rnd(-cosA * h);
  const int px = PixelX(x) - Rnd(wx / 2.0L * align) + hx;
  const int py = PixelY(y) - Rnd(wy / 2.0L * align) + hy;
  if (IsScreen && fastFlag == 1) {
    SetPen(font->Color, 0);
    const TPoint start{px - hx, py - hy};
    c.Polyline({start,
                {start.X + wx, start.Y + wy},
                {start.X + wx + hx, start.Y + wy + hy},
                {start.X + hx, start.Y + hy},
                start});
    c.SetPenStyle(psSolid);
  } else {
    TextOutPx(px, py, angle, text, *font);
  }
}

}  // namespace pel
