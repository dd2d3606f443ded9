// Drawing a sheet of 10,000 primitives (lines, polylines, filled polygons, rectangles) on
// a 1240 x 1754 page image, against a plain loop that issues the same QPainter calls on
// geometry converted beforehand; and loading the same document saved plain.
// Targets: the sheet takes at most 1.5 times the plain loop ("ratio" counter of
// BM_SheetAgainstPlainLoop); loading runs at 100 MB/s or more.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "document/GPagina.h"
#include "format/VXStreams.h"
#include "drawing/Glaser.h"
#include "drawing/QtTargets.h"
#include "objects/GPrimitives.h"
#include "support/Messages.h"

namespace {

using namespace pel;

// Also the item count for SetItemsProcessed; with i % 4 choosing the kind, each kind gets 2,500
// objects.
constexpr int kObjects = 10000;
// The page image size, also used for the desk rectangle that PlainLoop paints first.
constexpr int kImageWidth = 1240;
constexpr int kImageHeight = 1754;

// The same sheet every run: a quarter each of lines, polylines, filled polygons and
// rectangles, spread over the page.
std::unique_ptr<TGPagina> BuildDocument() {
  auto doc = std::make_unique<TGPagina>();
  // A fixed seed, with the random draws made in a fixed order, yields identical geometry each
  // time; adding or moving a draw changes every object after it.
  std::mt19937 rng(20261213);
  // Anchors stay between 1 and 20 across and 1 and 28.7 down, and points wander up to 1.5 from
  // them. The 8 hatch values match the 8 entries of ToQBrush.
  std::uniform_real_distribution<double> x(1, 20), y(1, 28.7), d(-1.5, 1.5);
  std::uniform_int_distribution<int> color(0, 0xFFFFFF), width(0, 8), hatch(0, 7);
  TGHoja& sheet = doc->CurrentSheet();
  for (int i = 0; i < kObjects; ++i) {
    std::unique_ptr<TGObjeto> o;
    const double x0 = x(rng), y0 = y(rng);
    // Lines use two corners, polylines 5 points, polygons 6 points with a solid fill, and
    // rectangles two corners with a random brush style.
    switch (i % 4) {
      case 0:
        o = std::make_unique<TGLinea>(x0, y0, x0 + d(rng), y0 + d(rng));
        break;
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

// Red sits in the low byte: 0x0000FF gives pure red and 0xFF0000 pure blue.
QColor ToQ(int c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

Qt::BrushStyle ToQBrush(int style) {
  static const Qt::BrushStyle kStyles[] = {Qt::SolidPattern, Qt::NoBrush,      Qt::HorPattern,
                                           Qt::VerPattern,   Qt::FDiagPattern, Qt::BDiagPattern,
                                           Qt::CrossPattern, Qt::DiagCrossPattern};
  // Out-of-range styles fall back to a solid fill; style 1 is the one that paints nothing.
  return style >= 0 && style < 8 ? kStyles[style] : Qt::SolidPattern;
}

QPen PenOf(int color, int widthPx) {
  QPen pen(ToQ(color));
  pen.setWidth(widthPx);
  // Pens wider than one pixel get round caps and joins. Widths 0 and 1 keep Qt's defaults, where
  // width 0 is a one-pixel cosmetic pen.
  if (widthPx > 1) {
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
  }
  return pen;
}

// What the sheet asks of the painter, converted once: the plain loop only paints.
struct PlainShape {
  int kind;  // 0 line, 1 polyline, 2 polygon, 3 rectangle
  QPen pen;
  QPen fillPen;
  QBrush brush;
  QPolygon points;
  QRect box;
};

std::vector<PlainShape> Convert(TGPagina& doc, TGLaser& s) {
  std::vector<PlainShape> out;
  // k turns an object's pen width into pixels using the surface's zoom and density; with k = 0.59,
  // width 8 gives 4.72, rounded to 5.
  const double k = s.Zoom * s.PxPerCmX / 100;
  auto px = [&](double w) { return static_cast<int>(std::lround(w * k)); };
  for (auto& object : doc.CurrentSheet().Objects()) {
    PlainShape p;
    // Points go through the surface's own PixelX and PixelY, so the plain loop paints exactly
    // where the sheet does. Lines and rectangles rely on holding at least two points.
    for (const TGPoint& pt : object->Points) p.points << QPoint(s.PixelX(pt.X), s.PixelY(pt.Y));
    p.pen = PenOf(object->Pen.Color, px(object->Pen.Width));
    switch (object->Tag()) {
      case ObjectTag::Linea: p.kind = 0; break;
      case ObjectTag::Polilinea: p.kind = 1; break;
      case ObjectTag::Poligono:
        p.kind = 2;
        p.brush = QBrush(ToQ(object->Brush.Color), ToQBrush(object->Brush.Style));
        break;
      // Any tag other than line, polyline or polygon is treated as a rectangle.
      default: {
        p.kind = 3;
        p.fillPen = PenOf(object->Brush.Color, 0);
        p.brush = QBrush(ToQ(object->Brush.Color), ToQBrush(object->Brush.Style));
        const QPoint a = p.points[0], b = p.points[1];
        // The fill box lies inside the outline. Corners (10,20) and (40,5) give QRect(10,5,29,14).
        p.box = QRect(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()) - 1,
                      std::abs(a.y() - b.y()) - 1);
        break;
      }
    }
    out.push_back(p);
  }
  return out;
}

// Brush state carries over between shapes, but lines never use it, and every shape sets its own
// pen first.
void PlainLoop(QPainter& painter, const std::vector<PlainShape>& shapes, TGLaser& s) {
  // The page background as the surface paints it: desk, shadow, page.
  painter.setPen(QPen(Qt::black));
  painter.setBrush(QColor(0xBB, 0xBB, 0xCC));
  // With a one-pixel pen, drawRect covers width+1 pixels, so subtracting 1 keeps the desk inside
  // the image.
  painter.drawRect(0, 0, kImageWidth - 1, kImageHeight - 1);
  painter.setBrush(QColor(0x99, 0x99, 0x99));
  // The shadow is the page rectangle shifted 0.3 right and down.
  painter.drawRect(QRect(QPoint(s.PixelX(0.3), s.PixelY(0.3)), QPoint(s.PixelX(21.3), s.PixelY(30))));
  painter.setBrush(Qt::white);
  painter.drawRect(QRect(QPoint(s.PixelX(0), s.PixelY(0)), QPoint(s.PixelX(21), s.PixelY(29.7))));
  // Transparent mode leaves the gaps in hatch patterns showing what lies beneath instead of a
  // background colour.
  painter.setBackgroundMode(Qt::TransparentMode);
  for (const PlainShape& p : shapes) {
    switch (p.kind) {
      case 0:
        painter.setPen(p.pen);
        painter.drawLine(p.points[0], p.points[1]);
        break;
      case 1:
        painter.setPen(p.pen);
        // The loop draws size-1 segments, so 5 points give 4 lines; with fewer than two points
        // nothing is drawn.
        for (int i = 0; i + 1 < p.points.size(); ++i) painter.drawLine(p.points[i], p.points[i + 1]);
        break;
      case 2:
        painter.setPen(p.pen);
        painter.setBrush(p.brush);
        // Odd-even fill decides which regions of these random, possibly self-crossing, polygons
        // are filled.
        painter.drawPolygon(p.points, Qt::OddEvenFill);
        break;
      default: {
        // A NoBrush rectangle skips the fill, but all four outline edges are always drawn.
        if (p.brush.style() != Qt::NoBrush) {
          painter.setPen(p.fillPen);
          painter.setBrush(p.brush);
          painter.drawRect(p.box);
        }
        painter.setPen(p.pen);
        const QPoint a = p.points[0], b = p.points[1];
        painter.drawLine(a.x(), a.y(), b.x(), a.y());
        painter.drawLine(b.x(), a.y(), b.x(), b.y());
        painter.drawLine(b.x(), b.y(), a.x(), b.y());
        painter.drawLine(a.x(), b.y(), a.x(), a.y());
        break;
      }
    }
  }
}

// surface.Create runs before Convert, because Convert reads the surface's zoom, density and pixel
// mapping.
struct Scene {
  Scene()
      : doc(BuildDocument()),
        image(kImageWidth, kImageHeight, QImage::Format_ARGB32_Premultiplied),
        plainImage(kImageWidth, kImageHeight, QImage::Format_ARGB32_Premultiplied),
        target(&image) {
    surface.Create(&target, 21, 29.7);
    shapes = Convert(*doc, surface);
  }
  std::unique_ptr<TGPagina> doc;
  QImage image;
  QImage plainImage;
  TImageTarget target;
  TGLaser surface;
  std::vector<PlainShape> shapes;
};

// Built on first use, outside any timed loop, and shared by the three drawing benchmarks; main has
// already created QGuiApplication by then.
Scene& TheScene() {
  static Scene scene;
  return scene;
}

void BM_DrawSheet(benchmark::State& state) {
  Scene& sc = TheScene();
  for (auto _ : state) {
    sc.doc->DrawSheet(sc.surface);
    // Flush is inside the loop, so its cost counts in every iteration.
    sc.target.Flush();
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_DrawSheet)->Unit(benchmark::kMillisecond);

void BM_PlainQPainterLoop(benchmark::State& state) {
  Scene& sc = TheScene();
  for (auto _ : state) {
    // A fresh QPainter per iteration; its destructor ends painting, so that work is timed too.
    QPainter painter(&sc.plainImage);
    PlainLoop(painter, sc.shapes, sc.surface);
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_PlainQPainterLoop)->Unit(benchmark::kMillisecond);

// Both in turns within one benchmark, so that the ratio compares like with like.
void BM_SheetAgainstPlainLoop(benchmark::State& state) {
  Scene& sc = TheScene();
  using Clock = std::chrono::steady_clock;
  double sheet = 0, plain = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    sc.doc->DrawSheet(sc.surface);
    sc.target.Flush();
    const auto t1 = Clock::now();
    {
      QPainter painter(&sc.plainImage);
      PlainLoop(painter, sc.shapes, sc.surface);
    }
    const auto t2 = Clock::now();
    sheet += std::chrono::duration<double, std::milli>(t1 - t0).count();
    plain += std::chrono::duration<double, std::milli>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["sheet_ms"] = sheet / n;
  state.counters["plain_ms"] = plain / n;
  // Per-iteration averages; for example, 15 ms against 10 ms gives 1.5, the limit. A zero plain
  // time reports 0 instead of dividing.
  state.counters["ratio"] = plain > 0 ? sheet / plain : 0;
}
// MinTime(3) keeps the paired runs going for at least three seconds before averaging.
BENCHMARK(BM_SheetAgainstPlainLoop)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_LoadPlain(benchmark::State& state) {
  // The document is saved once, outside the timed loop, and the bytes are reused by every
  // iteration.
  static const std::string bytes = [] {
    auto doc = BuildDocument();
    TStream s;
    doc->SaveToStream(s);
    return s.Bytes();
  }();
  for (auto _ : state) {
    // A new stream and document each iteration, so every load starts from an empty document.
    TStream s(bytes);
    TGPagina doc;
    doc.LoadFromStream(s);
    benchmark::DoNotOptimize(doc.SheetCount());
  }
  // The byte count turns into the MB/s rate checked against the 100 MB/s target.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
  state.counters["document_kb"] = static_cast<double>(bytes.size()) / 1024;
}
BENCHMARK(BM_LoadPlain)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  // Messages raised while loading or drawing go to a recording service instead of being shown;
  // quiet stays alive until main returns, after all benchmarks.
  pel::RecordingMessages quiet;
  pel::SetMessageService(&quiet);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
