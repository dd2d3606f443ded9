#pragma once
// The `vxg` command table: one entry per sub-command, walked by the dispatcher and the usage text.
#include <QStringList>

namespace vxg {

struct Command {
  const char* name;
  const char* synopsis;                  // shown in the usage text
  int (*run)(const QStringList& args);   // args: the sub-command's own arguments
  // Commands that neither draw nor load fonts run without the GUI application, whose
  // start-up would dominate short runs (a script, a template).
  bool needsGui = true;
};

// Every command, in the order the usage text lists them.
const Command* CommandTable(int& count);

// Exit statuses shared by the commands.
constexpr int kExitOk = 0;
constexpr int kExitLoadFailed = 1;
constexpr int kExitUsage = 64;

}  // namespace vxg
