// vxg script FILE [--global NAME=VALUE]... [--timeout SECONDS]: runs a script file with the
// standard and utility libraries, as a calculator would, and prints its output text.
#include <QFile>
#include <QStringList>
#include <cstdio>
#include <string>

#include "cli/CliFiles.h"
#include "cli/Commands.h"
#include "cli/DocumentOptions.h"
#include "scripting/VXLib.h"
#include "scripting/engine/ScriptEngine.h"
#include "support/Encoding.h"
#include "support/Numbers.h"

namespace vxg {

namespace {
// A failed compile exits with 1, a failed run with 2, and a run without failures exits with
// kExitOk.
constexpr int kExitCompileError = 1;
constexpr int kExitRunError = 2;
constexpr double kDefaultTimeout = 200;  // a calculator's limit

void PrintUsage() {
  std::fprintf(stderr, "usage: vxg script FILE [--global NAME=VALUE]... [--timeout SECONDS]\n");
}

// A number when it reads as one, True/False as a boolean, anything else text.
pel::script::Value GlobalValue(const std::string& text) {
  // Decimals are read with '.', so "3.5" becomes a Float and "3,5" stays text; "true" in any case
  // becomes a Boolean, and text is converted to Windows-1252 for the script.
  double v = 0;
  if (pel::ParseDecimal(text, '.', v)) return pel::script::Value::Float(v);
  const std::string upper = pel::UpperAscii(text);
  if (upper == "TRUE") return pel::script::Value::Boolean(true);
  if (upper == "FALSE") return pel::script::Value::Boolean(false);
  return pel::script::Value::String(pel::Utf8ToCp1252(text));
}
}  // namespace

int CmdScript(const QStringList& givenArgs) {
  QStringList args = givenArgs;
  DocumentOptions options;
  // This is set before TakeDocumentOptions so that a timeout option taken there overrides the
  // default.
  options.timeoutSeconds = kDefaultTimeout;
  QString error;
  if (!TakeDocumentOptions(args, options, error)) {
    std::fprintf(stderr, "vxg script: %s\n", error.toUtf8().constData());
    return kExitUsage;
  }
  const double timeout = options.timeoutSeconds;
  QString file;
  std::vector<std::pair<std::string, pel::script::Value>> globals;
  for (int k = 0; k < args.size(); ++k) {
    const QString& a = args[k];
    // A "--global" given as the last argument has no value and falls through to the usage branch.
    if (a == "--global" && k + 1 < args.size()) {
      const std::string g = args[++k].toStdString();
      const size_t eq = g.find('=');
      // The split is at the first '=', so "A=b=c" sets A to "b=c", while "=5" has an empty name
      // and is rejected.
      if (eq == std::string::npos || eq == 0) {
        std::fprintf(stderr, "vxg script: --global needs NAME=VALUE\n");
        return kExitUsage;
      }
      globals.emplace_back(g.substr(0, eq), GlobalValue(g.substr(eq + 1)));
    } else if (file.isEmpty() && !a.startsWith("--")) {
      file = a;
    } else {
      PrintUsage();
      return kExitUsage;
    }
  }
  if (file.isEmpty()) {
    PrintUsage();
    return kExitUsage;
  }
  // InputPath turns "-" into /dev/stdin, so a script can be piped in.
  QFile f(QFile::decodeName(QByteArray::fromStdString(InputPath(file))));
  if (!f.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "vxg script: cannot read %s\n", file.toUtf8().constData());
    return kExitLoadFailed;
  }
  const QByteArray bytes = f.readAll();

  // A script file reaches files as a document stored where it is would.
  pel::ProgramContext context;
  ApplyDocumentOptions(options, context);
  pel::DocumentRun run(context.fileRoots, context.runLimits, InputPath(file));
  pel::ScriptSettings settings;
  settings.run = &run;
  pel::script::ScriptEngine engine;
  pel::AttachUtilityLibraries(engine, &settings);
  engine.SetProgram(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
  // Globals are set after the program and before Compile.
  for (auto& [name, value] : globals) engine.SetGlobal(name, std::move(value));
  engine.SetBlocking(true);
  int status = kExitOk;
  if (!engine.Compile()) {
    status = kExitCompileError;
  } else {
    // The timeout is set only once compiling has succeeded, so it bounds execution alone.
    engine.SetTimeout(timeout);
    if (!engine.Execute()) status = kExitRunError;
  }
  // The output text is printed even when compiling or running failed, and the engine's messages
  // follow on standard error, both converted from Windows-1252 to UTF-8.
  const std::string out = pel::Cp1252ToUtf8(engine.Output());
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  for (const auto& m : engine.Messages()) std::fprintf(stderr, "%s\n", pel::Cp1252ToUtf8(m.text).c_str());
  return status;
}

}  // namespace vxg
