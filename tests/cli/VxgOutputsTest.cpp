// What `vxg` writes for other programs to read: every image format the render help and the
// README offer, read back by Qt's own readers, and the metadata of the PDF files it
// prints, read back by poppler's pdfinfo.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/TestSupport.h"

namespace pel {
namespace {

struct ProcessRun {
  int exitCode = -1;
  std::string out, err;
};

ProcessRun Start(const QString& program, const QStringList& args, const QString& folder = {}) {
  QProcess p;
  if (!folder.isEmpty()) p.setWorkingDirectory(folder);
  p.start(program, args);
  ProcessRun r;
  if (!p.waitForFinished(120000)) return r;
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
  r.out = p.readAllStandardOutput().toStdString();
  r.err = p.readAllStandardError().toStdString();
  return r;
}

ProcessRun Vxg(const QStringList& args, const QString& folder = {}) {
  return Start(QString(PELMORA_BIN_DIR) + "/vxg", args, folder);
}

class VxgOutputs : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString Path(const QString& name) const { return dir_.filePath(name); }
  // The header fixture with its header tree and its one rectangle changed; `bytes`
  // (Windows-1252) written at `name` below the test's folder.
  QString Document(const QString& name, const std::string& headerTree, bool redLeftHalf = false) {
    std::string bytes = test::ReadFileBytes(test::DataPath("header_copyright_tree.vxg"));
    const std::string tree = "<informe id=\"7\" tipo=\"a&amp;b\"><muestra>M-1</muestra><nota><![CDATA[x < y]]></nota></informe>";
    const size_t at = bytes.find(tree);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) bytes.replace(at, tree.size(), headerTree);
    if (redLeftHalf) {
      const std::string whole = "210000\r\n297000\r\nPEN\r\n1\r\n0\r\nBRUSH\r\n0\r\n0\r\n";
      const size_t r = bytes.find(whole);
      EXPECT_NE(r, std::string::npos);
      if (r != std::string::npos) bytes.replace(r, whole.size(), "105000\r\n297000\r\nPEN\r\n1\r\n0\r\nBRUSH\r\n255\r\n0\r\n");
    }
    const QString path = Path(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
  }
  QTemporaryDir dir_;
};

// "OUT.png|jpg|webp" in the usage line: the extensions the help offers.
QStringList HelpExtensions() {
  const ProcessRun help = Vxg({"render", "--help"});
  const QRegularExpressionMatch m =
      QRegularExpression(R"(OUT\.([a-z|]+))").match(QString::fromStdString(help.out));
  return m.hasMatch() ? m.captured(1).split('|') : QStringList();
}

// "(.png, .jpg, .webp)" on the README's render line.
QStringList ReadmeExtensions() {
  const QString readme =
      QString::fromStdString(test::ReadFileBytes(test::DataPath("../../README.md")));
  for (const QString& line : readme.split('\n')) {
    if (!line.startsWith("vxg render ")) continue;
    const QRegularExpressionMatch m = QRegularExpression(R"(\((\.[a-z]+(?:, \.[a-z]+)*)\))").match(line);
    if (!m.hasMatch()) continue;
    QStringList extensions = m.captured(1).split(", ");
    for (QString& e : extensions) e.remove(0, 1);
    return extensions;
  }
  return {};
}

bool Near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) <= 12 && std::abs(qGreen(a) - qGreen(b)) <= 12 &&
         std::abs(qBlue(a) - qBlue(b)) <= 12;
}

TEST_F(VxgOutputs, EveryOfferedImageFormatIsWrittenAndReadsBack) {
  const QStringList offered = HelpExtensions();
  ASSERT_FALSE(offered.isEmpty());
  EXPECT_EQ(ReadmeExtensions(), offered);
  const QString document = Document("mitad.vxg", "<informe/>", true);
  for (const QString& extension : offered) {
    const QString out = Path("hoja." + extension);
    const ProcessRun r = Vxg({"render", document, out, "--width", "400"});
    ASSERT_EQ(r.exitCode, 0) << extension.toStdString() << ": " << r.err;
    QImageReader reader(out);
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << extension.toStdString() << ": " << reader.errorString().toStdString();
    EXPECT_EQ(image.size(), QSize(400, 566)) << extension.toStdString();
    // The left half of the page is filled red, the right half is the white paper.
    EXPECT_TRUE(Near(image.pixel(100, 283), qRgb(255, 0, 0))) << extension.toStdString() << std::hex
                                                              << image.pixel(100, 283);
    EXPECT_TRUE(Near(image.pixel(300, 283), qRgb(255, 255, 255))) << extension.toStdString() << std::hex
                                                                  << image.pixel(300, 283);
  }
}

