// The real viewer window, driven with QTest on the offscreen platform.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "drawing/Glaser.h"
#include "viewer/Launcher.h"
#include "viewer/Maker.h"
#include "viewer/PelmoraMain.h"
#include "viewer/ViewerTestSupport.h"

namespace pel {
namespace {

using test::Box;
using test::FakeLauncher;
using test::Recorder;

// The desk colour behind the page (0x00CCBBBB) and the page's white.
const QRgb kDesk = qRgb(0xBB, 0xBB, 0xCC);
const QRgb kWhite = qRgb(0xFF, 0xFF, 0xFF);

// Each test gets its own temporary folder and FakeLauncher, so documents written by one test and
// instances it asks to start never reach another; `launcher_.started` lists the names the window
// handed over to start elsewhere, in order.
class MainWindowTest : public ::testing::Test {
 protected:
  // test::Recorder() is one shared object, so it is emptied both before and after each test;
  // otherwise messages left by one test would break another's entry counts.
  void SetUp() override { Recorder().Clear(); }
  void TearDown() override { Recorder().Clear(); }

  // A shown window past its first activation.
  std::unique_ptr<TFPelmora> ShowWindow(QStringList arguments = {}) {
    // The window gets the fake launcher, so any further file it would open in a new instance is
    // only recorded, and `launcher_.succeed` chooses whether that start is reported as working.
    auto w = std::make_unique<TFPelmora>(std::move(arguments), &launcher_);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    // Polls up to 50 times at 10 ms, about half a second, for the first activation; if it is still
    // pending, the EXPECT below fails, but the window is returned anyway.
    for (int i = 0; i < 50 && w->FirstActivationPending(); ++i) QTest::qWait(10);
    EXPECT_FALSE(w->FirstActivationPending());
    return w;
  }

  // Files live in the fixture's temporary folder and are removed with it when the test ends.
  QString Path(const QString& name) const { return dir_.filePath(name); }

  // Image pixel -> point in the page view's own (logical) coordinates.
  static QPoint ViewPoint(TFPelmora& w, QPointF pixel) {
    // Image pixels are device pixels, so they are divided by the ratio: at ratio 2, pixel (300,
    // 200) becomes view point (150, 100); toPoint rounds to whole points.
    return (pixel / w.Imagen()->devicePixelRatioF()).toPoint();
  }

