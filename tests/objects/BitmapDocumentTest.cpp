// Pictures in a document: an embedded PNG and a linked picture that is not found load
// without messages, save back byte for byte (picture bytes included) and draw on the page.
#include <gtest/gtest.h>

#include <QImage>

#include "DrawTestSupport.h"
#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "format/VXStreams.h"
#include "drawing/DrawingTestSupport.h"
#include "drawing/QtTargets.h"
#include "objects/GBitMap.h"
#include "support/Encoding.h"
#include "support/ProgramFolder.h"

namespace pel::test {
namespace {

// The shared A4 page image of the object tests (white paper, colours as 0x00BBGGRR).
using Page = PageImage;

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
  doc.UpdateCalculations();
  doc.DrawSheet(page.surface);
  EXPECT_EQ(page.At(3, 4), kRed) << "left half of the stretched picture";
  EXPECT_EQ(page.At(9, 4), kBlue) << "right half";
  EXPECT_EQ(page.At(5, 12), kBlue) << "the line after the picture";
  EXPECT_EQ(page.At(3, 7.5), kWhite) << "a missing picture draws nothing on paper";
  SetProgramFolder("");
}

}  // namespace
}  // namespace pel::test
