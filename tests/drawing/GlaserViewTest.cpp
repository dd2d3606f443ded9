// Binding, unit conversions, pens and the empty page.
#include <gtest/gtest.h>

#include <cmath>

#include "drawing/Glaser.h"
#include "drawing/QtTargets.h"
#include "drawing/RecordingCanvas.h"
#include "drawing/DrawingTestSupport.h"
#include "support/Errors.h"
#include "common/TestSupport.h"
#include <cstdio>
#include <cstdlib>

namespace pel {
namespace {

using test::FakeTarget;
using test::PixelColor;

// The page's 29.7 cm height sets the scale, 1000 / 29.7 ≈ 33.67 px per cm, on both axes; at zoom
// 0.95 the page is 950 rows tall, centred from row 25, and 21 cm is 672 columns, centred from
// column 164.
TEST(GlaserView, WholePageOnSquareImage) {
  QImage img = test::WhiteImage(1000, 1000);
  TImageTarget target(&img);
  TGLaser l;
  l.Create(&target, 21, 29.7);
  EXPECT_TRUE(l.IsScreen);
  EXPECT_EQ(l.DeviceWidth, 1000);
  EXPECT_EQ(l.DeviceHeight, 1000);
  EXPECT_NEAR(l.PxPerCmX, 1000 / 29.7, 1e-9);
  EXPECT_EQ(l.PxPerCmX, l.PxPerCmY);
  EXPECT_EQ(l.Zoom, 0.95);
  EXPECT_EQ(l.PixelX(0), 164);
  EXPECT_EQ(l.PixelY(0), 25);
  EXPECT_EQ(l.PixelX(21) - l.PixelX(0), 672);
  EXPECT_EQ(l.PixelY(29.7) - l.PixelY(0), 950);
}

// Here the 21 cm width sets the scale, 1000 / 21 ≈ 47.62 px per cm, so at zoom 0.95 the page spans
// 950 columns; its top edge lands a little below row 10.
TEST(GlaserView, FitWidthOnSquareImage) {
  QImage img = test::WhiteImage(1000, 1000);
  TImageTarget target(&img);
  TGLaser l;
  l.Zoom = 3;  // the fit-width view always starts at 0.95
  l.CreateFitWidth(&target, 21, 29.7);
  EXPECT_NEAR(l.PxPerCmX, 47.619, 0.001);
  EXPECT_EQ(l.PxPerCmY, l.PxPerCmX);
  EXPECT_EQ(l.Zoom, 0.95);
  EXPECT_EQ(l.PixelX(21) - l.PixelX(0), 950);
  EXPECT_GE(l.PixelY(0), 10);
  EXPECT_LE(l.PixelY(0), 14);
}

// Converting a pixel to paper and back must give the same pixel at every zoom and after a pan,
// including pixels off the image on either side.
TEST(GlaserView, PixelPaperRoundTripAtAnyZoom) {
  QImage img = test::WhiteImage(1000, 700);
  TImageTarget target(&img);
  TGLaser l;
  l.Create(&target, 21, 29.7);
  for (const double zoom : {0.95, 0.1, 1.0, 1.7, 3.3, 12.5, 24.0}) {
    l.Zoom = zoom;
    l.Pan(0.37, -1.13);
    for (int p = -50; p < 1050; ++p) {
      ASSERT_EQ(l.PixelX(l.PaperX(p)), p) << "zoom " << zoom;
      ASSERT_EQ(l.PixelY(l.PaperY(p)), p) << "zoom " << zoom;
    }
  }
}

// Rebinding keeps the zoom but drops the pan: ViewCentreX returns to half of the 21 cm width.
TEST(GlaserView, ZoomSurvivesRebindingButNotFitWidth) {
  QImage img = test::WhiteImage(800, 600);
  TImageTarget target(&img);
  TGLaser l;
  l.Create(&target, 21, 29.7);
  l.Zoom = 2.5;
  l.Pan(1, 2);
  l.Create(&target, 21, 29.7);
  EXPECT_EQ(l.Zoom, 2.5);
  EXPECT_EQ(l.ViewCentreX, 10.5);  // a new page size recentres the view
  l.CreateFitWidth(&target, 21, 29.7);
  EXPECT_EQ(l.Zoom, 0.95);
}

// With a null target, the canvas and device size of the previous target are kept, but the two
// scales are worked out separately: 1000 / 42 across and 1000 / 29.7 down.
TEST(GlaserView, RebindingWithoutTargetKeepsCanvasAndDeviceButIsNoScreen) {
  RecordingCanvas canvas;
  FakeTarget screen(TTargetKind::Screen, 1000, 1000, &canvas);
  TGLaser l;
  l.Create(&screen, 21, 29.7);
  l.Create(nullptr, 42, 29.7);
  EXPECT_EQ(l.Canvas, &canvas);
  EXPECT_EQ(l.DeviceWidth, 1000);
  EXPECT_FALSE(l.IsScreen);
  EXPECT_NEAR(l.PxPerCmX, 1000 / 42.0, 1e-12);  // scales apart once no longer a screen
  EXPECT_NEAR(l.PxPerCmY, 1000 / 29.7, 1e-12);
  EXPECT_EQ(l.PageWidth, 42);
  // A page width of zero keeps the page there is.
  l.Create(nullptr, 0, 10);
  // Both page dimensions are kept, so the height stays 29.7 and not the 10 that was passed.
  EXPECT_EQ(l.PageWidth, 42);
  EXPECT_EQ(l.PageHeight, 29.7);
}

// A surface that was never bound falls back to an A4 page. Without a canvas, text still measures
// one pixel wide, which is the minimum.
TEST(GlaserView, DegeneratePagesAndDevicesAreClampedNotDividedBy) {
  // A fresh surface with no page and no device.
  TGLaser fresh;
  fresh.Create(nullptr, 0, 0);
  EXPECT_EQ(fresh.PageWidth, 21);
  EXPECT_EQ(fresh.PageHeight, 29.7);
  EXPECT_TRUE(std::isfinite(fresh.PaperX(10)));
  EXPECT_EQ(fresh.TextWidthPx(*std::make_unique<TFont>(), "abc", false), 1);  // nothing to measure with

  // A page of zero height takes A4 proportions instead of an infinite scale.
  RecordingCanvas canvas;
  FakeTarget printer(TTargetKind::Printer, 2000, 3000, &canvas);
  TGLaser l;
  l.Create(&printer, 20, 0);
  // 20 × 29.7 / 21 ≈ 28.29 cm keeps the A4 ratio for the given width.
  EXPECT_NEAR(l.PageHeight, 20 * 29.7 / 21, 1e-12);
  EXPECT_TRUE(std::isfinite(l.PxPerCmY));

  // A device without width in the fit-width view used to walk forever.
  FakeTarget empty(TTargetKind::Screen, 0, 600, &canvas);
  TGLaser fit;
  fit.CreateFitWidth(&empty, 21, 29.7);
  // A zero device width is raised to one pixel, so the fit-width search has something to divide
  // by.
  EXPECT_EQ(fit.DeviceWidth, 1);
  EXPECT_TRUE(std::isfinite(fit.ViewCentreY));

  // A huge page on a small image: the walk is bounded and lands on row 10 or just below.
  QImage img = test::WhiteImage(100, 100);
  TImageTarget target(&img);
  TGLaser huge;
  huge.CreateFitWidth(&target, 1e-3, 1e7);
  EXPECT_GE(huge.PixelY(0), 10);
  // The upper bound allows the top edge to overshoot row 10 by at most one tenth of a centimetre
  // in pixels.
  EXPECT_LE(huge.PixelY(0), 10 + std::ceil(0.1 * huge.PxPerCmY * huge.Zoom));
}

// The FakeTarget throws std::runtime_error from DeviceWidth. Create turns this into an
// EVXException whose message has the printer heading before the target's own text.
TEST(GlaserView, PrinterThatCannotBeUsedRaisesTheSurfaceError) {
  RecordingCanvas canvas;
  FakeTarget printer(TTargetKind::Printer, 100, 100, &canvas);
  printer.failure = "sin papel";
  TGLaser l;
  try {
    l.Create(&printer, 21, 29.7);
    FAIL() << "no error";
  } catch (const EVXException& e) {
    EXPECT_STREQ(e.what(), "Problemas con la impresora seleccionada\n\nsin papel");
  }
}

// On a screen the pen width is scaled by zoom and pixels per cm: at zoom 4, 10 × 4 × 33.67 / 100 ≈
// 13.5 gives 13. A width of 0 stays 0.
TEST(GlaserView, PenWidthScalesOnScreenButIsDotsOnPrinter) {
  RecordingCanvas canvas;
  FakeTarget screen(TTargetKind::Screen, 1000, 1000, &canvas);
  FakeTarget printer(TTargetKind::Printer, 4960, 7015, &canvas, 600, 600);
  TGLaser l;
  l.Create(&screen, 21, 29.7);
  l.SetPen(0x123456, 10);
  EXPECT_EQ(canvas.PenWidth(), 3);  // Round(10 * 0.95 * 33.67 / 100)
  EXPECT_EQ(canvas.PenColor(), 0x123456);
  l.Zoom = 4;
  l.SetPen(0, 10);
  EXPECT_EQ(canvas.PenWidth(), 13);
  l.SetPen(0, 0);
  EXPECT_EQ(canvas.PenWidth(), 0);

  TGLaser p;
  p.Create(&printer, 21, 29.7);
  p.SetPen(0, 10);
  EXPECT_EQ(canvas.PenWidth(), 10);
  p.SetPen(0, 2.5);
  // On a printer the width is taken as dots and rounded half to even, so 2.5 becomes 2.
  EXPECT_EQ(canvas.PenWidth(), 2);  // halves go to even
}

// The magenta fill shows that every checked pixel was painted. Flush must run before the pixels
// are read.
TEST(GlaserView, EmptyPageShowsDeskShadowAndPage) {
  QImage img(1000, 1000, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::magenta);
  TImageTarget target(&img);
  TGLaser l;
  l.Create(&target, 21, 29.7);
  target.Flush();
  // Colours use the document's 0x00BBGGRR form, as returned by PixelColor.
  EXPECT_EQ(PixelColor(img, 2, 2), 0xCCBBBB);          // desk
  EXPECT_EQ(PixelColor(img, 998, 998), 0xCCBBBB);
  EXPECT_EQ(PixelColor(img, 999, 999), 0x000000);      // the desk's outline on the last pixel
  EXPECT_EQ(PixelColor(img, 0, 500), 0x000000);
  EXPECT_EQ(PixelColor(img, 500, 500), 0xFFFFFF);      // page
  // The border falls exactly on PixelX(0) = 164 and PixelY(0) = 25 from the whole-page view.
  EXPECT_EQ(PixelColor(img, 164, 500), 0x000000);      // page border, left
  EXPECT_EQ(PixelColor(img, 500, 25), 0x000000);       // page border, top
  // The page ends near column 164 + 672 = 836 and row 25 + 950 = 975, so the shadow shows a few
  // pixels beyond each edge.
  EXPECT_EQ(PixelColor(img, 840, 500), 0x999999);      // shadow right of the page
  EXPECT_EQ(PixelColor(img, 500, 979), 0x999999);      // shadow below the page
  EXPECT_EQ(PixelColor(img, 166, 979), 0xCCBBBB);      // the shadow is offset right
}

// ClearPage on a printer target sends nothing to the canvas.
TEST(GlaserView, PrinterPagesAreNotCleared) {
  RecordingCanvas canvas;
  FakeTarget printer(TTargetKind::Printer, 2100, 2970, &canvas);
  TGLaser l;
  l.Create(&printer, 21, 29.7);
  l.ClearPage();
  EXPECT_TRUE(canvas.Calls.empty());
}

// At 100 dots per cm, a point at paper (1, 2) becomes device (100, 200). PolygonPx takes pixel
// coordinates as given, without conversion.
TEST(GlaserView, ShapesGoToDevicePixels) {
  RecordingCanvas canvas;
  FakeTarget printer(TTargetKind::Printer, 2100, 2970, &canvas);
  TGLaser l;
  l.Create(&printer, 21, 29.7);  // 100 dots per cm, zoom 1
  l.SetBrush(bsCross, 0x00FF00);
  l.Line(1, 2, 3, 4);
  l.Rectangle(1, 1, 2, 3);
  l.Circle(5, 1, 1);
  l.MarkRectangle(0, 0, 1, 1);
  l.PolygonPx({{1, 2}, {3, 4}});
  l.PolygonPx({{1, 2}, {3, 4}, {5, 0}});
  // MarkRectangle installs its own pen and brush, and these carry over to the PolygonPx calls
  // after it. A polygon of two points is drawn as a single line.
  EXPECT_EQ(canvas.Lines(), (std::vector<std::string>{
                                "Line 100 200 300 400 pen=0/1/0",
                                "Rectangle 100 100 200 300 pen=0/1/0 brush=65280/6",
                                "Ellipse 95 95 105 105 pen=0/1/0 brush=65280/6",
                                "Rectangle 0 0 100 100 pen=4474111/1/0 brush=14548991/6",
                                "Line 1 2 3 4 pen=4474111/1/0",
                                "Polygon 1 2 3 4 5 0 pen=4474111/1/0 brush=14548991/6",
                            }));
}

// On a device whose dots are twice as wide as tall the scales differ, and a square on
// paper stays square; so does the em of a font.
TEST(GlaserView, NonSquareDotsKeepShapesAndFontsInProportion) {
  // The image is A4 at these resolutions, about 496 × 1403, so one centimetre is about 23.6
  // columns but about 47.2 rows.
  const double dpiX = 60, dpiY = 120;
  QImage img = test::WhiteImage(std::lround(21 / 2.54 * dpiX), std::lround(29.7 / 2.54 * dpiY));
  TImageTarget target(&img, TTargetKind::Printer, dpiX, dpiY);
  TGLaser l;
  l.Create(&target, 21, 29.7);
  EXPECT_NEAR(l.PxPerCmY / l.PxPerCmX, 2.0, 0.01);
  l.SetPen(0, 0);
  l.SetBrush(bsSolid, 0);
  l.Rectangle(2, 2, 3, 3);
  target.Flush();
  const QRect box = test::InkBox(img, img.rect(), test::Dark);
  EXPECT_NEAR(box.width() / dpiX * 2.54, 1.0, 0.05);
  EXPECT_NEAR(box.height() / dpiY * 2.54, 1.0, 0.05);

  // A document font of size 150 has an em of 1 cm on paper.
  TFont f;
  f.Size = 150;
  l.SetFont(f);
  // Font size is in points, so the em in rows is points × dpiY / 72.
  const double emRows = l.Canvas->FontSize() * dpiY / 72.0;
  EXPECT_NEAR(emRows / dpiY * 2.54, 1.0, 0.05);
}

// A PDF printer at high resolution counts as a printer, so the zoom is 1 and the scale follows the
// printer's logical dpi.
TEST(GlaserView, PdfPrinterTargetGivesDotsAndFontScaling) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(testing::TempDir() + "glaser_target.pdf"));
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageMargins(QMarginsF(0, 0, 0, 0));
  TPrinterTarget target(&printer);
  TGLaser l;
  l.Create(&target, 21, 29.7);
  EXPECT_FALSE(l.IsScreen);
  EXPECT_EQ(l.Zoom, 1.0);
  EXPECT_EQ(l.DeviceWidth, printer.width());
  EXPECT_NEAR(l.PxPerCmX, printer.logicalDpiX() / 2.54, 1.0);
  // The em of a size-150 font is 1 cm: Round(150 * PxPerCmX / 200 * 96 / dpi) points.
  TFont f;
  f.Size = 150;
  l.SetFont(f);
  // With PxPerCmX = dpi / 2.54, the dpi cancels out: 150 / 200 / 2.54 × 96 ≈ 28.3, which rounds to
  // 28.
  EXPECT_EQ(l.Canvas->FontSize(), 28);
}

