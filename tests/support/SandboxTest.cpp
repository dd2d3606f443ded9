// The thumbnailer's sandbox, tried in a child process (it cannot be undone).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/Sandbox.h"

namespace pel {
namespace {

namespace fs = std::filesystem;

// What a restricted child could do: bit 0 read outside, bit 1 write outside, bit 2 write
// inside; 0xFF when Landlock is missing here.
int TryInRestrictedChild(const fs::path& inside, const fs::path& outside) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const SandboxResult r = RestrictWritesTo({inside.string()});
    if (r == SandboxResult::Unavailable) ::_exit(0xFF);
    if (r != SandboxResult::Restricted) ::_exit(0xFE);
    int can = 0;
    if (std::ifstream(outside / "leer.txt")) can |= 1;
    if (std::ofstream(outside / "nuevo.txt")) can |= 2;
    if (std::ofstream(inside / "salida.png")) can |= 4;
    ::_exit(can);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(support_Sandbox, OnlyTheOutputFolderIsWritable) {
  const fs::path root = fs::temp_directory_path() / ("pelmora_sandbox_" + std::to_string(::getpid()));
  fs::create_directories(root / "salida");
  fs::create_directories(root / "fuera");
  std::ofstream(root / "fuera/leer.txt") << "x";
  const int can = TryInRestrictedChild(root / "salida", root / "fuera");
  fs::remove_all(root);
  if (can == 0xFF) GTEST_SKIP() << "this kernel has no Landlock";
  EXPECT_EQ(can, 1 | 4);
}

}  // namespace
}  // namespace pel
