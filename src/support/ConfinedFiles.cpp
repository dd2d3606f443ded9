#include "support/ConfinedFiles.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "support/Encoding.h"
#include "support/ProgramFolder.h"

namespace pel {

namespace {

namespace fs = std::filesystem;

// No path longer than this opens on Linux: longer tails are not tried.
constexpr size_t kMaxPathBytes = PATH_MAX;

// Closes a descriptor however the caller leaves.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The real path of an existing folder or file; empty when it has none.
std::string RealPath(const std::string& path) {
  if (path.empty()) return {};
  std::error_code ec;
  const fs::path real = fs::canonical(fs::path(path), ec);
  return ec ? std::string() : real.string();
}

bool IsBelow(const std::string& path, const std::string& folder) {
  if (folder.empty() || path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
  return folder.back() == '/' || path[folder.size()] == '/';
}

// Opens `relative` below the folder `root` without leaving it: openat2 refuses "..",
// absolute names and symbolic links that point out. Kernels without openat2 get the
// stricter walk below, which follows no symbolic link at all.
int OpenBeneath(int root, const std::string& relative, int flags, mode_t mode) {
  // openat2 refuses O_PATH with any flag but a few: no O_NOCTTY there.
  if (!(flags & O_PATH)) flags |= O_NOCTTY;
  open_how how{};
  how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
  how.mode = (flags & O_CREAT) ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  const long fd = ::syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how);
  if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return static_cast<int>(fd);

  // Folder by folder, none of them a link; the split name has no "..", "." or empty part.
  int dir = ::fcntl(root, F_DUPFD_CLOEXEC, 0);
  size_t start = 0;
  for (;;) {
    const size_t cut = relative.find('/', start);
    if (dir < 0) return -1;
    if (cut == std::string::npos) {
      const int file = ::openat(dir, relative.c_str() + start, flags | O_CLOEXEC | O_NOFOLLOW, mode);
      ::close(dir);
      return file;
    }
    const std::string part = relative.substr(start, cut - start);
    const int next = ::openat(dir, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(dir);
    dir = next;
    start = cut + 1;
  }
}

// The tails of a split name that may name a file, longest first: "a/b/c", "b/c", "c".
// None climbs: only what follows the last ".." is tried.
std::vector<std::string> Tails(const std::vector<std::string>& parts) {
  std::vector<std::string> out;
  std::string tail;
  for (size_t k = parts.size(); k-- > 0 && parts[k] != "..";) {
    tail = tail.empty() ? parts[k] : parts[k] + "/" + tail;
    if (tail.size() > kMaxPathBytes) break;
    out.push_back(tail);
  }
  return {out.rbegin(), out.rend()};
}

bool ReadAll(int fd, size_t limit, std::string& out) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > limit) return false;
  out.assign(static_cast<size_t>(st.st_size), '\0');
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  out.resize(done);
  return true;
}

bool WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

ConfinedFiles::ConfinedFiles(FileRoots roots, const std::string& documentPath) : roots_(std::move(roots)) {
  if (!roots_.scratchFolder.empty()) scratch_ = roots_.scratchFolder;
  const std::string real = RealPath(documentPath);
  for (const std::string& folder : roots_.trustedFolders) {
    const std::string trusted = RealPath(folder);
    if (!real.empty() && IsBelow(real, trusted)) trusted_ = true;
  }
}

ConfinedFiles::~ConfinedFiles() {
  if (scratchIsPrivate_ && !scratch_.empty()) {
    std::error_code ec;
    fs::remove_all(fs::path(scratch_), ec);
  }
}

std::optional<std::vector<std::string>> ConfinedFiles::SplitName(std::string_view name) {
  const std::string utf8 = Cp1252ToUtf8(name);
  std::string_view rest(utf8);
  // A drive ("C:") names no folder here; what follows it is looked for below the roots.
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z')))
    rest.remove_prefix(2);
  if (rest.find('\0') != std::string_view::npos) return std::nullopt;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::string_view part = rest.substr(start, end - start);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = end + 1;
  }
  if (parts.empty() || parts.back() == "..") return std::nullopt;
  return parts;
}

