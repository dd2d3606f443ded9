#include "scripting/engine/Program.h"

#include "support/Numbers.h"

namespace pel::script {

struct ProgramImpl {};

Program::~Program() = default;

std::unique_ptr<Program> Program::Build(ScriptEngine&, std::vector<Message>& messages) {
  messages.push_back({Message::Type::Compile, "Error de sintaxis: compilador no disponible [line: 1, column: 1]", 1, 1});
  return nullptr;
}

void Program::Run(ScriptEngine&, std::vector<Message>&) {}

std::string Value::ToText() const {
  switch (kind) {
    case Kind::Integer: return std::to_string(i);
    case Kind::Float: return FloatToText(f);
    case Kind::Boolean: return b ? "True" : "False";
    case Kind::String: return s;
    default: return "";
  }
}

const Library& StandardLibrary() {
  // Built once on first call and shared by every caller afterwards.
  static const Library lib("Standard", std::span<const FunctionReg>());
  return lib;
}

}  // namespace pel::script
