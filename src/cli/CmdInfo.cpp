// vxg info FILE [--calculate] [--no-points]: a JSON summary of a document on standard output (UTF-8),
// with every message shown while it was loaded.
#include <QCommandLineParser>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <string>

#include "cli/CliFiles.h"
#include "cli/Commands.h"
#include "cli/ObjectJson.h"
#include "document/GPagina.h"
#include "document/ProgramContexts.h"
#include "objects/GObjeto.h"
#include "signing/VXFirmas.h"
#include "support/Encoding.h"
#include "support/Messages.h"

namespace vxg {
namespace {

// Shows every message as usual (standard error) and keeps its text for the summary.
class TeeMessages final : public pel::MessageService {
 public:
  explicit TeeMessages(pel::MessageService& shown) : shown_(shown) {}
  void Information(const std::string& text) override {
    texts.push_back(text);
    shown_.Information(text);
  }
  void Warning(const std::string& title, const std::string& text) override {
    texts.push_back(text);
    shown_.Warning(title, text);
  }
  bool AskYesNo(const std::string& text, bool defaultAnswer) override {
    texts.push_back(text);
    return shown_.AskYesNo(text, defaultAnswer);
  }
  bool AskOkCancel(const std::string& title, const std::string& text, bool defaultAnswer) override {
    texts.push_back(text);
    return shown_.AskOkCancel(title, text, defaultAnswer);
  }
  void Beep() override { shown_.Beep(); }

  std::vector<std::string> texts;

 private:
  pel::MessageService& shown_;
};

QString Text(const std::string& cp1252) { return QString::fromStdString(pel::Cp1252ToUtf8(cp1252)); }

// What the viewer shows of a certificate of the store.
QJsonObject CertificateJson(const std::string& der) {
  QJsonObject c;
  c["subject"] = QString::fromStdString(pel::SubjectCommonName(der));
  c["signer"] = pel::IsSignerCertificate(der);
  c["name"] = QString::fromStdString(pel::CertificateDisplayName(der));
  c["issuer"] = QString::fromStdString(pel::IssuerDescription(der));
  c["serial"] = QString::fromStdString(pel::SerialText(der));
  return c;
}

// Drops every point list (objects, cell outlines, group members at any depth), for a
// summary a person can read.
QJsonValue WithoutPoints(const QJsonValue& value) {
  if (value.isArray()) {
    QJsonArray out;
    for (const QJsonValue& v : value.toArray()) out.append(WithoutPoints(v));
    return out;
  }
  if (!value.isObject()) return value;
  QJsonObject out;
  const QJsonObject in = value.toObject();
  for (auto it = in.begin(); it != in.end(); ++it) {
    if (it.key() == QLatin1String("points") || it.key() == QLatin1String("outline")) continue;
    out[it.key()] = WithoutPoints(it.value());
  }
  return out;
}

QJsonArray Pair(double a, double b) { return QJsonArray{a, b}; }

QJsonObject Summary(pel::TGPagina& doc, const QString& file, const std::vector<std::string>& messages) {
  QJsonObject o;
  o["file"] = file;
  o["page_width"] = doc.PageWidth();
  o["page_height"] = doc.PageHeight();
  o["grid"] = Pair(doc.GridX, doc.GridY);
  o["swap_decimal_separators"] = doc.SwapDecimalSeparators;
  o["stretch_fonts"] = doc.StretchFonts;
  QJsonArray replacements;
  for (size_t i = 0; i < doc.ReplacementKeys().size(); ++i)
    replacements.append(QJsonArray{Text(doc.ReplacementKeys()[i]), Text(doc.ReplacementValues()[i])});
  o["replacements"] = replacements;
  o["copyright"] = Text(doc.Copyright.CopyrightText);
  o["header_xml"] = doc.HeaderTree.IsEmpty() ? QString() : Text(doc.HeaderTree.AsText());
  QJsonArray sheets;
  for (int i = 0; i < doc.SheetCount(); ++i) {
    pel::TGHoja& sheet = *doc.Sheet(i);
    QJsonObject s;
    s["margins"] = QJsonArray{sheet.MarginLeft(), sheet.MarginTop(), sheet.MarginRight(), sheet.MarginBottom()};
    QJsonArray objects;
    for (const auto& object : sheet.Objects()) objects.append(pel::ObjectJson(*object));
    s["objects"] = objects;
    sheets.append(s);
  }
  o["sheets"] = sheets;
  QJsonArray certificates;
  for (const std::string& der : doc.Certificates) certificates.append(CertificateJson(der));
  o["certificates"] = certificates;
  QJsonArray shown;
  for (const std::string& m : messages) shown.append(QString::fromStdString(m));
  o["messages"] = shown;
  return o;
}

}  // namespace

int CmdInfo(const QStringList& args) {
  QCommandLineParser parser;
  parser.setApplicationDescription("JSON summary of a VXG document.");
  parser.addPositionalArgument("FILE", "the document to read");
  parser.addOption({"calculate", "run the calculation pass before summarising"});
  parser.addOption({"no-points", "leave out the point lists of objects and cells"});
  if (!parser.parse(QStringList{"vxg info"} + args) || parser.positionalArguments().size() != 1) {
    if (!parser.errorText().isEmpty()) std::fprintf(stderr, "vxg info: %s\n", parser.errorText().toUtf8().constData());
    std::fprintf(stderr, "usage: vxg info FILE [--calculate] [--no-points]\n");
    return kExitUsage;
  }
  const QString file = parser.positionalArguments()[0];

  TeeMessages messages(pel::Messages());
  pel::ScopedMessageService scope(&messages);
  // Texts measure with real fonts and memos fit themselves to the default printer.
  const pel::ProgramContext context = pel::DesktopContext();
  pel::TGPagina doc(context);
  if (!doc.LoadFromFile(InputPath(file))) return kExitLoadFailed;
  if (parser.isSet("calculate")) doc.RunCalculations();

  QJsonObject summary = Summary(doc, file, messages.texts);
  if (parser.isSet("no-points")) summary["sheets"] = WithoutPoints(summary["sheets"]);
  const QByteArray json = QJsonDocument(summary).toJson(QJsonDocument::Indented);
  std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout);
  return kExitOk;
}

}  // namespace vxg
