/*
 * Binds the drawing surface to Qt devices by pairing each target with a QtCanvas built on that
 * device, with the font scale taken from the vertical resolution. Printer targets check the
 * printer on each device-size query and start the job through BeginDoc, which names it and begins
 * the canvas; EndDoc ends the canvas. Both factory functions return null unless a QGuiApplication
 * is running; otherwise one gives a printer target on the default printer (or a PDF printer) and
 * the other a one-pixel screen image for measuring.
 */
#include "drawing/QtTargets.h"

#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinterInfo>
#include <cmath>
#include <stdexcept>

namespace pel {

// The canvas's font resolution is the vertical dpi rounded to a whole number, so an image at 96 by
// 300 dpi scales fonts at 300.
TImageTarget::TImageTarget(QImage* image, TTargetKind kind, double dpiX, double dpiY)
    : image_(image),
      kind_(kind),
      dpiX_(dpiX),
      dpiY_(dpiY),
      canvas_(image, static_cast<int>(std::lround(dpiY)), dpiX, dpiY) {}

// A null image measures 0 by 0 instead of failing.
int TImageTarget::DeviceWidth() const { return image_ ? image_->width() : 0; }
int TImageTarget::DeviceHeight() const { return image_ ? image_->height() : 0; }

TPrinterTarget::TPrinterTarget(QPrinter* printer) : printer_(printer) {
  // With a null printer the canvas falls back to 96 dpi both ways, while the size queries still
  // throw through check().
  canvas_ = std::make_unique<QtCanvas>(printer_, printer_ ? printer_->logicalDpiY() : 96,
                                       printer_ ? printer_->logicalDpiX() : 96,
                                       printer_ ? printer_->logicalDpiY() : 96);
}

// Delegates with the raw pointer, then takes ownership; moving the unique_ptr keeps the same
// QPrinter, so printer_ stays valid.
TPrinterTarget::TPrinterTarget(std::unique_ptr<QPrinter> printer) : TPrinterTarget(printer.get()) {
  owned_ = std::move(printer);
}

// The canvas, built on the printer, is released before the owned printer is destroyed.
TPrinterTarget::~TPrinterTarget() { canvas_.reset(); }

void TPrinterTarget::check() const {
  if (!printer_ || !printer_->isValid())
    throw std::runtime_error("La impresora seleccionada no es válida");
}

int TPrinterTarget::DeviceWidth() const {
  check();
  const int w = printer_->width();
  // Zero or less counts as an unreported page size and throws, so callers never get an empty page.
  if (w <= 0) throw std::runtime_error("La impresora no informa del tamaño de su página");
  return w;
}

int TPrinterTarget::DeviceHeight() const {
  check();
  const int h = printer_->height();
  if (h <= 0) throw std::runtime_error("La impresora no informa del tamaño de su página");
  return h;
}

double TPrinterTarget::DotsPerInchX() const { return printer_ ? printer_->logicalDpiX() : 96; }
double TPrinterTarget::DotsPerInchY() const { return printer_ ? printer_->logicalDpiY() : 96; }

void TPrinterTarget::BeginDoc(const std::string& title) {
  check();
  // The name is set before the canvas begins, so the job starts under it.
  printer_->setDocName(QString::fromStdString(title));
  if (!canvas_->Begin()) throw std::runtime_error("La impresora no ha aceptado el trabajo");
}

// A null printer gives false instead of throwing.
bool TPrinterTarget::NewPage() { return printer_ && printer_->newPage(); }

void TPrinterTarget::EndDoc() { canvas_->End(); }

TMeasureTarget::TMeasureTarget(int width, int height, double dpi)
    : width_(width), height_(height), dpi_(dpi), canvas_(nullptr, static_cast<int>(std::lround(dpi)), dpi, dpi) {}

std::unique_ptr<TDrawTarget> CreateDefaultPrinterQtTarget() {
  // Without a QGuiApplication (none at all, or only a QCoreApplication) no QPrinter is made and
  // the caller gets null.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  std::unique_ptr<QPrinter> printer;
  if (!info.isNull()) {
    printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
  }
  // No default printer, or one that Qt reports invalid, falls back to a high-resolution PDF
  // printer.
  if (!printer || !printer->isValid()) {
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
  }
  // Both branches end on A4 portrait, whatever the printer's own default.
  printer->setPageSize(QPageSize(QPageSize::A4));
  printer->setPageOrientation(QPageLayout::Portrait);
  return std::make_unique<TPrinterTarget>(std::move(printer));
}

namespace {

class TScratchScreenTarget final : public TDrawTarget {
 public:
  TScratchScreenTarget() : image_(1, 1, QImage::Format_ARGB32_Premultiplied), inner_(&image_) {}
  TTargetKind Kind() const override { return TTargetKind::Screen; }
  int DeviceWidth() const override { return inner_.DeviceWidth(); }
  int DeviceHeight() const override { return inner_.DeviceHeight(); }
  double DotsPerInchX() const override { return inner_.DotsPerInchX(); }
  double DotsPerInchY() const override { return inner_.DotsPerInchY(); }
  TCanvas* Canvas() override { return inner_.Canvas(); }

 private:
  // Declared before inner_, so the image is built first and inner_ receives a pointer to a
  // constructed image.
  QImage image_;
  TImageTarget inner_;
};

}  // namespace

std::unique_ptr<TDrawTarget> CreateScreenMeasureQtTarget() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
  return std::make_unique<TScratchScreenTarget>();
}

}  // namespace pel
