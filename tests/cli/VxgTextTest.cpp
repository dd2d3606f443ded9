// `vxg text` against what a PDF reader finds in the same sheets: poppler's pdftotext, run
// on `vxg pdf` of the example documents, gives the words and their order; the table rows,
// chart titles and footer are checked by name.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "common/TestSupport.h"

namespace pel {
namespace {

struct ProgramRun {
  int exitCode = -1;
  std::string out, err;
};

ProgramRun Program(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  ProgramRun r;
  if (!p.waitForFinished(120000)) return r;
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
  r.out = p.readAllStandardOutput().toStdString();
  r.err = p.readAllStandardError().toStdString();
  return r;
}

ProgramRun Vxg(const QStringList& args) { return Program(QString(PELMORA_BIN_DIR) + "/vxg", args); }

QString Example(const char* name) {
  return QString::fromStdString(test::DataPath("../../examples/") + name);
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

class VxgText : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  // The document's PDF and its number of pages.
  int Pdf(const QString& document, QString& pdf) {
    pdf = dir_.filePath(QFileInfo(document).completeBaseName() + ".pdf");
    const ProgramRun made = Vxg({"pdf", document, pdf});
    EXPECT_EQ(made.exitCode, 0) << made.err;
    const ProgramRun all = Program("pdftotext", {pdf, "-"});
    EXPECT_EQ(all.exitCode, 0) << all.err;
    int pages = 0;
    for (char c : all.out) pages += c == '\f';
    return pages;
  }
  QTemporaryDir dir_;
};

// pdftotext -layout keeps the lines of the page as they stand; its plain mode gathers
// what it takes for columns into blocks of its own, an order no reader of the sheet sees.
TEST_F(VxgText, SheetBySheetTheWordsOfThePdfInTheirOrder) {
  for (const char* name : {"informe.vxg", "resultados.vxg"}) {
    SCOPED_TRACE(name);
    QString pdf;
    const int pages = Pdf(Example(name), pdf);
    ASSERT_GT(pages, 0);
    for (int page = 1; page <= pages; ++page) {
      SCOPED_TRACE(page);
      const QString n = QString::number(page);
      const ProgramRun ours = Vxg({"text", Example(name), "--page", n});
      ASSERT_EQ(ours.exitCode, 0) << ours.err;
      const ProgramRun theirs = Program("pdftotext", {"-layout", "-f", n, "-l", n, pdf, "-"});
      ASSERT_EQ(theirs.exitCode, 0) << theirs.err;
      ASSERT_FALSE(Words(theirs.out).empty());
      EXPECT_EQ(Words(ours.out), Words(theirs.out)) << ours.out << "\n----\n" << theirs.out;
    }
    // The whole document: the sheets in turn, a form feed between them.
    const ProgramRun whole = Vxg({"text", Example(name)});
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    const ProgramRun theirs = Program("pdftotext", {"-layout", pdf, "-"});
    EXPECT_EQ(Words(whole.out), Words(theirs.out));
    EXPECT_EQ(static_cast<int>(std::count(whole.out.begin(), whole.out.end(), '\f')), pages - 1);
  }
}

// Whole lines as they come out (UTF-8): a table row with its cells apart by tabs, the
// heading above the table before it, the chart's title and its scales' titles, the
// footer, the copyright band and the signature fields side by side.
TEST_F(VxgText, RowsTitlesAndFootersAsLines) {
  struct Case {
    const char* document;
    std::vector<std::string> inOrder;  // lines that come out, in this order
  };
  const Case cases[] = {
      {"resultados.vxg",
       {"Laboratorio Pelmora de Ensayos de Materiales",
        "Resultados de rotura",
        "Probeta\tCarga de rotura (kN)\tResistencia (MPa)\tConforme",
        "P-4\t431.0\t24.4\tNo",
        "Media\t27.0",
        "Resistencia a compresi\xC3\xB3n por probeta - ensayo 2026-0147",
        "Resistencia (MPa)",
        "1\t2\t3\t4\t5\t6\t7",
        "Probeta",
        "Los resultados se calculan al abrir el documento (calculadora RESULTADOS).",
        "Laboratorio Pelmora de Ensayos - documento de ejemplo"}},
      {"informe.vxg",
       {"Laboratorio Pelmora de Ensayos de Materiales",
        "Cliente:\tConstrucciones del Norte, S.L.",
        "Probeta\tEdad (d\xC3\xAD" "as)\tCarga (kN)\tResist. (MPa)\tM\xC3\xADnimo (MPa)\tResultado",
        "P-02\t7\t498,1\t22,1\t20,0\tConforme",
        "Serie HA-30",
        "P-05\t28\t641,0\t28,5\t30,0\tNo conforme",
        "Resistencia a compresi\xC3\xB3n por probeta (MPa); en rojo el m\xC3\xADnimo a 28 d\xC3\xAD" "as",
        "MPa",
        "Probeta (P-01 a P-06)",
        "Hoja 1 de 2 \xC2\xB7 Los resultados se refieren exclusivamente a las probetas ensayadas",
        "Laboratorio Pelmora de Ensayos - documento de ejemplo",
        "\fINFORME DE ENSAYO N.\xC2\xBA 2026-0147 (continuaci\xC3\xB3n)",
        "El t\xC3\xA9" "cnico responsable\tEl director del laboratorio",
        "Hoja 2 de 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    const ProgramRun r = Vxg({"text", Example(c.document)});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    auto from = lines.begin();
    for (const std::string& expected : c.inOrder) {
      const auto found = std::find(from, lines.end(), expected);
      ASSERT_NE(found, lines.end()) << "missing or out of order: " << expected << "\n" << r.out;
      from = found + 1;
    }
  }
}

}  // namespace
}  // namespace pel
