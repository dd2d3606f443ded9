#include <cstdio>

#include "cli/Commands.h"

namespace vxg {
int CmdSave(const QStringList&) {
  std::fprintf(stderr, "vxg save: not available in this build\n");
  return kExitUsage;
}
}  // namespace vxg
