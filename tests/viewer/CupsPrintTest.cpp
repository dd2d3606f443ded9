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
#include <unistd.h>

#include "viewer/ViewerTestSupport.h"

namespace pel {
namespace {

const char kCupsd[] = "/usr/sbin/cupsd";
const char kLpadmin[] = "/usr/sbin/lpadmin";
const char kCupsdisable[] = "/usr/sbin/cupsdisable";

bool WriteText(const QString& path, const QString& text) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write(text.toUtf8());
  return true;
}

class PrivateCups {
 public:
  PrivateCups() {
    dir_.setAutoRemove(true);
    root_ = dir_.path();
    QFile::setPermissions(root_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                     QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    for (const char* sub : {"spool", "cache", "state", "log", "tmp", "runtime"}) QDir(root_).mkpath(sub);
    QFile::setPermissions(Path("tmp"), QFile::Permissions(0x7777));
    QFile::setPermissions(Path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  ~PrivateCups() {
    if (cupsd_.state() != QProcess::NotRunning) {
      cupsd_.terminate();
      if (!cupsd_.waitForFinished(5000)) {
        cupsd_.kill();
        cupsd_.waitForFinished(5000);
      }
    }
  }

  QString Path(const QString& name) const { return root_ + QLatin1Char('/') + name; }
  QString Socket() const { return Path(QStringLiteral("cups.sock")); }

  // Starts the scheduler and one default queue; the failure reason, empty on success.
  QString Start() {
    const QString conf = QStringLiteral(
        "Listen %1\nLogLevel warn\nDirtyCleanInterval 0\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
        "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
        "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
        "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                             .arg(Socket());
    const QString files = QStringLiteral(
        "ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\nStateDir %1/state\nTempDir %1/tmp\n"
        "AccessLog %1/log/access_log\nErrorLog %1/log/error_log\nPageLog %1/log/page_log\nFileDevice Yes\n")
                              .arg(root_);
    if (!WriteText(Path("cupsd.conf"), conf) || !WriteText(Path("cups-files.conf"), files))
      return QStringLiteral("cannot write the configuration");
    cupsd_.setWorkingDirectory(root_);
    cupsd_.setProcessChannelMode(QProcess::MergedChannels);
    cupsd_.start(QString::fromLatin1(kCupsd), {QStringLiteral("-f"), QStringLiteral("-c"), Path("cupsd.conf"),
                                               QStringLiteral("-s"), Path("cups-files.conf")});
    if (!cupsd_.waitForStarted(10000)) return QStringLiteral("cupsd did not start");
    for (int i = 0; i < 100 && !QFileInfo::exists(Socket()); ++i) QTest::qWait(100);
    if (!QFileInfo::exists(Socket())) return QStringLiteral("cupsd opened no socket: ") + cupsd_.readAll();
    // The queue accepts jobs but does not print them, so every job stays in the spool
    // with its attributes and its document for the test to read.
    if (!Run(kLpadmin, {QStringLiteral("-p"), QStringLiteral("pelmora-test"), QStringLiteral("-E"),
                        QStringLiteral("-v"), QStringLiteral("file:///dev/null")}) ||
        !Run(kLpadmin, {QStringLiteral("-d"), QStringLiteral("pelmora-test")}) ||
        !Run(kCupsdisable, {QStringLiteral("pelmora-test")}))
      return QStringLiteral("setting up the queue failed");
    return {};
  }

  QProcessEnvironment Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CUPS_SERVER"), Socket());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path("runtime"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("PRINTER"));
    env.remove(QStringLiteral("LPDEST"));
    return env;
  }

 private:
  bool Run(const char* program, const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(Environment());
    p.start(QString::fromLatin1(program), args);
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }

  QTemporaryDir dir_;
  QString root_;
  QProcess cupsd_;
};

TEST(CupsPrintTest, SilentPrintingSendsEachFileAsItsOwnJob) {
  if (!QFileInfo::exists(kCupsd) || !QFileInfo::exists(kLpadmin) || !QFileInfo::exists(kCupsdisable)) GTEST_SKIP() << "CUPS (cups-daemon) is not installed";
  if (geteuid() != 0) GTEST_SKIP() << "a private CUPS scheduler needs root to run its backends";

  PrivateCups cups;
  const QString problem = cups.Start();
  ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();

  QTemporaryDir docs;
  const QString a = test::WriteDocument(docs.filePath(QStringLiteral("a.vxg")), 2);
  const QString missing = docs.filePath(QStringLiteral("falta.vxg"));
  const QString b = test::WriteDocument(docs.filePath(QStringLiteral("b con espacios.vxg")), 3, 29.7, 21);

  QProcess pelmora;
  pelmora.setProcessEnvironment(cups.Environment());
  pelmora.start(QStringLiteral(PELMORA_BIN_DIR "/pelmora"), {QStringLiteral("/p"), a, missing, b});
  ASSERT_TRUE(pelmora.waitForFinished(60000));
  EXPECT_EQ(pelmora.exitCode(), 0);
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
