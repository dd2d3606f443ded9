// vxg info FILE [--calculate] [--no-points]: a JSON summary of a document on standard output (UTF-8),
// with every message shown while it was loaded.
#include <QCommandLineParser>
#include <QFile>
#include <cstdio>
#include <string>

#include "cli/CliFiles.h"
#include "cli/Commands.h"
#include "cli/DocumentOptions.h"
#include "cli/ObjectJson.h"
#include "document/GPagina.h"
#include "document/ProgramContexts.h"
#include "objects/GObjeto.h"
#include "signing/SignerTrust.h"
#include "signing/VXFirmas.h"
#include "support/Encoding.h"
#include "support/JsonWriter.h"
#include "support/Messages.h"

namespace vxg {
namespace {

constexpr int kExitWriteFailed = 2;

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

// Text of the program or of a library (certificates): UTF-8 as far as it is valid, with
// anything else replaced, as a JSON reader needs.
std::string Utf8(const std::string& text) { return QString::fromStdString(text).toStdString(); }

// What the viewer shows of a certificate of the store, and whether its issuer is trusted.
void WriteCertificate(pel::JsonWriter& w, const std::string& der, const pel::SignerTrust& trust) {
  w.BeginObject();
  w.Key("subject");
  w.String(Utf8(pel::SubjectCommonName(der)));
  w.Key("signer");
  w.Bool(pel::IsSignerCertificate(der));
  w.Key("name");
  w.String(Utf8(pel::CertificateDisplayName(der)));
  w.Key("issuer");
  w.String(Utf8(pel::IssuerDescription(der)));
  w.Key("serial");
  w.String(Utf8(pel::SerialText(der)));
  w.Key("trusted");
  w.Bool(trust.trusted);
  w.Key("trust");
  w.String(pel::TrustText(trust.reason));
  w.EndObject();
}

// The summary, streamed as it is gathered: objects bring themselves up to date one by one
// and nothing of the document is held twice.
void WriteSummary(pel::JsonWriter& w, pel::TGPagina& doc, const QString& file,
                  const std::vector<std::string>& messages, bool points) {
  auto text = [&w](const std::string& cp1252) { w.String(pel::Cp1252ToUtf8(cp1252)); };
  w.BeginObject();
  w.Key("file");
  w.String(file.toStdString());
  w.Key("complete");
  w.Bool(doc.Integrity.Complete());
  w.Key("page_width");
  w.Number(doc.PageWidth());
  w.Key("page_height");
  w.Number(doc.PageHeight());
  w.Key("grid");
  w.BeginArray(true);
  w.Number(doc.GridX);
  w.Number(doc.GridY);
  w.EndArray();
  w.Key("swap_decimal_separators");
  w.Bool(doc.SwapDecimalSeparators);
  w.Key("stretch_fonts");
  w.Bool(doc.StretchFonts);
  w.Key("replacements");
  w.BeginArray();
  for (size_t i = 0; i < doc.ReplacementKeys().size(); ++i) {
    w.BeginArray(true);
    text(doc.ReplacementKeys()[i]);
    text(doc.ReplacementValues()[i]);
    w.EndArray();
  }
  w.EndArray();
  w.Key("copyright");
  text(doc.Copyright.CopyrightText);
  w.Key("header_xml");
  if (doc.HeaderTree.IsEmpty()) w.String("");
  else text(doc.HeaderTree.AsText());
  w.Key("sheets");
  w.BeginArray();
  for (int i = 0; i < doc.SheetCount(); ++i) {
    pel::TGHoja& sheet = *doc.Sheet(i);
    w.BeginObject();
    w.Key("margins");
    w.BeginArray(true);
    for (double m : {sheet.MarginLeft(), sheet.MarginTop(), sheet.MarginRight(), sheet.MarginBottom()}) w.Number(m);
    w.EndArray();
    w.Key("objects");
    w.BeginArray();
    for (const auto& object : sheet.Objects()) pel::WriteObjectJson(w, *object, points);
    w.EndArray();
    w.EndObject();
  }
  w.EndArray();
  w.Key("certificates");
  w.BeginArray();
  const std::vector<pel::SignerTrust> trust =
      pel::CheckCertificates(doc.Certificates, doc.SigningTimes, doc.Context().trust.roots);
  for (size_t i = 0; i < doc.Certificates.size(); ++i) WriteCertificate(w, doc.Certificates[i], trust[i]);
  w.EndArray();
  // Last: messages shown while the summary was gathered belong to it too.
  w.Key("messages");
  w.BeginArray();
  for (const std::string& m : messages) w.String(Utf8(m));
  // Not shown while loading (the viewer puts it in a bar, not a box), but a summary that
  // left it out would pass a cut report for a whole one.
  if (!doc.Integrity.Complete()) {
    w.String(pel::kIncompleteNotice);
    for (const std::string& detail : doc.Integrity.Details()) w.String(detail);
  }
  w.EndArray();
  w.EndObject();
}

}  // namespace

int CmdInfo(const QStringList& givenArgs) {
  QStringList args = givenArgs;
  pel::ProgramContext context;
  if (!DocumentContextFromArgs("info", args, context)) return kExitUsage;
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
  auto owned = std::make_unique<pel::TGPagina>(context);
  pel::TGPagina& doc = *owned;
  if (!doc.LoadFromFile(InputPath(file))) return kExitLoadFailed;
  if (parser.isSet("calculate")) doc.RunCalculations();

  pel::JsonWriter out(stdout);
  WriteSummary(out, doc, file, messages.texts, !parser.isSet("no-points"));
  KeepUntilExit(std::move(owned));
  if (!out.Flush()) {
    std::fprintf(stderr, "vxg info: the summary could not be written to standard output\n");
    return kExitWriteFailed;
  }
  return kExitOk;
}

}  // namespace vxg
