// `cmake --install` of this build into a temporary prefix (with a blank in its name): the
// programs, the desktop entry naming them where they were put, the MIME package, the icons
// of the hicolor theme and the thumbnailer; the installed thumbnailer works, and a viewer
// started from that prefix finds its system entries and registers nothing for the user.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "common/TestSupport.h"
#include "viewer/FileTypes.h"

namespace pel {
namespace {

const QString kId = QStringLiteral("com.tarvex.Pelmora");

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString Value(const QByteArray& text, const QString& group, const QString& key) {
  QString current;
  for (const QByteArray& raw : text.split('\n')) {
    const QString line = QString::fromUtf8(raw);
    if (line.startsWith('[')) current = line.mid(1, line.size() - 2);
    else if (current == group && line.startsWith(key + '=')) return line.mid(key.size() + 1);
  }
  return QStringLiteral("<none>");
}

int RunProgram(const QString& program, const QStringList& args, QString* output = nullptr,
        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  if (!p.waitForFinished(120000)) return -1;
  if (output) *output = QString::fromUtf8(p.readAll());
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
}

TEST(InstallTree, PutsEverythingUnderThePrefixAndTheViewerRespectsIt) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString prefix = dir.filePath("mi prefijo");
  QString log;
  // Straight into the prefix, as `make install PREFIX=...` does, databases included.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("DESTDIR");
  ASSERT_EQ(RunProgram(PELMORA_CMAKE, {"--install", PELMORA_BUILD_DIR, "--prefix", prefix}, &log, env), 0)
      << log.toStdString();

  const QString share = prefix + "/share";
  for (const QString& f : {prefix + "/bin/pelmora", prefix + "/bin/vxg"})
    EXPECT_TRUE(QFileInfo(f).isExecutable()) << f.toStdString();
  QStringList files = {share + "/applications/" + kId + ".desktop", share + "/mime/packages/" + kId + ".xml",
                       share + "/thumbnailers/" + kId + ".thumbnailer",
                       share + "/icons/hicolor/scalable/apps/" + kId + ".svg"};
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    const QString png = share + QString("/icons/hicolor/%1x%1/apps/").arg(size) + kId + ".png";
    files << png;
    EXPECT_EQ(QImage(png).size(), QSize(size, size)) << png.toStdString();
  }
  for (const QString& f : files) EXPECT_GT(QFileInfo(f).size(), 0) << f.toStdString();

  const QByteArray entry = ReadAll(share + "/applications/" + kId + ".desktop");
  EXPECT_EQ(ExecProgram(Value(entry, "Desktop Entry", "Exec")), prefix + "/bin/pelmora");
  EXPECT_EQ(ExecProgram(Value(entry, "Desktop Action Print", "Exec")), prefix + "/bin/pelmora");
  EXPECT_TRUE(Value(entry, "Desktop Action Print", "Exec").endsWith(" /p %F"));
  // The installed entry is the one the viewer would write for itself at that place.
  EXPECT_EQ(entry, DesktopEntryText(prefix + "/bin/pelmora"));
  EXPECT_EQ(ReadAll(share + "/thumbnailers/" + kId + ".thumbnailer"), ThumbnailerText(prefix + "/bin/vxg"));
  EXPECT_EQ(ReadAll(share + "/mime/packages/" + kId + ".xml"), MimePackageText());
  const QString validate = QStandardPaths::findExecutable("desktop-file-validate");
  if (!validate.isEmpty()) {
    QString out;
    EXPECT_EQ(RunProgram(validate, {share + "/applications/" + kId + ".desktop"}, &out), 0) << out.toStdString();
  }
  if (!QStandardPaths::findExecutable("update-mime-database").isEmpty()) {
    EXPECT_TRUE(ReadAll(share + "/mime/globs2").contains("application/x-vxg:*.vxg"));
  }

  // The thumbnailer command as a file manager runs it, from the installed program.
  const QString thumbExec = Value(ReadAll(share + "/thumbnailers/" + kId + ".thumbnailer"), "Thumbnailer Entry", "Exec");
  const QString out = dir.filePath("preview.png");
  QString thumbLog;
  EXPECT_EQ(RunProgram(ExecProgram(thumbExec), {"thumbnail", "--size", "128", "--",
                                         QString::fromStdString(test::DataPath("obj_primitives.vxg")), out},
                &thumbLog),
            0)
      << thumbLog.toStdString();
  EXPECT_EQ(QImage(out).height(), 128);

  // The viewer started from the prefix, with the prefix among the system data folders.
  FileTypeSettings s;
  s.executable = prefix + "/bin/pelmora";
  s.thumbnailer = prefix + "/bin/vxg";
  s.dataHome = dir.filePath("home/data");
  s.configHome = dir.filePath("home/config");
  s.dataDirs = {share, "/usr/share"};
  s.configDirs = {dir.filePath("etc")};
  s.waitForTools = true;
  const FileTypeReport report = RegisterDocumentTypes(s);
  EXPECT_TRUE(report.systemEntriesInForce);
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("home")));
}

}  // namespace
}  // namespace pel
