#pragma once
// Internal: the compiled program and the two entry points the host interface uses.
#include <memory>
#include <vector>

#include "scripting/engine/ScriptEngine.h"

namespace pel::script {

struct ProgramImpl;

class Program {
 public:
  ~Program();
  // Compiles the engine's program text against its libraries and host globals. Adds
  // compile messages to `messages`; returns nullptr when compiling failed.
  static std::unique_ptr<Program> Build(ScriptEngine& engine, std::vector<Message>& messages);
  // Runs the program; adds a run-time message when the run ends early.
  void Run(ScriptEngine& engine, std::vector<Message>& messages);

  std::unique_ptr<ProgramImpl> impl;
};

}  // namespace pel::script
