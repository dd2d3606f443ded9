/*
 * Restricts the process's file-system writes using Linux Landlock. AbiVersion asks the kernel
 * which Landlock ABI it supports, and RestrictWritesTo builds a ruleset that handles the read
 * rights plus whichever write rights that ABI knows. It grants reading beneath "/" and reading and
 * writing beneath each given folder, then sets no-new-privileges and applies the ruleset to the
 * process. Allow adds the rule for one path.
 */
#include "support/Sandbox.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace pel {

namespace {

// Rights later kernels added; the headers of older systems may not name them.
constexpr uint64_t kRefer = 1ULL << 13;     // ABI 2
constexpr uint64_t kTruncate = 1ULL << 14;  // ABI 3

// Read rights are handled only so that rules can grant them; "/" receives them all, so reading
// stays possible everywhere.
constexpr uint64_t kReadRights =
    LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
constexpr uint64_t kWriteRightsV1 =
    LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE |
    LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
    LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK |
    LANDLOCK_ACCESS_FS_MAKE_SYM;

int AbiVersion() {
  // With a null attribute, size 0 and the version flag, the call returns the highest supported ABI
  // instead of making a ruleset; any error, such as Landlock being absent or disabled, reads as 0.
  const long v = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  return v < 0 ? 0 : static_cast<int>(v);
}

bool Allow(int ruleset, const std::string& path, uint64_t rights) {
  // O_PATH only names the folder to the kernel, and the rule then covers everything beneath it. A
  // path that cannot be opened, such as a missing folder, gives false.
  const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return false;
  landlock_path_beneath_attr rule{};
  rule.allowed_access = rights;
  rule.parent_fd = fd;
  const long r = ::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
  ::close(fd);
  return r == 0;
}

}  // namespace

SandboxResult RestrictWritesTo(const std::vector<std::string>& writableFolders) {
  const int abi = AbiVersion();
  if (abi < 1) return SandboxResult::Unavailable;
  uint64_t writeRights = kWriteRightsV1;
  // Only rights the kernel knows may be handled, because unknown bits would make creating the
  // ruleset fail on an older ABI.
  if (abi >= 2) writeRights |= kRefer;
  if (abi >= 3) writeRights |= kTruncate;

  landlock_ruleset_attr attr{};
  attr.handled_access_fs = kReadRights | writeRights;
  const long ruleset = ::syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0);
  // ENOSYS and EOPNOTSUPP mean Landlock is missing or switched off, which counts like an old
  // kernel; any other error is a failure.
  if (ruleset < 0) return errno == ENOSYS || errno == EOPNOTSUPP ? SandboxResult::Unavailable : SandboxResult::Failed;
  const int fd = static_cast<int>(ruleset);
  bool ok = Allow(fd, "/", kReadRights);
  // The && chain stops at the first rule that fails, so a partial ruleset is never applied.
  for (const std::string& folder : writableFolders) ok = ok && Allow(fd, folder, kReadRights | writeRights);
  // The kernel refuses landlock_restrict_self to an unprivileged process unless no_new_privs is
  // set first.
  ok = ok && ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
       ::syscall(SYS_landlock_restrict_self, fd, 0) == 0;
  ::close(fd);
  return ok ? SandboxResult::Restricted : SandboxResult::Failed;
}

}  // namespace pel
