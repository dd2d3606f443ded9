/*
 * Declares the entry point of each command and lists them in kCommands, which CommandTable hands
 * out with its length for the dispatcher and the usage text. Entries that give only a name, a
 * synopsis and a function keep the defaults of Command: they need the GUI and take the shared
 * document options. KeepUntilExit and CompletionStatus are the shared ways out of a command once
 * its output is written.
 */
#include "cli/Commands.h"

#include <cstdio>

#include "document/GPagina.h"

namespace vxg {

// Each command lives in its own Cmd<Name>.cpp.
int CmdInfo(const QStringList& args);
int CmdSave(const QStringList& args);
int CmdScript(const QStringList& args);
int CmdTemplate(const QStringList& args);
int CmdPdf(const QStringList& args);
int CmdRender(const QStringList& args);
int CmdThumbnail(const QStringList& args);
int CmdVerify(const QStringList& args);
int CmdText(const QStringList& args);

namespace {
// The order of the entries is the order of the usage text; script runs without the GUI but takes
// the document options, while template and verify do without both.
const Command kCommands[] = {
    {"info", "info FILE [--calculate] [--no-points]  JSON summary of a document", CmdInfo},
    {"save", "save FILE OUT [--compress]     load and write back a document", CmdSave},
    {"script", "script FILE [--global NAME=VALUE]... [--timeout SECONDS]  run a script", CmdScript, false, true},
    {"template", "template TEXT [NAME=VALUE]... [--ignore-case]  evaluate a text template", CmdTemplate, false, false},
    {"pdf", "pdf FILE OUT.pdf [--resolution DPI] [--pdfa]  print a document into a PDF file (600 dpi; PDF/A-1b)\n"
            "  vxg pdf FILE... --out-dir DIR [--jobs N] [--kill-after SECONDS] [--resolution DPI] [--pdfa]  many documents, N at a time;\n"
            "    a worker still running after SECONDS (60 + 3 x --timeout) is stopped and its file counted as failed", CmdPdf},
    {"render", "render FILE OUT.png|jpg|webp [--page N] [--width PX] [--height PX] [--view page|width] [--fast]  draw a sheet as the viewer shows it", CmdRender},
    {"thumbnail", "thumbnail FILE OUT.png [--size N]  preview of the first sheet, N pixels on the long side (256)", CmdThumbnail},
    {"verify", "verify FILE [--trust-root FILE]... [--root ROOT.cer] [--export N OUT.cer]  check the signatures of a signed document and whether its signers are trusted", CmdVerify, false, false},
    {"text", "text FILE [--page N]           the document's texts in reading order, UTF-8", CmdText},
};
}  // namespace

void KeepUntilExit(std::unique_ptr<pel::TGPagina> document) {
  // A command keeps one document, or a few; any beyond those are freed as usual.
  static pel::TGPagina* kept[4] = {};
  static int count = 0;
  if (!document) return;
  // Its scripts' private scratch folder goes now, since the document never will.
  document->EndRun();
  // Only the first four documents are released into the array; from the fifth on, the unique_ptr
  // still owns the document and deletes it when this call returns.
  if (count < 4) kept[count++] = document.release();
}

int CompletionStatus(const pel::TGPagina& document, const QString& file) {
  // Integrity alone decides the status, so the output may already be written whole or in part
  // before the warning below.
  if (document.Integrity.Complete()) return kExitOk;
  std::fprintf(stderr, "vxg: %s: %s\n", file.toUtf8().constData(), document.Integrity.Summary().c_str());
  return kExitIncomplete;
}

const Command* CommandTable(int& count) {
  // Element count from the array's byte size; with the nine entries above, count becomes 9.
  count = static_cast<int>(sizeof kCommands / sizeof kCommands[0]);
  return kCommands;
}

}  // namespace vxg