// The default printer target needs no installed printer. Its measurements are still plausible,
// with this 17-character line falling between 2 and 4 cm.
TEST(GlaserView, DefaultPrinterTargetMeasuresWithoutAPrinter) {
  std::unique_ptr<TDrawTarget> target = CreateDefaultPrinterQtTarget();
  ASSERT_NE(target, nullptr);
  TGLaser l;
  l.Create(target.get(), 21, 29.7);
  EXPECT_FALSE(l.IsScreen);
  EXPECT_GT(l.DeviceWidth, 1000);
  TFont f;
  const double cm = l.TextWidthInCm(f, "Informe de ensayo", false);
  EXPECT_GT(cm, 2.0);
  EXPECT_LT(cm, 4.0);
}

}  // namespace
}  // namespace pel

namespace pel {
namespace {

// The PDF from the previous run is removed first, so the checks below only read output written by
// this run.
TEST(GlaserPrinting, PdfJobHoldsTheTextWhereItWasDrawn) {
  const std::string path = testing::TempDir() + "glaser_print.pdf";
  std::remove(path.c_str());
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(path));
  printer.setPageSize(QPageSize(QPageSize::A4));
  TPrinterTarget target(&printer);
  target.BeginDoc("Documento VXG sin nombre");
  TGLaser l;
  l.Create(&target, 21, 29.7);
  TFont f;
  l.TextOut(0, "Informe <b>de</b> ensayo", 2, 3, 0, &f, 0);
  ASSERT_TRUE(target.NewPage());
  l.TextOut(0, "Segunda <color:900>hoja</color>", 2, 3, 0, &f, 0);
  target.EndDoc();

