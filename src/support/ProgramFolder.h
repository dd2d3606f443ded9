#pragma once
// The folder of the running program, where linked pictures, script files and spreadsheets
// that a document names without a usable path are looked for.
#include <string>

namespace pel {

// The folder of the running executable as a file-system path (UTF-8, no trailing
// separator); empty when it cannot be determined. A folder installed with
// SetProgramFolder takes precedence.
std::string ProgramFolder();

// Replaces the folder reported by ProgramFolder (tests, or a host that knows better);
// an empty string goes back to the executable's own folder.
void SetProgramFolder(const std::string& folder);

}  // namespace pel
