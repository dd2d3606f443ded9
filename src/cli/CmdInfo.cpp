#include <cstdio>

#include "cli/Commands.h"

namespace vxg {
int CmdInfo(const QStringList&) {
  std::fprintf(stderr, "vxg info: not available in this build\n");
  return kExitUsage;
}
}  // namespace vxg
