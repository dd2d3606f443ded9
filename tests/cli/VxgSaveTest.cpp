// `vxg save` run as a process on hand-made files: plain, compressed, nested and damaged.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <string>

#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "format/VXStreams.h"

namespace pel {
namespace {

// Exit code stays -1 if the process does not finish in time, and is -2 if it ended abnormally (for
// example, it crashed).
struct VxgRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Waits up to 60 s for `vxg` to finish and only then reads stdout and stderr, so a run that times
// out leaves both strings empty.
VxgRun Vxg(const QStringList& args) {
  QProcess p;
  p.start(QString(PELMORA_BIN_DIR) + "/vxg", args);
  VxgRun r;
  if (!p.waitForFinished(60000)) return r;
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
  r.out = p.readAllStandardOutput().toStdString();
  r.err = p.readAllStandardError().toStdString();
  return r;
}

QString Data(const char* name) { return QString::fromStdString(test::DataPath(name)); }

// What the document writer produces for a file loaded in this process.
std::string Rewritten(const std::string& path) {
  // Loads and saves in this process with the same document classes `vxg` uses, giving the exact
  // bytes `vxg save` is expected to write.
  TGPagina doc;
  EXPECT_TRUE(doc.LoadFromFile(path));
  TStream s;
  doc.SaveToStream(s);
  return s.Bytes();
}

class VxgSave : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString Out(const char* name) const { return dir_.filePath(name); }
  QTemporaryDir dir_;
};

TEST_F(VxgSave, WritesTheDocumentPlainOrCompressed) {
  const std::string expected = Rewritten(test::DataPath("doc_two_sheets.vxg"));
  // The expected bytes come from doc_two_sheets alone, so each of these three inputs must rewrite
  // to that same document.
  for (const char* input : {"doc_two_sheets.vxg", "doc_nested.vxg", "doc_zipped_legacy.vxg"}) {
    const VxgRun plain = Vxg({"save", Data(input), Out("plain.vxg")});
    ASSERT_EQ(plain.exitCode, 0) << input << plain.err;
    EXPECT_EQ(test::ReadFileBytes(Out("plain.vxg").toStdString()), expected) << input;

    const VxgRun packed = Vxg({"save", Data(input), Out("packed.vxg"), "--compress"});
    ASSERT_EQ(packed.exitCode, 0) << input << packed.err;
    TStream s(test::ReadFileBytes(Out("packed.vxg").toStdString()));
    // Starts-with check on the compressed header: for a 1234-byte plain document the file must
    // begin "#VXZ2#\r\n1234\r\nBZh1".
    EXPECT_EQ(s.Bytes().rfind("#VXZ2#\r\n" + std::to_string(expected.size()) + "\r\nBZh1", 0), 0u) << input;
    DecompressStream(s);
    EXPECT_EQ(s.Bytes(), expected) << input;
  }
}

TEST_F(VxgSave, DamagedInputIsReportedAndStillSaved) {
  // A truncated compressed input still exits 0 and prints the decompression message, and whatever
  // was recovered is saved and loads again.
  const VxgRun r = Vxg({"save", QString(PELMORA_REGRESSIONS) + "/doc_vxz2_truncated.vxg", Out("rescued.vxg")});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.err.find("No se pudo descomprimir el fichero.\nPosiblemente no haya memoria suficiente o\n"),
            std::string::npos)
      << r.err;
  TGPagina doc;
  ASSERT_TRUE(doc.LoadFromFile(Out("rescued.vxg").toStdString()));
  EXPECT_GT(doc.Sheet(0)->ObjectCount(), 0);
}

TEST_F(VxgSave, FailuresExitWithAStatusAndAMessage) {
  const VxgRun missing = Vxg({"save", Data("no_existe.vxg"), Out("x.vxg")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("No encuentro el fichero solicitado:\n"), std::string::npos) << missing.err;
  EXPECT_FALSE(QFile::exists(Out("x.vxg")));

  const VxgRun unwritable = Vxg({"save", Data("doc_two_sheets.vxg"), Out("no/such/folder/x.vxg")});
  EXPECT_EQ(unwritable.exitCode, 1);
  EXPECT_NE(unwritable.err.find("Error al grabar el fichero \""), std::string::npos) << unwritable.err;

  // Usage mistakes, such as a missing output path or an unknown option, exit with 64 rather than
  // 1.
  EXPECT_EQ(Vxg({"save", Data("doc_two_sheets.vxg")}).exitCode, 64);
  EXPECT_EQ(Vxg({"save", Data("doc_two_sheets.vxg"), Out("y.vxg"), "--bogus"}).exitCode, 64);
}

}  // namespace
}  // namespace pel
