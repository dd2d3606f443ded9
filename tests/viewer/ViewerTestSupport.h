#pragma once
// Documents for the viewer's tests, built through the document model and written as VXG
// files, so every test states its own content.
#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "viewer/Launcher.h"

namespace pel {
class TGPagina;
}

namespace pel::test {

// A filled box on one sheet, in cm, colour 0x00BBGGRR.
struct Box {
  int sheet;  // 1-based
  double x1, y1, x2, y2;
  int color;
};

// A document of `sheets` sheets of width x height cm; each sheet holds at least one small
// grey mark (so that trailing sheets are not dropped on loading) plus the given boxes.
std::unique_ptr<TGPagina> MakeDocument(int sheets, double width = 21, double height = 29.7,
                                       const std::vector<Box>& boxes = {});
// Writes the document as a VXG file; the path of the file.
QString WriteDocument(TGPagina& document, const QString& path);
// Both at once.
QString WriteDocument(const QString& path, int sheets, double width = 21, double height = 29.7,
                      const std::vector<Box>& boxes = {});

// Number of pages of a PDF file (0 when it cannot be read).
int PdfPageCount(const QString& pdfPath);
// Width and height of page 1 in points, through pdfinfo.
bool PdfFirstPageSize(const QString& pdfPath, double& width, double& height);
// Page `page` (1-based) rendered at `dpi` through pdftoppm; a null image on failure.
QImage RenderPdfPage(const QString& pdfPath, int page, int dpi);

// Counts launches instead of starting processes.
class FakeLauncher final : public InstanceLauncher {
 public:
  bool Start(const QString& fileName) override {
    started << fileName;
    return succeed;
  }
  QStringList started;
  bool succeed = true;
};

}  // namespace pel::test
