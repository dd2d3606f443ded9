// vxg template TEXT [NAME=VALUE]... [--ignore-case]: evaluates a text template the way the
// documents' texts are brought up to date, and prints the result. Names that begin with
// "[" are placeholders ("[A]=1.5"), the others words replaced as they are.
#include <QStringList>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "scripting/Templates.h"
#include "support/Encoding.h"

namespace vxg {

namespace {

// A circular replacement value.
constexpr int kExitTemplateError = 1;

void PrintUsage() {
  std::fprintf(stderr, "usage: vxg template TEXT [NAME=VALUE]... [--ignore-case]\n");
}

// Splits NAME=VALUE. A placeholder name runs to its "]", so "[A=B]=1" names "[A=B]".
bool SplitPair(const std::string& arg, std::string& name, std::string& value) {
  size_t eq = std::string::npos;
  if (!arg.empty() && arg[0] == '[') {
    const size_t close = arg.find(']');
    if (close != std::string::npos && close + 1 < arg.size() && arg[close + 1] == '=') eq = close + 1;
  }
  if (eq == std::string::npos) eq = arg.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  name = arg.substr(0, eq);
  value = arg.substr(eq + 1);
  return true;
}

}  // namespace

int CmdTemplate(const QStringList& args) {
  bool ignoreCase = false;
  bool haveText = false;
  std::string text;
  std::vector<std::string> names, values;
  for (const QString& a : args) {
    if (a == "--ignore-case") {
      ignoreCase = true;
    } else if (!haveText) {
      // Document text is Windows-1252; the terminal speaks UTF-8.
      text = pel::Utf8ToCp1252(a.toStdString());
      haveText = true;
    } else {
      std::string name, value;
      if (!SplitPair(pel::Utf8ToCp1252(a.toStdString()), name, value)) {
        std::fprintf(stderr, "vxg template: '%s' is not NAME=VALUE\n", a.toUtf8().constData());
        PrintUsage();
        return kExitUsage;
      }
      names.push_back(std::move(name));
      values.push_back(std::move(value));
    }
  }
  if (!haveText) {
    PrintUsage();
    return kExitUsage;
  }
  try {
    pel::EvaluateTemplate(text, names, values, ignoreCase);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vxg template: %s\n", e.what());
    return kExitTemplateError;
  }
  const std::string out = pel::Cp1252ToUtf8(text);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fputc('\n', stdout);
  return kExitOk;
}

}  // namespace vxg
