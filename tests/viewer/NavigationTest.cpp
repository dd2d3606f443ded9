// Getting around a document in the real window: scrolling within a sheet, Space paging,
// zoom and pan limits, the sheet field and the shortcuts, driven with QTest offscreen.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "drawing/Glaser.h"
#include "viewer/PelmoraMain.h"
#include "viewer/ViewNavigator.h"
#include "viewer/ViewerTestSupport.h"

namespace pel {
namespace {

using test::FakeLauncher;
using test::Recorder;

const QRgb kRed = qRgb(0xFF, 0, 0);

class NavigationTest : public ::testing::Test {
 protected:
  void SetUp() override { Recorder().Clear(); }

  // Each test builds its window over files in a temporary folder that is removed with the fixture.
  // The same fake launcher is handed to every window it makes. With an empty argument list the
  // window starts with no document.
  std::unique_ptr<TFPelmora> ShowWindow(QStringList arguments = {}) {
    auto w = std::make_unique<TFPelmora>(std::move(arguments), &launcher_);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    // Polls instead of making one long wait, so a quick first activation returns at once. Fifty
    // polls of 10 ms cap the wait at about half a second, after which the EXPECT below reports it.
    // The tests read the document and the view only after this step.
    for (int i = 0; i < 50 && w->FirstActivationPending(); ++i) QTest::qWait(10);
    EXPECT_FALSE(w->FirstActivationPending());
    return w;
  }
  // Names a file inside this test's temporary folder; nothing is created until WriteDocument
  // writes there.
  QString Path(const QString& name) const { return dir_.filePath(name); }

  QTemporaryDir dir_;
  FakeLauncher launcher_;
};

// Closes the next modal dialog as soon as it shows; true once it has closed one.
struct DialogCloser {
  bool closed = false;
  // Checks for a modal widget every 20 ms, because the dialog under test runs its own nested event
  // loop inside the call being tested, and only timers and events reach code during it.
  DialogCloser() {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [this, timer] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        // A QDialog is rejected so that its exec returns as cancelled; any other modal widget is
        // only closed.
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        else modal->close();
        closed = true;
        // deleteLater rather than delete, because the timer is still inside its own timeout signal
        // here.
        timer->deleteLater();
      }
    });
    timer->start(20);
  }
};

// Each Space scrolls part of the view while the sheet's end is out of sight. The loop counts
// presses until the sheet changes and stops at 50, so a Space that never turns cannot hang the
// test.
TEST_F(NavigationTest, SpaceScrollsToTheSheetsEndBeforeTurningIt) {
  // A red band along the bottom of sheet 1, out of sight in the page-width view.
  const QString file = test::WriteDocument(Path("tres.vxg"), 3, 21, 29.7, {{1, 2, 27, 19, 29, 0x000000FF}});
  auto w = ShowWindow({file});
  TGLaser& s = w->Surface();
  const QImage& image = w->Imagen()->Image();
  // PageRectInPixels is the sheet's rectangle in view pixels. A bottom below the image height
  // means there is still sheet to scroll to, which the rest of the test depends on.
  ASSERT_GT(PageRectInPixels(s).bottom(), image.height()) << "the sheet must not fit the view";
  EXPECT_TRUE(w->Navigator().VerticalBar()->isVisible());
  EXPECT_EQ(w->Navigator().VerticalBar()->value(), 0);

  int presses = 0;
  while (w->Document().CurrentSheetNumber == 1 && presses < 50) {
    QTest::keyClick(w.get(), Qt::Key_Space);
    ++presses;
    if (w->Document().CurrentSheetNumber == 1) {
      // While still on sheet 1, the sheet's top never rises more than one sheet height above the
      // view, so scrolling stays within the sheet.
      EXPECT_GE(PageRectInPixels(s).top(), -PageRectInPixels(s).height());
    }
    // One press before the turn the bottom of the sheet is in sight, red band included.
    if (w->Document().CurrentSheetNumber == 1 && PageRectInPixels(s).bottom() <= image.height()) {
      // (10, 28) in sheet centimetres lies inside the band drawn from y 27 to 29 and x 2 to 19,
      // mapped to view pixels through the surface.
      EXPECT_EQ(image.pixel(s.PixelX(10), s.PixelY(28)), kRed);
      EXPECT_EQ(w->Navigator().VerticalBar()->value(), w->Navigator().VerticalBar()->maximum());
    }
  }
  EXPECT_GT(presses, 1) << "the first Space must scroll, not turn";
  EXPECT_EQ(w->Document().CurrentSheetNumber, 2);
  // The next sheet starts at its top.
  EXPECT_NEAR(PageRectInPixels(s).top(), 10, 1);
  EXPECT_EQ(w->Navigator().VerticalBar()->value(), 0);

  // Shift+Space at the top goes back to the previous sheet's bottom.
  QTest::keyClick(w.get(), Qt::Key_Space, Qt::ShiftModifier);
  EXPECT_EQ(w->Document().CurrentSheetNumber, 1);
  // Going back lands at the previous sheet's bottom, with the same 10 px margin below it.
  EXPECT_NEAR(PageRectInPixels(s).bottom(), image.height() - 10, 1);
  // The sheet-turning keys still turn at once.
  QTest::keyClick(w.get(), Qt::Key_Down);
  EXPECT_EQ(w->Document().CurrentSheetNumber, 2);
}

