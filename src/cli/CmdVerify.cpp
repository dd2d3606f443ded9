// vxg verify FILE [--trust-root FILE]... [--root ROOT.cer] [--export N OUT.cer]: checks
// the signatures of a signed document, tells whether each signer is trusted (its
// certificate chains up to the system's store or a --trust-root, valid at the signing
// time the signature states; revocation is not checked), and shows, validates or exports
// the certificates of its signers.
//
// Exit statuses: 0 signed and every signer trusted (with --root: every signer validated
// against that root, trusted or not; with --export: the certificate written); 1 some
// signer is not trusted (with --root: some signer was not issued by the root); 2 the
// document, a root or the export file could not be used; 3 the document carries no
// verified signature; 64 usage.
#include <QCommandLineParser>
#include <QFile>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CliFiles.h"
#include "cli/Commands.h"
#include "format/VXStreams.h"
#include "signing/SignedContainer.h"
#include "signing/SignerTrust.h"
#include "signing/VXFirmas.h"

namespace vxg {
namespace {

constexpr int kExitNegative = 1;
constexpr int kExitUnusable = 2;
constexpr int kExitNotSigned = 3;

void Print(std::FILE* to, const std::string& text) { std::fprintf(to, "%s\n", text.c_str()); }

}  // namespace

int CmdVerify(const QStringList& args) {
  QCommandLineParser parser;
  parser.setApplicationDescription("Checks the signatures of a signed VXG document.");
  parser.addPositionalArgument("FILE", "the signed document");
  parser.addOption({"root", "validate every signer certificate against this root certificate (DER or PEM)", "ROOT"});
  parser.addOption({"export", "write the DER bytes of certificate N (1-based) to OUT", "N"});
  parser.addOption({"trust-root",
                    "trust signers whose certificates this root (DER or PEM) issued, besides the system's "
                    "certificate store (repeatable)",
                    "FILE"});
  const char* usage = "usage: vxg verify FILE [--trust-root FILE]... [--root ROOT.cer] [--export N OUT.cer]\n";
  const bool exporting = parser.parse(QStringList{"vxg verify"} + args) && parser.isSet("export");
  const qsizetype expected = exporting ? 2 : 1;
  if (!parser.errorText().isEmpty() || parser.positionalArguments().size() != expected) {
    if (!parser.errorText().isEmpty()) std::fprintf(stderr, "vxg verify: %s\n", parser.errorText().toUtf8().constData());
    std::fputs(usage, stderr);
    return kExitUsage;
  }
  const QString file = parser.positionalArguments()[0];

  std::vector<std::string> trustRoots;
  for (const QString& path : parser.values("trust-root")) {
    std::string error;
    const std::vector<std::string> roots = pel::ReadTrustRootFile(QFile::encodeName(path).toStdString(), error);
    if (roots.empty()) {
      Print(stderr, "vxg verify: no se puede usar " + path.toStdString() + " como certificado de confianza: " + error);
      return kExitUnusable;
    }
    trustRoots.insert(trustRoots.end(), roots.begin(), roots.end());
  }

  QFile in(QFile::decodeName(QByteArray::fromStdString(InputPath(file))));
  if (!in.open(QIODevice::ReadOnly)) {
    Print(stderr, "vxg verify: no se puede leer " + file.toStdString() + ": " + in.errorString().toStdString());
    return kExitUnusable;
  }
  pel::TStream s(in.readAll().toStdString());
  pel::DecompressStream(s);
  const std::vector<pel::SignedLayer> layers = pel::UnwrapSignedLayers(s);
  if (layers.empty()) {
    Print(stderr, "El documento no está firmado digitalmente.");
    return kExitNotSigned;
  }
  std::vector<std::string> certificates;
  std::vector<std::optional<int64_t>> signingTimes;
  for (const pel::SignedLayer& layer : layers) {
    certificates.insert(certificates.end(), layer.certificates.begin(), layer.certificates.end());
    signingTimes.insert(signingTimes.end(), layer.signingTimes.begin(), layer.signingTimes.end());
    signingTimes.resize(certificates.size());
  }

  if (exporting) {
    bool ok = false;
    const int n = parser.value("export").toInt(&ok);
    if (!ok || n < 1 || n > static_cast<int>(certificates.size())) {
      Print(stderr, "vxg verify: no hay certificado " + parser.value("export").toStdString() + " (el documento lleva " +
                        std::to_string(certificates.size()) + ")");
      return kExitUnusable;
    }
    const QString out = parser.positionalArguments()[1];
    const std::string& der = certificates[static_cast<size_t>(n - 1)];
    QString error;
    if (!WriteOutput(out, QByteArray::fromStdString(der), error)) {
      Print(stderr, "vxg verify: " + error.toStdString());
      return kExitUnusable;
    }
    // The certificate itself fills the standard output when it goes there.
    if (!IsStandardStream(out)) Print(stdout, "Certificado grabado con éxito.");
  }

  std::vector<const std::string*> signers;
  for (const std::string& der : certificates)
    if (pel::IsSignerCertificate(der)) signers.push_back(&der);

  if (parser.isSet("root")) {
    const std::string root = QFile::encodeName(parser.value("root")).toStdString();
    // The root is read on its own first, so that a root that cannot be used says so even
    // when no certificate of the document is a signer's.
    const std::string error = pel::RootFileError(root);
    if (!error.empty()) {
      pel::TValidation v;
      v.error = error;
      Print(stderr, std::string(pel::kRootErrorTitle) + ": " + pel::ValidationText(std::string(), v));
      return kExitUnusable;
    }
    int status = kExitOk;
    std::vector<std::string> texts;
    for (const std::string* der : signers) {
      const pel::TValidation v = pel::ValidateAgainstRootFile(*der, root);
      if (v.outcome == pel::ValidationOutcome::Correct) {
        texts.push_back(pel::ValidationText(*der, v));
      } else {
        texts.push_back(std::string(pel::kNegativeValidationTitle) + ": " + pel::ValidationText(*der, v));
        status = kExitNegative;
      }
    }
    for (size_t i = 0; i < texts.size(); ++i) Print(stdout, (i ? "\n" : "") + texts[i]);
    return status;
  }

  if (exporting) return kExitOk;
  const std::vector<pel::SignerTrust> trust = pel::CheckCertificates(certificates, signingTimes, trustRoots);
  int status = kExitOk;
  bool first = true;
  for (size_t i = 0; i < certificates.size(); ++i) {
    if (!pel::IsSignerCertificate(certificates[i])) continue;
    Print(stdout, (first ? "" : "\n") + pel::CertificateDescription(certificates[i], true) + "\n" +
                      pel::TrustText(trust[i].reason));
    first = false;
    if (!trust[i].trusted) status = kExitNegative;
  }
  return status;
}

}  // namespace vxg
