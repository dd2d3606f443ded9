// The code window and the calculator's properties dialog, driven with QTest on the
// offscreen platform; the calculators are real and run their scripts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "document/ProgramContexts.h"
#include "scripting/Calculator.h"
#include "support/Encoding.h"
#include "viewer/CalculatorDialog.h"
#include "viewer/CodeWindow.h"
#include "viewer/ViewerApp.h"

namespace pel {
namespace {

using test::Recorder;

// Runs `check` on the next modal window of type W that opens, then closes that window
// with `close` (reject when empty). Returns a flag that tells whether it ever opened.
template <class W>
std::shared_ptr<bool> WhenModal(std::function<void(W&)> check, std::function<void(W&)> close = {}) {
  // seen is shared with the timer lambda and outlives this call; the caller reads it after the
  // blocking call that opened the window.
  auto seen = std::make_shared<bool>(false);
  // The caller blocks inside the modal window's exec, so only a timer on that event loop can reach
  // the window. It has no parent and deletes itself once done.
  auto* timer = new QTimer;
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [=] {
    auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
    // Polls every 10 ms for up to 500 ticks, about 5 seconds. A modal window of another type
    // counts as not found.
    if (!w && ++*tries < 500) return;
    timer->stop();
    timer->deleteLater();
    // If nothing matching opened in time, seen stays false and check never runs.
    if (!w) return;
    *seen = true;
    check(*w);
    // close must end the window itself, for example by clicking a button.
    if (close) close(*w);
    else w->reject();
  });
  timer->start(10);
  return seen;
}

// ---- code window ----------------------------------------------------------------------

TEST(CodeWindow, MessagePositionReadsTheDigitsAfterLine) {
  // Only the first place in the text counts, and a missing column gives 1. "Line" with a capital
  // is not matched. When nothing is found, line and column keep their zeros.
  const struct {
    const char* text;
    bool found;
    int line, column;
  } cases[] = {
      {"Error: x [line: 4, column: 12]", true, 4, 12},
      {"\nfirst [line: 2, column: 3]\nsecond [line: 9, column: 1]", true, 2, 3},
      {"[line: 17]", true, 17, 1},            // no column: the start of the line
      {"no place at all", false, 0, 0},
      {"[line: , column: 5]", false, 0, 0},  // no digits right after it
      {"[Line: 3, column: 4]", false, 0, 0},
  };
  for (const auto& c : cases) {
    int line = 0;
    int column = 0;
    EXPECT_EQ(MessagePosition(QString::fromUtf8(c.text), line, column), c.found) << c.text;
    EXPECT_EQ(line, c.line) << c.text;
    EXPECT_EQ(column, c.column) << c.text;
  }
}

// A script error found by a calculator run shows in the code window: the caption of the
// kind of error, the script with the caret where the message says, the message below.
TEST(CodeWindow, ScriptErrorsOfACalculatorShowWhereTheyAre) {
  // Columns count from 1. In "  X := X + ;" column 12 is the semicolon. In "     I := 10 div I;"
  // column 14 is where div starts.
  const struct {
    const char* script;
    const char* caption;
    int line, column;
  } cases[] = {
      {"var X: Integer;\r\nbegin\r\n  X := 1;\r\n  X := X + ;\r\nend;\r\n", kCompileErrorsCaption, 4, 12},
      {"var I: Integer;\r\nbegin\r\n  I := 0;\r\n     I := 10 div I;\r\nend;\r\n", kRunErrorsCaption, 4, 14},
  };
  // AddScriptWindows on the context is what lets a calculator run open the code window.
  for (const auto& c : cases) {
    Recorder().Clear();
    ProgramContext context = CoreContext();
    AddScriptWindows(context);
    TGPagina doc(context);
    doc.AddSheet(0);
    auto owned = std::make_unique<TGCalc>("CALC1");
    owned->Script = c.script;
    owned->SetOwner(&doc);
    // The reference is taken before the move; the sheet then owns the calculator for the rest of
    // the pass.
    TGCalc& calc = *owned;
    doc.Sheet(0)->AddObject(std::move(owned));

    // Armed before Run, because Run blocks while the window is open; the timer inspects the window
    // and rejects it.
    const auto opened = WhenModal<TFormMuestraCodigo>([&](TFormMuestraCodigo& w) {
      EXPECT_EQ(w.windowTitle(), QString::fromUtf8(c.caption));
      TCodeView& code = *w.Code();
      EXPECT_TRUE(code.isReadOnly());
      // The view holds LF line ends where the script has CR LF.
      EXPECT_EQ(code.toPlainText(), QString::fromUtf8(c.script).replace("\r\n", "\n"));
      EXPECT_EQ(code.CaretLine(), c.line) << c.script;
      EXPECT_EQ(code.CaretColumn(), c.column) << c.script;
      // Line numbers: a gutter left of the text, as wide as the view's left margin.
      EXPECT_GT(code.GutterWidth(), 0);
      // The viewport starts right of the gutter, so no text lies under the line numbers.
      EXPECT_GE(code.viewport()->x(), code.GutterWidth());
      EXPECT_TRUE(code.Gutter()->isVisible());
      EXPECT_TRUE(w.MessagePanel()->isVisible());
      EXPECT_EQ(w.MessagePanel()->title(), QStringLiteral("Mensaje de error"));
      ASSERT_EQ(w.MessageList()->count(), 1);
      const QString message = w.MessageList()->item(0)->text();
      // The caret and the message's own [line:, column:] suffix must agree.
      EXPECT_TRUE(message.endsWith(QStringLiteral("[line: %1, column: %2]").arg(c.line).arg(c.column))) << message.toStdString();
    });
    calc.Run();
    EXPECT_TRUE(*opened) << c.script;
    // The window took the place of the warning a program without windows shows.
    EXPECT_TRUE(Recorder().entries.empty());
  }
}

TEST(CodeWindow, ChoosingAMessagePlacesTheCaretThere) {
  // The four lines are uno, dos dos, tres tres tres (14 characters) and fin.
  const QString script = QStringLiteral("uno\r\ndos dos\rtres tres tres\nfin");
  // The leading newline makes no item: four list entries from the four non-empty lines.
  const QString messages =
      QStringLiteral("\nPrimero [line: 3, column: 6]\nSin lugar\nSegundo [line: 2, column: 5]\nLejos [line: 40, column: 90]");
  TFormMuestraCodigo w(QStringLiteral("Errores"), script, messages);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  TCodeView& code = *w.Code();
  EXPECT_EQ(code.blockCount(), 4);  // CR LF, CR and LF each end one line
  ASSERT_EQ(w.MessageList()->count(), 4);
  // Opening: the first place named.
  EXPECT_EQ(code.CaretLine(), 3);
  EXPECT_EQ(code.CaretColumn(), 6);
  EXPECT_EQ(w.MessageList()->currentRow(), 0);

  const struct {
    int row, line, column;
  } choices[] = {
      {3, 2, 5},  // "Segundo"
      {2, 2, 5},  // a message without a place leaves the caret alone
      {4, 4, 4},  // beyond the script: its last line, at its end
      {1, 3, 6},  // back to the first
  };
  QListWidget& list = *w.MessageList();
  for (const auto& c : choices) {
    // choices count rows from 1, the list from 0.
    QListWidgetItem* item = list.item(c.row - 1);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(item).center());
    EXPECT_EQ(code.CaretLine(), c.line) << c.row;
    EXPECT_EQ(code.CaretColumn(), c.column) << c.row;
  }
  // Clicking the current message again brings the caret back after it moved.
  code.PlaceCaret(1, 1);
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(0)).center());
  EXPECT_EQ(code.CaretLine(), 3);
}

