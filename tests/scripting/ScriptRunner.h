#pragma once
// Runs scripts with the libraries every document script has.
#include <string>
#include <utility>
#include <vector>

#include "scripting/VXLib.h"
#include "scripting/engine/ScriptEngine.h"
#include "support/Encoding.h"

namespace pel::test {

struct ScriptRun {
  bool ok = false;
  std::string output;    // Windows-1252
  std::string messages;  // Windows-1252, each message after a line feed
};

inline ScriptRun RunOn(script::ScriptEngine& e, const std::string& program) {
  e.SetProgram(program);
  ScriptRun r;
  r.ok = e.Compile() && e.Execute();
  r.output = e.Output();
  r.messages = e.MessagesText();
  return r;
}

// A fresh engine with the utility libraries and the given globals; `program` is UTF-8 (the
// test sources), handed to the engine as Windows-1252.
inline ScriptRun RunUtility(const std::string& program,
                            std::vector<std::pair<std::string, script::Value>> globals = {}) {
  script::ScriptEngine e;
  AttachUtilityLibraries(e);
  for (auto& [name, value] : globals) e.SetGlobal(name, std::move(value));
  return RunOn(e, Doc(program));
}

// The same for a run of a document: files and messages go through `settings`.
inline ScriptRun RunUtilityFor(const ScriptSettings& settings, const std::string& program,
                               std::vector<std::pair<std::string, script::Value>> globals = {}) {
  script::ScriptEngine e;
  AttachUtilityLibraries(e, &settings);
  for (auto& [name, value] : globals) e.SetGlobal(name, std::move(value));
  return RunOn(e, Doc(program));
}

// The text (Windows-1252) an expression sends (Send(expr)).
inline std::string Eval(const std::string& expr) {
  const ScriptRun r = RunUtility("Send(" + expr + ");");
  return r.ok ? r.output : "<failed>" + r.messages;
}

}  // namespace pel::test
