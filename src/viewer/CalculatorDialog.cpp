/*
 * Edits one calculator object in a modal two-tab dialog: a grid of its external variables (name,
 * type letter, value, comment) with the calculator's name, and its script text with reading and
 * writing of a script file. Load copies the calculator's Windows-1252 fields into the widgets.
 * Apply builds a new variable list from the grid, and only if every value parses does it replace
 * the calculator's name, script and variables. An event filter on the grid, the script editor and
 * every cell editor keeps type letters valid while the user types, fits the last column to the
 * width, and shows the caret's line and column. EditCalculatorProperties runs the dialog and
 * stores its geometry and tab back on the object.
 */
#include "viewer/CalculatorDialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <vector>

#include "drawing/QtCanvas.h"
#include "scripting/Calculator.h"
#include "support/Encoding.h"
#include "support/Errors.h"
#include "support/Messages.h"
#include "viewer/SignatureButtons.h"

namespace pel {

namespace {

constexpr int kTypeColumnWidth = 40;
constexpr int kMinLastColumnWidth = 40;
constexpr int kRowHeight = 18;
// Description and pattern pairs separated by '|', handed to QtFileFilter for both file dialogs.
constexpr const char* kScriptFilter = "Ficheros de texto (*.TXT)|*.TXT|Todos|*.*";
// Where a cell editor sits in the grid (its index is gone once it closes).
constexpr const char* kEditorRow = "pelmoraRow";
constexpr const char* kEditorColumn = "pelmoraColumn";

// Document strings are Windows-1252 and widget strings are Unicode; every value crosses through
// these helpers. FileName uses the local file-system encoding that QFile::decodeName reverses in
// Load.
QString FromDoc(const std::string& cp1252) { return Cp1252ToQString(cp1252); }
std::string ToDoc(const QString& text) { return Utf8ToCp1252(text.toStdString()); }
std::string FileName(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString WithLineFeeds(QString text) {
  // Order matters: CR LF is replaced first so that a pair becomes a single LF, and a lone CR then
  // becomes LF too. For example, "a\r\nb\rc" gives "a\nb\nc".
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QChar('\r'), QChar('\n'));
  return text;
}

// The editor's lines as the calculator keeps them: separated by CR LF.
std::string ScriptOf(const QPlainTextEdit& editor) {
  QString text = editor.toPlainText();
  // The editor's plain text separates lines with LF only, so each LF becomes exactly one CR LF.
  text.replace(QChar('\n'), QStringLiteral("\r\n"));
  return ToDoc(text);
}

// Cell editors report their key releases to the dialog, which applies the type rule while
// the user types, as it does for keys released on the grid itself.
class TCellDelegate final : public QStyledItemDelegate {
 public:
  TCellDelegate(QObject* listener, QObject* parent) : QStyledItemDelegate(parent), listener_(listener) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (editor) {
      // Row and column are kept as properties because the editor widget is all the event filter
      // receives.
      editor->setProperty(kEditorRow, index.row());
      editor->setProperty(kEditorColumn, index.column());
      // The dialog sees the editor's events before the editor does. A null editor, for a cell that
      // cannot be edited, is passed through untouched.
      editor->installEventFilter(listener_);
    }
    return editor;
  }

 private:
  QObject* listener_;
};

}  // namespace

TFEdCalc::TFEdCalc(TGCalc& calc, QWidget* parent) : QDialog(parent), calc_(calc) {
  // The widgets must exist before Load fills them.
  BuildComponents();
  Load();
}

