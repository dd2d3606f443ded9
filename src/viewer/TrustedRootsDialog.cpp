/*
 * Edits the list of trusted root certificates, using the layout shared with the folders dialog.
 * Each list item keeps the certificate's DER bytes in its Qt::UserRole data, labelled with the
 * subject's names and with issuer and serial number in its tooltip. Add reads a chosen file that
 * may hold several certificates, and hands each one to AddRoot. AddRoot skips bytes already listed
 * and selects the matching row instead. Roots reads the stored bytes back in list order.
 */
#include "viewer/TrustedRootsDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "signing/SignerTrust.h"
#include "signing/VXFirmas.h"
#include "support/Messages.h"
#include "viewer/SignatureButtons.h"
#include "viewer/TrustedFoldersDialog.h"

namespace pel {
namespace {

// The explicit length keeps every byte of the string, including zero bytes.
QString Utf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// DER data can contain zero bytes, so the copy takes the string's full length rather than stopping
// at the first zero.
QByteArray Bytes(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }

// Who the certificate belongs to, as the list shows it.
QString RootLabel(const std::string& der) {
  QString name = Utf8(SubjectCommonName(der)).trimmed();
  const QString organization = Utf8(SubjectOrganization(der)).trimmed();
  // For example, name "Root CA" and organisation "Lab" give "Root CA (Lab)". An organisation equal
  // to the name is not repeated, and an empty name leaves only the organisation, which may itself
  // be empty.
  if (name.isEmpty()) return organization;
  if (!organization.isEmpty() && organization != name) name += QStringLiteral(" (") + organization + ')';
  return name;
}

}  // namespace

QString TTrustedRootsDialog::ExplanationText() {
  return QStringLiteral(
      "Las firmas hechas con certificados que emitieron estas entidades se muestran como verificadas, además de las "
      "que reconoce el sistema. No se comprueba si los certificados han sido revocados.");
}

TTrustedRootsDialog::TTrustedRootsDialog(const std::vector<std::string>& roots, QWidget* parent) : QDialog(parent) {
  const TrustedListParts parts =
      BuildTrustedListDialog(*this, QStringLiteral("Certificados de confianza"), ExplanationText(), 560);
  list_ = parts.list;
  add_ = parts.add;
  remove_ = parts.remove;
  buttons_ = parts.buttons;
  // The signals are connected before the roots are added, so the selection changes made by AddRoot
  // already drive FollowSelection.
  connect(add_, &QPushButton::clicked, this, [this] { Add(); });
  connect(remove_, &QPushButton::clicked, this, [this] { RemoveSelected(); });
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] { FollowSelection(); });
  for (const std::string& der : roots) AddRoot(der);
  // AddRoot selects each root it adds; clearing afterwards opens the dialog with nothing selected
  // and Quitar disabled.
  list_->clearSelection();
  FollowSelection();
}

std::vector<std::string> TTrustedRootsDialog::Roots() const {
  std::vector<std::string> roots;
  for (int i = 0; i < list_->count(); ++i) roots.push_back(list_->item(i)->data(Qt::UserRole).toByteArray().toStdString());
  return roots;
}

void TTrustedRootsDialog::AddRoot(const std::string& der) {
  const QByteArray bytes = Bytes(der);
  // Duplicates are found by comparing the stored bytes exactly; a certificate already listed is
  // selected, not added again.
  for (int i = 0; i < list_->count(); ++i) {
    if (list_->item(i)->data(Qt::UserRole).toByteArray() == bytes) {
      list_->setCurrentRow(i);
      return;
    }
  }
  auto* item = new QListWidgetItem(RootLabel(der), list_);
  item->setData(Qt::UserRole, bytes);
  item->setToolTip(QStringLiteral("Emitido por: ") + Utf8(IssuerDescription(der)) +
                   QStringLiteral("\nNúmero de serie: ") + Utf8(SerialText(der)));
  list_->setCurrentItem(item);
}

void TTrustedRootsDialog::Add() {
  const QString chosen =
      choose_ ? choose_(this)
              : QFileDialog::getOpenFileName(this, QStringLiteral("Añadir certificado de confianza"), QDir::homePath(),
                                             QtFileFilter(kRootFilter) + QStringLiteral(";;Certificados PEM (*.pem *.crt)"));
  if (chosen.isEmpty()) return;
  std::string error;
  // encodeName turns the chosen name into the file system's local encoding before it is handed to
  // ReadTrustRootFile as bytes.
  const std::vector<std::string> roots = ReadTrustRootFile(QFile::encodeName(chosen).toStdString(), error);
  // A file that yields no certificate is refused as a whole, and the reader's error text is shown
  // with the file name.
  if (roots.empty()) {
    ShowWarning(kUnusableFileTitle, "El fichero \"" + NoTr(chosen.toStdString()) +
                                        "\" no se puede usar como certificado de confianza.\n\nError: " + NoTr(error));
    return;
  }
  // Each certificate goes through AddRoot, so the last one handled ends up selected.
  for (const std::string& der : roots) AddRoot(der);
}

void TTrustedRootsDialog::RemoveSelected() {
  // With single selection this deletes at most one item, and deleting it removes it from the list.
  for (QListWidgetItem* item : list_->selectedItems()) delete item;
  // Nothing stays chosen: a second click on Quitar must not take the next one too.
  list_->clearSelection();
  FollowSelection();
}

void TTrustedRootsDialog::FollowSelection() { remove_->setEnabled(!list_->selectedItems().isEmpty()); }

}  // namespace pel