  QTemporaryDir dir_;
  FakeLauncher launcher_;
};

TEST_F(MainWindowTest, StartsWithOneEmptyPageAndTheInitialCaption) {
  auto w = ShowWindow();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Pelmora de documentos de .VXG (") + QLatin1String(maker::kWebAddress) +
                                  QStringLiteral(") Ver. 10/2020"));
  EXPECT_FALSE(w->BtnPagMas()->isVisible());
  EXPECT_FALSE(w->BtnPagMenos()->isVisible());
  EXPECT_TRUE(w->BtnZoomUp()->isChecked());
  EXPECT_FALSE(w->BtnZoomAll()->isChecked());
  EXPECT_EQ(w->Document().SheetCount(), 1);

  // The page-width view: desk at the image's top-left corner, white paper in the middle of
  // the page's width just below its top edge.
  TGLaser& s = w->Surface();
  const QImage& image = w->Imagen()->Image();
  // The image is kept in device pixels: the view's logical size times its device pixel ratio.
  EXPECT_EQ(image.size(), w->Imagen()->size() * w->Imagen()->devicePixelRatioF());
  EXPECT_EQ(image.pixel(1, 1), kDesk);
  // In the page-width view, the left edge of the paper sits near 2.5% of the image width (for a
  // 1000 px image, pixel 25 give or take 2), and the top edge sits 10 to 15 px down.
  const int midX = s.PixelX(s.PageWidth / 2);
  EXPECT_EQ(image.pixel(midX, s.PixelY(1)), kWhite);
  EXPECT_NEAR(s.PixelX(0), image.width() * 0.025, 2);
  EXPECT_GE(s.PixelY(0), 10);
  EXPECT_LE(s.PixelY(0), 15);
}

TEST_F(MainWindowTest, ActionsCarryTheirCaptionsAndHints) {
  auto w = ShowWindow();
  struct Row {
    QAction* action;
    const char* caption;
    const char* hint;
  };
  const Row rows[] = {
      {w->AcAbrir(), "Abrir", "Abrir un documento para visualizarlo"},
      {w->AcAcercar(), "Cerca", "Acercarse al documento (agrandar)"},
      {w->AcLejos(), "Lejos", "Aleja el documento (disminuye)"},
      {w->AcImprime(), "Imprime", "Envia el documento a la impresora"},
  };
  // Each action is checked for its caption, tooltip and a non-null icon; the caption goes into the
  // failure message so the broken row can be found.
  for (const Row& r : rows) {
    EXPECT_EQ(r.action->text(), QString::fromUtf8(r.caption));
    EXPECT_EQ(r.action->toolTip(), QString::fromUtf8(r.hint));
    EXPECT_FALSE(r.action->icon().isNull()) << r.caption;
  }
  EXPECT_EQ(w->BtnPagMenos()->text(), QStringLiteral("- Pág."));
  EXPECT_EQ(w->BtnPagMas()->text(), QStringLiteral("Pág.+"));
  EXPECT_EQ(w->Lbwww()->text(), QLatin1String(maker::kWebAddress));
}

TEST_F(MainWindowTest, DrawsTheOpenedDocument) {
  // The box spans 5 to 15 on both axes, so paper point (10, 10) falls inside it and (17, 10) falls
  // on white paper to its right; the value 0x000000FF is expected to draw as pure red, the same
  // red-in-the-low-byte order as the desk colour above.
  const QString file = test::WriteDocument(Path("caja.vxg"), 1, 21, 29.7, {{1, 5, 5, 15, 15, 0x000000FF}});
  auto w = ShowWindow({file});
  EXPECT_EQ(w->windowTitle(), QStringLiteral("caja.vxg - Página 1 de 1"));
  TGLaser& s = w->Surface();
  const QImage& image = w->Imagen()->Image();
  EXPECT_EQ(image.pixel(s.PixelX(10), s.PixelY(10)), qRgb(0xFF, 0, 0));
  EXPECT_EQ(image.pixel(s.PixelX(17), s.PixelY(10)), kWhite);
}

// "Pág.+" shows only while a later sheet exists and "- Pág." only while an earlier one does, so a
// one-sheet document shows neither button.
TEST_F(MainWindowTest, PageButtonsFollowTheSheet) {
  const QString one = test::WriteDocument(Path("una.vxg"), 1);
  const QString three = test::WriteDocument(Path("tres.vxg"), 3);
  auto w = ShowWindow();

  ASSERT_TRUE(w->OpenDocument(one));
  EXPECT_EQ(w->windowTitle(), QStringLiteral("una.vxg - Página 1 de 1"));
  EXPECT_FALSE(w->BtnPagMas()->isVisible());
  EXPECT_FALSE(w->BtnPagMenos()->isVisible());

  ASSERT_TRUE(w->OpenDocument(three));
  EXPECT_EQ(w->windowTitle(), QStringLiteral("tres.vxg - Página 1 de 3"));
  EXPECT_TRUE(w->BtnPagMas()->isVisible());
  EXPECT_FALSE(w->BtnPagMenos()->isVisible());

  QTest::mouseClick(w->BtnPagMas(), Qt::LeftButton);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("tres.vxg - Página 2 de 3"));
  EXPECT_TRUE(w->BtnPagMas()->isVisible());
  EXPECT_TRUE(w->BtnPagMenos()->isVisible());

  QTest::mouseClick(w->BtnPagMas(), Qt::LeftButton);
  EXPECT_EQ(w->Document().CurrentSheetNumber, 3);
  EXPECT_FALSE(w->BtnPagMas()->isVisible());
  EXPECT_TRUE(w->BtnPagMenos()->isVisible());