void TFEdCalc::BuildComponents() {
  setWindowTitle(QStringLiteral("Propiedades de calculadora"));
  setModal(true);
  resize(544, 375);

  tabs_ = new QTabWidget(this);

  // "Variables externas": the name above, the grid with its two buttons on the right.
  auto* variables = new QWidget(tabs_);
  auto* nameLabel = new QLabel(QStringLiteral("Nombre de la calculadora"), variables);
  name_ = new QLineEdit(variables);
  nameLabel->setBuddy(name_);
  grid_ = new QTableWidget(0, 4, variables);
  grid_->setHorizontalHeaderLabels({QStringLiteral("Variable"), QStringLiteral("Tipo"), QStringLiteral("Valor"),
                                    QStringLiteral("Comentario")});
  grid_->verticalHeader()->hide();
  grid_->verticalHeader()->setMinimumSectionSize(kRowHeight);
  grid_->verticalHeader()->setDefaultSectionSize(kRowHeight);
  // The grid does no automatic stretching: FitLastColumn sizes the comment column on each viewport
  // resize.
  grid_->horizontalHeader()->setStretchLastSection(false);
  const int widths[] = {60, kTypeColumnWidth, 200, 300};
  for (int c = 0; c < 4; ++c) grid_->setColumnWidth(c, widths[c]);
  // AnyKeyPressed opens a cell editor on the first typed key; that editor's key releases reach the
  // dialog through TCellDelegate.
  grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                         QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setItemDelegate(new TCellDelegate(this, grid_));
  // Key releases land on the grid itself and resizes on its viewport, so both are watched.
  grid_->installEventFilter(this);
  grid_->viewport()->installEventFilter(this);
  add_ = new QPushButton(QStringLiteral("Añade"), variables);
  delete_ = new QPushButton(QStringLiteral("Elimina"), variables);
  connect(add_, &QPushButton::clicked, this, &TFEdCalc::AddRow);
  connect(delete_, &QPushButton::clicked, this, &TFEdCalc::DeleteRow);

  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(nameLabel);
  nameRow->addWidget(name_, 1);
  auto* rowButtons = new QVBoxLayout;
  rowButtons->addWidget(add_);
  rowButtons->addWidget(delete_);
  rowButtons->addStretch(1);
  auto* gridRow = new QHBoxLayout;
  gridRow->addWidget(grid_, 1);
  gridRow->addLayout(rowButtons);
  auto* variablesLayout = new QVBoxLayout(variables);
  variablesLayout->addLayout(nameRow);
  variablesLayout->addLayout(gridRow, 1);
  tabs_->addTab(variables, QStringLiteral("Variables externas"));

  // "Listado": where the caret is, the file buttons and the script.
  auto* listing = new QWidget(tabs_);
  position_ = new QLabel(QStringLiteral("Linea 0, Columna 0"), listing);
  read_ = new QPushButton(QStringLiteral("Leer"), listing);
  write_ = new QPushButton(QStringLiteral("Grabar"), listing);
  script_ = new QPlainTextEdit(listing);
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  script_->setFont(font);
  // Without wrapping, each block is one visible line, so the line number ShowCaretPosition reports
  // matches what the user sees.
  script_->setLineWrapMode(QPlainTextEdit::NoWrap);
  script_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  script_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  script_->installEventFilter(this);
  // Mouse releases arrive at the viewport, not at the editor.
  script_->viewport()->installEventFilter(this);
  auto* listingTop = new QHBoxLayout;
  listingTop->addWidget(position_, 1);
  listingTop->addWidget(read_);
  listingTop->addWidget(write_);
  auto* listingLayout = new QVBoxLayout(listing);
  listingLayout->addLayout(listingTop);
  listingLayout->addWidget(script_, 1);
  tabs_->addTab(listing, QStringLiteral("Listado"));
  tabs_->setCurrentIndex(0);

  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  // OK closes only when Apply succeeds; after a bad value the dialog stays open with that cell
  // selected.
  connect(ok_, &QPushButton::clicked, this, [this] {
    if (Apply()) accept();
  });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(cancel_);
  bottom->addWidget(ok_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_, 1);
  layout->addLayout(bottom);

  // Both file dialogs start in the program's folder.
  const QString programFolder = QCoreApplication::applicationDirPath();
  // The dialogs are kept as members so that Load and ReadScript can preset their folder and file
  // name for the next time they open.
  openDialog_ = new QFileDialog(this, QStringLiteral("Abrir un script externo."), programFolder,
                                QtFileFilter(kScriptFilter));
  openDialog_->setAcceptMode(QFileDialog::AcceptOpen);
  openDialog_->setFileMode(QFileDialog::ExistingFile);
  openDialog_->setDefaultSuffix(QStringLiteral("TXT"));
  saveDialog_ = new QFileDialog(this, QStringLiteral("Grabar el script"), programFolder,
                                QtFileFilter(kScriptFilter));
  saveDialog_->setAcceptMode(QFileDialog::AcceptSave);
  saveDialog_->setFileMode(QFileDialog::AnyFile);
  saveDialog_->setDefaultSuffix(QStringLiteral("TXT"));
  // Turning this option off makes saving over an existing file ask for confirmation first.
  saveDialog_->setOption(QFileDialog::DontConfirmOverwrite, false);

  connect(read_, &QPushButton::clicked, this, [this] {
    // Only the first selected file is used.
    if (openDialog_->exec() == QDialog::Accepted && !openDialog_->selectedFiles().isEmpty())
      ReadScript(openDialog_->selectedFiles().first());
  });
  connect(write_, &QPushButton::clicked, this, [this] {
    if (saveDialog_->exec() == QDialog::Accepted && !saveDialog_->selectedFiles().isEmpty())
      WriteScript(saveDialog_->selectedFiles().first());
  });
}

