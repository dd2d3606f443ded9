#pragma once
// What the viewer remembers between runs: where each document was left (sheet, zoom and
// view), the files opened most recently, the folder of the last one, the folders the
// reader trusts and the root certificates the reader trusts for signers. Kept with QSettings under the program's name, so every instance of the
// viewer shares it.
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

namespace pel {

// Where a document was left. Zoom and centre are the drawing surface's own values (Zoom
// factor, view centre in cm); `pageWidthView` is the "Ancho de página" view.
struct DocumentPlace {
  int sheet = 1;
  double zoom = 0.95;
  double centreX = 0;
  double centreY = 0;
  bool pageWidthView = true;
};

class ViewerMemory {
 public:
  // How many documents are remembered (the oldest is forgotten first) and how many of
  // them the recent-files list shows.
  static constexpr int kRememberedDocuments = 50;
  static constexpr int kRecentShown = 10;

  // Reads and writes the user's settings of organisation and application "Pelmora"
  // (QSettings::setPath moves them, e.g. for tests).
  ViewerMemory();

  // The place `fileName` (an absolute path) was left at; nothing for a file never seen.
  std::optional<DocumentPlace> PlaceOf(const QString& fileName) const;
  // Records `place` for `fileName` and makes it the most recent file. Written at once.
  void Remember(const QString& fileName, const DocumentPlace& place);
  // The most recent files first, at most kRecentShown, only those that still exist.
  QStringList RecentFiles() const;
  // The folder of the most recent file; empty when none is remembered.
  QString LastFolder() const;
  // The folders whose documents reach files as they name them (absolute paths, in the
  // order added); none until the reader adds one. Written at once.
  QStringList TrustedFolders() const;
  void SetTrustedFolders(const QStringList& folders);
  // The root certificates the reader added for signers (DER bytes, in the order added);
  // none until the reader adds one. Written at once.
  std::vector<std::string> TrustedRoots() const;
  void SetTrustedRoots(const std::vector<std::string>& roots);

 private:
  struct Entry {
    QString file;
    DocumentPlace place;
  };
  QList<Entry> Read() const;
  void Write(const QList<Entry>& entries) const;
};

}  // namespace pel