  QTest::mouseClick(w->BtnPagMenos(), Qt::LeftButton);
  EXPECT_EQ(w->Document().CurrentSheetNumber, 2);
}

TEST_F(MainWindowTest, AFailedOpenKeepsThePreviousDocument) {
  const QString three = test::WriteDocument(Path("tres.vxg"), 3);
  auto w = ShowWindow({three});
  const QString missing = Path("no-existe.vxg");
  Recorder().Clear();
  // Opening a missing file must raise exactly one message and leave the title, the sheet count and
  // the shown document untouched.
  EXPECT_FALSE(w->OpenDocument(missing));
  EXPECT_EQ(w->windowTitle(), QStringLiteral("tres.vxg - Página 1 de 3"));
  EXPECT_EQ(w->Document().SheetCount(), 3);
  ASSERT_EQ(Recorder().entries.size(), 1u);
  EXPECT_EQ(Recorder().entries[0].text, "No encuentro el fichero solicitado:\n" + missing.toStdString());
}

TEST_F(MainWindowTest, KeysPageThroughTheSheets) {
  const QString file = test::WriteDocument(Path("cinco.vxg"), 5);
  auto w = ShowWindow({file});
  struct Step {
    Qt::Key key;
    int sheet;
  };
  // PageDown, Right and Down step forward; PageUp, Left and Up step back; Up on sheet 1 stays on
  // sheet 1; End and Home jump to the last and first sheets.
  const Step steps[] = {
      {Qt::Key_PageDown, 2}, {Qt::Key_Right, 3}, {Qt::Key_Down, 4},  {Qt::Key_PageUp, 3},
      {Qt::Key_Left, 2},     {Qt::Key_Up, 1},    {Qt::Key_Up, 1},    {Qt::Key_End, 5},
      {Qt::Key_Home, 1},
  };
  for (const Step& s : steps) {
    QTest::keyClick(w.get(), s.key);
    EXPECT_EQ(w->Document().CurrentSheetNumber, s.sheet) << "key " << s.key;
  }
}

TEST_F(MainWindowTest, EndThenRightStaysOnTheLastSheetWithoutRedrawing) {
  const QString file = test::WriteDocument(Path("tres.vxg"), 3);
  auto w = ShowWindow({file});
  QTest::keyClick(w.get(), Qt::Key_End);
  EXPECT_EQ(w->Document().CurrentSheetNumber, 3);
  std::vector<int> redraws;
  // The spy is connected only after End, so it counts just the redraws that Right causes; stepping
  // past the last sheet must emit none.
  QObject::connect(w.get(), &TFPelmora::Redrawn, [&](int fastDraw) { redraws.push_back(fastDraw); });
  QTest::keyClick(w.get(), Qt::Key_Right);
  EXPECT_EQ(w->Document().CurrentSheetNumber, 3);
  EXPECT_TRUE(redraws.empty());
  EXPECT_EQ(w->windowTitle(), QStringLiteral("tres.vxg - Página 3 de 3"));
}

// A left click multiplies the zoom by 1.2 and keeps the paper point under the cursor where it was;
// two clicks give 1.44. A right or middle click returns to the page-width view: zoom 0.95, centred
// on the page's middle, with the page-width button checked.
TEST_F(MainWindowTest, AClickZoomsInAboutThePointAndARightClickResets) {
  auto w = ShowWindow();
  TGLaser& s = w->Surface();
  const QPoint at = ViewPoint(*w, QPointF(w->Imagen()->Image().width() / 3, w->Imagen()->Image().height() / 4));
  // The paper coordinates under this pixel are read before the click and compared after it, to
  // show the zoom is anchored at the cursor.
  const QPointF pixel = w->Imagen()->ToImagePixel(QPointF(at));
  const double zoom = s.Zoom;
  const double px = s.PaperX(pixel.x());
  const double py = s.PaperY(pixel.y());

  QTest::mouseClick(w->Imagen(), Qt::LeftButton, {}, at);
  EXPECT_DOUBLE_EQ(s.Zoom, zoom * 1.2);
  EXPECT_NEAR(s.PaperX(pixel.x()), px, 1e-9);
  EXPECT_NEAR(s.PaperY(pixel.y()), py, 1e-9);
  QTest::mouseClick(w->Imagen(), Qt::LeftButton, {}, at);
  EXPECT_NEAR(s.Zoom, zoom * 1.44, 1e-12);

  for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
    // Zooms in first, so the reset that follows has a change to undo.
    QTest::mouseClick(w->Imagen(), Qt::LeftButton, {}, at);
    QTest::mouseClick(w->Imagen(), button, {}, at);
    EXPECT_DOUBLE_EQ(s.Zoom, 0.95);
    EXPECT_DOUBLE_EQ(s.ViewCentreX, s.PageWidth / 2);
    EXPECT_TRUE(w->BtnZoomUp()->isChecked());
  }
}

