#pragma once
// Defence in depth for commands that only look at a document (the file manager's
// thumbnailer): after start-up the process gives up writing anywhere but where its output
// goes, so whatever a hostile file might make of a reader's fault cannot touch the
// reader's files. Linux's Landlock does it; kernels without Landlock run as before.
#include <string>
#include <vector>

namespace pel {

enum class SandboxResult { Restricted, Unavailable, Failed };

// From now on this process (and what it starts) may read and run files anywhere but
// create, change or remove them only below `writableFolders` (file-system paths). Only
// ever tightens: there is no way back.
SandboxResult RestrictWritesTo(const std::vector<std::string>& writableFolders);

}  // namespace pel
