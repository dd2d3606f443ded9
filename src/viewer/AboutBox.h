#pragma once
// The about box: the program's icon, its version and the maker's contact details. The web
// and mail labels open the maker's site and a mail to the maker.
#include <QDialog>

class QLabel;

namespace pel {

class TFAcercaDe : public QDialog {
  Q_OBJECT
 public:
  explicit TFAcercaDe(QWidget* parent = nullptr);

  QLabel* WebLabel() const { return web_; }
  QLabel* MailLabel() const { return mail_; }

 private:
  QLabel* web_;
  QLabel* mail_;
};

// The web address as a URL a browser opens.
QString MakerWebUrl();
QString MakerMailUrl();

}  // namespace pel