TEST_F(MainWindowTest, ToolbarZoomAndTheWholePageView) {
  auto w = ShowWindow();
  TGLaser& s = w->Surface();
  // The toolbar actions zoom about the view's centre, by the same 1.2 factor as a click; Lejos
  // divides it back out exactly.
  w->AcAcercar()->trigger();
  EXPECT_DOUBLE_EQ(s.Zoom, 0.95 * 1.2);
  w->AcLejos()->trigger();
  EXPECT_DOUBLE_EQ(s.Zoom, 0.95);

  QTest::mouseClick(w->BtnZoomAll(), Qt::LeftButton);
  EXPECT_TRUE(w->BtnZoomAll()->isChecked());
  EXPECT_FALSE(w->BtnZoomUp()->isChecked());
  // The whole page fits: both edges of the page are inside the image.
  const QImage& image = w->Imagen()->Image();
  EXPECT_GE(s.PixelY(0), 0);
  EXPECT_LE(s.PixelY(s.PageHeight), image.height());
  // The whole-page view uses one scale on both axes, so the page keeps its proportions while it
  // fits.
  EXPECT_DOUBLE_EQ(s.PxPerCmX, s.PxPerCmY);
  EXPECT_EQ(image.pixel(s.PixelX(s.PageWidth / 2), s.PixelY(s.PageHeight / 2)), kWhite);
}

TEST_F(MainWindowTest, DragRedrawsFastThenInFullAfterTheTimer) {
  auto w = ShowWindow();
  TGLaser& s = w->Surface();
  const double centreX = s.ViewCentreX;
  const double centreY = s.ViewCentreY;
  const QPoint start(100, 100);
  std::vector<int> history;
  QObject::connect(w.get(), &TFPelmora::Redrawn, [&](int fastDraw) { history.push_back(fastDraw); });

  // Each move while the button is held redraws in fast mode (flag 1). The release puts FastDraw
  // back to 0 and starts the timer, whose expiry gives the one full redraw (flag 0).
  QTest::mousePress(w->Imagen(), Qt::LeftButton, {}, start);
  QTest::mouseMove(w->Imagen(), start + QPoint(20, 10));
  QTest::mouseMove(w->Imagen(), start + QPoint(40, 30));
  QTest::mouseRelease(w->Imagen(), Qt::LeftButton, {}, start + QPoint(40, 30));

  // Two fast redraws, the flag back to normal, and the page followed the mouse.
  EXPECT_EQ(history, std::vector<int>({1, 1}));
  EXPECT_EQ(s.FastDraw, 0);
  const double dpr = w->Imagen()->devicePixelRatioF();
  // The centre moves opposite to the mouse, by view pixels converted to paper centimetres: at
  // ratio 1, 40 px/cm and zoom 1, a 40 px move shifts it by 1 cm.
  EXPECT_NEAR(centreX - s.ViewCentreX, 40 * dpr / s.PxPerCmX / s.Zoom, 1e-9);
  EXPECT_NEAR(centreY - s.ViewCentreY, 30 * dpr / s.PxPerCmY / s.Zoom, 1e-9);
  EXPECT_DOUBLE_EQ(s.Zoom, 0.95);  // a drag is no click
  EXPECT_TRUE(w->Timer()->isActive());

  // Waits up to 3 s for the timer to fire; its full redraw is the third entry in the history.
  QTRY_VERIFY_WITH_TIMEOUT(!w->Timer()->isActive(), 3000);
  EXPECT_EQ(history.size(), 3u);
  EXPECT_EQ(history.back(), 0);
}

