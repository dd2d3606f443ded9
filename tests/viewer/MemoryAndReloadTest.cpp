// What the window keeps between runs (place per document, recent files, the open dialog's
// folder) and how it follows a file that changes on disk, driven on the real window.
#include <gtest/gtest.h>

#include <functional>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "drawing/Glaser.h"
#include "viewer/DocumentWatcher.h"
#include "viewer/PelmoraMain.h"
#include "viewer/ViewerMemory.h"
#include "viewer/ViewerTestSupport.h"

namespace pel {
namespace {

using test::FakeLauncher;
using test::Recorder;

class MemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Recorder().Clear();
    // A settings folder of this test alone: the second start must find what the first left.
    for (QSettings::Format f : {QSettings::NativeFormat, QSettings::IniFormat})
      QSettings::setPath(f, QSettings::UserScope, settings_.path());
  }

  // A window as the program makes it: with memory when `memory` is given.
  std::unique_ptr<TFPelmora> Start(QStringList arguments, ViewerMemory* memory) {
    auto w = std::make_unique<TFPelmora>(std::move(arguments), &launcher_);
    w->SetMemory(memory);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->FirstActivationPending(); }, 2000));
    return w;
  }
  QString Path(const QString& name) const { return dir_.filePath(name); }

  QTemporaryDir settings_;
  QTemporaryDir dir_;
  FakeLauncher launcher_;
};

TEST_F(MemoryTest, TheSecondStartReopensWhereTheReaderLeft) {
  const QString five = test::WriteDocument(Path("cinco.vxg"), 5);
  const QString two = test::WriteDocument(Path("dos.vxg"), 2);
  double zoom = 0;
  double centreY = 0;
  {
    ViewerMemory memory;
    auto w = Start({five}, &memory);
    QTest::keyClick(w.get(), Qt::Key_End);
    QTest::keyClick(w.get(), Qt::Key_Up);  // sheet 4
    QTest::keyClick(w.get(), Qt::Key_Plus);
    QTest::keyClick(w.get(), Qt::Key_Space);
    zoom = w->Surface().Zoom;
    centreY = w->Surface().ViewCentreY;
    // Another document opened afterwards keeps its own place; the first is remembered
    // when it is left, the second when the window closes.
    ASSERT_TRUE(w->OpenDocument(two));
    QTest::keyClick(w.get(), Qt::Key_End);
    w->close();
  }
  ViewerMemory memory;
  EXPECT_EQ(memory.RecentFiles(), (QStringList{two, five}));

  auto w = Start({five}, &memory);
  EXPECT_EQ(w->Document().CurrentSheetNumber, 4);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("cinco.vxg - Página 4 de 5"));
  EXPECT_DOUBLE_EQ(w->Surface().Zoom, zoom);
  EXPECT_NEAR(w->Surface().ViewCentreY, centreY, 1e-6);
  EXPECT_TRUE(w->BtnZoomUp()->isChecked());
  EXPECT_EQ(w->OpenDialogFolder(), QFileInfo(five).absolutePath());

  // The list under Abrir, most recent first; choosing an entry opens it at its place.
  QMenu* menu = w->RecentMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(w->EdAbrir()->menu(), menu);
  EXPECT_EQ(w->EdAbrir()->defaultAction(), w->AcAbrir()) << "a click on the button still opens the dialog";
  emit menu->aboutToShow();
  // The two files, then below a line the trusted certificates' and folders' entries.
  ASSERT_EQ(menu->actions().size(), 5);
  EXPECT_TRUE(menu->actions()[2]->isSeparator());
  EXPECT_EQ(menu->actions()[3], w->AcRaices());
  EXPECT_EQ(menu->actions()[4], w->AcCarpetas());
  EXPECT_EQ(menu->actions()[0]->data().toString(), five);
  EXPECT_EQ(menu->actions()[1]->data().toString(), two);
  EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("&2 dos.vxg"));
  menu->actions()[1]->trigger();
  EXPECT_EQ(w->Document().SheetCount(), 2);
  EXPECT_EQ(w->Document().CurrentSheetNumber, 2);
  EXPECT_TRUE(Recorder().entries.empty());
}

TEST_F(MemoryTest, ForgetsNothingItCannotUseAndSurvivesBadValues) {
  const QString file = test::WriteDocument(Path("tres.vxg"), 3);
  {
    ViewerMemory memory;
    DocumentPlace place;
    place.sheet = 9;  // the document has since lost sheets
    place.zoom = 1e9;
    place.pageWidthView = false;
    memory.Remember(file, place);
    memory.Remember(Path("borrado.vxg"), DocumentPlace{});
  }
  ViewerMemory memory;
  // A file that no longer exists is not offered.
  EXPECT_EQ(memory.RecentFiles(), QStringList{file});
  EXPECT_EQ(memory.LastFolder(), QFileInfo(Path("borrado.vxg")).absolutePath());
  auto w = Start({file}, &memory);
  EXPECT_EQ(w->Document().CurrentSheetNumber, 3);
  EXPECT_DOUBLE_EQ(w->Surface().Zoom, 64.0);
  EXPECT_TRUE(w->BtnZoomAll()->isChecked());
  // --page wins over the remembered sheet.
  auto again = std::make_unique<TFPelmora>(QStringList{file}, &launcher_);
  again->SetMemory(&memory);
  again->SetStartPage(2);
  again->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !again->FirstActivationPending(); }, 2000));
  EXPECT_EQ(again->Document().CurrentSheetNumber, 2);
}

