// The plain-QPainter reference for `vxg render` on a sheet of 40,000 primitives.
//   sheet_reference write DOC.vxg CALLS.bin   makes the sheet, saves it, loads it back and
//                                             records the canvas calls drawing it makes
//                                             (the default render: 1000 x 1414, whole page)
//   sheet_reference draw CALLS.bin OUT.png    replays those calls on a QPainter, in the
//                                             same order, and writes the PNG as vxg does
// The replay converts nothing and keeps no state of its own: it is what drawing the same
// primitives costs when nothing but Qt stands between them and the image.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "document/GPagina.h"
#include "drawing/Glaser.h"
#include "drawing/RecordingCanvas.h"
#include "format/VXStreams.h"
#include "objects/GPrimitives.h"

namespace {

using namespace pel;

constexpr int kObjects = 40000;
constexpr int kWidth = 1000;
constexpr int kHeight = 1414;

// A quarter each of lines, polylines, filled polygons and hatched or solid rectangles,
// spread over an A4 page, pens from hairlines to 0.08 cm.
std::unique_ptr<TGPagina> BuildDocument() {
  auto doc = std::make_unique<TGPagina>();
  std::mt19937 rng(20261213);
  std::uniform_real_distribution<double> x(1, 20), y(1, 28.7), d(-1.5, 1.5);
  std::uniform_int_distribution<int> color(0, 0xFFFFFF), width(0, 8), hatch(0, 7);
  TGHoja& sheet = doc->CurrentSheet();
  for (int i = 0; i < kObjects; ++i) {
    std::unique_ptr<TGObjeto> o;
    const double x0 = x(rng), y0 = y(rng);
    switch (i % 4) {
      case 0: o = std::make_unique<TGLinea>(x0, y0, x0 + d(rng), y0 + d(rng)); break;
      case 1: {
        auto p = std::make_unique<TGPolilinea>();
        for (int k = 0; k < 5; ++k) p->Points.push_back({x0 + d(rng), y0 + d(rng)});
        o = std::move(p);
        break;
      }
      case 2: {
        auto p = std::make_unique<TGPoligono>();
        for (int k = 0; k < 6; ++k) p->Points.push_back({x0 + d(rng), y0 + d(rng)});
        p->Brush = {color(rng), kFillSolid};
        o = std::move(p);
        break;
      }
      default: {
        auto r = std::make_unique<TGRectangulo>(x0, y0, x0 + d(rng), y0 + d(rng));
        r->Brush = {color(rng), hatch(rng)};
        o = std::move(r);
        break;
      }
    }
    o->Pen = {color(rng), width(rng)};
    o->SetOwner(doc.get());
    sheet.AddObject(std::move(o));
  }
  return doc;
}

class RecordingTarget final : public TDrawTarget {
 public:
  TTargetKind Kind() const override { return TTargetKind::Screen; }
  int DeviceWidth() const override { return kWidth; }
  int DeviceHeight() const override { return kHeight; }
  double DotsPerInchX() const override { return 96; }
  double DotsPerInchY() const override { return 96; }
  TCanvas* Canvas() override { return &canvas; }
  RecordingCanvas canvas;
};

enum Op : int { kLine, kRectangle, kPolygon, kPolyline };

int Write(const char* docPath, const char* callsPath) {
  {
    auto doc = BuildDocument();
    TStream s;
    doc->SaveToStream(s);
    std::ofstream(docPath, std::ios::binary) << s.Bytes();
  }
  TGPagina doc;
  if (!doc.LoadFromFile(docPath)) return 1;
  RecordingTarget target;
  TGLaser surface;
  surface.Create(&target, doc.PageWidth(), doc.PageHeight());
  doc.UpdateCalculations();
  doc.DrawSheet(surface);
  std::vector<int> out;
  for (const TCanvasCall& c : target.canvas.Calls) {
    int op;
    if (c.Op == "Line") op = kLine;
    else if (c.Op == "Rectangle") op = kRectangle;
    else if (c.Op == "Polygon") op = kPolygon;
    else if (c.Op == "Polyline") op = kPolyline;
    else {
      std::fprintf(stderr, "sheet_reference: unexpected call %s\n", c.Op.c_str());
      return 1;
    }
    out.insert(out.end(), {op, c.PenColor, c.PenWidth, c.PenStyle, c.BrushColor, c.BrushStyle,
                           static_cast<int>(c.Args.size())});
    out.insert(out.end(), c.Args.begin(), c.Args.end());
  }
  std::FILE* f = std::fopen(callsPath, "wb");
  if (!f) return 1;
  std::fwrite(out.data(), sizeof(int), out.size(), f);
  std::fclose(f);
  std::printf("%zu calls\n", target.canvas.Calls.size());
  return 0;
}

QColor ToQ(int c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

Qt::BrushStyle BrushOf(int style) {
  static const Qt::BrushStyle kStyles[] = {Qt::SolidPattern, Qt::NoBrush,      Qt::HorPattern,
                                           Qt::VerPattern,   Qt::FDiagPattern, Qt::BDiagPattern,
                                           Qt::CrossPattern, Qt::DiagCrossPattern};
  return style >= 0 && style < 8 ? kStyles[style] : Qt::SolidPattern;
}

int Draw(const char* callsPath, const char* pngPath) {
  std::FILE* f = std::fopen(callsPath, "rb");
  if (!f) return 1;
  std::vector<int> in;
  int buffer[4096];
  for (size_t n; (n = std::fread(buffer, sizeof(int), 4096, f)) > 0;) in.insert(in.end(), buffer, buffer + n);
  std::fclose(f);

  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBackgroundMode(Qt::TransparentMode);
    QPolygon poly;
    for (size_t i = 0; i < in.size();) {
      const int op = in[i], penWidth = in[i + 2], n = in[i + 6];
      const int* a = &in[i + 7];
      QPen pen(ToQ(in[i + 1]));
      pen.setWidth(penWidth);
      if (in[i + 3] == psClear) pen.setStyle(Qt::NoPen);
      if (penWidth > 1) {
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
      }
      p.setPen(pen);
      if (op != kLine && op != kPolyline) p.setBrush(QBrush(ToQ(in[i + 4]), BrushOf(in[i + 5])));
      switch (op) {
        case kLine: p.drawLine(a[0], a[1], a[2], a[3]); break;
        case kRectangle: {
          // The box covers x1..x2-1 and y1..y2-1; an outlined one is a pixel smaller.
          const int shrink = in[i + 3] == psClear ? 0 : 1;
          const int l = std::min(a[0], a[2]), r = std::max(a[0], a[2]);
          const int t = std::min(a[1], a[3]), b = std::max(a[1], a[3]);
          p.drawRect(QRectF(l, t, std::max(0, r - l - shrink), std::max(0, b - t - shrink)));
          break;
        }
        default:
          poly.resize(n / 2);
          for (int k = 0; k < n / 2; ++k) poly.setPoint(k, a[2 * k], a[2 * k + 1]);
          if (op == kPolygon) p.drawPolygon(poly, Qt::OddEvenFill);
          else p.drawPolyline(poly);
          break;
      }
      i += 7 + static_cast<size_t>(n);
    }
  }
  // An opaque page goes out without alpha, as vxg writes it.
  image.reinterpretAsFormat(QImage::Format_RGB32);
  return image.save(pngPath, "png") ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  if (argc == 4 && std::string(argv[1]) == "write") return Write(argv[2], argv[3]);
  if (argc == 4 && std::string(argv[1]) == "draw") return Draw(argv[2], argv[3]);
  std::fprintf(stderr, "usage: sheet_reference write DOC.vxg CALLS.bin | draw CALLS.bin OUT.png\n");
  return 64;
}
