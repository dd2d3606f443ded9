/*
 * Implements the host-facing side of the engine: value helpers, turning library signature tables
 * into indexed FunctionSpecs, and the ScriptEngine methods that hold program text, host globals,
 * output and messages. Attaching a new library, setting the program text or adding a new global
 * drops the compiled program, so the next Execute compiles again first. Execute clears the output
 * and host charges, keeps compile messages but drops earlier run-time ones, and succeeds only if
 * the run adds no message. While a run is in progress, output and host charges report to the run
 * context set through SetRunContext; between runs they are checked only against the engine's own
 * limits.
 */
#include "scripting/engine/ScriptEngine.h"

#include <stdexcept>

#include "scripting/engine/Program.h"
#include "scripting/engine/Runtime.h"
#include "support/Encoding.h"

namespace pel::script {

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::Void: return "Void";
    case Kind::Boolean: return "Boolean";
    case Kind::Integer: return "Integer";
    case Kind::Float: return "Float";
    case Kind::String: return "String";
    case Kind::Array: return "Array";
  }
  return "?";
}

Value Value::Array(std::vector<Value> items) {
  Value r;
  r.kind = Kind::Array;
  r.a = std::make_shared<ArrayData>();
  r.a->items = std::move(items);
  return r;
}

// Each nested array whose only holder is the one being freed moves onto a worklist. Each is then
// freed in turn after its own sole-held children are taken out, so a chain nested N deep is freed
// in a loop rather than N nested destructor calls. Arrays also held elsewhere (use_count above 1)
// stay with their other holders.
ArrayData::~ArrayData() {
  std::vector<std::shared_ptr<ArrayData>> going;  // arrays whose last holder this is
  auto take = [&](std::vector<Value>& from) {
    for (Value& v : from)
      if (v.a && v.a.use_count() == 1) going.push_back(std::move(v.a));
  };
  take(items);
  while (!going.empty()) {
    std::shared_ptr<ArrayData> last = std::move(going.back());
    going.pop_back();
    take(last->items);
    // `last` goes here with nothing of its own nested left, so its destructor stays shallow.
  }
}

std::span<Value> Value::Items() const {
  if (kind != Kind::Array || !a) return {};
  return std::span<Value>(a->items);
}

namespace {

// Parses one kind set of a signature ("NS", "&I", "?F"...).
ParamSpec ParseParam(std::string_view text, const std::string& where) {
  ParamSpec p;
  size_t k = 0;
  // Prefix marks come before the letters, in any order: "&S" gives byRef with String, and "?N"
  // gives optional with Integer|Float. A text made only of marks is refused below.
  while (k < text.size() && (text[k] == '&' || text[k] == '?')) {
    if (text[k] == '&') p.byRef = true;
    else p.optional = true;
    ++k;
  }
  if (k == text.size()) throw std::invalid_argument("empty kind set in " + where);
  for (; k < text.size(); ++k) {
    switch (text[k]) {
      case 'V': p.kinds |= kVoid; break;
      case 'B': p.kinds |= kBoolean; break;
      case 'I': p.kinds |= kInteger; break;
      case 'F': p.kinds |= kFloat; break;
      case 'S': p.kinds |= kString; break;
      case 'R': p.kinds |= kArray; break;
      case 'N': p.kinds |= kNum; break;
      case 'A': p.kinds |= kAny; break;
      default: throw std::invalid_argument("unknown kind letter in " + where);
    }
  }
  return p;
}

}  // namespace

Library::Library(std::string name, std::span<const FunctionReg> table) : name_(std::move(name)) {
  functions_.reserve(table.size());
  for (const FunctionReg& reg : table) {
    FunctionSpec spec;
    spec.name = reg.name;
    spec.fn = reg.fn;
    const std::string where = name_ + "." + reg.name;
    std::string_view params = reg.params ? reg.params : "";
    bool seenOptional = false;
    // A null or empty parameter text gives no parameters. Each required parameter raises minArgs,
    // so "S,I,?I" gives three params and minArgs 2. An empty piece such as the middle of "S,,I"
    // throws in ParseParam.
    while (!params.empty()) {
      const size_t comma = params.find(',');
      ParamSpec p = ParseParam(params.substr(0, comma), where);
      if ((p.kinds & kVoid) != 0) throw std::invalid_argument("Void parameter in " + where);
      if (p.optional) seenOptional = true;
      else if (seenOptional) throw std::invalid_argument("optional parameter before a required one in " + where);
      else spec.minArgs++;
      spec.params.push_back(p);
      if (comma == std::string_view::npos) break;
      params.remove_prefix(comma + 1);
    }
    // A null result text means a procedure and parses as "V". A result may be neither by-reference
    // nor optional.
    const ParamSpec r = ParseParam(reg.result ? reg.result : "V", where);
    if (r.byRef || r.optional) throw std::invalid_argument("bad result in " + where);
    spec.result = r.kinds;
    if (!spec.fn) throw std::invalid_argument("no implementation for " + where);
    // Names are indexed upper-cased, so two rows that differ only in case count as duplicates and
    // throw.
    const std::string key = UpperAscii(spec.name);
    if (index_.count(key)) throw std::invalid_argument("duplicate function " + where);
    index_.emplace(key, functions_.size());
    functions_.push_back(std::move(spec));
  }
}