TEST(CodeWindow, WithoutMessagesThePanelStaysHidden) {
  TFormMuestraCodigo w(QStringLiteral("Código"), QStringLiteral("A := 1;"), QString());
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_FALSE(w.MessagePanel()->isVisible());
  EXPECT_EQ(w.Code()->CaretLine(), 1);
  EXPECT_EQ(w.Code()->CaretColumn(), 1);
}

// ---- properties dialog ----------------------------------------------------------------

class CalculatorDialogTest : public ::testing::Test {
 protected:
  // The Recorder is shared by all tests; clearing it on both sides keeps messages from leaking
  // between them.
  void SetUp() override { Recorder().Clear(); }
  void TearDown() override { Recorder().Clear(); }

  // CALC1 with a number, a text and a boolean variable and a two-line script.
  static std::unique_ptr<TGCalc> MakeCalc() {
    auto calc = std::make_unique<TGCalc>("CALC1");
    TGVar* width = calc->AddVar("ANCHO");
    width->SetValueText("2.5");
    width->Comment = "cm";
    TGVar* title = calc->AddVar(Doc("TÍTULO"));
    title->SetKind("T");
    title->SetValueText(Doc("Año"));
    TGVar* flag = calc->AddVar("VISIBLE");
    flag->SetKind("B");
    flag->SetValueText("Si");
    // With NeedsRun false the dialog shows these values as set. When the script runs, ANCHO
    // becomes 5 and VISIBLE false, as ShowsTheCalculator expects.
    calc->Script = "ANCHO := ANCHO * 2;\r\nVISIBLE := False;\r\n";
    calc->NeedsRun = false;
    return calc;
  }

