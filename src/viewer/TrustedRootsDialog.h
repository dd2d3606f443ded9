#pragma once
// "Certificados de confianza": the root certificates the reader trusts to vouch for the
// signers of signed documents, besides the system's certificate store. A signer whose
// certificate none of them (nor the system) issued gets a button with a warning mark. The
// certificates themselves are kept, not the files they came from, so that tidying a
// downloads folder does not silently take the trust away.
#include <QDialog>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QDialogButtonBox;
class QListWidget;
class QPushButton;

namespace pel {

class TTrustedRootsDialog : public QDialog {
  Q_OBJECT
 public:
  // Asks the reader for a certificate file; empty when none was chosen.
  using FileChooser = std::function<QString(QWidget* parent)>;

  // `roots`: DER bytes, in the order added.
  explicit TTrustedRootsDialog(const std::vector<std::string>& roots, QWidget* parent = nullptr);

  // The certificates as the reader left them (DER bytes, each once).
  std::vector<std::string> Roots() const;
  // Stands in for the file dialog (tests); empty restores it.
  void SetFileChooser(FileChooser choose) { choose_ = std::move(choose); }

  QListWidget* List() const { return list_; }
  QPushButton* AddButton() const { return add_; }
  QPushButton* RemoveButton() const { return remove_; }
  QDialogButtonBox* Buttons() const { return buttons_; }

  // The line that says what trusting a root means.
  static QString ExplanationText();
  // The title of the warning shown for a file that holds no certificate.
  static constexpr const char* kUnusableFileTitle = "Certificado no válido";

 private:
  // Adds every certificate of the file the reader chooses; a file without one is refused
  // with a warning.
  void Add();
  void AddRoot(const std::string& der);
  void RemoveSelected();
  void FollowSelection();

  QListWidget* list_;
  QPushButton* add_;
  QPushButton* remove_;
  QDialogButtonBox* buttons_;
  FileChooser choose_;
};

}  // namespace pel