void TFEdCalc::Load() {
  setWindowTitle(QStringLiteral("Propiedades de la calculadora \"") + FromDoc(NoTr(calc_.CalcName)) +
                 QStringLiteral("\""));
  const int count = static_cast<int>(calc_.Vars.size());
  // The row offered to a calculator without variables counts as a row: a name typed into
  // it makes a variable, as it would in any other row.
  rows_ = std::max(1, count);
  name_->setText(FromDoc(calc_.CalcName));
  grid_->setRowCount(rows_);
  // The default row has an empty name, so Apply skips it until the user types a name; type N and
  // value 0 then apply.
  if (count == 0) {
    SetCell(0, ColName, QString());
    SetCell(0, ColType, QStringLiteral("N"));
    SetCell(0, ColValue, QStringLiteral("0"));
    SetCell(0, ColComment, QStringLiteral("Variable creada automáticamente."));
  }
  for (int i = 0; i < count; ++i) {
    TGVar& var = *calc_.Vars[static_cast<size_t>(i)];
    SetCell(i, ColName, FromDoc(var.VarName));
    SetCell(i, ColType, FromDoc(var.Kind));
    // The value as the variable reads it back (numbers with "."), so that OK on an
    // unchanged grid keeps every value whatever the user's decimal separator.
    SetCell(i, ColValue, FromDoc(var.StoredText()));
    SetCell(i, ColComment, FromDoc(var.Comment));
  }
  // The stored script separates lines with CR LF, the editor gets LF only, and ScriptOf puts CR LF
  // back on the way out.
  script_->setPlainText(WithLineFeeds(FromDoc(calc_.Script)));
  // A known script file presets both file dialogs on its folder and name.
  if (!calc_.ScriptFileName.empty()) {
    const QFileInfo file(QFile::decodeName(calc_.ScriptFileName.c_str()));
    for (QFileDialog* d : {openDialog_, saveDialog_}) {
      d->setDirectory(file.absolutePath());
      d->selectFile(file.fileName());
    }
  }
}

QString TFEdCalc::Cell(int row, int column) const {
  // A row beyond the grid, or a cell without an item yet (rows added by setRowCount start empty),
  // reads as empty text.
  const QTableWidgetItem* item = row < grid_->rowCount() ? grid_->item(row, column) : nullptr;
  return item ? item->text() : QString();
}

void TFEdCalc::SetCell(int row, int column, const QString& text) {
  // An existing item is reused; otherwise a new item is created and given to the grid, which owns
  // it.
  if (QTableWidgetItem* item = grid_->item(row, column)) item->setText(text);
  else grid_->setItem(row, column, new QTableWidgetItem(text));
}

