// The sheet thumbnails: hidden until F9, drawn one per turn of the event loop, in step with
// the sheet shown, and a click shows that sheet.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "viewer/PelmoraMain.h"
#include "viewer/ThumbnailPanel.h"
#include "viewer/ViewerTestSupport.h"

namespace pel {
namespace {

const QRgb kBlue = qRgb(0, 0, 0xFF);

class ThumbnailPanelTest : public ::testing::Test {
 protected:
  void SetUp() override { test::Recorder().Clear(); }
  std::unique_ptr<TFPelmora> ShowWindow(const QString& file) {
    auto w = std::make_unique<TFPelmora>(QStringList{file}, &launcher_);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->FirstActivationPending(); }, 2000));
    return w;
  }
  QTemporaryDir dir_;
  test::FakeLauncher launcher_;
};

TEST(RenderSheetThumbnailTest, DrawsTheSheetAskedForAndKeepsTheSheetShown) {
  // A blue box filling the left half of sheet 3 only.
  auto doc = test::MakeDocument(3, 21, 29.7, {{3, 0, 0, 10.5, 29.7, 0x00FF0000}});
  doc->SetCurrentSheet(1);
  const QImage third = RenderSheetThumbnail(*doc, 3, 100);
  EXPECT_EQ(third.size(), QSize(100, 141));
  EXPECT_EQ(third.pixel(25, 70), kBlue);
  EXPECT_EQ(third.pixel(75, 70), qRgb(255, 255, 255));
  EXPECT_EQ(RenderSheetThumbnail(*doc, 2, 100).pixel(25, 70), qRgb(255, 255, 255));
  EXPECT_EQ(doc->CurrentSheetNumber, 1);
  // Sheets the document does not have give a blank page, not a crash.
  for (int sheet : {0, 4, -1}) EXPECT_EQ(RenderSheetThumbnail(*doc, sheet, 50).pixel(10, 10), qRgb(255, 255, 255));
}

TEST_F(ThumbnailPanelTest, F9ShowsThumbnailsDrawnInTheBackgroundAndAClickTurnsTheSheet) {
  const QString file = test::WriteDocument(dir_.filePath("seis.vxg"), 6, 21, 29.7, {{5, 0, 0, 21, 29.7, 0x00FF0000}});
  auto w = ShowWindow(file);
  TThumbnailPanel& panel = w->Thumbnails();
  EXPECT_FALSE(panel.isVisible()) << "hidden until asked for";
  EXPECT_EQ(panel.DrawnCount(), 0) << "nothing is drawn for a hidden panel";

  QTest::keyClick(w.get(), Qt::Key_F9);
  ASSERT_TRUE(panel.isVisible());
  ASSERT_EQ(panel.List()->count(), 6);
  // Not all at once: the event loop turns between sheets.
  EXPECT_LT(panel.DrawnCount(), 6);
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel.DrawnCount() == 6; }, 5000));
  const QImage fifth = panel.List()->item(4)->icon().pixmap(panel.List()->iconSize()).toImage();
  EXPECT_EQ(fifth.pixel(fifth.width() / 2, fifth.height() / 2), kBlue);
  EXPECT_EQ(panel.List()->currentRow(), 0);

  QListWidget* list = panel.List();
  list->scrollToItem(list->item(3));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(3)).center());
  EXPECT_EQ(w->Document().CurrentSheetNumber, 4);
  QTest::keyClick(w.get(), Qt::Key_End);
  EXPECT_EQ(list->currentRow(), 5) << "the panel follows the sheet shown";

  // A reloaded document with other sheets is drawn anew.
  test::WriteDocument(file, 2);
  ASSERT_TRUE(w->Reload());
  EXPECT_EQ(list->count(), 2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel.DrawnCount() == 2; }, 5000));

  QTest::keyClick(w.get(), Qt::Key_F9);
  EXPECT_FALSE(panel.isVisible());
  EXPECT_TRUE(test::Recorder().entries.empty());
}

}  // namespace
}  // namespace pel
