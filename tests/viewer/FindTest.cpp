// Find in the real window: texts on every sheet, case and accents ignored, stepping with
// F3 / Shift+F3 across sheets, and the marks on the page.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "common/TestSupport.h"
#include "document/DocumentText.h"
#include "document/GPagina.h"
#include "drawing/Glaser.h"
#include "objects/GTexto.h"
#include "support/Encoding.h"
#include "viewer/FindBar.h"
#include "viewer/PelmoraMain.h"
#include "viewer/ViewerTestSupport.h"

namespace pel {
namespace {

using test::FakeLauncher;

TEST(FoldForFindTest, DropsAccentsCaseAndExtraBlanks) {
  const struct {
    const char* text;
    const char* folded;
  } cases[] = {
      {"ANÁLISIS", "analisis"},
      {"Niño\r\n   pequeño", "nino pequeno"},
      {"  Ça  va ", "ca va"},
      {"ÜBER", "uber"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FoldForFind(QString::fromUtf8(c.text)), QString::fromUtf8(c.folded)) << c.text;
}

class FindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::Recorder().Clear();
    // Four sheets: the word on all but the second, spelt with and without accents and capitals.
    auto doc = test::MakeDocument(4);
    Add(*doc, 1, 2, 5, "Análisis de SANGRE");
    Add(*doc, 2, 2, 5, "Nada que ver");
    Add(*doc, 3, 3, 20, "analisis final");
    Add(*doc, 4, 2, 8, "ANALISIS de orina");
    file_ = test::WriteDocument(*doc, dir_.filePath("analisis.vxg"));
  }
  static void Add(TGPagina& doc, int sheet, double x, double y, const char* utf8) {
    auto text = std::make_unique<TGTexto>(0, x, y, Doc(utf8));
    text->SetOwner(&doc);
    doc.Sheet(sheet - 1)->AddObject(std::move(text));
  }
  std::unique_ptr<TFPelmora> ShowWindow() {
    auto w = std::make_unique<TFPelmora>(QStringList{file_}, &launcher_);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->FirstActivationPending(); }, 2000));
    return w;
  }

  QTemporaryDir dir_;
  QString file_;
  FakeLauncher launcher_;
};