void TFEdCalc::AddRow() {
  // rows_ counts rows offered, and DeleteRow never lowers it, so loops are bounded by the smaller
  // of rows_ and the grid's row count.
  ++rows_;
  const int row = grid_->rowCount();
  grid_->setRowCount(row + 1);
  // A new row starts as a number with no name; Apply ignores it until a name is typed.
  SetCell(row, ColType, QStringLiteral("N"));
}

void TFEdCalc::DeleteRow() {
  if (grid_->rowCount() == 0) return;
  // With no current row (-1) the first row goes, and the min keeps the index inside the grid.
  const int current = std::max(0, grid_->currentRow());
  grid_->removeRow(std::min(current, grid_->rowCount() - 1));
}

void TFEdCalc::NormaliseTypes() { NormaliseTypes(nullptr); }

// Each type cell becomes its first character in upper case, for example 'n' gives N. A character
// not in kTypeLetters becomes T and adds one message. Appending a space gives an empty cell a
// first character to test.
void TFEdCalc::NormaliseTypes(QLineEdit* editor) {
  int wrong = 0;
  const int last = std::min(rows_, grid_->rowCount());
  for (int r = 0; r < last; ++r) {
    const QString upper = Cell(r, ColType).toUpper() + QChar(' ');
    QString letter = upper.left(1);
    if (!QString::fromLatin1(kTypeLetters).contains(letter)) {
      letter = QStringLiteral("T");
      ++wrong;
    }
    // Only changed cells are written, so a valid letter leaves the grid alone.
    if (Cell(r, ColType) != letter) SetCell(r, ColType, letter);
  }
  // The cells are right before any message box takes the focus (and with it the open
  // cell editor, which writes its text back as it closes).
  if (editor && editor->property(kEditorColumn).toInt() == ColType) {
    const QString text = Cell(editor->property(kEditorRow).toInt(), ColType);
    if (editor->text() != text) editor->setText(text);
  }
  // One message per wrong cell, shown only after every cell has been set.
  for (int i = 0; i < wrong; ++i) ShowMessage(kTypeLetterMessage);
}

bool TFEdCalc::Apply() {
  // The new list is built aside; the calculator is untouched until every row's value has parsed.
  std::vector<std::unique_ptr<TGVar>> vars;
  const int last = std::min(rows_, grid_->rowCount());
  for (int r = 0; r < last; ++r) {
    const QString name = Cell(r, ColName);
    // Rows without a name are dropped, including the default row of a calculator that had no
    // variables.
    if (name.isEmpty()) continue;
    auto var = std::make_unique<TGVar>(ToDoc(name), &calc_);
    var->SetKind(ToDoc(Cell(r, ColType)));
    try {
      var->SetValueText(ToDoc(Cell(r, ColValue)));
    } catch (const EVXException& e) {
      // The variables are still the old ones: nothing is lost, the user mends the value.
      ShowMessage(e.what());
      tabs_->setCurrentIndex(0);
      grid_->setCurrentCell(r, ColValue);
      return false;
    }
    var->Comment = ToDoc(Cell(r, ColComment));
    vars.push_back(std::move(var));
  }
  calc_.CalcName = ToDoc(name_->text());
  calc_.Script = ScriptOf(*script_);
  // Replacing the vector destroys the old variables.
  calc_.Vars = std::move(vars);
  return true;
}

// On success the editor text is replaced, the save dialog is aimed at the same file, and
// ScriptFileName changes at once, even if the dialog is later cancelled.
bool TFEdCalc::ReadScript(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    ShowMessage("No se puede leer el fichero \"" + NoTr(path.toStdString()) + "\".");
    return false;
  }
  const QByteArray bytes = file.readAll();
  // Scripts are Windows-1252 text; one saved as UTF-8 by another editor reads right too.
  script_->setPlainText(WithLineFeeds(FromDoc(Utf8ToCp1252(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))))));
  const QFileInfo info(path);
  saveDialog_->setDirectory(info.absolutePath());
  saveDialog_->selectFile(info.fileName());
  calc_.ScriptFileName = FileName(path);
  return true;
}

