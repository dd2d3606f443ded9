// A file that is no VXG document opens as one memo with its text.
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "format/VXStreams.h"
#include "document/ProgramContexts.h"
#include "objects/DrawTestSupport.h"
#include "objects/GMemo.h"
#include "support/Encoding.h"

namespace pel::test {
namespace {

TEST(MemoFallback, PlainTextOpensAsOneCourierMemo) {
  TGPagina doc;
  ASSERT_TRUE(doc.LoadFromFile(DataPath("text_plain_memo.txt")));
  ASSERT_EQ(doc.SheetCount(), 1);
  ASSERT_EQ(doc.Sheet(0)->ObjectCount(), 1);
  auto* memo = dynamic_cast<TGMemo*>(doc.Sheet(0)->Object(0));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Owner, &doc);
  EXPECT_EQ(memo->GetFontName(), "Courier New");
  EXPECT_EQ(memo->Alignment, 3);
  EXPECT_EQ(memo->AutoSize, kAutoSizeShrink);
  // The lines that begin with "[" are not part of the text.
  EXPECT_EQ(memo->Paragraphs, (std::vector<std::string>{"Resultados del ensayo", "",
                                                        Doc("Muestra nº 12: hormigón conforme"),
                                                        Doc("   Sangría de dos espacios"), "Fin"}));
  // The page with a 1 cm margin all round.
  memo->Recalculate();
  EXPECT_DOUBLE_EQ(memo->Points[0].X, 1);
  EXPECT_DOUBLE_EQ(memo->Points[0].Y, 1);
  EXPECT_DOUBLE_EQ(memo->BoxWidth, 19);
  EXPECT_DOUBLE_EQ(memo->BoxHeight, 27.7);
}

TEST(MemoFallback, DrawsItsTextOnThePage) {
  const ProgramContext desktop = DesktopContext();
  TGPagina doc(desktop);
  ASSERT_TRUE(doc.LoadFromFile(DataPath("text_plain_memo.txt")));
  PageImage page;
  doc.UpdateCalculations();
  doc.DrawSheet(page.surface);
  // Ink in the first line, near the top-left corner of the box, and none in the margin.
  bool ink = false;
  for (int x = page.X(1); x < page.X(6) && !ink; ++x)
    for (int y = page.Y(1); y < page.Y(1.5) && !ink; ++y) ink = (page.Pixel(x, y) & 0xFF) < 100;
  EXPECT_TRUE(ink);
  for (int y = page.Y(1); y < page.Y(3); ++y) EXPECT_EQ(page.Pixel(page.X(0.5), y), kWhite);
}

}  // namespace
}  // namespace pel::test
