/*
 * Shows a script read-only with line numbers above a list of its messages, and moves the caret to
 * the place a message names. MessagePosition reads that place from the text; the dialog passes it
 * the chosen message, or all the messages on first show, and TCodeView::PlaceCaret clamps the
 * result to the script. The view keeps its left viewport margin at GutterWidth, and the gutter
 * widget sits in that margin and is painted by the view.
 */
#include "viewer/CodeWindow.h"

#include <QGroupBox>
#include <QListWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTextBlock>
#include <QVBoxLayout>
#include <algorithm>

#include "drawing/QtCanvas.h"

namespace pel {

namespace {

QString Utf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Scripts come with CR LF, LF or lone CR line ends; the editor knows only LF.
QString WithLineFeeds(QString text) {
  // CR LF must be replaced before lone CR; the other order would turn each CR LF into two line
  // feeds and leave a blank line after every line.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QChar('\r'), QChar('\n'));
  return text;
}

// Reads the digits at `from`; -1 when there are none. `from` moves past them.
int ReadDigits(const QString& text, qsizetype& from) {
  const qsizetype start = from;
  int value = 0;
  // Only ASCII digits count: isDigit also accepts digits of other scripts, which subtracting '0'
  // would not turn into their values.
  while (from < text.size() && text[from].isDigit() && text[from].unicode() < 128) {
    // Positions beyond any real script are clamped later; stop growing before overflow.
    if (value < 100000000) value = value * 10 + (text[from].unicode() - '0');
    ++from;
  }
  return from > start ? value : -1;
}

}  // namespace

bool MessagePosition(const QString& text, int& line, int& column) {
  const QString key = QStringLiteral("[line: ");
  const qsizetype at = text.indexOf(key);
  if (at < 0) return false;
  qsizetype p = at + key.size();
  const int l = ReadDigits(text, p);
  if (l < 0) return false;
  while (p < text.size() && !(text[p].isDigit() && text[p].unicode() < 128)) ++p;
  const int c = ReadDigits(text, p);
  line = l;
  // Without digits after the line number the column is 1, the start of the line.
  column = c < 0 ? 1 : c;
  return true;
}

// ---- code view ------------------------------------------------------------------------

class TLineNumberGutter final : public QWidget {
 public:
  explicit TLineNumberGutter(TCodeView* view) : QWidget(view), view_(view) {}
  QSize sizeHint() const override { return QSize(view_->GutterWidth(), 0); }

 protected:
  void paintEvent(QPaintEvent* event) override { view_->PaintGutter(event); }

 private:
  TCodeView* view_;
};

TCodeView::TCodeView(QWidget* parent) : QPlainTextEdit(parent) {
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  setFont(font);
  setReadOnly(true);
  // Read-only views hide the caret unless the keyboard may move it.
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  gutter_ = new TLineNumberGutter(this);
  // The gutter widens when the line count gains a digit, e.g. from 99 to 100 lines, so the left
  // margin follows the block count.
  connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { setViewportMargins(GutterWidth(), 0, 0, 0); });
  connect(this, &QPlainTextEdit::updateRequest, this, &TCodeView::UpdateGutterRect);
  connect(this, &QPlainTextEdit::cursorPositionChanged, this, &TCodeView::HighlightCaretLine);
  setViewportMargins(GutterWidth(), 0, 0, 0);
  HighlightCaretLine();
}

int TCodeView::GutterWidth() const {
  int digits = 1;
  // Counts the digits of the last line number: 1234 lines give 4. There is always room for at
  // least two digits, plus 8 pixels.
  for (int max = std::max(1, blockCount()); max >= 10; max /= 10) ++digits;
  return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(2, digits);
}

void TCodeView::PlaceCaret(int line, int column) {
  const int blocks = document()->blockCount();
  const QTextBlock block = document()->findBlockByNumber(std::clamp(line, 1, std::max(1, blocks)) - 1);
  const int length = std::max(0, block.length() - 1);  // without the paragraph end
  QTextCursor cursor(block);
  // A column past the line's end, e.g. 1000 on a 12-character line, puts the caret at the end of
  // that line.
  cursor.setPosition(block.position() + std::clamp(column - 1, 0, length));
  setTextCursor(cursor);
  ensureCursorVisible();
}

int TCodeView::CaretLine() const { return textCursor().blockNumber() + 1; }
int TCodeView::CaretColumn() const { return textCursor().positionInBlock() + 1; }

