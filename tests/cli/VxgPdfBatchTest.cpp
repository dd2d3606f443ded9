// `vxg` as a filter and as an archiver, run as processes: "-" for the standard input and
// output, `vxg pdf FILE... --out-dir DIR [--jobs N]` converting many documents with a
// summary of the failures, and `--pdfa` writing the metadata PDF/A-1b requires.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <string>

#include "common/TestSupport.h"

namespace pel {
namespace {

struct VxgRun {
  int exitCode = -1;
  std::string out, err;
};

VxgRun Vxg(const QStringList& args, const std::string& input = {}) {
  QProcess p;
  p.start(QString(PELMORA_BIN_DIR) + "/vxg", args);
  VxgRun r;
  if (!p.waitForStarted(60000)) return r;
  p.write(input.data(), static_cast<qint64>(input.size()));
  p.closeWriteChannel();
  if (!p.waitForFinished(120000)) return r;
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
  r.out = p.readAllStandardOutput().toStdString();
  r.err = p.readAllStandardError().toStdString();
  return r;
}

QString Data(const char* name) { return QString::fromStdString(test::DataPath(name)); }
std::string Bytes(const QString& path) { return test::ReadFileBytes(path.toStdString()); }
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class VxgStreams : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString Path(const QString& name) const { return dir_.filePath(name); }
  QTemporaryDir dir_;
};

// Each command run on "-" gives what it gives on files: the same bytes, or (for PDF files,
// which carry their time of making) the same kind of file.
TEST_F(VxgStreams, DashIsTheStandardInputAndOutput) {
  const QString doc = Data("table_results.vxg");
  const std::string docBytes = Bytes(doc);
  struct Row {
    QStringList streamed;  // with "-"
    QStringList onFiles;   // the same with files; OUT is written to "out"
    bool fromStdin;
    bool outToFile;        // onFiles writes "out" (else its stdout is compared)
    bool sameBytes;        // else both begin alike
  };
  const QString out = Path("out");
  const Row rows[] = {
      {{"text", "-"}, {"text", doc}, true, false, true},
      {{"info", "-", "--no-points"}, {"info", doc, "--no-points"}, true, false, true},
      {{"render", "-", "-", "--width", "120"}, {"render", doc, out + ".png", "--width", "120"}, true, true, true},
      {{"render", doc, "-", "--width", "120"}, {"render", doc, out + ".png", "--width", "120"}, false, true, true},
      {{"thumbnail", "-", "-", "--size", "64"}, {"thumbnail", doc, out + ".png", "--size", "64"}, true, true, true},
      {{"save", "-", "-"}, {"save", doc, out + ".vxg"}, true, true, true},
      {{"save", "-", "-", "--compress"}, {"save", doc, out + ".vxz", "--compress"}, true, true, true},
      {{"pdf", "-", "-"}, {"pdf", doc, out + ".pdf"}, true, true, false},
  };
  for (const Row& row : rows) {
    const std::string label = row.streamed.join(' ').toStdString();
    const VxgRun streamed = Vxg(row.streamed, row.fromStdin ? docBytes : std::string());
    const VxgRun onFiles = Vxg(row.onFiles);
    ASSERT_EQ(streamed.exitCode, 0) << label << ": " << streamed.err;
    ASSERT_EQ(onFiles.exitCode, 0) << label << ": " << onFiles.err;
    const std::string expected = row.outToFile ? Bytes(row.onFiles[2]) : onFiles.out;
    ASSERT_GT(expected.size(), 8u) << label;
    if (row.sameBytes) {
      std::string got = streamed.out;
      // The summary names its file as given.
      const std::string named = "\"file\": \"-\"";
      if (const size_t at = got.find(named); at != std::string::npos)
        got.replace(at, named.size(), "\"file\": \"" + doc.toStdString() + "\"");
      EXPECT_EQ(got, expected) << label;
    } else {
      EXPECT_EQ(streamed.out.substr(0, 8), expected.substr(0, 8)) << label;
      EXPECT_TRUE(Has(streamed.out.substr(streamed.out.size() - 16), "%%EOF")) << label;
    }
  }
  // A script read from the standard input.
  const VxgRun script = Vxg({"script", "-"}, "SendLn('hola');");
  EXPECT_EQ(script.exitCode, 0) << script.err;
  EXPECT_TRUE(Has(script.out, "hola")) << script.out;
}

TEST_F(VxgStreams, PdfaCarriesItsIdentification) {
  const VxgRun plain = Vxg({"pdf", Data("doc_two_sheets.vxg"), "-"});
  const VxgRun archived = Vxg({"pdf", Data("doc_two_sheets.vxg"), "-", "--pdfa"});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  ASSERT_EQ(archived.exitCode, 0) << archived.err;
  // XMP metadata naming part 1, conformance B, and the output intent it demands.
  for (const char* mark : {"pdfaid:part=\"1\"", "pdfaid:conformance=\"B\"", "/GTS_PDFA1", "/Metadata"})
    EXPECT_TRUE(Has(archived.out, mark)) << mark;
  EXPECT_FALSE(Has(plain.out, "pdfaid:part"));
  // PDF/A-1 forbids transparency groups and needs a file identifier.
  EXPECT_FALSE(Has(archived.out, "/S /Transparency"));
  EXPECT_TRUE(Has(archived.out, "/ID"));

  // Poppler finds the identification in the catalogue's metadata stream, and every sheet.
  QFile file(Path("archived.pdf"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(archived.out.data(), static_cast<qint64>(archived.out.size()));
  file.close();
  for (const QStringList& args : {QStringList{"-meta", file.fileName()}, QStringList{file.fileName()}}) {
    QProcess pdfinfo;
    pdfinfo.start("pdfinfo", args);
    ASSERT_TRUE(pdfinfo.waitForFinished(60000));
    const std::string info = pdfinfo.readAllStandardOutput().toStdString();
    if (args[0] == "-meta") {
      EXPECT_TRUE(Has(info, "pdfaid:part=\"1\"") || Has(info, "<pdfaid:part>1<")) << info;
      EXPECT_TRUE(Has(info, "pdfaid:conformance=\"B\"") || Has(info, "<pdfaid:conformance>B<")) << info;
    } else {
      const size_t at = info.find("Pages:");
      ASSERT_NE(at, std::string::npos) << info;
      EXPECT_EQ(std::stoi(info.substr(at + 6)), 2) << info;
    }
  }
}

class VxgPdfBatch : public VxgStreams {};

TEST_F(VxgPdfBatch, ConvertsEveryFileItCanAndSummarisesTheRest) {
  // One of each kind of failure between good files: missing, not a document, and a second
  // input whose output would overwrite the first one's.
  const QString junk = Path("junk.vxg");
  {
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("\x00\x01\x02\x03\xff\xfe binary", 14));
  }
  ASSERT_TRUE(QDir().mkpath(Path("other")));
  ASSERT_TRUE(QFile::copy(Data("doc_accents.vxg"), Path("other/doc_nested.vxg")));
  const QString outDir = Path("pdfs/deeper");  // made when missing
  const VxgRun r = Vxg({"pdf", Data("doc_two_sheets.vxg"), Path("missing.vxg"), Data("doc_accents.vxg"), junk,
                        Data("doc_nested.vxg"), Path("other/doc_nested.vxg"), "--out-dir", outDir, "--jobs", "2"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  for (const char* name : {"doc_two_sheets.pdf", "doc_accents.pdf", "doc_nested.pdf"})
    EXPECT_TRUE(Bytes(QDir(outDir).filePath(name)).starts_with("%PDF-")) << name;
  EXPECT_FALSE(QFile::exists(QDir(outDir).filePath("missing.pdf")));
  EXPECT_FALSE(QFile::exists(QDir(outDir).filePath("junk.pdf")));
  EXPECT_TRUE(Has(r.err, "3 of 6 file(s) failed")) << r.err;
  for (const QString& failed : {Path("missing.vxg"), junk, Path("other/doc_nested.vxg")})
    EXPECT_TRUE(Has(r.err, "  " + failed.toStdString() + ": ")) << failed.toStdString() << "\n" << r.err;
  EXPECT_TRUE(Has(r.err, "already the output of " + Data("doc_nested.vxg").toStdString())) << r.err;
  // Not a terminal: no progress bar.
  EXPECT_FALSE(Has(r.err, "\r")) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST_F(VxgPdfBatch, AnyNumberOfWorkersGivesTheSameFiles) {
  const QStringList docs = {Data("doc_two_sheets.vxg"), Data("doc_accents.vxg"), Data("doc_nested.vxg"),
                            Data("doc_zipped_legacy.vxg"), Data("group_nested.vxg")};
  for (const QStringList& jobs : {QStringList{"--jobs", "1"}, QStringList{"--jobs", "3"}, QStringList{}}) {
    const QString outDir = Path("out" + jobs.join(""));
    const VxgRun r = Vxg(QStringList{"pdf"} + docs + QStringList{"--out-dir", outDir, "--pdfa"} + jobs);
    EXPECT_EQ(r.exitCode, 0) << jobs.join(' ').toStdString() << ": " << r.err;
    EXPECT_FALSE(Has(r.err, "failed")) << r.err;
    EXPECT_EQ(QDir(outDir).entryList(QDir::Files).size(), docs.size());
    for (const QString& doc : docs) {
      const std::string pdf = Bytes(QDir(outDir).filePath(QFileInfo(doc).completeBaseName() + ".pdf"));
      EXPECT_TRUE(pdf.starts_with("%PDF-")) << doc.toStdString();
      EXPECT_TRUE(Has(pdf, "pdfaid:part=\"1\"")) << doc.toStdString();  // options reach the workers
    }
  }
}

// On a terminal (here the pseudo-terminal util-linux's `script` gives it) the standard
// error shows a bar redrawn in place up to the last file.
TEST_F(VxgPdfBatch, ATerminalSeesAProgressBar) {
  auto quoted = [](const QString& s) { return "'" + s + "'"; };
  const QString command = QStringList{quoted(QString(PELMORA_BIN_DIR) + "/vxg"), "pdf", quoted(Data("doc_two_sheets.vxg")),
                                      quoted(Data("doc_accents.vxg")), "--out-dir", quoted(Path("bar")), "--jobs", "1"}
                              .join(' ');
  QProcess p;
  p.start("script", {"-qec", command, "/dev/null"});
  ASSERT_TRUE(p.waitForFinished(120000));
  const std::string terminal = p.readAllStandardOutput().toStdString();
  EXPECT_EQ(p.exitCode(), 0) << terminal;
  EXPECT_TRUE(Has(terminal, "\rvxg pdf: [..............................] 0/2")) << terminal;
  EXPECT_TRUE(Has(terminal, "\rvxg pdf: [##############################] 2/2")) << terminal;
  EXPECT_EQ(QDir(Path("bar")).entryList(QDir::Files).size(), 2);
}

TEST_F(VxgPdfBatch, MistakesInTheRequest) {
  QFile file(Path("a-file"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  const QString doc = Data("doc_two_sheets.vxg");
  const struct {
    QStringList args;
    int exitCode;
    std::string err;
  } rows[] = {
      {{"pdf", doc, "--out-dir", Path("o"), "--jobs", "0"}, 64, "--jobs needs a number"},
      {{"pdf", doc, "--out-dir", Path("o"), "--jobs", "many"}, 64, "--jobs needs a number"},
      {{"pdf", doc, Path("x.pdf"), "--jobs", "2"}, 64, "--jobs goes with --out-dir"},
      {{"pdf", "-", doc, "--out-dir", Path("o")}, 64, "standard input (-)"},
      {{"pdf", "--out-dir", Path("o")}, 64, "usage: vxg pdf"},
      {{"pdf", doc, "--out-dir", Path("a-file")}, 1, "cannot create the folder " + Path("a-file").toStdString()},
      {{"pdf", doc, "--pdf-a", Path("x.pdf")}, 64, "unknown option --pdf-a"},
  };
  for (const auto& row : rows) {
    const VxgRun r = Vxg(row.args);
    EXPECT_EQ(r.exitCode, row.exitCode) << row.args.join(' ').toStdString();
    EXPECT_TRUE(Has(r.err, row.err)) << row.args.join(' ').toStdString() << ": " << r.err;
  }
  EXPECT_FALSE(QFile::exists(Path("o")));
}

}  // namespace
}  // namespace pel
