// The two programs as a user starts them: `pelmora /p` headless and `vxg pdf`.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "viewer/ViewerTestSupport.h"

namespace pel {
namespace {

// exitCode stays -1 on a timeout and is set to -1 on a crash; out and err hold both streams
// decoded as UTF-8.
struct ProgramRun {
  int exitCode = -1;
  QString out;
  QString err;
};

// PELMORA_BIN_DIR must be a string literal; it joins "/" at compile time.
QString Binary(const char* name) { return QStringLiteral(PELMORA_BIN_DIR "/") + QLatin1String(name); }

// Runs a program with no display and no print queue reachable, so nothing can wait for a
// person or reach a real printer.
ProgramRun Start(const char* program, const QStringList& args) {
  ProgramRun r;
  const QString path = Binary(program);
  // EXPECT, not ASSERT: a missing binary fails the test, but the run goes on, fails to start and
  // is reported as not finished.
  EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString() << " is not built";
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  // No scheduler listens on this path, so CUPS in the child sees a machine without printers.
  env.insert(QStringLiteral("CUPS_SERVER"), QStringLiteral("/nonexistent/pelmora-test.sock"));
  // A private runtime folder keeps Qt from warning about a missing one on stderr.
  static QTemporaryDir runtime;
  // One folder shared by every run in this binary (static), made owner-only as Qt requires of
  // XDG_RUNTIME_DIR.
  QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(path, args);
  // After 60 seconds the child is killed and reaped before the failure is recorded; r goes back
  // with exitCode -1.
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    ADD_FAILURE() << program << " did not finish";
    return r;
  }
  // A crash maps to -1, so it never matches an expected code.
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

class ProgramsTest : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir_.filePath(name); }
  QTemporaryDir dir_;
};

// /p with nothing to print must end with exit 0 and nothing at all on stderr.
TEST_F(ProgramsTest, SilentPrintingWithoutFilesEndsAtOnce) {
  const ProgramRun r = Start("pelmora", {QStringLiteral("/p")});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}

// Printing unattended, nothing printed is a failure the caller must see.
TEST_F(ProgramsTest, SilentPrintingReportsEveryProblemOnStandardErrorAndFailsWhenAnyFileDidNotPrint) {
  const QString a = test::WriteDocument(Path("a.vxg"), 1);
  const QString missing = Path("falta.vxg");
  // One printable one-page document and one missing path: both problems must reach stderr, and the
  // run exits 1.
  const ProgramRun r = Start("pelmora", {QStringLiteral("/p"), a, missing});
  EXPECT_EQ(r.exitCode, 1);
  // No queue is reachable: the job is refused with the printer's message, never dropped.
  EXPECT_TRUE(r.err.contains(QStringLiteral("Problemas con la impresora seleccionada\n\nNo hay ninguna impresora instalada.")))
      << r.err.toStdString();
  EXPECT_TRUE(r.err.contains(QStringLiteral("No encuentro el fichero solicitado:\n") + missing)) << r.err.toStdString();
}

TEST_F(ProgramsTest, TheViewerNeedsADisplay) {
  // /P asks for the windowed viewer; with no display it exits 1 and names the headless form in its
  // hint.
  const ProgramRun r = Start("pelmora", {QStringLiteral("/P")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains(QStringLiteral("pelmora /p"))) << r.err.toStdString();
}

TEST_F(ProgramsTest, TheViewersHelpVersionAndBadOptionsNeedNoDisplay) {
  struct Row {
    QStringList args;
    int exitCode;
    const char* out;  // contained in stdout
    const char* err;  // contained in stderr
  };
  // Exit 2 rows are command-line errors whose stderr names the option. An empty expected string is
  // contained in any output, so that stream goes unchecked.
  const Row rows[] = {
      {{"--help"}, 0, "pelmora [--page N] [FICHERO...]", ""},
      {{"--version"}, 0, "(Ver. 10/2020)", ""},
      {{"--page", "cero", "a.vxg"}, 2, "", "--page"},
      {{"--abrir"}, 2, "", "--abrir"},
  };
  for (const Row& row : rows) {
    const ProgramRun r = Start("pelmora", row.args);
    const std::string label = row.args.join(' ').toStdString();
    EXPECT_EQ(r.exitCode, row.exitCode) << label;
    EXPECT_TRUE(r.out.contains(QString::fromUtf8(row.out))) << label << ": " << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(row.err))) << label << ": " << r.err.toStdString();
    // For successful rows stderr must be wholly empty, not merely contain "".
    if (row.exitCode == 0) {
      EXPECT_TRUE(r.err.isEmpty()) << label << ": " << r.err.toStdString();
    }
  }
}

TEST_F(ProgramsTest, VxgPdfWritesOnePagePerSheet) {
  const QString portrait = test::WriteDocument(Path("tres.vxg"), 3);
  ProgramRun r = Start("vxg", {QStringLiteral("pdf"), portrait, Path("tres.pdf")});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(test::PdfPageCount(Path("tres.pdf")), 3);
  double w = 0, h = 0;
  ASSERT_TRUE(test::PdfFirstPageSize(Path("tres.pdf"), w, h));
  // A4 in points: 21 / 2.54 * 72 ≈ 595.3 and 29.7 / 2.54 * 72 ≈ 841.9, with 1.5 points of slack.
  EXPECT_NEAR(w, 21 / 2.54 * 72, 1.5);
  EXPECT_NEAR(h, 29.7 / 2.54 * 72, 1.5);

  // Width 29.7 by height 21 gives landscape sheets, so the PDF page swaps its sides; --resolution
  // 150 must not change the size in points.
  const QString landscape = test::WriteDocument(Path("apaisado.vxg"), 2, 29.7, 21);
  r = Start("vxg", {QStringLiteral("pdf"), landscape, Path("apaisado.pdf"), QStringLiteral("--resolution"),
                    QStringLiteral("150")});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(test::PdfPageCount(Path("apaisado.pdf")), 2);
  ASSERT_TRUE(test::PdfFirstPageSize(Path("apaisado.pdf"), w, h));
  EXPECT_NEAR(w, 29.7 / 2.54 * 72, 1.5);
  EXPECT_NEAR(h, 21 / 2.54 * 72, 1.5);
}

TEST_F(ProgramsTest, VxgPdfRefusesBadArguments) {
  const QString doc = test::WriteDocument(Path("a.vxg"), 1);
  struct Case {
    QStringList args;
    int exitCode;
  };
  // 64 for arguments that are missing, empty, zero or not a number; 1 for an input file that does
  // not exist.
  const Case cases[] = {
      {{QStringLiteral("pdf"), doc}, 64},
      {{QStringLiteral("pdf"), doc, Path("x.pdf"), QStringLiteral("--resolution")}, 64},
      {{QStringLiteral("pdf"), doc, Path("x.pdf"), QStringLiteral("--resolution"), QStringLiteral("0")}, 64},
      {{QStringLiteral("pdf"), doc, Path("x.pdf"), QStringLiteral("--resolution"), QStringLiteral("abc")}, 64},
      {{QStringLiteral("pdf"), Path("falta.vxg"), Path("x.pdf")}, 1},
  };
  for (const Case& c : cases) {
    const ProgramRun r = Start("vxg", c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
  }
  // None of the refused runs may leave an x.pdf behind.
  EXPECT_FALSE(QFileInfo::exists(Path("x.pdf")));
}

}  // namespace
}  // namespace pel
