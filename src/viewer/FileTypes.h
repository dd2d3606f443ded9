#pragma once
// Making the viewer the desktop's handler of .vxg and .vxgs files, the freedesktop way: a
// desktop entry (open with the files, a "Print" action running the silent print mode), a
// shared-mime-info package with both types, the icons, a thumbnailer entry running
// `vxg thumbnail`, and the viewer as default application of both types when the user has
// chosen none.
//
// Everything is written under the user's XDG data and config folders, and a file is only
// rewritten when its content would change. The registration is best effort: a folder that
// cannot be written, a tool that is missing or fails, ends that step silently.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace pel {

class TFPelmora;

// The reverse-DNS id of the desktop entry, the MIME package, the icon and the thumbnailer.
inline constexpr char kDesktopId[] = "com.tarvex.Pelmora";
inline constexpr char kVxgMimeType[] = "application/x-vxg";
inline constexpr char kVxgsMimeType[] = "application/x-vxgs";

// Where the registration writes and looks, and which programs the entries name.
struct FileTypeSettings {
  // Absolute path of the viewer, named by the commands of the desktop entry.
  QString executable;
  // Absolute path of `vxg`, named by the thumbnailer entry; empty: no thumbnailer entry.
  QString thumbnailer;
  // $XDG_DATA_HOME and $XDG_CONFIG_HOME (absolute); empty: nothing is written.
  QString dataHome;
  QString configHome;
  // $XDG_DATA_DIRS and $XDG_CONFIG_DIRS: where system entries and defaults are looked for.
  QStringList dataDirs;
  QStringList configDirs;
  // $XDG_CURRENT_DESKTOP, lower-cased, for the desktop-specific default lists.
  QStringList currentDesktops;
  // Run update-mime-database and update-desktop-database when what they index changed.
  bool runTools = true;
  // Wait for those tools (tests); otherwise they run on their own and the viewer goes on.
  bool waitForTools = false;

  // The running viewer, `vxg` beside it when there is one, and the folders from the
  // environment with the defaults of the XDG base directory rules (relative paths in the
  // variables are ignored, as those rules say).
  static FileTypeSettings FromEnvironment();
};

// What one registration did.
struct FileTypeReport {
  // The system's data folders already hold entries naming this executable; nothing was
  // written for the user.
  bool systemEntriesInForce = false;
  // The files written (those whose content changed), absolute paths.
  QStringList written;
  // The tools started, each as "program argument".
  QStringList toolsRun;
  // Types this registration made the viewer the default handler of.
  QStringList madeDefault;
};

// Registers both document types for the user. Never throws and shows nothing.
FileTypeReport RegisterDocumentTypes(const FileTypeSettings& settings);

// The first-activation step of the viewer window: RegisterDocumentTypes with the settings
// of the environment.
void RegisterDocumentTypesOnFirstActivation(TFPelmora& window);

// The contents written, for the given program paths.
QByteArray DesktopEntryText(const QString& executable);
QByteArray ThumbnailerText(const QString& vxg);
QByteArray MimePackageText();

// `argument` as one argument of an Exec line of a desktop entry (freedesktop's quoting
// rules for Exec, then the escapes of its string values): always in double quotes. Empty when the argument cannot be written safely (control characters).
QString QuoteExecArgument(const QString& argument);
// The program of an Exec line as a desktop environment reads it (escapes of string values
// undone, then the first argument unquoted); empty when the line is malformed.
QString ExecProgram(const QString& execValue);

}  // namespace pel