struct PdfInfo {
  std::string title, creator, producer, meta;
};

// pdfinfo's fields, in UTF-8 whatever the machine's locale.
PdfInfo ReadPdfInfo(const QString& pdf) {
  PdfInfo info;
  const ProcessRun r = Start("pdfinfo", {"-enc", "UTF-8", pdf});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");  // no syntax errors in the updated file
  for (const QString& line : QString::fromStdString(r.out).split('\n')) {
    const auto field = [&line](const char* name) {
      return line.mid(static_cast<qsizetype>(std::strlen(name)) + 1).trimmed().toStdString();
    };
    if (line.startsWith("Title:")) info.title = field("Title:");
    else if (line.startsWith("Creator:")) info.creator = field("Creator:");
    else if (line.startsWith("Producer:")) info.producer = field("Producer:");
  }
  info.meta = Start("pdfinfo", {"-meta", pdf}).out;
  return info;
}

std::string ProgramName() {
  const ProcessRun version = Vxg({"--version"});
  EXPECT_EQ(version.out.rfind("vxg ", 0), 0u) << version.out;
  std::string number = version.out.substr(4);
  while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
  return "Pelmora " + number;
}

TEST_F(VxgOutputs, PdfNamesTheDocumentsTitleAndThisProgram) {
  const std::string program = ProgramName();
  struct Row {
    const char* label;
    std::string tree;    // header tree, Windows-1252
    QString file;        // relative to the working folder
    QStringList options;
    std::string title;   // UTF-8
  };
  const Row rows[] = {
      // The first title element in document order, at any depth and in any case.
      {"title element",
       "<informe><datos><TITULO> An\xE1lisis de agua n\xBA 7 </TITULO></datos><title>Otro</title></informe>",
       "con-titulo.vxg", {}, "Análisis de agua nº 7"},
      {"title element, PDF/A",
       "<informe><Title>Control &amp; calidad</Title></informe>", "pdfa.vxg", {"--pdfa"}, "Control & calidad"},
      // Without one: the file name as given, without its folder.
      {"no title element", "<informe><titulillo>no</titulillo><titulo/></informe>", "mix/a/x.vxg", {}, "x.vxg"},
      {"no title element, PDF/A", "<informe/>", "mix/a/x.vxg", {"--pdfa"}, "x.vxg"},
  };
  for (const Row& row : rows) {
    Document(row.file, row.tree);
    const QString pdf = Path("salida.pdf");
    QFile::remove(pdf);
    const ProcessRun r = Vxg(QStringList{"pdf", row.file, "salida.pdf", "--resolution", "72"} + row.options, dir_.path());
    ASSERT_EQ(r.exitCode, 0) << row.label << ": " << r.err;
    const PdfInfo info = ReadPdfInfo(pdf);
    EXPECT_EQ(info.title, row.title) << row.label;
    EXPECT_EQ(info.creator, program) << row.label;
    EXPECT_EQ(info.producer, program) << row.label;
    if (!row.options.contains("--pdfa")) continue;
    // PDF/A keeps its XMP metadata in step with the information dictionary.
    QString title = QString::fromStdString(row.title).toHtmlEscaped();
    EXPECT_NE(info.meta.find("<rdf:li xml:lang=\"x-default\">" + title.toStdString() + "</rdf:li>"), std::string::npos)
        << row.label << ": " << info.meta;
    EXPECT_NE(info.meta.find("xmp:CreatorTool=\"" + program + "\""), std::string::npos) << info.meta;
    EXPECT_NE(info.meta.find("pdf:Producer=\"" + program + "\""), std::string::npos) << info.meta;
    EXPECT_EQ(info.meta.find("Qt "), std::string::npos) << info.meta;
  }
}

}  // namespace
}  // namespace pel