TEST_F(FindTest, StepsThroughHitsAcrossSheets) {
  auto w = ShowWindow();
  TFindBar& bar = w->FindBar();
  QTest::keyClick(w.get(), Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(bar.isVisible());
  EXPECT_TRUE(bar.Field()->hasFocus());
  bar.Field()->insert(QStringLiteral("análisis"));  // typed, as the field receives it
  ASSERT_EQ(bar.Hits().size(), 3u);
  EXPECT_EQ(bar.Status()->text(), QStringLiteral("1 de 3"));
  EXPECT_EQ(w->Document().CurrentSheetNumber, 1);

  // F3 from the field and from the window alike; the sheet turns with the hit.
  const int expected[] = {3, 4, 1};
  for (int sheet : expected) {
    QTest::keyClick(bar.Field(), Qt::Key_F3);
    EXPECT_EQ(w->Document().CurrentSheetNumber, sheet);
  }
  EXPECT_EQ(w->windowTitle(), QStringLiteral("analisis.vxg - Página 1 de 4"));
  QTest::keyClick(bar.Field(), Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(w->Document().CurrentSheetNumber, 4);
  EXPECT_EQ(bar.Status()->text(), QStringLiteral("3 de 3"));
  w->setFocus();
  QTest::keyClick(w.get(), Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_EQ(w->Document().CurrentSheetNumber, 3);
  QTest::keyClick(w.get(), Qt::Key_F3);
  EXPECT_EQ(w->Document().CurrentSheetNumber, 4);

  // A new search starts at the sheet shown.
  QTest::keyClick(w.get(), Qt::Key_Home);
  QTest::keyClick(w.get(), Qt::Key_Right);
  bar.Field()->setText(QStringLiteral("ANALISIS"));
  EXPECT_EQ(w->Document().CurrentSheetNumber, 3);
  bar.Field()->setText(QStringLiteral("inexistente"));
  EXPECT_TRUE(bar.Hits().empty());
  EXPECT_EQ(bar.Status()->text(), QStringLiteral("No encontrado"));
  QTest::keyClick(bar.Field(), Qt::Key_F3);  // nothing to step to: nothing moves
  EXPECT_EQ(w->Document().CurrentSheetNumber, 3);
  QTest::keyClick(bar.Field(), Qt::Key_Escape);
  EXPECT_FALSE(bar.isVisible());
  EXPECT_TRUE(test::Recorder().entries.empty());
}

// Find reads the sheet the screen shows: a text kept off paper is still found, while
// `vxg text` (what paper holds) leaves it out.
TEST_F(FindTest, FindsWhatTheScreenShowsEvenWhenItIsNotPrinted) {
  auto doc = test::MakeDocument(1);
  Add(*doc, 1, 2, 5, "Informe final");
  Add(*doc, 1, 2, 9, "Borrador interno");
  doc->Sheet(0)->Objects().back()->NoPrint = true;
  file_ = test::WriteDocument(*doc, dir_.filePath("borrador.vxg"));
  auto w = ShowWindow();
  TFindBar& bar = w->FindBar();
  QTest::keyClick(w.get(), Qt::Key_F, Qt::ControlModifier);
  bar.Field()->insert(QStringLiteral("borrador"));
  EXPECT_EQ(bar.Hits().size(), 1u);
  std::string paper;
  for (const TextRun& r : DocumentTexts(w->Document())) paper += r.text + "\n";
  EXPECT_EQ(paper, "Informe final\n");
}

TEST_F(FindTest, TheHitShownIsMarkedOnThePage) {
  auto w = ShowWindow();
  TFindBar& bar = w->FindBar();
  bar.Open();
  bar.Field()->setText(QStringLiteral("sangre"));
  ASSERT_EQ(bar.Hits().size(), 1u);
  const QRectF box = bar.Hits()[0].box;
  const TGLaser& s = w->Surface();
  const QImage& image = w->Imagen()->Image();
  // Just left of the text, inside the mark's margin: no ink of the text itself.
  const QPoint at(s.PixelX(box.left()) - 1, s.PixelY(box.center().y()));
  ASSERT_TRUE(image.rect().contains(at));
  const QColor marked = image.pixelColor(at);
  EXPECT_GT(marked.red(), 190);
  EXPECT_LT(marked.blue(), 170) << "the mark is orange over white";
  // Marks go with the bar.
  bar.Close();
  EXPECT_EQ(image.pixel(at), qRgb(255, 255, 255));
  // And come back on another sheet for the hits there.
  bar.Open();
  bar.Field()->setText(QStringLiteral("final"));
  ASSERT_EQ(w->Document().CurrentSheetNumber, 3);
  const QRectF other = bar.Hits()[0].box;
  EXPECT_NE(image.pixel(s.PixelX(other.left()) - 1, s.PixelY(other.center().y())), qRgb(255, 255, 255));
}

TEST_F(FindTest, AReloadedDocumentIsSearchedAnew) {
  auto w = ShowWindow();
  TFindBar& bar = w->FindBar();
  bar.Open();
  bar.Field()->setText(QStringLiteral("orina"));
  ASSERT_EQ(bar.Hits().size(), 1u);
  auto doc = test::MakeDocument(2);
  Add(*doc, 2, 2, 2, "orina y orina");
  Add(*doc, 1, 2, 12, "Orina");
  test::WriteDocument(*doc, file_);
  ASSERT_TRUE(w->Reload());
  ASSERT_EQ(bar.Hits().size(), 2u);
  EXPECT_EQ(bar.Hits()[0].sheet, 1);
}

}  // namespace
}  // namespace pel
