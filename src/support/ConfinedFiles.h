#pragma once
// The one way a document reaches files: the texts its scripts read and write, the
// workbooks they open and the pictures it links all name files, and documents arrive by
// e-mail. A name is taken relative to a few roots and never leaves them: reading looks
// below the program's folder, the scratch folder and the trusted folders; writing goes to
// the scratch folder only, within a budget of files and bytes for the life of the object (one loaded document).
//
// A document whose own file lies below a trusted folder is one the lab wrote for its own
// machines: it reaches files as named, the old way (the callers keep that lookup; they
// ask Trusted()).
//
// Names are Windows-1252 with "\" or "/" between folders, as documents store them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pel {

// What a program lets its documents reach. Folders are file-system paths (UTF-8).
struct FileRoots {
  // Where lookup files, workbooks and pictures beside the program live; empty: the
  // folder of the running executable.
  std::string programFolder;
  // The only folder written, read too. Empty: a private temporary folder made on the
  // first write and removed with the ConfinedFiles that made it.
  std::string scratchFolder;
  // Folders the user trusts: read below like the others, and a document stored below one
  // of them reaches files as named. Never implicit.
  std::vector<std::string> trustedFolders;
  // Written per document run (files created or replaced, and their bytes together).
  int maxFilesWritten = 64;
  uint64_t maxBytesWritten = uint64_t{64} << 20;
};

class ConfinedFiles {
 public:
  enum class WriteOutcome { Written, Refused, OverBudget };

  // `documentPath`: the document's own file (any form; its real path decides whether it is
  // trusted). Empty: a document from nowhere (the standard input, a test), never trusted.
  explicit ConfinedFiles(FileRoots roots = {}, const std::string& documentPath = {});
  ~ConfinedFiles();
  ConfinedFiles(const ConfinedFiles&) = delete;
  ConfinedFiles& operator=(const ConfinedFiles&) = delete;

  // Whether the document lies below a trusted folder.
  bool Trusted() const { return trusted_; }
  const FileRoots& Roots() const { return roots_; }
  // The program's folder as the roots name it (the executable's when they leave it empty).
  std::string ProgramFolder() const;

  // The whole regular file `name` stands for, looked for below each read root in turn
  // (each tail of a name with folders, longest first, so a stored "C:\Lab\x.txt" finds
  // x.txt; a tail never holds "..", so "..\x.txt" is x.txt below the roots); nothing when
  // nothing is there, it is no regular file or holds more than `limit` bytes. `found` (optional) receives a key
  // naming the file read, the same for every name that reaches that file.
  std::optional<std::string> Read(std::string_view name, size_t limit, std::string* found = nullptr) const;
  // Whether Read would find a regular file.
  bool Exists(std::string_view name) const;
  // Creates or replaces the file `name` stands for in the scratch folder (below the
  // longest tail of its folders that exists there; in practice the bare name). Refused for
  // a name with no file part, anything but a regular file in the way, or when nothing can
  // be written; OverBudget past the files or bytes of the run.
  WriteOutcome Write(std::string_view name, std::string_view bytes);

  // The name's folders and file, without a drive, empty parts or "."; nothing when no part
  // is left or the last one is "..". Exposed for tests.
  static std::optional<std::vector<std::string>> SplitName(std::string_view name);

 private:
  std::vector<std::string> ReadRoots() const;
  // The scratch folder, made (mode 0700) on first use; empty when it cannot be.
  const std::string& Scratch();

  FileRoots roots_;
  bool trusted_ = false;
  std::string scratch_;
  bool scratchIsPrivate_ = false;
  std::set<std::string> written_;
  uint64_t bytesWritten_ = 0;
};

}  // namespace pel
