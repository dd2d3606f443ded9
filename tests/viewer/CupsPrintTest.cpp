// `pelmora /p` against a real print system: a private CUPS scheduler on its own socket with
// one queue, started and stopped by the test. Each file must arrive as its own job, titled
// with its full path, holding one PDF page per sheet.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include "viewer/PrivateCups.h"
#include "viewer/ViewerTestSupport.h"

namespace pel {
namespace {

using test::PrivateCups;

TEST(CupsPrintTest, SilentPrintingSendsEachFileAsItsOwnJob) {
  if (const QString why = PrivateCups::Unavailable(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();

  PrivateCups cups;
  const QString problem = cups.Start();
  ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
  ASSERT_TRUE(cups.AddQueue(QStringLiteral("pelmora-test"), true));

  QTemporaryDir docs;
  const QString a = test::WriteDocument(docs.filePath(QStringLiteral("a.vxg")), 2);
  const QString missing = docs.filePath(QStringLiteral("falta.vxg"));
  const QString b = test::WriteDocument(docs.filePath(QStringLiteral("b con espacios.vxg")), 3, 29.7, 21);

  QProcess pelmora;
  pelmora.setProcessEnvironment(cups.Environment());
  pelmora.start(QStringLiteral(PELMORA_BIN_DIR "/pelmora"), {QStringLiteral("/p"), a, missing, b});
  ASSERT_TRUE(pelmora.waitForFinished(60000));
  // Both documents printed, but one file was missing.
  EXPECT_EQ(pelmora.exitCode(), 1);
  const QString err = QString::fromUtf8(pelmora.readAllStandardError());
  EXPECT_TRUE(err.contains(QStringLiteral("No encuentro el fichero solicitado:\n") + missing)) << err.toStdString();
  EXPECT_FALSE(err.contains(QStringLiteral("Problemas con la impresora"))) << err.toStdString();

  // The scheduler keeps every accepted job in its spool: a control file with the job's
  // attributes and the document itself.
  const QString spool = cups.Path(QStringLiteral("spool"));
  for (int i = 0; i < 100 && !QFileInfo::exists(spool + "/c00002"); ++i) QTest::qWait(100);
  const struct {
    const char* control;
    const char* data;
    QString title;
    int pages;
  } jobs[] = {{"c00001", "d00001-001", a, 2}, {"c00002", "d00002-001", b, 3}};
  for (const auto& job : jobs) {
    QFile control(spool + QLatin1Char('/') + QLatin1String(job.control));
    ASSERT_TRUE(control.open(QIODevice::ReadOnly)) << job.control;
    EXPECT_TRUE(control.readAll().contains(job.title.toUtf8())) << job.title.toStdString();
    EXPECT_EQ(test::PdfPageCount(spool + QLatin1Char('/') + QLatin1String(job.data)), job.pages) << job.data;
  }
  double w = 0, h = 0;
  ASSERT_TRUE(test::PdfFirstPageSize(spool + "/d00002-001", w, h));
  EXPECT_GT(w, h);  // the landscape document went out on landscape pages
  EXPECT_FALSE(QFileInfo::exists(spool + "/c00003"));
}

}  // namespace
}  // namespace pel
