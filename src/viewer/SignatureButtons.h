#pragma once
// The pieces of the signature buttons that need Qt: the two-line caption and the file
// dialogs of the certificate commands.
#include <QString>

#include "signing/VXFirmas.h"

class QWidget;

namespace pel {

// A name on two lines, split near its middle: from the rounded half of its length (halves
// to even) the split moves right to the first blank, "-", "," or ";", but not past two
// thirds of the length. Both lines are trimmed.
QString SignatureCaption(const QString& name);

// "Description (*.A)|*.A|..." filters in Qt's form ("Description (*.A *.a);;..."), with
// the lower-case patterns added so that files named either way are listed.
QString QtFileFilter(const std::string& filter);

// Save and open dialogs owned by the window (`parent` is a reference, not owned).
class QtCertificateDialogs final : public CertificateFileDialogs {
 public:
  explicit QtCertificateDialogs(QWidget* parent) : parent_(parent) {}
  std::optional<std::string> ChooseSaveFile(const std::string& filter, const std::string& defaultExtension,
                                            const std::string& proposedName) override;
  std::optional<std::string> ChooseOpenFile(const std::string& title, const std::string& filter) override;

 private:
  QWidget* parent_;
};

}  // namespace pel
