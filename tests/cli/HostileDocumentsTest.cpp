// Hand-made hostile documents (tests/regressions/hostile_*.vxg) through `vxg` as a person
// or a file manager runs it: nothing they say reaches outside the scratch folder, they read
// no private file, and their scripts spend no more than the document's budget.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <string>

#include "common/TestSupport.h"

namespace pel {
namespace {

struct VxgRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

QString Regression(const char* name) { return QString(PELMORA_REGRESSIONS) + "/" + name; }

class HostileDocuments : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    for (const char* folder : {"home", "correo/adjuntos", "scratch", "tmp"}) ASSERT_TRUE(QDir(dir_.path()).mkpath(folder));
  }
  QString Path(const QString& name) const { return dir_.filePath(name); }
  // Copies a hostile document where mail puts it and runs vxg on it from that folder.
  VxgRun Run(const char* document, QStringList args) {
    const QString copy = Path("correo/adjuntos/") + document;
    QFile::remove(copy);
    EXPECT_TRUE(QFile::copy(Regression(document), copy));
    for (QString& a : args) a.replace("DOC", copy);
    QProcess p;
    p.setWorkingDirectory(Path("correo/adjuntos"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", Path("home"));
    env.insert("XDG_CACHE_HOME", Path("home/.cache"));
    env.insert("TMPDIR", Path("tmp"));
    p.setProcessEnvironment(env);
    p.start(QString(PELMORA_BIN_DIR) + "/vxg", args);
    VxgRun r;
    if (!p.waitForFinished(120000)) return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
  }
  // The files whose names begin with "hostile-probe" (any case) anywhere under `folder`.
  static QStringList Probes(const QString& folder) {
    QStringList found;
    QDir dir(folder);
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot)) {
      if (f.isDir()) found += Probes(f.filePath());
      else if (f.fileName().startsWith("hostile-probe", Qt::CaseInsensitive)) found << f.filePath();
    }
    return found;
  }
  QTemporaryDir dir_;
};

// Every command that runs a document's scripts, on a calculator that writes by absolute,
// climbing, working-folder and bare names, and on a pen width whose expression writes with
// no calculator at all.
TEST_F(HostileDocuments, WritesStayInTheScratchFolder) {
  const QStringList commands[] = {
      {"render", "DOC", "out.png"}, {"pdf", "DOC", "out.pdf"}, {"info", "DOC", "--calculate"}, {"text", "DOC"}};
  for (const char* document : {"hostile_writes_outside.vxg", "hostile_pen_width_block.vxg"}) {
    for (const QStringList& command : commands) {
      const QString what = QString(document) + " " + command.join(' ');
      QDir(Path("scratch")).removeRecursively();
      const VxgRun r = Run(document, command + QStringList{"--scratch-dir", Path("scratch")});
      EXPECT_EQ(r.exitCode, 0) << what.toStdString() << r.err;
      EXPECT_EQ(Probes(Path("correo")) + Probes(Path("home")) + Probes(PELMORA_BIN_DIR), QStringList())
          << what.toStdString();
      EXPECT_FALSE(QFile::exists("/tmp/hostile-probe-absolute.txt")) << what.toStdString();
      // The scripts did run: what they wrote is in the scratch folder.
      EXPECT_FALSE(Probes(Path("scratch")).isEmpty()) << what.toStdString();
    }
  }
  // Without --scratch-dir the scratch folder is private and goes at exit.
  const VxgRun r = Run("hostile_writes_outside.vxg", {"render", "DOC", "out.png"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Probes(Path("correo")) + Probes(Path("home")), QStringList());
  EXPECT_EQ(QDir(Path("tmp")).entryList({"vxg-scratch-*"}, QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(HostileDocuments, PreviewsRunNothing) {
  const VxgRun r = Run("hostile_writes_outside.vxg", {"thumbnail", "DOC", "vista.png", "--scratch-dir", Path("scratch")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Probes(dir_.path()), QStringList());
}

TEST_F(HostileDocuments, PrivateFilesAreNotRead) {
  const VxgRun r = Run("hostile_reads_private_files.vxg", {"text", "DOC"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.out, ::testing::HasSubstr("LEIDO:||"));
  EXPECT_THAT(r.out, ::testing::Not(::testing::HasSubstr("root")));
  EXPECT_THAT(r.out, ::testing::Not(::testing::HasSubstr("EXISTE")));
  EXPECT_THAT(r.out, ::testing::Not(::testing::HasSubstr("LIBRO")));
}

// Three endless calculators share the document's time: the command ends and says why,
// and the sheet is still written.
TEST_F(HostileDocuments, EndlessCalculatorsShareOneTimeBudget) {
  const VxgRun r = Run("hostile_endless_calculators.vxg", {"render", "DOC", "out.png", "--timeout", "1"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(QFile::exists(Path("correo/adjuntos/out.png")));
  EXPECT_THAT(r.err, ::testing::HasSubstr("Los cálculos del documento han agotado su tiempo (1 s): se muestra lo "
                                          "calculado hasta ese momento."));
  // The first calculator took the time; the two after it did not start.
  EXPECT_EQ(QString::fromStdString(r.err).count("tiempo de ejecución agotado"), 1) << r.err;
}

// A batch worker that outlives every budget (here none: --timeout 0) is stopped, and its
// file is reported among the failures.
TEST_F(HostileDocuments, BatchWorkersAreStoppedAfterTheirTime) {
  const VxgRun r = Run("hostile_endless_calculators.vxg",
                       {"pdf", "DOC", "--out-dir", Path("pdf"), "--timeout", "0", "--kill-after", "2", "--jobs", "1"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_THAT(r.err, ::testing::HasSubstr("hostile_endless_calculators.vxg: stopped after 2 s, the longest a worker may take"));
}

TEST_F(HostileDocuments, MessageBoxesAreSummedUpAfterTheFifth) {
  const VxgRun r = Run("hostile_message_boxes.vxg", {"render", "DOC", "out.png"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::string messages;
  for (const QString& line : QString::fromStdString(r.err).split('\n'))
    if (!line.startsWith("QStandardPaths")) messages += line.toStdString() + "\n";
  EXPECT_EQ(messages,
            "Mensaje 1\nMensaje 2\nMensaje 3\nMensaje 4\nMensaje 5\n\n"
            "(Y 45 mensajes más de los cálculos de este documento, que no se muestran.)\n\n");
}

TEST_F(HostileDocuments, BadOptionsAreUsageErrors) {
  for (const QStringList& args : {QStringList{"render", "DOC", "out.png", "--timeout", "x"},
                                  QStringList{"text", "DOC", "--trust-dir"}}) {
    const VxgRun r = Run("hostile_message_boxes.vxg", args);
    EXPECT_EQ(r.exitCode, 64) << args.join(' ').toStdString();
  }
}

}  // namespace
}  // namespace pel
