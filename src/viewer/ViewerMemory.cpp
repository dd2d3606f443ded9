/*
 * Keeps the viewer's memory in the user's QSettings under "Pelmora". A "documentos" array holds
 * one entry per file, most recent first, next to string lists of trusted folders and of base64
 * root certificates. Each method opens its own QSettings, so the object caches nothing and each
 * setter syncs at once. Remember reads the whole array, edits it and rewrites it. Reads drop
 * blank, relative, duplicate or unusable values instead of failing.
 */
#include "viewer/ViewerMemory.h"

#include <QFileInfo>
#include <QSettings>
#include <algorithm>

namespace pel {
namespace {

const QString kProgram = QStringLiteral("Pelmora");
const QString kDocuments = QStringLiteral("documentos");
const QString kTrusted = QStringLiteral("carpetasDeConfianza");
const QString kTrustedRoots = QStringLiteral("certificadosDeConfianza");

}  // namespace

ViewerMemory::ViewerMemory() = default;

// Entries without a file name are skipped. A missing "anchoPagina" reads as true and missing
// centres read as 0.
QList<ViewerMemory::Entry> ViewerMemory::Read() const {
  QSettings s(QSettings::UserScope, kProgram, kProgram);
  QList<Entry> entries;
  const int n = s.beginReadArray(kDocuments);
  for (int i = 0; i < n; ++i) {
    s.setArrayIndex(i);
    Entry e;
    e.file = s.value(QStringLiteral("fichero")).toString();
    if (e.file.isEmpty()) continue;
    // A missing, zero or negative sheet becomes 1.
    e.place.sheet = std::max(1, s.value(QStringLiteral("hoja"), 1).toInt());
    bool ok = false;
    const double zoom = s.value(QStringLiteral("zoom")).toDouble(&ok);
    // A hand-edited or damaged value must not give an unusable view.
    if (ok && zoom > 0) e.place.zoom = zoom;
    e.place.centreX = s.value(QStringLiteral("centroX"), 0.0).toDouble();
    e.place.centreY = s.value(QStringLiteral("centroY"), 0.0).toDouble();
    e.place.pageWidthView = s.value(QStringLiteral("anchoPagina"), true).toBool();
    entries << e;
  }
  s.endArray();
  return entries;
}

void ViewerMemory::Write(const QList<Entry>& entries) const {
  QSettings s(QSettings::UserScope, kProgram, kProgram);
  // beginWriteArray does not clear old indices. Without this, writing 3 entries over 5 would leave
  // stale entries 4 and 5 behind the new size.
  s.remove(kDocuments);
  s.beginWriteArray(kDocuments, static_cast<int>(entries.size()));
  for (int i = 0; i < entries.size(); ++i) {
    s.setArrayIndex(i);
    const Entry& e = entries[i];
    s.setValue(QStringLiteral("fichero"), e.file);
    s.setValue(QStringLiteral("hoja"), e.place.sheet);
    s.setValue(QStringLiteral("zoom"), e.place.zoom);
    s.setValue(QStringLiteral("centroX"), e.place.centreX);
    s.setValue(QStringLiteral("centroY"), e.place.centreY);
    s.setValue(QStringLiteral("anchoPagina"), e.place.pageWidthView);
  }
  s.endArray();
  s.sync();
}

// Searches a fresh read of the whole array and compares names exactly, so the same file under
// another path is not found.
std::optional<DocumentPlace> ViewerMemory::PlaceOf(const QString& fileName) const {
  for (const Entry& e : Read())
    if (e.file == fileName) return e.place;
  return std::nullopt;
}

void ViewerMemory::Remember(const QString& fileName, const DocumentPlace& place) {
  if (fileName.isEmpty()) return;
  QList<Entry> entries = Read();
  // Dropping any older entry for the name keeps each file once. With 50 entries, adding a new file
  // gives 51, and the oldest is then removed.
  entries.removeIf([&](const Entry& e) { return e.file == fileName; });
  entries.prepend(Entry{fileName, place});
  while (entries.size() > kRememberedDocuments) entries.removeLast();
  Write(entries);
}

QStringList ViewerMemory::RecentFiles() const {
  QStringList files;
  for (const Entry& e : Read()) {
    // Only existing files count toward kRecentShown. Missing ones are skipped, so the list may
    // reach past the tenth entry.
    if (files.size() >= kRecentShown) break;
    if (QFileInfo::exists(e.file)) files << e.file;
  }
  return files;
}

QString ViewerMemory::LastFolder() const {
  const QList<Entry> entries = Read();
  // Uses the newest entry even when its file no longer exists.
  return entries.isEmpty() ? QString() : QFileInfo(entries.first().file).absolutePath();
}

QStringList ViewerMemory::TrustedFolders() const {
  QSettings s(QSettings::UserScope, kProgram, kProgram);
  QStringList folders;
  // A hand-edited list may hold blanks or relative names, which would trust whatever
  // folder the program happens to start in.
  for (const QString& folder : s.value(kTrusted).toStringList())
    if (QFileInfo(folder).isAbsolute() && !folders.contains(folder)) folders << folder;
  return folders;
}

void ViewerMemory::SetTrustedFolders(const QStringList& folders) {
  QSettings s(QSettings::UserScope, kProgram, kProgram);
  // An empty list removes the key, so TrustedFolders reads none.
  if (folders.isEmpty()) s.remove(kTrusted);
  else s.setValue(kTrusted, folders);
  s.sync();
}

std::vector<std::string> ViewerMemory::TrustedRoots() const {
  QSettings s(QSettings::UserScope, kProgram, kProgram);
  std::vector<std::string> roots;
  // Base64 text: a settings file stays readable and survives being edited by hand.
  for (const QString& text : s.value(kTrustedRoots).toStringList()) {
    // Text that decodes to no bytes is skipped, and repeated certificates are kept once.
    const std::string der = QByteArray::fromBase64(text.toLatin1()).toStdString();
    if (!der.empty() && std::find(roots.begin(), roots.end(), der) == roots.end()) roots.push_back(der);
  }
  return roots;
}

void ViewerMemory::SetTrustedRoots(const std::vector<std::string>& roots) {
  QSettings s(QSettings::UserScope, kProgram, kProgram);
  QStringList texts;
  for (const std::string& der : roots)
    texts << QString::fromLatin1(QByteArray(der.data(), static_cast<qsizetype>(der.size())).toBase64());
  // As with folders, no roots removes the key entirely.
  if (texts.isEmpty()) s.remove(kTrustedRoots);
  else s.setValue(kTrustedRoots, texts);
  s.sync();
}

}  // namespace pel
