#pragma once
// "Carpetas de confianza": the folders the reader trusts. A document stored below one of
// them reaches files as it names them, as the lab's own documents always have; documents
// from anywhere else read only below the program's folder, the scratch folder and these
// folders, and write only to the scratch folder. The list starts empty: no folder is
// trusted until the reader adds it here.
#include <QDialog>
#include <QStringList>
#include <functional>

class QDialogButtonBox;
class QListWidget;
class QPushButton;

namespace pel {

// The parts of a dialog that edits a list of what the reader trusts: an explanation, the
// list, "Añadir..." and "Quitar" beside it, OK and Cancel below. Built and laid out on
// `dialog` (titled `title`, `width` pixels wide); the caller connects the buttons.
struct TrustedListParts {
  QListWidget* list;
  QPushButton* add;
  QPushButton* remove;
  QDialogButtonBox* buttons;
};
TrustedListParts BuildTrustedListDialog(QDialog& dialog, const QString& title, const QString& explanation, int width);

class TTrustedFoldersDialog : public QDialog {
  Q_OBJECT
 public:
  // Asks the reader for a folder; empty when none was chosen.
  using FolderChooser = std::function<QString(QWidget* parent)>;

  explicit TTrustedFoldersDialog(const QStringList& folders, QWidget* parent = nullptr);

  // The list as the reader left it (absolute, clean paths, each once).
  QStringList Folders() const;
  // Stands in for the folder dialog (tests); empty restores it.
  void SetFolderChooser(FolderChooser choose) { choose_ = std::move(choose); }

  QListWidget* List() const { return list_; }
  QPushButton* AddButton() const { return add_; }
  QPushButton* RemoveButton() const { return remove_; }
  QDialogButtonBox* Buttons() const { return buttons_; }

  // The line that says what trusting a folder means.
  static QString ExplanationText();

 private:
  void Add();
  void RemoveSelected();
  void FollowSelection();

  QListWidget* list_;
  QPushButton* add_;
  QPushButton* remove_;
  QDialogButtonBox* buttons_;
  FolderChooser choose_;
};

}  // namespace pel