TEST_F(MainWindowTest, TheWheelZoomsAtTheCursor) {
  auto w = ShowWindow();
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  TGLaser& s = w->Surface();
  const QPoint at(120, 80);
  const QPointF pixel = w->Imagen()->ToImagePixel(QPointF(at));
  const double px = s.PaperX(pixel.x());

  // The wheel event is sent straight to the page view at a fixed point, so the zoom can be checked
  // against the paper point under it.
  auto wheel = [&](int delta) {
    QWheelEvent e(QPointF(at), QPointF(w->Imagen()->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w->Imagen(), &e);
  };
  wheel(120);
  EXPECT_DOUBLE_EQ(s.Zoom, 0.95 * 1.2);
  EXPECT_NEAR(s.PaperX(pixel.x()), px, 1e-9);
  wheel(-120);
  EXPECT_NEAR(s.Zoom, 0.95, 1e-12);
  // Half notches add up to one step.
  wheel(60);
  EXPECT_NEAR(s.Zoom, 0.95, 1e-12);
  wheel(60);
  EXPECT_NEAR(s.Zoom, 0.95 * 1.2, 1e-12);
}

TEST_F(MainWindowTest, DroppingElevenFilesAsksFirst) {
  QStringList files;
  for (int i = 1; i <= 11; ++i) files << test::WriteDocument(Path(QStringLiteral("d%1.vxg").arg(i)), 1);
  auto w = ShowWindow();

  // Qt delivers a real drop only inside a drag; the window's drop handler hands the local
  // files to OpenDroppedFiles, which is what a drop of eleven files reaches.
  auto drop = [&] { w->OpenDroppedFiles(files); };

  Recorder().Clear();
  // The queued answer stands in for the user's choice in the OK/Cancel box: false cancels, so no
  // file opens and the caption stays as it was.
  Recorder().answers = {false};
  drop();
  ASSERT_EQ(Recorder().entries.size(), 1u);
  EXPECT_EQ(Recorder().entries[0].kind, MessageKind::OkCancel);
  EXPECT_EQ(Recorder().entries[0].title, "CONFIRMACIÓN");
  EXPECT_EQ(Recorder().entries[0].text, "Ha arrastrado 11 archivos.\n¿seguro que quiere abrirlos todos?");
  EXPECT_TRUE(launcher_.started.isEmpty());
  EXPECT_EQ(w->windowTitle(), TFPelmora::InitialCaption());

  Recorder().Clear();
  Recorder().answers = {true};
  drop();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("d1.vxg - Página 1 de 1"));
  // After confirming, the first file opens in this window and the other ten go to the launcher, in
  // order.
  EXPECT_EQ(launcher_.started, files.mid(1));
}

TEST_F(MainWindowTest, TenDroppedFilesOpenWithoutAsking) {
  QStringList files;
  for (int i = 1; i <= 10; ++i) files << test::WriteDocument(Path(QStringLiteral("d%1.vxg").arg(i)), 1);
  auto w = ShowWindow();
  Recorder().Clear();
  w->OpenDroppedFiles(files);
  EXPECT_TRUE(Recorder().entries.empty());
  // Ten files stay under the limit, so nothing is asked; the first opens here and the other nine
  // are started elsewhere.
  EXPECT_EQ(launcher_.started.size(), 9);
}

TEST_F(MainWindowTest, FurtherCommandLineFilesStartNewInstances) {
  const QString a = test::WriteDocument(Path("a.vxg"), 1);
  const QString b = test::WriteDocument(Path("b.vxg"), 2);
  const QString c = Path("c.vxg");
  // With every start failing, each of the two extra names gives its own warning, including c.vxg,
  // which was never written: the window passes names on without opening them itself.
  launcher_.succeed = false;
  auto w = ShowWindow({a, b, c});
  EXPECT_EQ(w->windowTitle(), QStringLiteral("a.vxg - Página 1 de 1"));
  EXPECT_EQ(launcher_.started, QStringList({b, c}));
  // Each failed start is reported with the program's path.
  const std::string expected =
      "El programa " + QCoreApplication::applicationFilePath().toStdString() + " no ha podido ser ejecutado";
  ASSERT_EQ(Recorder().entries.size(), 2u);
  EXPECT_EQ(Recorder().entries[0].text, expected);
  EXPECT_EQ(Recorder().entries[0].kind, MessageKind::Warning);
}

