#include "cli/Commands.h"

namespace vxg {

// Each command lives in its own Cmd<Name>.cpp.
int CmdInfo(const QStringList& args);
int CmdSave(const QStringList& args);

namespace {
const Command kCommands[] = {
    {"info", "info FILE [--calculate]        JSON summary of a document", CmdInfo},
    {"save", "save FILE OUT [--compress]     load and write back a document", CmdSave},
};
}  // namespace

const Command* CommandTable(int& count) {
  count = static_cast<int>(sizeof kCommands / sizeof kCommands[0]);
  return kCommands;
}

}  // namespace vxg