  static QString Cell(TFEdCalc& d, int row, int column) {
    const QTableWidgetItem* item = d.Grid()->item(row, column);
    // A cell may have no item at all; it reads as an empty string.
    return item ? item->text() : QString();
  }
  // Types as a person would: opens the cell's QLineEdit, clears it, sends each character as a key
  // event and commits with Return, so the dialog's key handlers run.
  static void Type(TFEdCalc& d, int row, int column, const QString& text) {
    QTableWidget& grid = *d.Grid();
    grid.setCurrentCell(row, column);
    // editItem needs an item to edit.
    if (!grid.item(row, column)) grid.setItem(row, column, new QTableWidgetItem);
    grid.editItem(grid.item(row, column));
    auto* editor = qobject_cast<QLineEdit*>(grid.indexWidget(grid.model()->index(row, column)));
    ASSERT_NE(editor, nullptr);
    editor->clear();
    // With nothing to type, one Backspace still sends the editor a key.
    if (text.isEmpty()) QTest::keyClick(editor, Qt::Key_Backspace);
    for (const QChar ch : text) {
      // ASCII goes through keyClick, which maps characters to key codes; other characters are sent
      // as text with Key_unknown.
      if (ch.unicode() < 128) QTest::keyClick(editor, ch.toLatin1());
      else QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(ch), {});
    }
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the editor commits and closes after the key
  }
  // What a person does in a file dialog: the folder, a name typed, the dialog's OK.
  // (selectFile would not reach the name box while that box has the focus.)
  void Choose(QFileDialog& f, const QString& name) {
    f.setDirectory(dir_.path());
    auto* edit = f.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(name);
    // Closing accepted makes the dialog report the typed name, in the folder set above, as its
    // selection.
    static_cast<QDialog&>(f).done(QDialog::Accepted);
  }
  static void Show(TFEdCalc& d) {
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  }
  static std::string Kinds(const TGCalc& calc) {
    std::string out;
    // One letter per variable in order, "NTB" for MakeCalc's three.
    for (const auto& v : calc.Vars) out += v->Kind;
    return out;
  }

  QTemporaryDir dir_;
};

TEST_F(CalculatorDialogTest, ShowsTheCalculator) {
  auto calc = MakeCalc();
  calc->NeedsRun = true;  // showing the values runs the pending script
  TFEdCalc d(*calc);
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Propiedades de la calculadora \"CALC1\""));
  EXPECT_EQ(d.size(), QSize(544, 375));
  ASSERT_EQ(d.Tabs()->count(), 2);
  EXPECT_EQ(d.Tabs()->tabText(0), QStringLiteral("Variables externas"));
  EXPECT_EQ(d.Tabs()->tabText(1), QStringLiteral("Listado"));
  EXPECT_EQ(d.Tabs()->currentIndex(), 0);
  EXPECT_EQ(d.NameEdit()->text(), QStringLiteral("CALC1"));
  EXPECT_EQ(d.AddButton()->text(), QStringLiteral("Añade"));
  EXPECT_EQ(d.DeleteButton()->text(), QStringLiteral("Elimina"));
  EXPECT_EQ(d.ReadButton()->text(), QStringLiteral("Leer"));
  EXPECT_EQ(d.WriteButton()->text(), QStringLiteral("Grabar"));
  // The label reads "Linea 0, Columna 0" until the editor first gets focus; it then reads "Línea",
  // counting from 1.
  EXPECT_EQ(d.PositionLabel()->text(), QStringLiteral("Linea 0, Columna 0"));
  EXPECT_LT(d.CancelButton()->x(), d.OkButton()->x());

  QTableWidget& grid = *d.Grid();
  const char* headers[] = {"Variable", "Tipo", "Valor", "Comentario"};
  // Only the first three widths are fixed; column 3 depends on the grid's width, checked below.
  const int widths[] = {60, 40, 200};
  for (int c = 0; c < 4; ++c) EXPECT_EQ(grid.horizontalHeaderItem(c)->text(), QString::fromUtf8(headers[c]));
  for (int c = 0; c < 3; ++c) EXPECT_EQ(grid.columnWidth(c), widths[c]);
  EXPECT_EQ(grid.rowHeight(0), 18);
  ASSERT_EQ(grid.rowCount(), 3);
  EXPECT_EQ(d.RowCount(), 3);
  // Values after the script ran: 2.5 doubled to 5, and VISIBLE false shown as No.
  const char* rows[3][4] = {{"ANCHO", "N", "5", "cm"}, {"TÍTULO", "T", "Año", ""}, {"VISIBLE", "B", "No", ""}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(Cell(d, r, c), QString::fromUtf8(rows[r][c])) << r << "," << c;
  EXPECT_EQ(d.ScriptEditor()->toPlainText(), QStringLiteral("ANCHO := ANCHO * 2;\nVISIBLE := False;\n"));

  // The comment column takes what is left of the grid, never less than 40.
  d.resize(900, 375);
  // Lets the resize reach the grid before widths are read.
  QTest::qWait(20);
  // 300 is 60 + 40 + 200, so column 3 fills the rest of the viewport. At width 300 that rest would
  // be under 40, so the floor applies.
  EXPECT_EQ(grid.columnWidth(3), grid.viewport()->width() - 300);
  d.resize(300, 375);
  QTest::qWait(20);
  EXPECT_EQ(grid.columnWidth(3), 40);
}

