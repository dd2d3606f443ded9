/*
 * Returns the executable's folder through the /proc/self/exe link, or a non-empty override set
 * earlier; it is empty when the link cannot be read.
 */
#include "support/ProgramFolder.h"

#include <filesystem>
#include <system_error>

namespace pel {

namespace {
std::string gOverride;
}

std::string ProgramFolder() {
  if (!gOverride.empty()) return gOverride;
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return {};
  return exe.parent_path().string();
}

void SetProgramFolder(const std::string& folder) { gOverride = folder; }

}  // namespace pel
