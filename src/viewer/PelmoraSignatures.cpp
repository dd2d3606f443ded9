// The window's signature buttons: one per signer certificate of the open document, with
// the certificate's description on a click and its export and validation in a menu. A
// signer that no trusted authority vouches for gets a warning mark and says why.
#include <QAction>
#include <QFont>
#include <QFrame>
#include <QMenu>
#include <QToolButton>
#include <QVariant>

#include "document/GPagina.h"
#include "signing/SignerTrust.h"
#include "signing/VXFirmas.h"
#include "support/Messages.h"
#include "viewer/Icons.h"
#include "viewer/PelmoraMain.h"
#include "viewer/SignatureButtons.h"
#include "viewer/TrustedRootsDialog.h"
#include "viewer/ViewerMemory.h"

namespace pel {
namespace {

QString Utf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

void TFPelmora::BuildSignatureButtons() {
  for (QToolButton* b : signatureButtons_) delete b;
  signatureButtons_.clear();
  popupTag_ = 0;
  const std::vector<std::string>& certificates = document_->Certificates;
  certificateCount_ = static_cast<int>(certificates.size());
  // Judged against the anchors of the context the document was loaded with, so that a
  // change of the trusted roots shows on the next open or reload.
  const std::vector<SignerTrust> trust =
      CheckCertificates(certificates, document_->SigningTimes, document_->Context().trust.roots);
  for (int b = 1; b <= certificateCount_; ++b) {
    const std::string& der = certificates[static_cast<size_t>(b - 1)];
    if (!IsSignerCertificate(der)) continue;
    const SignerTrust verdict = trust[static_cast<size_t>(b - 1)];
    auto* button = new QToolButton(panelImagen_);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAttribute(Qt::WA_TranslucentBackground);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QFont font = button->font();
    font.setFamily(QStringLiteral("Arial"));
    font.setPixelSize(8);
    button->setFont(font);
    button->setIcon(verdict.trusted ? Icon(ViewerIcon::Signature) : WithWarningMark(Icon(ViewerIcon::Signature)));
    button->setProperty("trusted", verdict.trusted);
    button->setText(SignatureCaption(Utf8(CertificateDisplayName(der))));
    button->setFixedSize(150, 25);
    button->setProperty("tag", b);
    // The hint's line break: a carriage return alone breaks no line in this toolkit.
    QString hint = QStringLiteral("Documento firmado por: \n") + Utf8(SubjectCommonName(der));
    if (!verdict.trusted) hint += '\n' + QString::fromUtf8(TrustText(verdict.reason));
    button->setToolTip(hint);
    connect(button, &QToolButton::clicked, this, [this, b, verdict] {
      const auto& store = document_->Certificates;
      if (b <= static_cast<int>(store.size()))
        ShowMessage(CertificateDescription(store[static_cast<size_t>(b - 1)], true) + "\n\n" +
                    TrustText(verdict.reason));
    });
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(button, &QToolButton::customContextMenuRequested, this, [this, button](const QPoint& at) {
      const QPoint global = button->mapToGlobal(at);
      PopupFirmaPopup(global);
      popupFirma_->popup(global);
    });
    button->show();
    signatureButtons_.push_back(button);
  }
  PlaceOverlayControls();
}

void TFPelmora::PopupFirmaPopup(QPoint globalPos) {
  popupTag_ = 0;
  QWidget* under = panelImagen_->childAt(panelImagen_->mapFromGlobal(globalPos));
  for (QToolButton* b : signatureButtons_) {
    if (under != b && !(under && b->isAncestorOf(under))) continue;
    const int tag = b->property("tag").toInt();
    if (tag >= 1 && tag <= static_cast<int>(document_->Certificates.size())) popupTag_ = tag;
  }
  popupFirma_->setProperty("tag", popupTag_);
}

const std::string* TFPelmora::PopupCertificate() const {
  const auto& store = document_->Certificates;
  if (popupTag_ < 1 || popupTag_ > static_cast<int>(store.size())) return nullptr;
  return &store[static_cast<size_t>(popupTag_ - 1)];
}

void TFPelmora::AcExpFirmaClick() { ExportCertificate(PopupCertificate(), *dialogs_); }

void TFPelmora::FirmaCheckClick() {
  if (const std::string* der = PopupCertificate()) ValidateCertificate(*der, *dialogs_);
}

QAction* TFPelmora::MakeTrustedRootsAction() {
  auto* action = new QAction(QStringLiteral("Certificados de confianza..."), this);
  action->setToolTip(TTrustedRootsDialog::ExplanationText());
  action->setStatusTip(action->toolTip());
  connect(action, &QAction::triggered, this, [this] { EditTrustedRoots(); });
  return action;
}

void TFPelmora::SetTrustedRoots(const std::vector<std::string>& roots) {
  // The document shown keeps its buttons; the next load (an open, F5, a change on disk)
  // is judged against these.
  context_.trust.roots = roots;
  if (memory_ && memory_->TrustedRoots() != roots) memory_->SetTrustedRoots(roots);
}

void TFPelmora::EditTrustedRoots() {
  TTrustedRootsDialog dialog(context_.trust.roots, this);
  if (dialog.exec() == QDialog::Accepted) SetTrustedRoots(dialog.Roots());
}

void TFPelmora::SetCertificateDialogs(CertificateFileDialogs* dialogs) {
  dialogs_ = dialogs ? dialogs : ownDialogs_.get();
}

}  // namespace pel
