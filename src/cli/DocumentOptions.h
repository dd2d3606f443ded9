#pragma once
// The options every `vxg` command that opens documents shares: which folders the user
// trusts, where a document's scripts write, how long all of a document's scripts may run
// together, and which root certificates vouch for signers besides the system's store. Documents arrive by e-mail: without these options a document reaches the
// program's folder and a private scratch folder removed at exit, and its scripts get 30 s.
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "objects/Context.h"

namespace vxg {

struct DocumentOptions {
  std::vector<std::string> trustDirs;   // --trust-dir DIR, repeatable
  std::string scratchDir;               // --scratch-dir DIR
  double timeoutSeconds = 30;           // --timeout SECONDS (0: no limit)
  std::vector<std::string> trustRoots;  // --trust-root FILE, repeatable (DER or PEM)
  // The certificates of those files (DER), read when the options are taken.
  std::vector<std::string> trustRootCertificates;
};

// The usage text of the options (one line each, indented for a command's help).
const char* DocumentOptionsUsage();

// Takes the shared options out of `args` (the rest stays in order). False, with `error`
// set, for an option without its value, a time-out that is no number of seconds or a
// trusted root file that holds no certificate.
bool TakeDocumentOptions(QStringList& args, DocumentOptions& options, QString& error);

// The options as arguments again, for a worker process.
QStringList DocumentOptionsArgs(const DocumentOptions& options);

// `context` with the options applied: the file roots, the document budget and the trusted
// roots.
void ApplyDocumentOptions(const DocumentOptions& options, pel::ProgramContext& context);

// The desktop context (real fonts, the default printer) for documents opened with the
// options in `args`, which are taken out. False (a usage error already printed, naming
// `command`) when an option is malformed.
bool DocumentContextFromArgs(const char* command, QStringList& args, pel::ProgramContext& context);

}  // namespace vxg