bool TFEdCalc::WriteScript(const QString& path) {
  // These are the same bytes the calculator stores: CR LF lines in Windows-1252.
  const std::string bytes = ScriptOf(*script_);
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
  // short write leaves any existing file whole.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
                                              static_cast<qint64>(bytes.size()) ||
      !file.commit()) {
    ShowMessage("No se puede grabar el fichero \"" + NoTr(path.toStdString()) + "\".");
    return false;
  }
  calc_.ScriptFileName = FileName(path);
  return true;
}

// Example: if the first three columns keep their initial 60, 40 and 200, a 560-pixel viewport
// leaves 260 for the comments; a 300-pixel one would leave 0, so the column stays 40.
void TFEdCalc::FitLastColumn() {
  int used = 0;
  for (int c = 0; c < ColComment; ++c) used += grid_->columnWidth(c);
  grid_->setColumnWidth(ColComment, std::max(kMinLastColumnWidth, grid_->viewport()->width() - used));
}

void TFEdCalc::ShowCaretPosition() {
  const QTextCursor caret = script_->textCursor();
  // Both numbers count from 1. The label's initial text remains until the editor first gets focus,
  // a key or a click.
  position_->setText(QStringLiteral("Línea ") + QString::number(caret.blockNumber() + 1) +
                     QStringLiteral(", Columna ") + QString::number(caret.positionInBlock() + 1));
}

bool TFEdCalc::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched == grid_) {
    // Key releases on the grid itself, with no editor open, run the type rule on the stored cells.
    if (type == QEvent::KeyRelease) NormaliseTypes();
  } else if (watched == grid_->viewport()) {
    // The viewport's resize is watched, not the grid's, so the scroll bars are already left out of
    // the width.
    if (type == QEvent::Resize) FitLastColumn();
  } else if (watched == script_) {
    // FocusIn covers a caret moved while the focus was elsewhere; KeyRelease comes after the key
    // has moved the caret.
    if (type == QEvent::FocusIn || type == QEvent::KeyRelease) ShowCaretPosition();
  } else if (watched == script_->viewport()) {
    // The release is used rather than the press, so the end of a drag selection is shown.
    if (type == QEvent::MouseButtonRelease) ShowCaretPosition();
  } else if (type == QEvent::KeyRelease) {
    // A cell editor: the text of a type cell being typed counts as the cell's while the
    // rule runs. Other cells keep their editors alone (writing the cell would move the
    // editor's caret to the end at every key).
    if (auto* editor = qobject_cast<QLineEdit*>(watched)) {
      // The editor's text is copied into the type cell first so the rule judges what is being
      // typed; NormaliseTypes then sets the editor back if the rule changed the letter.
      const int row = editor->property(kEditorRow).toInt();
      // A row removed while its editor was open is not written.
      if (editor->property(kEditorColumn).toInt() == ColType && row < grid_->rowCount())
        SetCell(row, ColType, editor->text());
      NormaliseTypes(editor);
    }
  }
  return QDialog::eventFilter(watched, event);
}

void EditCalculatorProperties(TGObjeto& object, QWidget* parent) {
  auto* calc = dynamic_cast<TGCalc*>(&object);
  // Objects that are not calculators are ignored.
  if (!calc) return;
  TFEdCalc dialog(*calc, parent);
  // When DialogTop holds -666, the stored geometry and tab are not applied, and the dialog keeps
  // its own size and first tab.
  if (calc->DialogTop != -666) {
    dialog.setGeometry(calc->DialogLeft, calc->DialogTop, calc->DialogWidth, calc->DialogHeight);
    dialog.Tabs()->setCurrentIndex(calc->DialogPage);
  }
  dialog.exec();
  // Geometry and tab are stored whether the dialog was accepted or cancelled.
  const QRect bounds = dialog.geometry();
  calc->DialogTop = bounds.top();
  calc->DialogLeft = bounds.left();
  calc->DialogWidth = bounds.width();
  calc->DialogHeight = bounds.height();
  calc->DialogPage = dialog.Tabs()->currentIndex();
}

}  // namespace pel
