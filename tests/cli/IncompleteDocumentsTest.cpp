// Reports cut short through every `vxg` command that reads one: each still writes what it
// could, names the file on the standard error and ends with status 4; a batch counts the
// file among its failures; `vxg info` says "complete": false. A whole report changes nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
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

VxgRun Vxg(const QStringList& args) {
  QProcess p;
  p.start(QString(PELMORA_BIN_DIR) + "/vxg", args);
  VxgRun r;
  if (!p.waitForFinished(120000)) return r;
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
  r.out = p.readAllStandardOutput().toStdString();
  r.err = p.readAllStandardError().toStdString();
  return r;
}

constexpr const char* kNotice = "Documento incompleto o dañado: puede faltar contenido.";

class IncompleteDocuments : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString Path(const QString& name) const { return dir_.filePath(name); }
  // The first `size` bytes of an example (all of it for npos), as `name`.
  QString Cut(const char* example, size_t size, const QString& name) {
    const std::string bytes = test::ReadFileBytes(std::string(PELMORA_TEST_DATA) + "/../../examples/" + example);
    QFile f(Path(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), static_cast<qint64>(std::min(size, bytes.size())));
    return Path(name);
  }
  QTemporaryDir dir_;
};

TEST_F(IncompleteDocuments, EveryCommandWritesWhatItCanAndEndsWithStatusFour) {
  const QString cut = Cut("informe.vxg", 11000, "informe cortado.vxg");
  const QString whole = Cut("informe.vxg", std::string::npos, "informe.vxg");
  const std::string line = "vxg: " + cut.toStdString() + ": " + kNotice +
                           " El fichero termina en la hoja 1, tras 16 objetos, sin cerrar la sección de objetos.\n";
  const struct {
    QStringList args;  // FILE and OUT stand for the document and the output
    QString out;
  } commands[] = {
      {{"render", "FILE", "OUT"}, "hoja.png"},
      {{"pdf", "FILE", "OUT"}, "hoja.pdf"},
      {{"thumbnail", "FILE", "OUT"}, "mini.png"},
      {{"text", "FILE"}, ""},
  };
  for (const auto& c : commands) {
    SCOPED_TRACE(c.args.first().toStdString());
    for (const QString& file : {cut, whole}) {
      QFile::remove(Path(c.out));
      QStringList args = c.args;
      args.replaceInStrings("FILE", file).replaceInStrings("OUT", Path(c.out));
      const VxgRun r = Vxg(args);
      if (!c.out.isEmpty()) EXPECT_GT(QFileInfo(Path(c.out)).size(), 0);
      if (file == cut) {
        EXPECT_EQ(r.exitCode, 4) << r.err;
        EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
      } else {
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err.find(kNotice), std::string::npos) << r.err;
      }
      // What was read is still given: the rows before the cut.
      if (c.out.isEmpty()) EXPECT_NE(r.out.find("P-03"), std::string::npos);
    }
  }
}

// The viewer, `vxg info` and the batch judge by the same rule: at every cut they agree.
TEST_F(IncompleteDocuments, InfoAndTheBatchAgreeAtEveryCut) {
  QStringList files;
  for (size_t cut : {size_t{9}, size_t{300}, size_t{5000}, size_t{11000}, size_t{22000}}) {
    const QString file = Cut("informe.vxg", cut, QString("corte-%1.vxg").arg(cut));
    files << file;
    const VxgRun r = Vxg({"info", "--no-points", file});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QJsonObject j = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
    EXPECT_FALSE(j["complete"].toBool()) << cut;
    const QJsonArray messages = j["messages"].toArray();
    ASSERT_GE(messages.size(), 2) << cut;
    EXPECT_EQ(messages[messages.size() - 2].toString(), QString::fromUtf8(kNotice)) << cut;
  }
  const QString whole = Cut("resultados.vxg", std::string::npos, "resultados.vxg");
  const VxgRun info = Vxg({"info", "--no-points", whole});
  EXPECT_TRUE(QJsonDocument::fromJson(QByteArray::fromStdString(info.out)).object()["complete"].toBool());

  const VxgRun batch = Vxg(QStringList{"pdf"} + files + QStringList{whole, "--out-dir", Path("pdf"), "--jobs", "2"});
  EXPECT_EQ(batch.exitCode, 1);
  EXPECT_NE(batch.err.find("5 of 6 file(s) failed"), std::string::npos) << batch.err;
  for (const QString& file : files) {
    // Each named with its reason, and its PDF still written.
    const size_t at = batch.err.find("  " + file.toStdString() + ": ");
    ASSERT_NE(at, std::string::npos) << batch.err;
    const std::string line = batch.err.substr(at, batch.err.find('\n', at) - at);
    EXPECT_NE(line.find(kNotice), std::string::npos) << line;
    EXPECT_TRUE(QFileInfo::exists(Path("pdf/" + QFileInfo(file).completeBaseName() + ".pdf")));
  }
  EXPECT_EQ(batch.err.find(whole.toStdString()), std::string::npos);
}

}  // namespace
}  // namespace pel