TEST_F(MemoryTest, WithoutMemoryTheWindowIsAsBefore) {
  auto w = Start({}, nullptr);
  EXPECT_EQ(w->RecentMenu(), nullptr);
  EXPECT_EQ(w->EdAbrir()->menu(), nullptr);
  EXPECT_EQ(w->EdAbrir()->popupMode(), QToolButton::DelayedPopup);
  EXPECT_TRUE(w->OpenDialogFolder().isEmpty());
}

// ---- reload on change -------------------------------------------------------------------

class ReloadTest : public MemoryTest {
 protected:
  static bool WaitFor(const std::function<bool()>& done, int ms = 5000) { return QTest::qWaitFor(done, ms); }
  static QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  static void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
};

TEST_F(ReloadTest, AChangedFileReloadsAtTheSameSheetAndZoom) {
  const QString file = test::WriteDocument(Path("informe.vxg"), 2);
  auto w = Start({file}, nullptr);
  QTest::keyClick(w.get(), Qt::Key_PageDown);
  QTest::keyClick(w.get(), Qt::Key_Plus);
  const double zoom = w->Surface().Zoom;
  int replaced = 0;
  QObject::connect(w.get(), &TFPelmora::DocumentReplaced, [&] { ++replaced; });

  test::WriteDocument(file, 4);
  ASSERT_TRUE(WaitFor([&] { return w->Document().SheetCount() == 4; }));
  EXPECT_EQ(w->Document().CurrentSheetNumber, 2);
  EXPECT_DOUBLE_EQ(w->Surface().Zoom, zoom);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("informe.vxg - Página 2 de 4"));

  // Written elsewhere and renamed over it, as many programs save: still followed.
  const QString copy = test::WriteDocument(Path("informe.tmp"), 3);
  ASSERT_TRUE(QFile::remove(file));
  ASSERT_TRUE(QFile::rename(copy, file));
  ASSERT_TRUE(WaitFor([&] { return w->Document().SheetCount() == 3; }));
  // And once more after that replacement.
  test::WriteDocument(file, 5);
  ASSERT_TRUE(WaitFor([&] { return w->Document().SheetCount() == 5; }));
  EXPECT_EQ(replaced, 3);
  EXPECT_TRUE(Recorder().entries.empty());
}

TEST_F(ReloadTest, AHalfWrittenOrDamagedFileKeepsTheDocumentShownWithoutBoxes) {
  const QString file = test::WriteDocument(Path("informe.vxg"), 2);
  const QByteArray whole = Bytes(test::WriteDocument(Path("tres.vxg"), 3));
  const QByteArray damaged = Bytes(QString::fromStdString(test::DataPath("doc_damaged_records.vxg")));
  ASSERT_FALSE(damaged.isEmpty());
  auto w = Start({file}, nullptr);
  QTest::keyClick(w.get(), Qt::Key_PageDown);

  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"cut in the middle", whole.left(whole.size() / 2)},
      {"cut before its last line", whole.left(whole.lastIndexOf("[/OBJECTS]"))},
      {"empty", QByteArray()},
      {"with a damaged record", damaged},
  };
  for (const auto& c : cases) {
    Write(file, c.bytes);
    QTest::qWait(TDocumentWatcher::kSettleMs * 3);
    EXPECT_EQ(w->Document().SheetCount(), 2) << c.what;
    EXPECT_EQ(w->Document().CurrentSheetNumber, 2) << c.what;
    EXPECT_TRUE(Recorder().entries.empty()) << c.what << ": " << (Recorder().Texts().empty() ? "" : Recorder().Texts()[0]);
    Recorder().Clear();
  }
  // Once the writer is done the new document shows.
  Write(file, whole);
  ASSERT_TRUE(WaitFor([&] { return w->Document().SheetCount() == 3; }));
  EXPECT_EQ(w->Document().CurrentSheetNumber, 2);
  EXPECT_TRUE(Recorder().entries.empty());
}

TEST_F(ReloadTest, NoReloadUnderAnOpenDialog) {
  // A dialog (the print dialog, a message box shown while drawing) may be using the
  // document further up the stack: the reload waits until it closes.
  const QString file = test::WriteDocument(Path("informe.vxg"), 2);
  auto w = Start({file}, nullptr);
  QDialog dialog(w.get());
  dialog.setModal(true);
  dialog.show();
  ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
  test::WriteDocument(file, 3);
  QTest::qWait(TDocumentWatcher::kSettleMs * 4);
  EXPECT_EQ(w->Document().SheetCount(), 2);
  dialog.close();
  ASSERT_TRUE(WaitFor([&] { return w->Document().SheetCount() == 3; }));
}

}  // namespace
}  // namespace pel