void TCodeView::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  const QRect r = contentsRect();
  gutter_->setGeometry(QRect(r.left(), r.top(), GutterWidth(), r.height()));
}

void TCodeView::UpdateGutterRect(const QRect& rect, int dy) {
  // On a scroll the gutter's pixels move with the text; otherwise only the strip the editor
  // repainted is redrawn.
  if (dy != 0) gutter_->scroll(0, dy);
  else gutter_->update(0, rect.y(), gutter_->width(), rect.height());
}

void TCodeView::HighlightCaretLine() {
  QTextEdit::ExtraSelection line;
  line.format.setBackground(QColor(0xE8, 0xF0, 0xFF));
  // Full width makes the background fill the whole line, not just its text.
  line.format.setProperty(QTextFormat::FullWidthSelection, true);
  line.cursor = textCursor();
  line.cursor.clearSelection();
  setExtraSelections({line});
}

void TCodeView::PaintGutter(QPaintEvent* event) {
  QPainter painter(gutter_);
  painter.fillRect(event->rect(), palette().color(QPalette::Window));
  painter.setPen(palette().color(QPalette::PlaceholderText));
  QTextBlock block = firstVisibleBlock();
  int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
  int bottom = top + qRound(blockBoundingRect(block).height());
  const int width = gutter_->width() - 4;
  // Walks from the first visible block until past the bottom of the repaint area, drawing only the
  // numbers of blocks that reach into it.
  while (block.isValid() && top <= event->rect().bottom()) {
    if (block.isVisible() && bottom >= event->rect().top())
      painter.drawText(0, top, width, fontMetrics().height(), Qt::AlignRight,
                       QString::number(block.blockNumber() + 1));
    block = block.next();
    top = bottom;
    bottom = top + qRound(blockBoundingRect(block).height());
  }
}

// ---- window ---------------------------------------------------------------------------

TFormMuestraCodigo::TFormMuestraCodigo(const QString& caption, const QString& script, const QString& messages,
                                       QWidget* parent)
    : QDialog(parent), messages_(messages) {
  setWindowTitle(caption);
  setModal(true);
  resize(640, 480);

  code_ = new TCodeView(this);
  code_->setPlainText(WithLineFeeds(script));

  panel_ = new QGroupBox(QStringLiteral("Mensaje de error"), this);
  list_ = new QListWidget(panel_);
  // Each message comes preceded by a line feed, so skipping empty parts makes "\nA\nB" two items.
  for (const QString& m : messages.split(QChar('\n'), Qt::SkipEmptyParts)) list_->addItem(m);
  auto* panelLayout = new QVBoxLayout(panel_);
  panelLayout->addWidget(list_);
  panel_->setVisible(list_->count() > 0);
  panel_->setMaximumHeight(160);

  connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    if (item) GoToMessage(item->text());
  });
  // Choosing the message already current again brings the caret back to it.
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { GoToMessage(item->text()); });
  connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { GoToMessage(item->text()); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(code_, 1);
  layout->addWidget(panel_);
}

void TFormMuestraCodigo::GoToMessage(const QString& message) {
  int line = 0;
  int column = 0;
  if (MessagePosition(message, line, column)) code_->PlaceCaret(line, column);
}

void TFormMuestraCodigo::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Placement runs on the first show only, so showing the window again leaves the caret where the
  // user put it.
  if (placed_) return;
  placed_ = true;
  // The first message that names a place is the one the caret goes to; mark it in the list
  // without choosing it again.
  for (int i = 0; i < list_->count(); ++i) {
    int line = 0;
    int column = 0;
    if (MessagePosition(list_->item(i)->text(), line, column)) {
      // Blocked so that marking the item does not call GoToMessage.
      const QSignalBlocker quiet(list_);
      list_->setCurrentRow(i);
      break;
    }
  }
  // The caret goes to the first "[line: " in the whole text, which lies in the first message that
  // names a place.
  GoToMessage(messages_);
  code_->setFocus();
}

void ShowCodeErrorsWindow(const std::string& caption, const std::string& script, const std::string& messages,
                          QWidget* parent) {
  TFormMuestraCodigo window(Utf8(caption), Cp1252ToQString(script), Utf8(messages), parent);
  // exec blocks until the window is closed; the window lives on the stack only for that time.
  window.exec();
}

}  // namespace pel
