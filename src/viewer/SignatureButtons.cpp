/*
 * Holds the Qt pieces of the signature buttons: the two-line caption of a signer's name, the
 * conversion of "|"-separated filters into Qt name filters, and the save and open dialogs of the
 * certificate commands. Each dialog returns the first chosen file encoded with QFile::encodeName,
 * or nothing when it is cancelled or nothing is selected.
 */
#include "viewer/SignatureButtons.h"

#include <QFile>
#include <QFileDialog>
#include <QStringList>

#include "support/Numbers.h"

namespace pel {
namespace {

QString Utf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

QString SignatureCaption(const QString& name) {
  const QString trimmed = name.trimmed();
  const int length = static_cast<int>(trimmed.size());
  // Worked case: "Ana María López" has length 15, so p = round(7.5) = 8 (half to even) and limit =
  // 10.
  int p = RoundHalfEven32(length / 2.0);
  const int limit = RoundHalfEven32(2.0 * length / 3.0);
  auto isBreak = [&](int position) {  // 1-based
    if (position < 1 || position > length) return false;
    const QChar c = trimmed[position - 1];
    return c == ' ' || c == '-' || c == ',' || c == ';';
  };
  while (!isBreak(p) && p < limit) ++p;
  return trimmed.left(p).trimmed() + '\n' + trimmed.mid(p).trimmed();
}

QString QtFileFilter(const std::string& filter) {
  const QStringList parts = Utf8(filter).split('|');
  QStringList out;
  // Items go in description/pattern pairs; an odd last item is dropped. "Certificado
  // (*.CER)|*.CER" becomes "Certificado (*.CER *.cer)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i];
    const qsizetype paren = description.indexOf('(');
    // Any pattern list already in the description is cut off, so the rebuilt list is not shown
    // twice.
    if (paren >= 0) description = description.left(paren).trimmed();
    QStringList patterns;
    for (const QString& pattern : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
      patterns << pattern;
      if (pattern.toLower() != pattern) patterns << pattern.toLower();
    }
    out << description + " (" + patterns.join(' ') + ")";
  }
  return out.join(";;");
}

std::optional<std::string> QtCertificateDialogs::ChooseSaveFile(const std::string& filter,
                                                                const std::string& defaultExtension,
                                                                const std::string& proposedName) {
  QFileDialog dialog(parent_, QString(), Utf8(proposedName), QtFileFilter(filter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  QString suffix = Utf8(defaultExtension);
  // A leading dot is removed, so ".cer" is set as the suffix "cer".
  if (suffix.startsWith('.')) suffix.remove(0, 1);
  dialog.setDefaultSuffix(suffix);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  // QFile::encodeName gives the path in the local file-system encoding.
  return QFile::encodeName(dialog.selectedFiles().first()).toStdString();
}

std::optional<std::string> QtCertificateDialogs::ChooseOpenFile(const std::string& title, const std::string& filter) {
  QFileDialog dialog(parent_, Utf8(title), QString(), QtFileFilter(filter));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return QFile::encodeName(dialog.selectedFiles().first()).toStdString();
}

}  // namespace pel