std::string ConfinedFiles::ProgramFolder() const {
  return roots_.programFolder.empty() ? pel::ProgramFolder() : roots_.programFolder;
}

std::vector<std::string> ConfinedFiles::ReadRoots() const {
  std::vector<std::string> roots;
  if (std::string program = ProgramFolder(); !program.empty()) roots.push_back(std::move(program));
  if (!scratch_.empty()) roots.push_back(scratch_);
  for (const std::string& folder : roots_.trustedFolders)
    if (!folder.empty()) roots.push_back(folder);
  return roots;
}

std::optional<std::string> ConfinedFiles::Read(std::string_view name, size_t limit, std::string* found) const {
  const auto parts = SplitName(name);
  if (!parts) return std::nullopt;
  const std::vector<std::string> tails = Tails(*parts);
  for (const std::string& root : ReadRoots()) {
    const Fd dir(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir.ok()) continue;
    for (const std::string& tail : tails) {
      // Non-blocking: a pipe standing where a file is expected must not stall the reader.
      const Fd file(OpenBeneath(dir.get(), tail, O_RDONLY | O_NONBLOCK, 0));
      if (!file.ok()) continue;
      std::string bytes;
      if (!ReadAll(file.get(), limit, bytes)) continue;
      if (found) *found = root + "/" + tail;
      return bytes;
    }
  }
  return std::nullopt;
}

bool ConfinedFiles::Exists(std::string_view name) const {
  const auto parts = SplitName(name);
  if (!parts) return false;
  const std::vector<std::string> tails = Tails(*parts);
  for (const std::string& root : ReadRoots()) {
    const Fd dir(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir.ok()) continue;
    for (const std::string& tail : tails) {
      const Fd file(OpenBeneath(dir.get(), tail, O_PATH, 0));
      struct stat st {};
      if (file.ok() && ::fstat(file.get(), &st) == 0 && S_ISREG(st.st_mode)) return true;
    }
  }
  return false;
}

const std::string& ConfinedFiles::Scratch() {
  if (!scratch_.empty()) {
    std::error_code ec;
    if (fs::create_directories(fs::path(scratch_), ec) && !ec)
      fs::permissions(fs::path(scratch_), fs::perms::owner_all, ec);
    return scratch_;
  }
  std::error_code ec;
  std::string pattern = (fs::temp_directory_path(ec) / "vxg-scratch-XXXXXX").string();
  if (!ec && ::mkdtemp(pattern.data())) {
    scratch_ = pattern;
    scratchIsPrivate_ = true;
  }
  return scratch_;
}

ConfinedFiles::WriteOutcome ConfinedFiles::Write(std::string_view name, std::string_view bytes) {
  const auto parts = SplitName(name);
  if (!parts) return WriteOutcome::Refused;
  const std::string& scratch = Scratch();
  if (scratch.empty()) return WriteOutcome::Refused;
  const Fd dir(::open(scratch.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!dir.ok()) return WriteOutcome::Refused;

  // The longest tail whose folders are already there; the bare name always is.
  std::string target;
  for (const std::string& tail : Tails(*parts)) {
    const size_t cut = tail.rfind('/');
    if (cut == std::string::npos) {
      target = tail;
      break;
    }
    const Fd folder(OpenBeneath(dir.get(), tail.substr(0, cut), O_PATH | O_DIRECTORY, 0));
    if (folder.ok()) {
      target = tail;
      break;
    }
  }
  if (target.empty()) return WriteOutcome::Refused;

  const bool known = written_.count(target) != 0;
  if ((!known && static_cast<int>(written_.size()) >= roots_.maxFilesWritten) ||
      bytes.size() > roots_.maxBytesWritten - std::min(bytesWritten_, roots_.maxBytesWritten))
    return WriteOutcome::OverBudget;

  // No truncation before the file is known to be a regular one of ours.
  const Fd file(OpenBeneath(dir.get(), target, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0600));
  struct stat st {};
  if (!file.ok() || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return WriteOutcome::Refused;
  written_.insert(target);
  bytesWritten_ += bytes.size();
  if (::ftruncate(file.get(), 0) != 0 || !WriteAll(file.get(), bytes)) return WriteOutcome::Refused;
  return WriteOutcome::Written;
}

}  // namespace pel