// A name relative to the terminal's folder is kept as a full path: the window's document
// prints with it as its job title.
TEST_F(MainWindowTest, ARelativeNameIsOpenedByItsFullPath) {
  const QString file = test::WriteDocument(Path("marcas.vxg"), 1);
  const QString previous = QDir::currentPath();
  // The working folder changes only while the window is built and is restored right after, so the
  // relative name resolves against the temporary folder and later tests are not affected.
  ASSERT_TRUE(QDir::setCurrent(dir_.path()));
  auto w = ShowWindow({QStringLiteral("marcas.vxg")});
  QDir::setCurrent(previous);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("marcas.vxg - Página 1 de 1"));
  EXPECT_EQ(QString::fromStdString(w->Document().FileName()), file);
}

// A real drop event: local files are opened (the first here, the others in new
// instances), anything that is not a local file is left out.
TEST_F(MainWindowTest, ADropOpensItsLocalFilesOnly) {
  // Giving a two sheets makes the expected title tell it apart from b.
  const QString a = test::WriteDocument(Path("a.vxg"), 2);
  const QString b = test::WriteDocument(Path("b.vxg"), 1);
  auto w = ShowWindow();
  Recorder().Clear();

  QMimeData remote;
  remote.setUrls({QUrl(QStringLiteral("https://example.org/c.vxg"))});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &remote, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  // A drop with only remote addresses is still accepted, but it opens nothing and starts nothing.
  QDropEvent remoteDrop(QPointF(10, 10), Qt::CopyAction, &remote, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.get(), &remoteDrop);
  EXPECT_TRUE(remoteDrop.isAccepted());
  QTest::qWait(20);
  EXPECT_EQ(w->windowTitle(), TFPelmora::InitialCaption());
  EXPECT_TRUE(launcher_.started.isEmpty());

  QMimeData mixed;
  mixed.setUrls({QUrl(QStringLiteral("https://example.org/c.vxg")), QUrl::fromLocalFile(a),
                 QUrl(QStringLiteral("ftp://example.org/d.vxg")), QUrl::fromLocalFile(b)});
  // Qt hands a drop to the widget that accepted the drag's entry.
  QDragEnterEvent mixedEnter(QPoint(10, 10), Qt::CopyAction, &mixed, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.get(), &mixedEnter);
  ASSERT_TRUE(mixedEnter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mixed, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.get(), &drop);
  EXPECT_TRUE(drop.isAccepted());
  // The files open once the drag source is done: after the event has returned.
  EXPECT_EQ(w->windowTitle(), TFPelmora::InitialCaption());
  // The open happens after the event returns, so the test polls up to about half a second for the
  // title to change.
  for (int i = 0; i < 50 && w->windowTitle() == TFPelmora::InitialCaption(); ++i) QTest::qWait(10);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("a.vxg - Página 1 de 2"));
  EXPECT_EQ(launcher_.started, QStringList{b});
  EXPECT_TRUE(Recorder().entries.empty());

  // Data without any address is no drop of files.
  QMimeData text;
  text.setText(QStringLiteral("/tmp/a.vxg"));
  QDragEnterEvent textEnter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  // The accepted flag is cleared first, so the check below reflects only the window's own choice
  // for data that has text but no addresses.
  textEnter.ignore();
  QApplication::sendEvent(w.get(), &textEnter);
  EXPECT_FALSE(textEnter.isAccepted());
}

TEST(InstanceArgumentsTest, NamesBecomeAbsoluteAndNeverTheSwitch) {
  EXPECT_EQ(InstanceArguments(QStringLiteral("/tmp/x y.vxg")), QStringList({QStringLiteral("/tmp/x y.vxg")}));
  EXPECT_EQ(InstanceArguments(QStringLiteral("rel.vxg")), QStringList({QDir::current().absoluteFilePath("rel.vxg")}));
  // The print switch "/p" is turned into "/./p", so a started instance reads it as a file in the
  // root folder, never as the switch; absolute names pass through unchanged and relative ones are
  // made absolute against the current folder.
  EXPECT_EQ(InstanceArguments(QStringLiteral("/p")), QStringList({QStringLiteral("/./p")}));
}

}  // namespace
}  // namespace pel
