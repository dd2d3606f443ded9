#include "viewer/IncompleteBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "document/LoadIntegrity.h"

namespace pel {

TIncompleteBar::TIncompleteBar(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("incompleteBar"));
  setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
  // The warning colours of a browser's or an editor's info bar: readable in light and dark
  // themes alike because the text colour is set with the background.
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, QColor(0xFF, 0xF3, 0xCD));
  colours.setColor(QPalette::WindowText, QColor(0x66, 0x4D, 0x03));
  setPalette(colours);

  icon_ = new QLabel(this);
  const int side = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
  icon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(side, side));
  icon_->setAlignment(Qt::AlignTop);
  notice_ = new QLabel(this);
  notice_->setTextFormat(Qt::PlainText);
  QFont bold = notice_->font();
  bold.setBold(true);
  notice_->setFont(bold);
  detail_ = new QLabel(this);
  detail_->setTextFormat(Qt::PlainText);
  detail_->setWordWrap(true);
  // The reader may want to quote the detail to the sender.
  detail_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* texts = new QVBoxLayout;
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(2);
  texts->addWidget(notice_);
  texts->addWidget(detail_);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 4, 8, 4);
  row->addWidget(icon_);
  row->addLayout(texts, 1);
  hide();
}

void TIncompleteBar::ShowFor(const LoadIntegrity& integrity) {
  if (integrity.Complete()) {
    hide();
    return;
  }
  notice_->setText(QString::fromUtf8(kIncompleteNotice));
  QStringList details;
  for (const std::string& d : integrity.Details()) details << QString::fromUtf8(d.c_str());
  detail_->setText(details.join(QLatin1Char(' ')));
  setAccessibleName(notice_->text());
  setAccessibleDescription(detail_->text());
  show();
}

QString TIncompleteBar::Notice() const { return notice_->text(); }
QString TIncompleteBar::Detail() const { return detail_->text(); }

}  // namespace pel
