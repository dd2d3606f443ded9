#pragma once
// Starting another instance of the viewer for one more file (further command-line files,
// dropped files). The window talks to this seam so that tests count launches instead of
// starting processes.
#include <QString>
#include <QStringList>

namespace pel {

class InstanceLauncher {
 public:
  virtual ~InstanceLauncher() = default;
  // Starts the program on `fileName`; false when the process could not be started.
  virtual bool Start(const QString& fileName) = 0;
};

// `fileName` made absolute against the current folder (an empty name stays empty): a
// document keeps the name it was opened by, and prints under it, long after the folder
// it was relative to has stopped meaning anything.
QString AbsoluteFileName(const QString& fileName);

// The arguments a new instance gets for `fileName`. Names are made absolute against the
// current folder because the new instance runs in the program's folder; a file that
// happens to be called "/p" is spelled so that the new instance does not take it for the
// print switch.
QStringList InstanceArguments(const QString& fileName);

// Starts this very executable, detached, with the program's folder as working folder.
// Arguments travel as a list: nothing in a file name is ever seen by a shell.
class ProcessLauncher final : public InstanceLauncher {
 public:
  bool Start(const QString& fileName) override;
};

}  // namespace pel