TEST_F(NavigationTest, TheScrollBarAndShiftWheelMoveWithinTheSheet) {
  const QString file = test::WriteDocument(Path("una.vxg"), 1);
  auto w = ShowWindow({file});
  // The window is activated and waited on before any wheel event or scroll bar change is sent to
  // it.
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  TGLaser& s = w->Surface();
  QScrollBar* bar = w->Navigator().VerticalBar();
  const double zoom = s.Zoom;

  // At the bar's maximum the sheet's bottom sits 10 px above the view's bottom, the same place
  // Space reaches.
  bar->setValue(bar->maximum());
  EXPECT_NEAR(PageRectInPixels(s).bottom(), w->Imagen()->Image().height() - 10, 1);
  bar->setValue(0);
  const double top = PageRectInPixels(s).top();

  const QPoint at(100, 100);
  // A vertical delta of -120 is one notch towards the user. With Shift held it scrolls within the
  // sheet instead of zooming, as the unchanged Zoom below confirms.
  QWheelEvent e(QPointF(at), QPointF(w->Imagen()->mapToGlobal(at)), QPoint(), QPoint(0, -120), Qt::NoButton,
                Qt::ShiftModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w->Imagen(), &e);
  EXPECT_LT(PageRectInPixels(s).top(), top);  // the page moved up: the view went down
  EXPECT_DOUBLE_EQ(s.Zoom, zoom);
  EXPECT_GT(bar->value(), 0);
}

TEST_F(NavigationTest, ZoomAndPanStayWithinLimits) {
  auto w = ShowWindow();
  TGLaser& s = w->Surface();
  // Forty presses each way are expected to reach the clamps, kMaxViewZoom and then kMinViewZoom.
  for (int i = 0; i < 40; ++i) QTest::keyClick(w.get(), Qt::Key_Plus);
  EXPECT_DOUBLE_EQ(s.Zoom, kMaxViewZoom);
  for (int i = 0; i < 40; ++i) QTest::keyClick(w.get(), Qt::Key_Minus);
  EXPECT_DOUBLE_EQ(s.Zoom, kMinViewZoom);
  // Ctrl+0 brings the zoom back to 0.95, the value later tests step from.
  QTest::keyClick(w.get(), Qt::Key_0, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(s.Zoom, 0.95);
  // ZoomAt with true zooms in around a point and is held to the same upper clamp as the keys.
  for (int i = 0; i < 40; ++i) w->ZoomAt(QPointF(50, 50), true);
  EXPECT_DOUBLE_EQ(s.Zoom, kMaxViewZoom);
  QTest::keyClick(w.get(), Qt::Key_0, Qt::ControlModifier);

  // Dragging far beyond the page in every direction leaves a strip of it in view.
  const QSize view = w->Imagen()->Image().size();
  const QPoint c(w->Imagen()->width() / 2, w->Imagen()->height() / 2);
  // Each drag goes 5000 px from the centre in ten steps, far past any sheet, so only the pan limit
  // can stop it.
  const QPoint far[] = {{5000, 0}, {-5000, 0}, {0, 5000}, {0, -5000}};
  for (const QPoint& d : far) {
    QTest::mousePress(w->Imagen(), Qt::LeftButton, {}, c);
    for (int step = 1; step <= 10; ++step) QTest::mouseMove(w->Imagen(), c + d * step / 10);
    QTest::mouseRelease(w->Imagen(), Qt::LeftButton, {}, c + d);
    const QRectF page = PageRectInPixels(s);
    // At least 48 px of the sheet must stay in view on the side it was dragged towards. The 1 px
    // slack allows for rounding of the pixel rectangle.
    EXPECT_GE(page.right(), 48 - 1) << d.x() << "," << d.y();
    EXPECT_GE(page.bottom(), 48 - 1) << d.x() << "," << d.y();
    EXPECT_LE(page.left(), view.width() - 48 + 1) << d.x() << "," << d.y();
    EXPECT_LE(page.top(), view.height() - 48 + 1) << d.x() << "," << d.y();
    QTest::mouseClick(w->Imagen(), Qt::RightButton, {}, c);
  }
}

TEST_F(NavigationTest, TheSheetFieldShowsAndChangesTheSheet) {
  const QString file = test::WriteDocument(Path("cinco.vxg"), 5);
  auto w = ShowWindow({file});
  QSpinBox* field = w->Navigator().PageField();
  EXPECT_TRUE(field->isVisible());
  EXPECT_EQ(field->text(), QStringLiteral("Página 1 de 5"));
  QTest::keyClick(w.get(), Qt::Key_End);
  EXPECT_EQ(field->text(), QStringLiteral("Página 5 de 5"));

  // Ctrl+G moves focus into the field, so the digits typed next go to the spin box and not to the
  // window's shortcuts.
  QTest::keyClick(w.get(), Qt::Key_G, Qt::ControlModifier);
  EXPECT_TRUE(field->hasFocus());
  QTest::keyClicks(field, QStringLiteral("3"));
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(w->Document().CurrentSheetNumber, 3);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("cinco.vxg - Página 3 de 5"));
  // Return applies the typed sheet and gives focus back to the window.
  EXPECT_FALSE(field->hasFocus());
  // A sheet the document does not have cannot be typed.
  QTest::keyClick(w.get(), Qt::Key_G, Qt::ControlModifier);
  // 9 is past the 5 sheets; the spin box does not accept it, so the document stays on sheet 3.
  QTest::keyClicks(field, QStringLiteral("9"));
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(w->Document().CurrentSheetNumber, 3);
  // The window's keys work again once the field is left.
  QTest::keyClick(w.get(), Qt::Key_Home);
  EXPECT_EQ(w->Document().CurrentSheetNumber, 1);
}

