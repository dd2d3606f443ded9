#pragma once
// The properties dialog of a calculator: its name, its external variables in a grid
// (name, type letter, value, comment) and its script, which can be read from and written
// to a text file. OK writes everything back into the calculator; Cancel leaves it as it
// was (only the name of the script file last read or written is kept either way).
#include <QDialog>
#include <QString>

class QFileDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace pel {

class TGCalc;
class TGObjeto;

// The letters a type cell may hold, and the message shown for any other (UTF-8).
inline constexpr const char* kTypeLetters = "TNDB ";
inline constexpr const char* kTypeLetterMessage =
    "El tipo de variable puede ser una de estas letras:\r"
    "N = Number (número con o sin decimales)\r"
    "T = Text (una línea de texto de hasta 255 caracteres)\r"
    "D = Date (Fechas)\r"
    "B = Boolean (true o false, cierto o falso)";

class TFEdCalc : public QDialog {
  Q_OBJECT
 public:
  // Grid columns.
  enum Column { ColName = 0, ColType = 1, ColValue = 2, ColComment = 3 };

  // Loads `calc` (a reference, not owned; it must outlive the dialog). Showing the values
  // runs the calculator when it is pending.
  explicit TFEdCalc(TGCalc& calc, QWidget* parent = nullptr);

  // The number of grid rows (from the first) that OK and the type rule look at. It starts
  // at the number of rows shown and grows with "Añade"; "Elimina" leaves it alone.
  int RowCount() const { return rows_; }

  // What OK does before closing: the name, the script and the variables of the grid rows
  // whose name is not empty. A value its type cannot read (a number that is not one)
  // is shown as a message, its cell made current and nothing changes: false.
  bool Apply();
  // The type rule of a key released in the grid: every type cell becomes the first
  // letter of its upper-cased text (a space when empty); one that is not a type letter
  // shows the message and becomes "T".
  void NormaliseTypes();
  // "Añade" and "Elimina".
  void AddRow();
  void DeleteRow();
  // Loads the script editor from `path` (the file system's name), which becomes the
  // calculator's script file and the save dialog's proposal. False, with a message, when
  // the file cannot be read.
  bool ReadScript(const QString& path);
  // Writes the editor's text to `path` as a Windows text file (CR LF); the calculator's
  // script file becomes `path`. False, with a message, when it cannot be written.
  bool WriteScript(const QString& path);

  QTabWidget* Tabs() const { return tabs_; }
  QLineEdit* NameEdit() const { return name_; }
  QTableWidget* Grid() const { return grid_; }
  QPushButton* AddButton() const { return add_; }
  QPushButton* DeleteButton() const { return delete_; }
  QLabel* PositionLabel() const { return position_; }
  QPushButton* ReadButton() const { return read_; }
  QPushButton* WriteButton() const { return write_; }
  QPlainTextEdit* ScriptEditor() const { return script_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }
  QFileDialog* OpenDialog() const { return openDialog_; }
  QFileDialog* SaveDialog() const { return saveDialog_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildComponents();
  void Load();
  void FitLastColumn();
  void ShowCaretPosition();
  // The type rule with `editor` (may be null) the open editor of a cell: an editor of a
  // type cell shows the cell's new text before any message takes the focus from it.
  void NormaliseTypes(QLineEdit* editor);
  QString Cell(int row, int column) const;
  void SetCell(int row, int column, const QString& text);

  TGCalc& calc_;
  int rows_ = 0;
  QTabWidget* tabs_ = nullptr;
  QLineEdit* name_ = nullptr;
  QTableWidget* grid_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* delete_ = nullptr;
  QLabel* position_ = nullptr;
  QPushButton* read_ = nullptr;
  QPushButton* write_ = nullptr;
  QPlainTextEdit* script_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QFileDialog* openDialog_ = nullptr;
  QFileDialog* saveDialog_ = nullptr;
};

// What the calculator's EditProperties opens: the dialog, modal over `parent` (may be
// null), in the bounds and on the tab it was last closed with. Afterwards (either button)
// the bounds and tab are kept in the calculator. Objects that are no calculator are left
// alone.
void EditCalculatorProperties(TGObjeto& object, QWidget* parent);

}  // namespace pel
