// `vxg info` run as a process: the JSON summary of hand-made, compressed and damaged files.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <fstream>
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "format/VXStreams.h"
#include "objects/GPrimitives.h"
#include "scripting/Calculator.h"

namespace pel {
namespace {

struct InfoRun {
  int exitCode = -1;
  QJsonObject json;
  std::string out;
  std::string err;
};

InfoRun Info(const QStringList& args) {
  QProcess p;
  p.start(QString(PELMORA_BIN_DIR) + "/vxg", QStringList{"info"} + args);
  InfoRun r;
  if (!p.waitForFinished(60000)) return r;
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
  const QByteArray out = p.readAllStandardOutput();
  r.out = out.toStdString();
  r.err = p.readAllStandardError().toStdString();
  r.json = QJsonDocument::fromJson(out).object();
  return r;
}

QString Data(const char* name) { return QString::fromStdString(test::DataPath(name)); }

QJsonArray Numbers(std::initializer_list<double> values) {
  QJsonArray a;
  for (double v : values) a.append(v);
  return a;
}

TEST(VxgInfo, SummarisesEveryDocumentSetting) {
  for (const char* input : {"doc_two_sheets.vxg", "doc_nested.vxg", "doc_zipped_legacy.vxg"}) {
    const InfoRun r = Info({Data(input)});
    ASSERT_EQ(r.exitCode, 0) << input << r.err;
    const QJsonObject& j = r.json;
    EXPECT_EQ(j["file"].toString(), Data(input));
    EXPECT_EQ(j["page_width"].toDouble(), 29.7);
    EXPECT_EQ(j["page_height"].toDouble(), 21);
    EXPECT_EQ(j["grid"].toArray(), Numbers({0.5, 0.25}));
    EXPECT_TRUE(j["swap_decimal_separators"].toBool());
    EXPECT_FALSE(j["stretch_fonts"].toBool());
    const QJsonArray pairs{QJsonArray{"#CLIENTE#", "Obras del Sur S.A."}, QJsonArray{"#LOTE#", "L-1"}};
    EXPECT_EQ(j["replacements"].toArray(), pairs);
    EXPECT_TRUE(j["copyright"].toString().startsWith("Laboratorio Central")) << j["copyright"].toString().toStdString();
    EXPECT_EQ(j["header_xml"].toString(), "<informe id=\"7\" tipo=\"ensayo\"><muestra>M-1</muestra></informe>");
    EXPECT_EQ(j["certificates"].toArray(), QJsonArray{});
    EXPECT_EQ(j["messages"].toArray(), QJsonArray{});
    EXPECT_TRUE(j["complete"].toBool());

    const QJsonArray sheets = j["sheets"].toArray();
    ASSERT_EQ(sheets.size(), 2) << input;
    EXPECT_EQ(sheets[0].toObject()["margins"].toArray(), Numbers({1.5, 2, 28.2, 19.5}));
    EXPECT_EQ(sheets[1].toObject()["margins"].toArray(), Numbers({2, 2.5, 27.7, 18.5}));
    const QJsonArray objects = sheets[0].toObject()["objects"].toArray();
    ASSERT_EQ(objects.size(), 3);
    // Draw order: filled shapes first.
    EXPECT_EQ(objects[0].toObject()["tag"].toString(), "RECTANGULO");
    EXPECT_EQ(objects[1].toObject()["tag"].toString(), "POLIGONO");
    const QJsonObject line = objects[2].toObject();
    EXPECT_EQ(line["tag"].toString(), "LINEA");
    EXPECT_EQ(line["points"].toArray(), (QJsonArray{Numbers({1, 1}), Numbers({10, 1})}));
    EXPECT_EQ(line["pen"].toArray(), Numbers({2, 255}));
  }
}

TEST(VxgInfo, MessagesShownWhileLoadingAreListedInOrder) {
  const InfoRun damaged = Info({Data("doc_damaged_records.vxg")});
  ASSERT_EQ(damaged.exitCode, 0) << damaged.err;
  // What loading lost closes the list, although the loader showed it nowhere: the damaged
  // record, and the last line, which the stray group end keeps from being read.
  EXPECT_EQ(damaged.json["messages"].toArray(),
            (QJsonArray{"Objeto tipo [LINEA] descartado por error en el fichero.",
                        "Documento incompleto o dañado: puede faltar contenido.",
                        "La lectura se interrumpe en la hoja 1, tras 2 objetos, en un cierre de grupo sin su grupo.",
                        "Se descartó 1 registro dañado."}));
  EXPECT_FALSE(damaged.json["complete"].toBool());
  // Messages still reach standard error as they are shown.
  EXPECT_NE(damaged.err.find("Objeto tipo [LINEA] descartado por error en el fichero."), std::string::npos);

  const InfoRun truncated = Info({QString(PELMORA_REGRESSIONS) + "/doc_vxz2_truncated.vxg"});
  ASSERT_EQ(truncated.exitCode, 0) << truncated.err;
  const QJsonArray messages = truncated.json["messages"].toArray();
  ASSERT_GE(messages.size(), 1);
  EXPECT_EQ(messages[0].toString(),
            "No se pudo descomprimir el fichero.\nPosiblemente no haya memoria suficiente o\n"
            "le falte el fichero LIBBZ2.DLL en su máquina.\n\nLos datos comprimidos están incompletos.");
  EXPECT_GT(truncated.json["sheets"].toArray()[0].toObject()["objects"].toArray().size(), 0);
}

TEST(VxgInfo, TextsAreUtf8) {
  // The document's Windows-1252 bytes come out as UTF-8.
  const InfoRun r = Info({Data("doc_accents.vxg")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.json["copyright"].toString(), QString::fromUtf8("Laboratorio de León "));
  EXPECT_EQ(r.json["header_xml"].toString(), QString::fromUtf8("<informe><material>hormigón</material></informe>"));
  // Built by append: QJsonArray{QJsonArray{...}} is a copy for clang and a nested array for gcc.
  QJsonArray pairs;
  pairs.append(QJsonArray{QString::fromUtf8("#AÑO#"), QString::fromUtf8("2026 €")});
  EXPECT_EQ(r.json["replacements"].toArray(), pairs);
  EXPECT_NE(r.out.find("hormig\xc3\xb3n"), std::string::npos) << r.out;

  // A plain text file opens as one memo.
  const InfoRun text = Info({Data("doc_plain_text.txt")});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.json["header_xml"].toString(), "");
  const QJsonArray objects = text.json["sheets"].toArray()[0].toObject()["objects"].toArray();
  ASSERT_EQ(objects.size(), 1);
  EXPECT_EQ(objects[0].toObject()["tag"].toString(), "MEMO");
}

// A 10 x 6 cm chart at (2, 3) of a polyline and a regression line over 0..100 on both axes:
// no gaps, x graded in steps of 1 (lines and labels at every 5), y in steps of 10.
TEST(VxgInfo, ChartsReportTheirLayoutScalesAndFunctions) {
  const InfoRun r = Info({Data("chart_results.vxg")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const QJsonArray objects = r.json["sheets"].toArray()[0].toObject()["objects"].toArray();
  ASSERT_EQ(objects.size(), 2);
  const QJsonObject chart = objects[0].toObject();
  EXPECT_EQ(chart["tag"].toString(), "GRAFICA");
  EXPECT_EQ(chart["class"].toString(), "TGGrafica");
  EXPECT_EQ(chart["title"].toString(), "Resistencia");
  // Title 0.6 above; y legend 0.4 and labels 0.8 left; x legend 0.4 and labels 0.4 below.
  EXPECT_EQ(chart["plot_area"].toArray(), Numbers({3.2, 3.6, 8.8, 4.6}));
  EXPECT_EQ(chart["x_range"].toArray(), Numbers({0, 100}));
  EXPECT_EQ(chart["y_range"].toArray(), Numbers({0, 100}));

  const QJsonObject x = chart["x_axis"].toObject();
  EXPECT_FALSE(x["log"].toBool());
  EXPECT_EQ(x["step"].toDouble(), 1);
  // Every tenth label survives whatever the font; fifth labels only where they fit.
  QStringList tenths;
  for (const QJsonValue& v : x["labels"].toArray())
    if (v.toString().toInt() % 10 == 0) tenths << v.toString();
  EXPECT_EQ(tenths, (QStringList{"0", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100"}));

  // The y labels are boxes of fixed height: 90 gives way to the taller 100 above it, and
  // 0 to the x label 0 it touches at the corner.
  const QJsonObject y = chart["y_axis"].toObject();
  EXPECT_EQ(y["step"].toDouble(), 10);
  QStringList yLabels;
  for (const QJsonValue& v : y["labels"].toArray()) yLabels << v.toString();
  EXPECT_EQ(yLabels, (QStringList{"10", "20", "30", "40", "50", "60", "70", "80", "100"}));

  const QJsonArray functions = chart["functions"].toArray();
  ASSERT_EQ(functions.size(), 2);
  EXPECT_EQ(functions[0].toObject()["kind"].toString(), "POLILINEA");
  EXPECT_EQ(functions[1].toObject()["kind"].toString(), "RECTA");
  const QJsonArray points{Numbers({10, 20}), Numbers({50, 60}), Numbers({90, 95})};
  EXPECT_EQ(functions[1].toObject()["points"].toArray(), points);
}

TEST(VxgInfo, TablesReportTheirGridAndEveryCell) {
  const InfoRun r = Info({Data("table_results.vxg")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const QJsonArray objects = r.json["sheets"].toArray()[0].toObject()["objects"].toArray();
  ASSERT_EQ(objects.size(), 2);
  const QJsonObject table = objects[0].toObject();
  EXPECT_EQ(table["tag"].toString(), "TABLA");
  EXPECT_EQ(table["class"].toString(), "TGTabla");
  EXPECT_EQ(table["rows"].toInt(), 3);
  EXPECT_EQ(table["columns"].toInt(), 3);
  EXPECT_EQ(table["cell_margin"].toDouble(), 0.1);
  EXPECT_EQ(table["x_length"].toDouble(), 12);
  EXPECT_EQ(table["y_length"].toDouble(), 6);
  const QJsonArray cells = table["cells"].toArray();
  ASSERT_EQ(cells.size(), 5);

  // The header spans the three columns of the first row.
  const QJsonObject header = cells[0].toObject();
  EXPECT_EQ(header["row"].toInt(), 1);
  EXPECT_EQ(header["col"].toInt(), 1);
  EXPECT_EQ(header["row_span"].toInt(), 1);
  EXPECT_EQ(header["col_span"].toInt(), 3);
  EXPECT_EQ(header["text"].toString(), "Resultados del ensayo\r\n");
  EXPECT_FALSE(header["vertical"].toBool());
  EXPECT_TRUE(header["framed"].toBool());
  EXPECT_EQ(header["margins"].toArray(), Numbers({0.1, 0.02}));
  const QJsonArray outline{Numbers({2, 3}), Numbers({14, 3}), Numbers({14, 5}), Numbers({2, 5})};
  EXPECT_EQ(header["outline"].toArray(), outline);
  EXPECT_EQ(header["memo_box"].toArray(), Numbers({2.1, 3.02, 11.8, 1.96}));

  // The vertical cell's memo box starts at the bottom-left corner, its sides exchanged.
  const QJsonObject upright = cells[1].toObject();
  EXPECT_TRUE(upright["vertical"].toBool());
  EXPECT_EQ(upright["memo_box"].toArray(), Numbers({2.1, 8.98, 3.96, 3.8}));
  EXPECT_EQ(cells[2].toObject()["text"].toString(), QString::fromUtf8("Resistencia a compresión\r\n(MPa)\r\n"));
  EXPECT_FALSE(cells[3].toObject()["framed"].toBool());
}

// A text's corners are computed from its anchor when it is brought up to date: the points
// printed are those after that, the same the bounds beside them come from.
TEST(VxgInfo, TextPointsAreThoseAfterRecalculation) {
  const InfoRun r = Info({Data("text_nostretch.vxg")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const QJsonObject text = r.json["sheets"].toArray()[0].toObject()["objects"].toArray()[0].toObject();
  ASSERT_EQ(text["tag"].toString(), "TEXTO");
  const QJsonArray points = text["points"].toArray();
  ASSERT_EQ(points.size(), 5) << r.out;
  EXPECT_EQ(points[0].toArray(), Numbers({2, 3}));
  double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
  for (qsizetype i = 1; i < points.size(); ++i) {
    const QJsonArray p = points[i].toArray();
    minX = std::min(minX, p[0].toDouble());
    minY = std::min(minY, p[1].toDouble());
    maxX = std::max(maxX, p[0].toDouble());
    maxY = std::max(maxY, p[1].toDouble());
  }
  EXPECT_GT(maxX - minX, 0.5);
  EXPECT_GT(maxY - minY, 0.1);
  EXPECT_EQ(text["bounds"].toArray(), Numbers({minX, minY, maxX, maxY}));
}

// A fixture of tests/data with its lines `from` (LF-separated, the file's CR LF added)
// replaced by `to`, written into `dir`.
QString Variant(const QTemporaryDir& dir, const char* source, const char* name,
                std::initializer_list<std::pair<std::string, std::string>> edits) {
  std::string bytes = test::ReadFileBytes(test::DataPath(source));
  auto crlf = [](std::string text) {
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) text.insert(at, "\r");
    return text;
  };
  for (const auto& [from, to] : edits) {
    const std::string f = crlf(from);
    const size_t at = bytes.find(f);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) bytes.replace(at, f.size(), crlf(to));
  }
  const QString path = dir.filePath(name);
  std::ofstream(path.toStdString(), std::ios::binary) << bytes;
  return path;
}

const char kTablePoints[] = "[TABLA]\nPOINTS\n3\n20000\n30000\n140000\n30000\n20000\n90000\n";
const char kChartPoints[] = "[GRAFICA]\nPOINTS\n3\n20000\n30000\n120000\n30000\n20000\n90000\n";
// The object of the variant's first sheet, or the first member of the group there.
QJsonObject FirstObject(const InfoRun& r, bool inGroup) {
  const QJsonObject first = r.json["sheets"].toArray()[0].toObject()["objects"].toArray()[0].toObject();
  return inGroup ? first["children"].toArray()[0].toObject() : first;
}

// The numbers of a (nested) JSON array in order, and its compact text for messages.
std::vector<double> Flat(const QJsonArray& a) {
  std::vector<double> out;
  for (const QJsonValue& v : a) {
    if (v.isArray()) for (double x : Flat(v.toArray())) out.push_back(x);
    else out.push_back(v.toDouble());
  }
  return out;
}
void ExpectNear(const QJsonValue& actual, const std::vector<double>& expected) {
  const std::string text = QJsonDocument(actual.toArray()).toJson(QJsonDocument::Compact).toStdString();
  const std::vector<double> got = Flat(actual.toArray());
  ASSERT_EQ(got.size(), expected.size()) << text;
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-9) << text;
}

// A composite reports the geometry it draws with: its recalculation places P1 and P2 again
// from the side lengths (a missing P2 is made), so points, bounds, lengths and cells agree,
// also inside a group.
TEST(VxgInfo, TablesReportTheGeometryTheyDrawWith) {
  QTemporaryDir dir;
  const std::pair<std::string, std::string> inGroup[] = {{"[TABLA]\n", "[GRUPO]\nCAJA\n[TABLA]\n"},
                                                         {"[/TABLA]\n", "[/TABLA]\nVER-2\nN\n0\nN\n[/GRUPO]\n"}};
  const std::string skewed = "[TABLA]\nPOINTS\n3\n20000\n30000\n50000\n70000\n20000\n80000\n";  // P1 (5, 7)
  for (const bool grouped : {false, true}) {
    SCOPED_TRACE(grouped ? "in a group" : "on the sheet");
    const QString file =
        grouped ? Variant(dir, "table_results.vxg", "grouped.vxg", {{kTablePoints, skewed}, inGroup[0], inGroup[1]})
                : Variant(dir, "table_results.vxg", "skewed.vxg", {{kTablePoints, skewed}});
    const InfoRun r = Info({file});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QJsonObject table = FirstObject(r, grouped);
    ASSERT_EQ(table["tag"].toString(), "TABLA") << r.out;
    EXPECT_EQ(table["points"].toArray(), (QJsonArray{Numbers({2, 3}), Numbers({7, 3}), Numbers({2, 8})}));
    EXPECT_EQ(table["bounds"].toArray(), Numbers({2, 3, 7, 8}));
    EXPECT_EQ(table["x_length"].toDouble(), 5);
    EXPECT_EQ(table["y_length"].toDouble(), 5);
    const QJsonArray header{Numbers({2, 3}), Numbers({7, 3}), Numbers({7, 4.6667}), Numbers({2, 4.6667})};
    EXPECT_EQ(table["cells"].toArray()[0].toObject()["outline"].toArray(), header);
    if (grouped) {
      const QJsonObject group = r.json["sheets"].toArray()[0].toObject()["objects"].toArray()[0].toObject();
      EXPECT_EQ(group["bounds"].toArray(), Numbers({2, 3, 7, 8})) << r.out;
    }
  }

  // Stored with two points: the third is made, a quarter turn from the x side at the length
  // of its distance from P0 to the origin of the page.
  const QString twoPoints = Variant(dir, "table_results.vxg", "two.vxg",
                                    {{kTablePoints, "[TABLA]\nPOINTS\n2\n20000\n30000\n140000\n30000\n"}});
  const InfoRun r = Info({twoPoints});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const QJsonObject table = FirstObject(r, false);
  const double side = std::sqrt(13.0);  // from (2, 3) to (0, 0)
  const QJsonArray points = table["points"].toArray();
  ASSERT_EQ(points.size(), 3) << r.out;
  EXPECT_EQ(points[1].toArray(), Numbers({14, 3}));
  EXPECT_EQ(points[2].toArray()[0].toDouble(), 2);
  EXPECT_NEAR(points[2].toArray()[1].toDouble(), 3 + side, 1e-9);
  const QJsonArray bounds = table["bounds"].toArray();
  EXPECT_EQ(bounds[2].toDouble(), 14);
  EXPECT_NEAR(bounds[3].toDouble(), 3 + side, 1e-9);
  EXPECT_EQ(table["y_length"].toDouble(), 3.6056);
}

// A chart too small for a plot of 1 x 1 cm inside its margins grows to hold one before it
// draws; its points and bounds are those of the grown chart, beside the plot area.
TEST(VxgInfo, ChartsReportTheSizeTheyGrowTo) {
  QTemporaryDir dir;
  const std::string small = "[GRAFICA]\nPOINTS\n3\n20000\n30000\n35000\n30000\n20000\n42000\n";  // 1.5 x 1.2
  const InfoRun r = Info({Variant(dir, "chart_results.vxg", "small.vxg", {{kChartPoints, small}})});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const QJsonObject chart = FirstObject(r, false);
  ASSERT_EQ(chart["tag"].toString(), "GRAFICA") << r.out;
  // At 1.5 x 1.2 the margins are 1 left (legend 0.2, labels 0.8), 0.2 above (title) and
  // 0.6 below (legend 0.2, labels 0.4): the chart grows to 2 x 1.8, where the title takes
  // 0.27 of the taller chart.
  ExpectNear(chart["points"], {2, 3, 4, 3, 2, 4.8});
  ExpectNear(chart["bounds"], {2, 3, 4, 4.8});
  EXPECT_EQ(chart["plot_area"].toArray(), Numbers({3, 3.27, 1, 0.93}));

  // In a group it is recalculated twice before it draws: once while the group finds its
  // frame on loading, once when the group is brought up to date. Each time it grows from
  // the margins of the size it has, so the second time by the 0.07 the title took.
  const QString grouped =
      Variant(dir, "chart_results.vxg", "grouped.vxg",
              {{kChartPoints, "[GRUPO]\nCAJA\n" + small}, {"[/GRAFICA]\n", "[/GRAFICA]\nVER-2\nN\n0\nN\n[/GRUPO]\n"}});
  const InfoRun g = Info({grouped});
  ASSERT_EQ(g.exitCode, 0) << g.err;
  const QJsonObject member = FirstObject(g, true);
  ASSERT_EQ(member["tag"].toString(), "GRAFICA") << g.out;
  ExpectNear(member["points"], {2, 3, 4, 3, 2, 4.87});
  ExpectNear(member["bounds"], {2, 3, 4, 4.87});
  ExpectNear(member["plot_area"], {3, 3.2805, 1, 0.9895});
  ExpectNear(g.json["sheets"].toArray()[0].toObject()["objects"].toArray()[0].toObject()["bounds"], {2, 3, 4, 4.87});
}

TEST(VxgInfo, FilesThatCannotBeLoadedExitWithStatusOne) {
  const struct {
    QString file;
    const char* message;
  } cases[] = {
      {Data("no_existe.vxg"), "No encuentro el fichero solicitado:\n"},
      {QString(PELMORA_REGRESSIONS) + "/doc_empty.vxg", "El fichero está vacío:\n"},
      {QString(PELMORA_REGRESSIONS) + "/doc_binary_junk.bin", "Los datos leídos no son un documento VXG ni un texto."},
  };
  for (const auto& c : cases) {
    const InfoRun r = Info({c.file});
    EXPECT_EQ(r.exitCode, 1) << c.file.toStdString();
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_EQ(Info({}).exitCode, 64);
  EXPECT_EQ(Info({Data("doc_two_sheets.vxg"), "--unknown"}).exitCode, 64);
}

}  // namespace
}  // namespace pel

namespace pel {
namespace {

// A report whose line takes its width from a calculator, and a calculator that does not
// compile; written to `path`.
void WriteCalculatorReport(const std::string& path) {
  TGPagina doc;
  doc.AddSheet(0);
  auto calc = std::make_unique<TGCalc>("CALC1");
  calc->Script = "ANCHO := 2 * 2;\r\nTITULO := 'listo';\r\n";
  TGVar* width = calc->AddVar("ANCHO");
  width->SetValueText("1");
  width->Comment = "cm";
  TGVar* title = calc->AddVar("TITULO");
  title->SetKind("T");
  title->SetValueText("pendiente");
  calc->NeedsRun = false;  // saving must not run it
  doc.Sheet(0)->AddObject(std::move(calc));
  auto broken = std::make_unique<TGCalc>("CALC2");
  broken->Script = "A := ;";
  broken->NeedsRun = false;
  doc.Sheet(0)->AddObject(std::move(broken));
  auto line = std::make_unique<TGLinea>(1, 1, 5, 5);
  // The file keeps the expressions only with a points expression.
  line->SetPointsExpr("(1,1) ([CALC1.ANCHO],5)");
  line->SetWidthExpr("[CALC1.ANCHO]+1");
  doc.Sheet(0)->AddObject(std::move(line));
  TStream s;
  doc.SaveToStream(s);
  std::ofstream(path, std::ios::binary) << s.Bytes();
}

TEST(VxgInfo, CalculatorsListTheirVariablesBeforeAndAfterTheRun) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("calc.vxg").toStdString();
  WriteCalculatorReport(path);

  for (const bool calculate : {false, true}) {
    QStringList args{QString::fromStdString(path)};
    if (calculate) args << "--calculate";
    const InfoRun r = Info(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QJsonArray objects = r.json["sheets"].toArray()[0].toObject()["objects"].toArray();
    ASSERT_EQ(objects.size(), 3) << r.out;
    const QJsonObject calc = objects[0].toObject();
    EXPECT_EQ(calc["class"].toString(), "TGCalc");
    EXPECT_EQ(calc["name"].toString(), "CALC1");
    EXPECT_EQ(calc["script_lines"].toInt(), 2);
    const QJsonArray vars = calc["vars"].toArray();
    ASSERT_EQ(vars.size(), 2);
    const QJsonObject expectedWidth{{"name", "ANCHO"}, {"kind", "N"}, {"value", calculate ? "4" : "1"},
                                    {"comment", "cm"}};
    EXPECT_EQ(vars[0].toObject(), expectedWidth);
    EXPECT_EQ(vars[1].toObject()["value"].toString(), calculate ? "listo" : "pendiente");
    const QJsonObject line = objects[2].toObject();
    EXPECT_EQ(line["pen"].toArray()[0].toInt(), calculate ? 5 : 1);
    EXPECT_EQ(line["points"].toArray()[1].toArray()[0].toDouble(), calculate ? 4 : 5);
    const QJsonArray messages = r.json["messages"].toArray();
    if (calculate) {
      ASSERT_EQ(messages.size(), 1) << r.out;
      EXPECT_TRUE(messages[0].toString().contains("[line: 1, column:")) << messages[0].toString().toStdString();
    } else {
      EXPECT_TRUE(messages.isEmpty()) << r.out;
    }
  }
}

}  // namespace
}  // namespace pel
