#pragma once
// Binding the drawing surface to Qt devices: the viewer's page image, a printer (a CUPS
// queue or a PDF file), and the default printer core code measures with.
#include <QImage>
#include <QPrinter>
#include <memory>
#include <string>

#include "drawing/Glaser.h"
#include "drawing/QtCanvas.h"

namespace pel {

// A QImage as a screen (the viewer's page image, `vxg render`): fonts scale at 96 dpi.
// The image is not owned and must outlive the target; its size is read at binding.
// Kind Printer with other resolutions serves tests of printer behaviour on an image
// (e.g. non-square dots).
class TImageTarget final : public TDrawTarget {
 public:
  explicit TImageTarget(QImage* image, TTargetKind kind = TTargetKind::Screen, double dpiX = 96,
                        double dpiY = 96);
  TTargetKind Kind() const override { return kind_; }
  int DeviceWidth() const override;
  int DeviceHeight() const override;
  double DotsPerInchX() const override { return dpiX_; }
  double DotsPerInchY() const override { return dpiY_; }
  TCanvas* Canvas() override { return &canvas_; }
  QtCanvas& QtCanvasRef() { return canvas_; }
  // Finishes painting so the image's pixels are final (drawing again restarts it).
  void Flush() { canvas_.End(); }

 private:
  QImage* image_;
  TTargetKind kind_;
  double dpiX_;
  double dpiY_;
  QtCanvas canvas_;
};

// A printer. Its resolution gives the font scaling and its printable page in dots the
// device size. The job starts with BeginDoc (or the first drawing call).
class TPrinterTarget final : public TDrawTarget {
 public:
  // Not owned: the printer must outlive the target.
  explicit TPrinterTarget(QPrinter* printer);
  // Owned.
  explicit TPrinterTarget(std::unique_ptr<QPrinter> printer);
  ~TPrinterTarget() override;

  TTargetKind Kind() const override { return TTargetKind::Printer; }
  // Throw std::runtime_error when the printer cannot be used.
  int DeviceWidth() const override;
  int DeviceHeight() const override;
  double DotsPerInchX() const override;
  double DotsPerInchY() const override;
  TCanvas* Canvas() override { return canvas_.get(); }

  // Starts the job titled `title` (UTF-8); throws std::runtime_error when the printer
  // refuses it.
  void BeginDoc(const std::string& title);
  // Starts a new page; false when the printer refused.
  bool NewPage();
  // Ends the job (the PDF file is written, the queue receives the job).
  void EndDoc();
  QPrinter& Printer() { return *printer_; }

 private:
  void check() const;

  std::unique_ptr<QPrinter> owned_;
  QPrinter* printer_;
  std::unique_ptr<QtCanvas> canvas_;
};

// Measures like a printer of the given page size and resolution without any device:
// nothing it is asked to draw goes anywhere. For layout without a printer or a window.
class TMeasureTarget final : public TDrawTarget {
 public:
  TMeasureTarget(int width, int height, double dpi);
  TTargetKind Kind() const override { return TTargetKind::Printer; }
  int DeviceWidth() const override { return width_; }
  int DeviceHeight() const override { return height_; }
  double DotsPerInchX() const override { return dpi_; }
  double DotsPerInchY() const override { return dpi_; }
  TCanvas* Canvas() override { return &canvas_; }

 private:
  int width_;
  int height_;
  double dpi_;
  QtCanvas canvas_;
};

}  // namespace pel