  const std::string pdf = test::ReadFileBytes(path);
  ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
  // The text check is skipped when pdftotext is not on the path. The PDF header has already been
  // checked by then.
  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "no pdftotext";
  const std::string txt = path + ".txt";
  ASSERT_EQ(std::system(("pdftotext -layout '" + path + "' '" + txt + "'").c_str()), 0);
  const std::string text = test::ReadFileBytes(txt);
  // The tags must not show up in the extracted text. The form feed between pages shows that
  // NewPage started a second page.
  EXPECT_NE(text.find("Informe de ensayo"), std::string::npos) << text;
  EXPECT_NE(text.find("Segunda hoja"), std::string::npos) << text;
  EXPECT_NE(text.find('\f'), std::string::npos);  // two pages
}

// A measuring target with the printer's pixel size and a resolution of 600 must give the same
// scale and the same text sizes as the device, including for markup and font tags.
TEST(GlaserPrinting, MeasuringTargetMeasuresLikeTheDevice) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setResolution(600);
  printer.setFullPage(true);
  printer.setPageSize(QPageSize(QPageSize::A4));
  TPrinterTarget device(&printer);
  TMeasureTarget measure(printer.width(), printer.height(), 600);
  TGLaser a, b;
  a.Create(&measure, 21, 29.7);
  b.Create(&device, 21, 29.7);
  EXPECT_EQ(a.PxPerCmX, b.PxPerCmX);
  TFont f;
  for (const char* text : {"Informe", "H<v>2O <b>negrita</b> y <i>cursiva</i>", "<tipo:Courier New>ref</tipo>"}) {
    EXPECT_EQ(a.TextWidthPx(f, text, false), b.TextWidthPx(f, text, false)) << text;
    EXPECT_EQ(a.TextHeightPx(f, text), b.TextHeightPx(f, text)) << text;
  }
  // A measuring target accepts drawing calls without failing, even though it has no output.
  a.TextOut(0, "nada", 1, 1, 0, &f, 0);  // draws nowhere, without complaint
}

}  // namespace
}  // namespace pel
