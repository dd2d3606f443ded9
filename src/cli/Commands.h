#pragma once
// The `vxg` command table: one entry per sub-command, walked by the dispatcher and the usage text.
#include <QString>
#include <QStringList>
#include <memory>

namespace pel {
class TGPagina;
}

namespace vxg {

struct Command {
  const char* name;
  const char* synopsis;                  // shown in the usage text
  int (*run)(const QStringList& args);   // args: the sub-command's own arguments
  // Commands that neither draw nor load fonts run without the GUI application, whose
  // start-up would dominate short runs (a script, a template).
  bool needsGui = true;
  // Takes the options of DocumentOptions.h (--trust-dir, --scratch-dir, --timeout).
  bool documentOptions = true;
};

// Every command, in the order the usage text lists them.
const Command* CommandTable(int& count);

// Takes a document a command has finished with and never frees it: the process ends right
// after, and the system takes its memory back at once where freeing a large document
// object by object is a noticeable part of a command. It stays reachable from a global, so
// that leak checkers do not count it. Call it only on the way out.
void KeepUntilExit(std::unique_ptr<pel::TGPagina> document);

// Exit statuses shared by the commands.
constexpr int kExitOk = 0;
constexpr int kExitLoadFailed = 1;
// The output was written from a document that was not read whole.
constexpr int kExitIncomplete = 4;
constexpr int kExitUsage = 64;

// The status of a command that wrote its output from `document`, read from `file`: for a
// document not read whole, says so on the standard error (one line naming the file, with
// what was lost) and gives kExitIncomplete; kExitOk otherwise.
int CompletionStatus(const pel::TGPagina& document, const QString& file);

}  // namespace vxg
