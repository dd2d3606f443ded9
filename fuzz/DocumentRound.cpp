/*
 * Loads a document from raw bytes, draws each of its first eight sheets on a page whose canvas
 * only records, and saves it again, so the reader, the drawing code and the writer all run on the
 * same input. One static context with short script timeouts serves every call. The certificates
 * gathered during loading are copied out when the caller asks for them.
 */
#include "DocumentRound.h"

#include "document/GPagina.h"
#include "document/ProgramContexts.h"
#include "drawing/Glaser.h"
#include "drawing/RecordingCanvas.h"
#include "format/VXStreams.h"

namespace pel::fuzz {
namespace {

// A screen page whose canvas only records: the surface's arithmetic runs in full, no
// pixels are made.
class RecordingTarget final : public TDrawTarget {
 public:
  // The page reports itself as a screen of 800 x 1131 device pixels at 96 dpi; 1131 / 800 is about
  // 1.414, the proportion of an A4 sheet.
  TTargetKind Kind() const override { return TTargetKind::Screen; }
  int DeviceWidth() const override { return 800; }
  int DeviceHeight() const override { return 1131; }
  double DotsPerInchX() const override { return 96; }
  double DotsPerInchY() const override { return 96; }
  TCanvas* Canvas() override { return &canvas; }
  RecordingCanvas canvas;
};

}  // namespace

void LoadDrawSave(std::string bytes, bool compressed, std::vector<std::string>* certificates) {
  TStream s(std::move(bytes));
  if (compressed) DecompressStream(s);
  // The lambda runs once, on the first call, and every later document shares the context it
  // builds.
  static const ProgramContext context = [] {
    ProgramContext c = CoreContext();
    // Scripts in fuzzed documents get a short leash.
    c.scripts.calculatorTimeout = 0.2;
    c.scripts.templateTimeout = 0.2;
    return c;
  }();
  TGPagina doc(context);
  // A document that fails to load is neither drawn nor saved.
  if (!doc.LoadFromStream(s)) return;
  // Sheets are numbered from 1, and only the first eight are drawn, which bounds the work per
  // input.
  for (int sheet = 1; sheet <= doc.SheetCount() && sheet <= 8; ++sheet) {
    doc.SetCurrentSheet(sheet);
    // A new target and surface for each sheet keep one sheet's drawing state out of the next.
    RecordingTarget target;
    TGLaser surface;
    surface.Create(&target, doc.PageWidth(), doc.PageHeight());
    doc.DrawSheet(surface);
  }
  TStream out;
  doc.SaveToStream(out);
  if (certificates) *certificates = doc.Certificates;
}

}  // namespace pel::fuzz