TEST_F(NavigationTest, EachShortcutOnce) {
  const QString file = test::WriteDocument(Path("dos.vxg"), 2);
  auto w = ShowWindow({file});
  TGLaser& s = w->Surface();

  QTest::keyClick(w.get(), Qt::Key_Equal, Qt::ControlModifier);
  // Ctrl+= zooms in one step of ×1.2 from 0.95, and Ctrl+- divides it back out exactly.
  EXPECT_DOUBLE_EQ(s.Zoom, 0.95 * 1.2);
  QTest::keyClick(w.get(), Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(s.Zoom, 0.95);

  QTest::keyClick(w.get(), Qt::Key_F1);
  EXPECT_TRUE(w->Navigator().HelpOverlay()->isVisible());
  EXPECT_TRUE(w->Navigator().HelpOverlay()->text().contains(QStringLiteral("Ctrl+G")));
  QTest::keyClick(w.get(), Qt::Key_Escape);
  EXPECT_FALSE(w->Navigator().HelpOverlay()->isVisible());
  // Shift+? toggles the same overlay that F1 opens and Escape hides.
  QTest::keyClick(w.get(), Qt::Key_Question, Qt::ShiftModifier);
  EXPECT_TRUE(w->Navigator().HelpOverlay()->isVisible());
  QTest::keyClick(w.get(), Qt::Key_Question, Qt::ShiftModifier);
  EXPECT_FALSE(w->Navigator().HelpOverlay()->isVisible());

  QTest::keyClick(w.get(), Qt::Key_F11);
  EXPECT_TRUE(w->isFullScreen());
  QTest::keyClick(w.get(), Qt::Key_F11);
  EXPECT_FALSE(w->isFullScreen());

  {
    // The closer is scoped to this block. Its dialog is cancelled, so the document stays the same
    // two sheets.
    DialogCloser closer;
    QTest::keyClick(w.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(closer.closed) << "Ctrl+O shows the open dialog";
  }
  EXPECT_EQ(w->Document().SheetCount(), 2);

  // F5 reads the file again and stays on the sheet shown.
  QTest::keyClick(w.get(), Qt::Key_PageDown);
  // The file is rewritten with 4 sheets while it is shown. F5 rereads it at once and keeps sheet
  // 2.
  test::WriteDocument(file, 4);
  QTest::keyClick(w.get(), Qt::Key_F5);
  EXPECT_EQ(w->Document().SheetCount(), 4);
  EXPECT_EQ(w->Document().CurrentSheetNumber, 2);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("dos.vxg - Página 2 de 4"));

  // Ctrl+W and Ctrl+Q both hide the window. It is shown again between them so the second key can
  // be seen to act.
  QTest::keyClick(w.get(), Qt::Key_W, Qt::ControlModifier);
  EXPECT_FALSE(w->isVisible());
  w->show();
  QTest::keyClick(w.get(), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(w->isVisible());
}

TEST_F(NavigationTest, StartsOnTheSheetAskedFor) {
  const QString file = test::WriteDocument(Path("cinco.vxg"), 5);
  auto w = std::make_unique<TFPelmora>(QStringList{file}, &launcher_);
  // The start page is set before show, so it is already in place when the first activation opens
  // the file. QTRY_VERIFY then polls until that activation is over.
  w->SetStartPage(4);
  w->show();
  QTRY_VERIFY(!w->FirstActivationPending());
  EXPECT_EQ(w->Document().CurrentSheetNumber, 4);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("cinco.vxg - Página 4 de 5"));
}

}  // namespace
}  // namespace pel
