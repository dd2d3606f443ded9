/*
 * Builds the about dialog: the program icon on the left, a column of labels on the right (title,
 * version, maker, web link, mail link), and an OK button below. The two URL helpers prefix the
 * maker's address constants with a scheme. The constructor uses those URLs as the link targets,
 * while each label shows the bare address.
 */
#include "viewer/AboutBox.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "viewer/Icons.h"
#include "viewer/Maker.h"

namespace pel {

QString MakerWebUrl() { return QStringLiteral("https://") + QLatin1String(maker::kWebAddress); }
QString MakerMailUrl() { return QStringLiteral("mailto:") + QLatin1String(maker::kMailAddress); }

TFAcercaDe::TFAcercaDe(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Acerca de..."));
  setModal(true);

  auto* icon = new QLabel(this);
  icon->setPixmap(Icon(ViewerIcon::Program).pixmap(48, 48));
  icon->setAlignment(Qt::AlignTop);

  auto* title = new QLabel(QStringLiteral("<b>Pelmora</b><br>Visor de documentos VXG y VXGS"), this);
  auto* version = new QLabel(QStringLiteral("Ver. ") + QLatin1String(maker::kVersion), this);
  auto* maker = new QLabel(QLatin1String(maker::kName), this);
  web_ = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(MakerWebUrl(), QLatin1String(maker::kWebAddress)), this);
  mail_ = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(MakerMailUrl(), QLatin1String(maker::kMailAddress)), this);
  // Rich text together with TextBrowserInteraction makes the anchors clickable, and
  // setOpenExternalLinks hands a click to the desktop's browser or mail program.
  for (QLabel* l : {web_, mail_}) {
    l->setTextFormat(Qt::RichText);
    l->setTextInteractionFlags(Qt::TextBrowserInteraction);
    l->setOpenExternalLinks(true);
  }

  auto* texts = new QVBoxLayout;
  for (QLabel* l : {title, version, maker, web_, mail_}) texts->addWidget(l);
  auto* top = new QHBoxLayout;
  top->addWidget(icon);
  top->addLayout(texts, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  // OK is the only button; it accepts and closes the dialog.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(buttons);
}

}  // namespace pel