TEST_F(CalculatorDialogTest, TypeCellsTakeTheirFirstLetter) {
  // A letter N, T, D or B (any case) is kept upper-cased, and an empty cell becomes one space.
  // Anything else becomes T and records kTypeLetterMessage once.
  const struct {
    const char* typed;
    const char* cell;
    bool message;
  } cases[] = {
      {"number", "N", false}, {"t", "T", false}, {"Date", "D", false}, {"b", "B", false},
      {"", " ", false},       {"x", "T", true},  {"1", "T", true},     {"ñ", "T", true},
  };
  for (const auto& c : cases) {
    Recorder().Clear();
    auto calc = MakeCalc();
    TFEdCalc d(*calc);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    Type(d, 1, TFEdCalc::ColType, QString::fromUtf8(c.typed));
    EXPECT_EQ(Cell(d, 1, TFEdCalc::ColType), QString::fromUtf8(c.cell)) << c.typed;
    // The wrong letter is mended at once, so the keys after it find it right.
    if (c.message) EXPECT_EQ(Recorder().Texts(), std::vector<std::string>{kTypeLetterMessage}) << c.typed;
    else EXPECT_TRUE(Recorder().entries.empty()) << c.typed;
  }
}

TEST_F(CalculatorDialogTest, AKeyReleasedOnTheGridFixesEveryTypeCell) {
  auto calc = MakeCalc();
  TFEdCalc d(*calc);
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  // setText skips the editor, so nothing is checked until the grid gets a key. Then the Down key
  // checks all three rows at once; row 2, a boolean, ends up T.
  d.Grid()->item(0, TFEdCalc::ColType)->setText(QStringLiteral("date"));
  d.Grid()->item(1, TFEdCalc::ColType)->setText(QStringLiteral("?"));
  d.Grid()->item(2, TFEdCalc::ColType)->setText(QStringLiteral("q"));
  d.Grid()->setCurrentCell(0, 0);
  QTest::keyClick(d.Grid(), Qt::Key_Down);
  EXPECT_EQ(Cell(d, 0, 1), QStringLiteral("D"));
  EXPECT_EQ(Cell(d, 1, 1), QStringLiteral("T"));
  EXPECT_EQ(Cell(d, 2, 1), QStringLiteral("T"));
  // Two messages, one each for ? and q; "date" is taken as D.
  EXPECT_EQ(Recorder().Texts(), (std::vector<std::string>{kTypeLetterMessage, kTypeLetterMessage}));
}

TEST_F(CalculatorDialogTest, OkWritesTheGridNameAndScript) {
  auto calc = MakeCalc();
  TFEdCalc d(*calc);
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  d.NameEdit()->setText(QStringLiteral("CÁLCULO"));
  Type(d, 0, TFEdCalc::ColValue, QStringLiteral("7.25"));
  Type(d, 1, TFEdCalc::ColComment, QStringLiteral("título del informe"));
  // A new row: kind "N" offered, the value typed.
  QTest::mouseClick(d.AddButton(), Qt::LeftButton);
  EXPECT_EQ(d.RowCount(), 4);
  EXPECT_EQ(Cell(d, 3, TFEdCalc::ColType), QStringLiteral("N"));
  Type(d, 3, TFEdCalc::ColName, QStringLiteral("NUEVO"));
  Type(d, 3, TFEdCalc::ColValue, QStringLiteral("5"));
  // A row without a name makes no variable.
  QTest::mouseClick(d.AddButton(), Qt::LeftButton);
  // Row 4 has a value but no name.
  Type(d, 4, TFEdCalc::ColValue, QStringLiteral("1"));
  d.ScriptEditor()->setPlainText(QStringLiteral("NUEVO := 6;\nANCHO := 1;"));

  QTest::mouseClick(d.OkButton(), Qt::LeftButton);
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_TRUE(Recorder().entries.empty());
  EXPECT_EQ(calc->CalcName, Doc("CÁLCULO"));
  // The editor's LF line ends are stored as CR LF, and no trailing CR LF is added.
  EXPECT_EQ(calc->Script, "NUEVO := 6;\r\nANCHO := 1;");
  // Three existing variables plus NUEVO; the unnamed row 4 is dropped.
  ASSERT_EQ(calc->Vars.size(), 4u);
  EXPECT_EQ(Kinds(*calc), "NTBN");
  EXPECT_EQ(calc->Vars[0]->CurrentStoredText(), "7.25");
  EXPECT_EQ(calc->Vars[1]->VarName, Doc("TÍTULO"));
  EXPECT_EQ(calc->Vars[1]->Comment, Doc("título del informe"));
  // VISIBLE keeps MakeCalc's "Si", true, because the script did not run.
  EXPECT_EQ(calc->Vars[2]->Value, TGVarValue(true));
  EXPECT_EQ(calc->Vars[3]->VarName, "NUEVO");
  EXPECT_EQ(calc->Vars[3]->Value, TGVarValue(5.0));
  // Each variable written back belongs to this calculator, new ones included.
  for (const auto& v : calc->Vars) EXPECT_EQ(v->OwnerCalc, calc.get());
}

