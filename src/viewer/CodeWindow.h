#pragma once
// The code window: a script shown read-only with its line numbers, and below it the
// messages about it. The messages carry their place as "[line: L, column: C]"; when the
// window opens the caret goes to the place of the first one, and choosing a message in
// the panel takes the caret to that message's place.
#include <QDialog>
#include <QPlainTextEdit>
#include <string>

class QGroupBox;
class QListWidget;
class QListWidgetItem;

namespace pel {

// The place named in `text`: the digits right after the first "[line: " are the line, the
// next run of digits after them the column (both from 1). False, leaving both alone, when
// there is no "[line: " followed by digits.
bool MessagePosition(const QString& text, int& line, int& column);

// A read-only code view in a fixed-pitch font with a gutter of line numbers. The caret
// stays visible (the text can be selected and walked with the keys, not changed) and its
// line is highlighted.
class TCodeView : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TCodeView(QWidget* parent = nullptr);

  // Moves the caret to `line`, `column` (from 1), clamped to the text, and scrolls it into
  // view.
  void PlaceCaret(int line, int column);
  // Where the caret is, from 1.
  int CaretLine() const;
  int CaretColumn() const;
  // Width of the gutter in pixels: room for the digits of the last line number.
  int GutterWidth() const;
  QWidget* Gutter() const { return gutter_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class TLineNumberGutter;
  void PaintGutter(QPaintEvent* event);
  void UpdateGutterRect(const QRect& rect, int dy);
  void HighlightCaretLine();

  QWidget* gutter_;
};

class TFormMuestraCodigo : public QDialog {
  Q_OBJECT
 public:
  // `caption` and `messages` as shown (the messages each preceded by a line feed, the
  // form they come in from a script run); `script` with lines ended by CR LF, LF or CR.
  // The messages panel shows only when there is a message.
  TFormMuestraCodigo(const QString& caption, const QString& script, const QString& messages,
                     QWidget* parent = nullptr);

  TCodeView* Code() const { return code_; }
  QGroupBox* MessagePanel() const { return panel_; }
  // One item per message, in order.
  QListWidget* MessageList() const { return list_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void GoToMessage(const QString& message);

  TCodeView* code_;
  QGroupBox* panel_;
  QListWidget* list_;
  QString messages_;
  bool placed_ = false;
};

// Shows the code window modally over `parent` (may be null): caption and messages UTF-8,
// the script Windows-1252. Returns when the window is closed.
void ShowCodeErrorsWindow(const std::string& caption, const std::string& script,
                          const std::string& messages, QWidget* parent);

}  // namespace pel
