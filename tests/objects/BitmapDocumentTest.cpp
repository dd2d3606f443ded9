// Pictures in a document: an embedded PNG and a linked picture that is not found load
// without messages, save back byte for byte (picture bytes included) and draw on the page.
#include <gtest/gtest.h>

#include <QImage>

#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "document/VXStreams.h"
#include "drawing/DrawingTestSupport.h"
#include "drawing/QtTargets.h"
#include "objects/GBitMap.h"
#include "support/Encoding.h"
#include "support/ProgramFolder.h"

namespace pel::test {
namespace {

// An A4 page on a 1000 x 1414 image (white paper), for pixel checks at paper points.
struct Page {
  explicit Page(TTargetKind kind) : image(WhiteImage(1000, 1414)), target(&image, kind) { surface.Create(&target, 21, 29.7); }
  int At(double x, double y) {
    target.Flush();
    return PixelColor(image, surface.PixelX(x), surface.PixelY(y));
  }
  QImage image;
  TImageTarget target;
  TGLaser surface;
};

constexpr int kRed = 0x0000FF, kBlue = 0xFF0000, kWhite = 0xFFFFFF;

TEST(BitmapDocument, EmbeddedAndLinkedPicturesLoadSaveBackAndDraw) {
  SetProgramFolder("/nonexistent-pelmora-folder");
  Recorder().Clear();
  const std::string bytes = ReadFileBytes(DataPath("bitmap_embedded.vxg"));
  ASSERT_FALSE(bytes.empty());
  TGPagina doc;
  ASSERT_TRUE(doc.LoadFromFile(DataPath("bitmap_embedded.vxg")));
  EXPECT_TRUE(Recorder().Texts().empty());
  ASSERT_EQ(doc.SheetCount(), 1);
  TGHoja& sheet = *doc.Sheet(0);
  ASSERT_EQ(sheet.ObjectCount(), 3);
  auto* embedded = dynamic_cast<TGBitMap*>(sheet.Object(0));
  ASSERT_NE(embedded, nullptr);
  EXPECT_EQ(embedded->Picture.Width(), 4);
  EXPECT_FALSE(embedded->Linked);
  auto* linked = dynamic_cast<TGBitMap*>(sheet.Object(2));
  ASSERT_NE(linked, nullptr);
  EXPECT_TRUE(linked->Linked);
  EXPECT_TRUE(linked->KeepProportion);
  EXPECT_EQ(linked->FileName, Doc("C:\\Informes\\Logos\\no_está.png"));
  EXPECT_TRUE(linked->Picture.Empty());

  TStream saved;
  doc.SaveToStream(saved);
  EXPECT_EQ(saved.Bytes(), bytes);

  Page page(TTargetKind::Printer);
  doc.DrawSheet(page.surface);
  EXPECT_EQ(page.At(3, 4), kRed) << "left half of the stretched picture";
  EXPECT_EQ(page.At(9, 4), kBlue) << "right half";
  EXPECT_EQ(page.At(5, 12), kBlue) << "the line after the picture";
  EXPECT_EQ(page.At(3, 7.5), kWhite) << "a missing picture draws nothing on paper";
  SetProgramFolder("");
}

}  // namespace
}  // namespace pel::test