TEST_F(CalculatorDialogTest, DeleteMovesTheRowsBelowUp) {
  auto calc = MakeCalc();
  TFEdCalc d(*calc);
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  // Row 1, TÍTULO, is the row Delete removes.
  d.Grid()->setCurrentCell(1, 0);
  QTest::mouseClick(d.DeleteButton(), Qt::LeftButton);
  EXPECT_EQ(d.Grid()->rowCount(), 2);
  EXPECT_EQ(d.RowCount(), 3);  // unchanged: the rows counted reach past the grid harmlessly
  EXPECT_EQ(Cell(d, 1, 0), QStringLiteral("VISIBLE"));
  // A row added afterwards is still taken, once its number is one.
  QTest::mouseClick(d.AddButton(), Qt::LeftButton);
  Type(d, 2, TFEdCalc::ColName, QStringLiteral("OTRO"));
  QTest::mouseClick(d.OkButton(), Qt::LeftButton);
  // OTRO has an empty value. OK refuses it with a message and writes nothing, so the three old
  // variables remain.
  EXPECT_EQ(Recorder().Texts(), std::vector<std::string>{"'' no es un valor numérico válido."});
  EXPECT_EQ(calc->Vars.size(), 3u);
  Type(d, 2, TFEdCalc::ColValue, QStringLiteral("3"));
  QTest::mouseClick(d.OkButton(), Qt::LeftButton);
  ASSERT_EQ(calc->Vars.size(), 3u);
  EXPECT_EQ(calc->Vars[0]->VarName, "ANCHO");
  EXPECT_EQ(calc->Vars[1]->VarName, "VISIBLE");
  EXPECT_EQ(calc->Vars[2]->VarName, "OTRO");
  EXPECT_EQ(calc->Vars[2]->Kind, "N");
  // Every row can go; OK then leaves no variables.
  TFEdCalc again(*calc);
  Show(again);
  // Five clicks on three rows: clicks with no row left must do nothing.
  for (int i = 0; i < 5; ++i) QTest::mouseClick(again.DeleteButton(), Qt::LeftButton);
  EXPECT_EQ(again.Grid()->rowCount(), 0);
  QTest::mouseClick(again.OkButton(), Qt::LeftButton);
  EXPECT_TRUE(calc->Vars.empty());
}

TEST_F(CalculatorDialogTest, ACalculatorWithoutVariablesOffersOneRow) {
  TGCalc calc("VACIA");
  TFEdCalc d(calc);
  Show(d);
  // With no variables the dialog offers one default row: no name, kind N, value 0 and a fixed
  // comment.
  ASSERT_EQ(d.Grid()->rowCount(), 1);
  const char* row[] = {"", "N", "0", "Variable creada automáticamente."};
  for (int c = 0; c < 4; ++c) EXPECT_EQ(Cell(d, 0, c), QString::fromUtf8(row[c]));
  // Left without a name it makes nothing; named, it is a variable like any other.
  QTest::mouseClick(d.OkButton(), Qt::LeftButton);
  EXPECT_TRUE(calc.Vars.empty());
  TFEdCalc named(calc);
  Show(named);
  Type(named, 0, TFEdCalc::ColName, QStringLiteral("TOTAL"));
  // The named default row keeps the offered comment and value 0.
  QTest::mouseClick(named.OkButton(), Qt::LeftButton);
  ASSERT_EQ(calc.Vars.size(), 1u);
  EXPECT_EQ(calc.Vars[0]->Comment, Doc("Variable creada automáticamente."));
  EXPECT_EQ(calc.Vars[0]->Value, TGVarValue(0.0));
}