const FunctionSpec* Library::Find(std::string_view name) const {
  auto it = index_.find(UpperAscii(name));
  return it == index_.end() ? nullptr : &functions_[it->second];
}

ScriptEngine::ScriptEngine() = default;
ScriptEngine::~ScriptEngine() = default;

void ScriptEngine::Attach(const Library& library) {
  // Attaching a library already in the list does nothing: it keeps its first position and the
  // compiled program stays.
  for (const Library* l : libraries_)
    if (l == &library) return;
  libraries_.push_back(&library);
  compiled_ = false;
  program_.reset();
}

void ScriptEngine::SetProgram(std::string text) {
  text_ = std::move(text);
  compiled_ = false;
  program_.reset();
}

int ScriptEngine::SetGlobal(std::string_view name, Value value) {
  const std::string key = UpperAscii(name);
  // Names are compared upper-cased. A match replaces the value but keeps its index, so the
  // compiled program stays valid.
  for (size_t k = 0; k < globalNames_.size(); ++k) {
    if (UpperAscii(globalNames_[k]) == key) {
      globals_[k] = std::move(value);
      return static_cast<int>(k);
    }
  }
  globalNames_.emplace_back(name);
  globals_.push_back(std::move(value));
  // A new global changes the slots a compiled program uses.
  compiled_ = false;
  program_.reset();
  return static_cast<int>(globals_.size() - 1);
}

const Value* ScriptEngine::FindGlobal(std::string_view name) const {
  const std::string key = UpperAscii(name);
  for (size_t k = 0; k < globalNames_.size(); ++k)
    if (UpperAscii(globalNames_[k]) == key) return &globals_[k];
  return nullptr;
}

bool ScriptEngine::Compile() {
  messages_.clear();
  program_ = Program::Build(*this, messages_);
  compiled_ = program_ != nullptr;
  return compiled_;
}

bool ScriptEngine::Execute() {
  // The buffer goes too: its size counts as held, and this run's output starts afresh.
  std::string().swap(output_);
  hostCharged_ = 0;
  // Compiles only when no program is held. A failed compile returns false and leaves its compile
  // messages in place.
  if (!program_ && !Compile()) return false;
  // The messages of an earlier run go; those of compiling stay.
  std::erase_if(messages_, [](const Message& m) { return m.type == Message::Type::Runtime; });
  const size_t before = messages_.size();
  program_->Run(*this, messages_);
  // A stop request serves one run.
  stop_.store(false, std::memory_order_relaxed);
  return messages_.size() == before;
}

void ScriptEngine::AppendOutput(std::string_view text) {
  // The text's size is checked against the one-value memory limit. During a run, the growth in the
  // buffer's capacity is also charged toward the held ceiling.
  if (output_.size() + text.size() > memoryLimit_)
    throw ScriptError(Doc("memoria agotada: el texto de salida supera el límite"), true);
  const size_t before = output_.capacity();
  output_.append(text);
  if (run_ && !run_->MadeOutside(output_.capacity() - before))
    throw ScriptError(HeldExhaustedText(heldMemoryLimit_), true);
}

void ScriptEngine::ChargeHostMemory(size_t bytes) {
  // Saturating add: once the total reaches SIZE_MAX it stays there rather than wrapping. Between
  // runs the total is compared directly with the held ceiling.
  hostCharged_ = bytes > SIZE_MAX - hostCharged_ ? SIZE_MAX : hostCharged_ + bytes;
  const bool fits = run_ ? run_->MadeOutside(bytes) : hostCharged_ <= heldMemoryLimit_;
  if (!fits) throw ScriptError(HeldExhaustedText(heldMemoryLimit_), true);
}

std::string ScriptEngine::MessagesText() const {
  std::string out;
  // Each message is preceded by a line feed, so a non-empty result starts with one and an empty
  // list gives "".
  for (const Message& m : messages_) {
    out += '\n';
    out += m.text;
  }
  return out;
}

LibraryState* ScriptEngine::FindState(const void* key) const {
  auto it = states_.find(key);
  return it == states_.end() ? nullptr : it->second.get();
}

}  // namespace pel::script
