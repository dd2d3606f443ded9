// `vxg` as command-line users expect it, run as processes: help and version on standard
// output with status 0, the render format from the output's extension, one side keeping
// the page's proportions, errors naming the path, `info --no-points` and `text`.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <string>

#include "common/TestSupport.h"

namespace pel {
namespace {

// The exit code stays -1 when the process does not finish within the time limit, and then both
// streams stay empty too; -2 marks a crash rather than a status.
struct VxgRun {
  int exitCode = -1;
  std::string out, err;
};

// Starts the built `vxg` with the given environment, the caller's own by default, and waits up to
// a minute. Output is read only after the process ends, so each stream holds everything written.
VxgRun Vxg(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess p;
  // Set before start, because the child takes its environment when it is launched; the quiet-notes
  // test relies on this to remove variables.
  p.setProcessEnvironment(env);
  p.start(QString(PELMORA_BIN_DIR) + "/vxg", args);
  VxgRun r;
  if (!p.waitForFinished(60000)) return r;
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
  r.out = p.readAllStandardOutput().toStdString();
  r.err = p.readAllStandardError().toStdString();
  return r;
}

// A fixture of the test data, through the shared test support path.
QString Data(const char* name) { return QString::fromStdString(test::DataPath(name)); }
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Each test gets a fresh temporary directory for its outputs; SetUp stops the test if it cannot be
// made.
class VxgConventions : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString Path(const char* name) const { return dir_.filePath(name); }
  QTemporaryDir dir_;
};

TEST_F(VxgConventions, HelpAndVersion) {
  struct Row {
    QStringList args;
    int exitCode;
    const char* out;  // in stdout ("" when stdout must be empty)
    const char* err;  // in stderr ("" when stderr must be empty)
  };
  // Help anywhere after the command, even after a file as in `info x.vxg --help`, still wins with
  // status 0. No command, or an unknown one, ends with 64 and the usage or reason on stderr.
  const Row rows[] = {
      {{"--help"}, 0, "usage: vxg COMMAND", ""},
      {{"-h"}, 0, "vxg text FILE", ""},
      {{"--version"}, 0, "vxg ", ""},
      {{"render", "--help"}, 0, "usage: vxg render FILE", ""},
      {{"info", "x.vxg", "--help"}, 0, "usage: vxg info FILE", ""},
      {{"text", "-h"}, 0, "usage: vxg text FILE", ""},
      {{}, 64, "", "usage: vxg COMMAND"},
      {{"ver"}, 64, "", "unknown command 'ver'"},
  };
  for (const Row& row : rows) {
    const VxgRun r = Vxg(row.args);
    const std::string label = row.args.join(' ').toStdString();
    EXPECT_EQ(r.exitCode, row.exitCode) << label;
    // Tests the first character, so an empty expectation means stdout must be exactly empty rather
    // than merely containing "".
    if (*row.out) {
      EXPECT_TRUE(Has(r.out, row.out)) << label << ": " << r.out;
    } else {
      EXPECT_EQ(r.out, "") << label;
    }
    if (*row.err) {
      EXPECT_TRUE(Has(r.err, row.err)) << label << ": " << r.err;
    }
  }
}

TEST_F(VxgConventions, RenderTakesItsFormatAndSizeFromTheRequest) {
  struct Row {
    const char* out;
    QStringList options;
    const char* format;  // what QImageReader finds; nullptr: refused with 64
    QSize size;
  };
  // Whether webp can be written depends on the Qt image plugins present; without one, the row
  // expects the refusal instead.
  const bool webp = QImageWriter::supportedImageFormats().contains("webp");
  // The fixture page is 21 x 29.7, so the default long side of 1414 is 1000 * 29.7 / 21 = 1414.3,
  // rounded. A width of 500 gives 707.1, so 707; a height of 707 gives 499.9, so 500; both sides
  // given are kept as they are. Extensions match case-insensitively, and a name with none gets
  // png.
  const Row rows[] = {
      {"a.png", {}, "png", {1000, 1414}},
      {"a.JPG", {}, "jpeg", {1000, 1414}},
      {"b.jpeg", {"--width", "500"}, "jpeg", {500, 707}},
      {"c.png", {"--height", "707"}, "png", {500, 707}},
      {"d.png", {"--width", "300", "--height", "300"}, "png", {300, 300}},
      {"e.webp", {}, webp ? "webp" : nullptr, {1000, 1414}},
      {"f.bmp", {}, nullptr, {}},
      {"sin-extension", {}, "png", {1000, 1414}},
  };
  for (const Row& row : rows) {
    const QString out = Path(row.out);
    const VxgRun r = Vxg(QStringList{"render", Data("obj_primitives.vxg"), out} + row.options);
    // A refused format must leave no file behind and must name the output path.
    if (!row.format) {
      EXPECT_EQ(r.exitCode, 64) << row.out;
      EXPECT_TRUE(Has(r.err, out.toStdString())) << r.err;
      EXPECT_FALSE(QFile::exists(out)) << row.out;
      continue;
    }
    ASSERT_EQ(r.exitCode, 0) << row.out << ": " << r.err;
    // QImageReader reports the format it detects in the written file, so the check covers what was
    // actually encoded.
    QImageReader reader(out);
    EXPECT_EQ(reader.format(), QByteArray(row.format)) << row.out;
    EXPECT_EQ(reader.size(), row.size) << row.out;
  }
}

TEST_F(VxgConventions, ALyingPageRendersLyingByDefault) {
  std::string bytes = test::ReadFileBytes(test::DataPath("obj_primitives.vxg"));
  const std::string portrait = "[TAM]\r\n21\r\n29.7\r\n";
  // The fixture stores its size as CR LF lines; the assert stops the test if that layout is not
  // found.
  const size_t at = bytes.find(portrait);
  ASSERT_NE(at, std::string::npos);
  // Exchanging width and height gives a 29.7 x 21 landscape page. The long side stays 1414, and
  // width 297 gives 297 * 21 / 29.7 = 210.
  bytes.replace(at, portrait.size(), "[TAM]\r\n29.7\r\n21\r\n");
  QFile f(Path("apaisado.vxg"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes.data(), static_cast<qint64>(bytes.size()));
  // Closed so the bytes are on disk before `vxg` reads the file.
  f.close();
  const VxgRun r = Vxg({"render", f.fileName(), Path("h.png")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(QImage(Path("h.png")).size(), QSize(1414, 1000));
  const VxgRun one = Vxg({"render", f.fileName(), Path("i.png"), "--width", "297"});
  ASSERT_EQ(one.exitCode, 0) << one.err;
  EXPECT_EQ(QImage(Path("i.png")).size(), QSize(297, 210));
}

// Three statuses are checked: a missing input ends with 1, a sheet number past the end with 64,
// and an output whose directory does not exist with 2. Each message names the path involved.
TEST_F(VxgConventions, ErrorsNameThePathTheyConcern) {
  const QString missing = Path("no-hay.vxg");
  for (const QStringList& args : {QStringList{"render", missing, Path("x.png")}, QStringList{"text", missing},
                                  QStringList{"info", missing}}) {
    const VxgRun r = Vxg(args);
    EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString();
    EXPECT_TRUE(Has(r.err, missing.toStdString())) << r.err;
  }
  const VxgRun sheet = Vxg({"render", Data("obj_primitives.vxg"), Path("x.png"), "--page", "3"});
  EXPECT_EQ(sheet.exitCode, 64);
  EXPECT_TRUE(Has(sheet.err, "obj_primitives.vxg")) << sheet.err;
  const VxgRun unwritable = Vxg({"render", Data("obj_primitives.vxg"), Path("falta/x.png")});
  EXPECT_EQ(unwritable.exitCode, 2);
  EXPECT_TRUE(Has(unwritable.err, Path("falta/x.png").toStdString())) << unwritable.err;
}

// Leaving out points and outlines keeps the cells and still yields parseable JSON, and the output
// is strictly shorter.
TEST_F(VxgConventions, InfoWithoutPoints) {
  const VxgRun full = Vxg({"info", Data("table_results.vxg")});
  const VxgRun brief = Vxg({"info", Data("table_results.vxg"), "--no-points"});
  ASSERT_EQ(full.exitCode, 0);
  ASSERT_EQ(brief.exitCode, 0);
  EXPECT_TRUE(Has(full.out, "\"points\""));
  EXPECT_TRUE(Has(full.out, "\"outline\""));
  EXPECT_FALSE(Has(brief.out, "\"points\""));
  EXPECT_FALSE(Has(brief.out, "\"outline\""));
  EXPECT_TRUE(Has(brief.out, "\"cells\""));
  EXPECT_FALSE(QJsonDocument::fromJson(QByteArray::fromStdString(brief.out)).isNull());
  EXPECT_LT(brief.out.size(), full.out.size());
}

TEST_F(VxgConventions, TextPrintsTheTextsInReadingOrderAsUtf8) {
  const VxgRun r = Vxg({"text", Data("table_results.vxg")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The heading above the table comes first; accented letters arrive as UTF-8.
  EXPECT_EQ(r.out.rfind("Resultados del ensayo\n", 0), 0u) << r.out;
  EXPECT_TRUE(Has(r.out, "Resistencia a compresi\xC3\xB3n")) << r.out;
  EXPECT_LT(r.out.find("Resistencia"), r.out.find("Media: 31,8")) << r.out;

  const VxgRun bad = Vxg({"text", Data("table_results.vxg"), "--page", "9"});
  EXPECT_EQ(bad.exitCode, 64);
  EXPECT_TRUE(Has(bad.err, "table_results.vxg")) << bad.err;
}

// Cron, ssh and containers run without XDG_RUNTIME_DIR; Qt's note about it (and its other
// notes) is for developers, shown only with PELMORA_DEBUG=1.
TEST_F(VxgConventions, QtKeepsItsNotesToItself) {
  // XDG_RUNTIME_DIR is removed to provoke Qt's note. PELMORA_DEBUG is removed in case the caller's
  // shell sets it; otherwise the quiet run could show notes.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("XDG_RUNTIME_DIR");
  env.remove("PELMORA_DEBUG");
  const VxgRun quiet = Vxg({"render", Data("table_results.vxg"), Path("hoja.png")}, env);
  EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");
  // The second run shows that the note was really produced and filtered, not simply absent; it
  // overwrites the same output.
  env.insert("PELMORA_DEBUG", "1");
  const VxgRun debug = Vxg({"render", Data("table_results.vxg"), Path("hoja.png")}, env);
  EXPECT_EQ(debug.exitCode, 0) << debug.err;
  EXPECT_TRUE(Has(debug.err, "XDG_RUNTIME_DIR")) << debug.err;
}

}  // namespace
}  // namespace pel