TEST_F(CalculatorDialogTest, CancelAndUnreadableValuesLeaveTheCalculatorAlone) {
  auto calc = MakeCalc();
  const std::string script = calc->Script;
  // The same edits end with Cancel on the first pass and with OK on an unreadable number on the
  // second. Either way the calculator must stay as MakeCalc left it.
  for (const bool cancel : {true, false}) {
    Recorder().Clear();
    TFEdCalc d(*calc);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    d.NameEdit()->setText(QStringLiteral("OTRA"));
    d.ScriptEditor()->setPlainText(QStringLiteral("X := 1;"));
    QTest::mouseClick(d.AddButton(), Qt::LeftButton);
    Type(d, 3, TFEdCalc::ColName, QStringLiteral("MAL"));
    Type(d, 3, TFEdCalc::ColValue, cancel ? QStringLiteral("1") : QStringLiteral("1,5"));
    QTest::mouseClick(cancel ? d.CancelButton() : d.OkButton(), Qt::LeftButton);
    if (cancel) {
      EXPECT_EQ(d.result(), QDialog::Rejected);
      EXPECT_TRUE(Recorder().entries.empty());
    } else {
      // The number the row cannot hold is shown; the dialog stays open on that cell.
      EXPECT_TRUE(d.isVisible());
      EXPECT_EQ(Recorder().Texts(), std::vector<std::string>{"'1,5' no es un valor numérico válido."});
      EXPECT_EQ(d.Grid()->currentRow(), 3);
      EXPECT_EQ(d.Grid()->currentColumn(), TFEdCalc::ColValue);
    }
    EXPECT_EQ(calc->CalcName, "CALC1");
    EXPECT_EQ(calc->Script, script);
    ASSERT_EQ(calc->Vars.size(), 3u);
    EXPECT_EQ(Kinds(*calc), "NTB");
    EXPECT_EQ(calc->Vars[0]->CurrentStoredText(), "2.5");
  }
}

TEST_F(CalculatorDialogTest, NumbersShowAsTheyReadBackWhateverTheDecimalSeparator) {
  // With the decimal separator set to a comma, the cell still shows 2.5 with a point, and OK reads
  // it back as 2.5.
  test::ScopedDecimalSeparator comma(',');
  auto calc = MakeCalc();
  TFEdCalc d(*calc);
  Show(d);
  EXPECT_EQ(Cell(d, 0, TFEdCalc::ColValue), QStringLiteral("2.5"));
  QTest::mouseClick(d.OkButton(), Qt::LeftButton);
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(calc->Vars[0]->Value, TGVarValue(2.5));
}

TEST_F(CalculatorDialogTest, PositionLabelFollowsTheCaret) {
  auto calc = MakeCalc();
  TFEdCalc d(*calc);
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  // The script editor is on tab 1, which must be current for key and mouse events to reach it.
  d.Tabs()->setCurrentIndex(1);
  QPlainTextEdit& editor = *d.ScriptEditor();
  QLabel& label = *d.PositionLabel();
  editor.setPlainText(QStringLiteral("abc\ndefgh\nij"));

  // Sending FocusIn directly makes the label update without waiting for window activation.
  QFocusEvent focus(QEvent::FocusIn);
  QApplication::sendEvent(&editor, &focus);
  EXPECT_EQ(label.text(), QStringLiteral("Línea 1, Columna 1"));
  QTest::keyClick(&editor, Qt::Key_Down);
  EXPECT_EQ(label.text(), QStringLiteral("Línea 2, Columna 1"));
  QTest::keyClick(&editor, Qt::Key_End);
  // defgh has five letters, so End puts the caret after them: column 6.
  EXPECT_EQ(label.text(), QStringLiteral("Línea 2, Columna 6"));
  QTextCursor third(editor.document()->findBlockByNumber(2));
  // One character into block 2, ij: the click lands between i and j, column 2.
  third.setPosition(third.position() + 1);
  QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, editor.cursorRect(third).center());
  EXPECT_EQ(label.text(), QStringLiteral("Línea 3, Columna 2"));
}

