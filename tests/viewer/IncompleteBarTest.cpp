// A report cut short opens with a bar between the toolbar and the page that says so; the
// sheet keeps all its room below it and no box waits for an answer.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "viewer/IncompleteBar.h"
#include "viewer/PelmoraMain.h"
#include "viewer/ViewerTestSupport.h"

namespace pel {
namespace {

using test::Recorder;

class IncompleteBarTest : public ::testing::Test {
 protected:
  void SetUp() override { Recorder().Clear(); }
  QString Example(const char* name, qint64 size) {
    const std::string bytes = test::ReadFileBytes(std::string(PELMORA_TEST_DATA) + "/../../examples/" + name);
    const QString path = dir_.filePath(QString::number(size) + "-" + name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), size < 0 ? static_cast<qint64>(bytes.size()) : size);
    return path;
  }
  QTemporaryDir dir_;
  test::FakeLauncher launcher_;
};

TEST_F(IncompleteBarTest, ACutReportShowsTheBarAboveThePageUntilAWholeOneOpens) {
  TFPelmora w(QStringList{}, &launcher_);
  w.resize(900, 700);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  TIncompleteBar& bar = w.IncompleteBar();
  EXPECT_FALSE(bar.isVisible());

  ASSERT_TRUE(w.OpenDocument(Example("informe.vxg", 11000)));
  QTest::qWait(20);
  ASSERT_TRUE(bar.isVisible());
  EXPECT_EQ(bar.Notice(), QStringLiteral("Documento incompleto o dañado: puede faltar contenido."));
  EXPECT_EQ(bar.Detail(),
            QStringLiteral("El fichero termina en la hoja 1, tras 16 objetos, sin cerrar la sección de objetos."));
  EXPECT_EQ(bar.accessibleName(), bar.Notice());
  // Above the page, never over it.
  const QRect barRect(bar.mapTo(&w, QPoint(0, 0)), bar.size());
  const QRect page(w.Imagen()->mapTo(&w, QPoint(0, 0)), w.Imagen()->size());
  EXPECT_LE(barRect.bottom(), page.top());
  EXPECT_FALSE(barRect.intersects(page));
  // What was read is shown, and nothing asked for an answer.
  EXPECT_EQ(w.Document().SheetCount(), 1);
  EXPECT_TRUE(Recorder().entries.empty());

  ASSERT_TRUE(w.OpenDocument(Example("resultados.vxg", -1)));
  QTest::qWait(20);
  EXPECT_FALSE(bar.isVisible());
  // A file that cannot be opened leaves the document shown, and its bar, as they were.
  ASSERT_TRUE(w.OpenDocument(Example("informe.vxg", 300)));
  EXPECT_TRUE(bar.isVisible());
  EXPECT_FALSE(w.OpenDocument(dir_.filePath("no-existe.vxg")));
  EXPECT_TRUE(bar.isVisible());

  // The cuts `vxg` and the batch are tested at: the window agrees on every one.
  for (qint64 cut : {9, 300, 5000, 11000, 22000}) {
    ASSERT_TRUE(w.OpenDocument(Example("informe.vxg", cut))) << cut;
    EXPECT_TRUE(bar.isVisible()) << cut;
    EXPECT_TRUE(w.OpenDocument(Example("informe.vxg", -1)));
    EXPECT_FALSE(bar.isVisible()) << cut;
  }
}

}  // namespace
}  // namespace pel
