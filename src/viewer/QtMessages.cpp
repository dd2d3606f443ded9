/*
 * Gives the message service Qt message boxes under the parent set on the service. Each UTF-8 text
 * is converted so that CR breaks show, and an empty title falls back to the application title.
 * Warnings and OK/Cancel questions beep before the box appears. BeginBusy and EndBusy push and pop
 * Qt's override wait cursor, so they must come in pairs. HasInteractiveDisplay decides from Qt's
 * platform name and the display variables whether anyone can answer a box.
 */
#include "viewer/QtMessages.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <cstdlib>

namespace pel {
namespace {

// Messages break their lines with CR as well as LF; a Qt label breaks only at LF.
QString Text(const std::string& utf8) {
  QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  // CRLF first: turning each CR alone into LF would make "a\r\nb" into "a\n\nb", an extra blank
  // line.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QChar('\r'), QChar('\n'));
  return text;
}

}  // namespace

QString ApplicationTitle() { return QStringLiteral("Pelmora"); }

void QtMessageService::Information(const std::string& text) {
  QMessageBox::information(parent_, ApplicationTitle(), Text(text));
}

void QtMessageService::Warning(const std::string& title, const std::string& text) {
  Beep();
  // The beep comes before the box, since the box waits for the user.
  QMessageBox::warning(parent_, title.empty() ? ApplicationTitle() : Text(title), Text(text));
}

bool QtMessageService::AskYesNo(const std::string& text, bool defaultAnswer) {
  const auto answer = QMessageBox::question(parent_, ApplicationTitle(), Text(text),
                                            QMessageBox::Yes | QMessageBox::No,
                                            defaultAnswer ? QMessageBox::Yes : QMessageBox::No);
  return answer == QMessageBox::Yes;
}

bool QtMessageService::AskTitledYesNo(const std::string& title, const std::string& text, bool defaultAnswer) {
  const auto answer = QMessageBox::question(parent_, title.empty() ? ApplicationTitle() : Text(title), Text(text),
                                            QMessageBox::Yes | QMessageBox::No,
                                            defaultAnswer ? QMessageBox::Yes : QMessageBox::No);
  return answer == QMessageBox::Yes;
}

bool QtMessageService::AskOkCancel(const std::string& title, const std::string& text, bool defaultAnswer) {
  Beep();
  QMessageBox box(QMessageBox::Warning, title.empty() ? ApplicationTitle() : Text(title), Text(text),
                  QMessageBox::Ok | QMessageBox::Cancel, parent_);
  box.setDefaultButton(defaultAnswer ? QMessageBox::Ok : QMessageBox::Cancel);
  // Only the OK button gives true; any other way of closing the box counts as cancel.
  return box.exec() == QMessageBox::Ok;
}

void QtMessageService::Beep() { QApplication::beep(); }

// Qt stacks override cursors, so a BeginBusy without its EndBusy leaves the wait cursor up.
void QtMessageService::BeginBusy() { QApplication::setOverrideCursor(Qt::WaitCursor); }
void QtMessageService::EndBusy() { QApplication::restoreOverrideCursor(); }

bool HasInteractiveDisplay() {
  const QString platform = QGuiApplication::platformName();
  // These platforms draw nowhere visible even when a display variable is set.
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return false;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // An unset or empty variable counts as absent; either an X11 or a Wayland display is enough.
  return (display && *display) || (wayland && *wayland);
}

}  // namespace pel