TEST_F(CalculatorDialogTest, FileDialogsStartInTheProgramFolderOrAtTheScriptFile) {
  auto calc = MakeCalc();
  {
    TFEdCalc d(*calc);
    EXPECT_EQ(d.OpenDialog()->windowTitle(), QStringLiteral("Abrir un script externo."));
    EXPECT_EQ(d.SaveDialog()->windowTitle(), QStringLiteral("Grabar el script"));
    for (QFileDialog* f : {d.OpenDialog(), d.SaveDialog()}) {
      // Without a script file both dialogs open in the folder of the running executable.
      EXPECT_EQ(f->directory().absolutePath(), QDir(QCoreApplication::applicationDirPath()).absolutePath());
      EXPECT_EQ(f->defaultSuffix(), QStringLiteral("TXT"));
      EXPECT_EQ(f->nameFilters(), (QStringList{QStringLiteral("Ficheros de texto (*.TXT *.txt)"),
                                              QStringLiteral("Todos (*.*)")}));
    }
    EXPECT_EQ(d.OpenDialog()->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(d.SaveDialog()->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_FALSE(d.SaveDialog()->testOption(QFileDialog::DontConfirmOverwrite));
  }
  const QString file = dir_.filePath(QStringLiteral("calculo.TXT"));
  // A script file name on the calculator moves both dialogs to its folder and preselects the file.
  calc->ScriptFileName = QFile::encodeName(file).toStdString();
  TFEdCalc d(*calc);
  for (QFileDialog* f : {d.OpenDialog(), d.SaveDialog()}) {
    EXPECT_EQ(f->directory().absolutePath(), QDir(dir_.path()).absolutePath());
    ASSERT_FALSE(f->selectedFiles().isEmpty());
    EXPECT_EQ(f->selectedFiles().first(), file);
  }
}

TEST_F(CalculatorDialogTest, ScriptFilesReadAndWrite) {
  // A script as the lab program writes it (Windows-1252, CR LF) and one saved as UTF-8.
  const QString ansi = dir_.filePath(QStringLiteral("ansi.TXT"));
  const QString utf8 = dir_.filePath(QStringLiteral("utf8.txt"));
  {
    QFile f(ansi);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("A\xD1O := 1;\r\nT := 'ma\xF1" "ana';\r\n");
    QFile g(utf8);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write("T := 'ma\xC3\xB1" "ana';\nX := 2;");
  }
  auto calc = MakeCalc();
  const std::string script = calc->Script;
  TFEdCalc d(*calc);
  Show(d);
  d.Tabs()->setCurrentIndex(1);
  // The save writes what the editor holds, not calc->Script.
  d.ScriptEditor()->setPlainText(QStringLiteral("T := 'mañana';\nX := 2;"));

  // "Grabar" through the save dialog: a name without extension gets ".TXT"; the file is
  // Windows-1252 with CR LF.
  const auto saved = WhenModal<QFileDialog>(
      [&](QFileDialog& f) { EXPECT_EQ(f.windowTitle(), QStringLiteral("Grabar el script")); },
      [&](QFileDialog& f) {
        Choose(f, QStringLiteral("nuevo"));
      });
  QTest::mouseClick(d.WriteButton(), Qt::LeftButton);
  EXPECT_TRUE(*saved);
  const QString written = dir_.filePath(QStringLiteral("nuevo.TXT"));
  // The editor's LF becomes CR LF; there is no trailing line end because the editor text had none.
  EXPECT_EQ(test::ReadFileBytes(QFile::encodeName(written).toStdString()), "T := 'ma\xF1" "ana';\r\nX := 2;");
  // Saving also records the file as the calculator's script file.
  EXPECT_EQ(calc->ScriptFileName, QFile::encodeName(written).toStdString());

  // "Leer" through the open dialog; the file read becomes the save dialog's proposal.
  const auto opened = WhenModal<QFileDialog>(
      [&](QFileDialog& f) { EXPECT_EQ(f.windowTitle(), QStringLiteral("Abrir un script externo.")); },
      [&](QFileDialog& f) {
        Choose(f, QStringLiteral("ansi.TXT"));
      });
  QTest::mouseClick(d.ReadButton(), Qt::LeftButton);
  EXPECT_TRUE(*opened);
  EXPECT_EQ(d.ScriptEditor()->toPlainText(), QStringLiteral("AÑO := 1;\nT := 'mañana';\n"));
  EXPECT_EQ(calc->ScriptFileName, QFile::encodeName(ansi).toStdString());
  // After reading, the save dialog moves to that file's folder and proposes it.
  EXPECT_EQ(d.SaveDialog()->directory().absolutePath(), QDir(dir_.path()).absolutePath());
  EXPECT_EQ(d.SaveDialog()->selectedFiles().value(0), ansi);

  // Choosing no file changes nothing.
  const auto cancelled = WhenModal<QFileDialog>([](QFileDialog&) {});
  // No close function was given, so the helper rejects the dialog and no file is chosen.
  QTest::mouseClick(d.ReadButton(), Qt::LeftButton);
  EXPECT_TRUE(*cancelled);
  EXPECT_EQ(d.ScriptEditor()->toPlainText(), QStringLiteral("AÑO := 1;\nT := 'mañana';\n"));

  // ReadScript is called without a dialog; the UTF-8 file's LF line ends reach the editor
  // unchanged.
  EXPECT_TRUE(d.ReadScript(utf8));
  EXPECT_EQ(d.ScriptEditor()->toPlainText(), QStringLiteral("T := 'mañana';\nX := 2;"));
  EXPECT_EQ(calc->ScriptFileName, QFile::encodeName(utf8).toStdString());

  // Files that cannot be read or written: a message, the editor and the name unchanged.
  Recorder().Clear();
  const QString missing = dir_.filePath(QStringLiteral("no-existe.txt"));
  const QString nowhere = dir_.filePath(QStringLiteral("no-existe/dentro.txt"));
  EXPECT_FALSE(d.ReadScript(missing));
  EXPECT_FALSE(d.WriteScript(nowhere));
  EXPECT_EQ(Recorder().Texts(),
            (std::vector<std::string>{"No se puede leer el fichero \"" + missing.toStdString() + "\".",
                                      "No se puede grabar el fichero \"" + nowhere.toStdString() + "\"."}));
  EXPECT_EQ(d.ScriptEditor()->toPlainText(), QStringLiteral("T := 'mañana';\nX := 2;"));
  EXPECT_EQ(calc->ScriptFileName, QFile::encodeName(utf8).toStdString());
  // The calculator's script itself changes only with OK.
  EXPECT_EQ(calc->Script, script);
  // Only OK copies the editor into calc->Script, with LF turned into CR LF.
  QTest::mouseClick(d.OkButton(), Qt::LeftButton);
  EXPECT_EQ(calc->Script, Doc("T := 'mañana';\r\nX := 2;"));
}

// EditProperties opens the dialog over the window through the program's context, where
// it was last closed, and the calculator runs again afterwards.
TEST_F(CalculatorDialogTest, EditPropertiesOpensTheDialogWhereItWasLeft) {
  ProgramContext context = CoreContext();
  AddScriptWindows(context);
  TGPagina doc(context);
  doc.AddSheet(0);
  auto owned = MakeCalc();
  owned->SetOwner(&doc);
  TGCalc& calc = *owned;
  doc.Sheet(0)->AddObject(std::move(owned));

  const struct {
    bool ok;
    const char* name;
  } cases[] = {{true, "NUEVA"}, {false, "NUEVA"}};
  QRect lastBounds;
  for (const auto& c : cases) {
    // Reset each pass so the checks below see only what this pass set.
    doc.NeedsRecalc = false;
    calc.NeedsRun = false;
    calc.Dirty = false;
    // The first pass expects tab 0. The second expects the bounds and tab the first pass left.
    const bool first = calc.DialogTop == -666;
    const auto opened = WhenModal<TFEdCalc>(
        [&](TFEdCalc& d) {
          if (first) {
            EXPECT_EQ(d.Tabs()->currentIndex(), 0);
          } else {
            EXPECT_EQ(d.geometry(), lastBounds);
            EXPECT_EQ(d.Tabs()->currentIndex(), 1);
          }
          d.Tabs()->setCurrentIndex(1);
          // Tab and bounds are changed inside the dialog so the next opening can be compared with
          // them.
          d.setGeometry(QRect(40, 50, 600, 400));
          d.NameEdit()->setText(c.ok ? QStringLiteral("NUEVA") : QStringLiteral("OTRA"));
        },
        [&](TFEdCalc& d) { QTest::mouseClick(c.ok ? d.OkButton() : d.CancelButton(), Qt::LeftButton); });
    // Blocks while the dialog is modal; the timer closes it with OK or Cancel.
    calc.EditProperties();
    ASSERT_TRUE(*opened);
    // Only the OK pass renames; after Cancel the name is still NUEVA from the first pass.
    EXPECT_EQ(calc.CalcName, c.name);
    // Either button: the bounds and tab are kept, the calculator is due to run again.
    EXPECT_EQ(calc.DialogPage, 1);
    EXPECT_EQ(calc.DialogWidth, 600);
    EXPECT_EQ(calc.DialogHeight, 400);
    // Taken from what the calculator stored, for the next pass to compare with the reopened
    // dialog's geometry.
    lastBounds = QRect(calc.DialogLeft, calc.DialogTop, calc.DialogWidth, calc.DialogHeight);
    EXPECT_TRUE(calc.NeedsRun);
    EXPECT_TRUE(calc.Dirty);
    EXPECT_TRUE(doc.NeedsRecalc);
  }
}

}  // namespace
}  // namespace pel
