#pragma once
// The script engine: compiles and runs the Pascal-like scripts stored in documents.
//
// One ScriptEngine serves one run (a calculator run or one template block):
//
//   ScriptEngine e;
//   e.Attach(StandardLibrary());            // then other libraries, in order
//   e.SetProgram(text);                      // Windows-1252 bytes
//   e.SetGlobal("Valor", Value::Float(0));   // host globals keep their order
//   e.SetBlocking(true);
//   if (e.Compile()) { e.SetTimeout(120); e.Execute(); }
//   e.Messages(); e.FindGlobal("Valor"); e.Output();
//
// Strings are Windows-1252 bytes in std::string everywhere, messages included (Spanish,
// "Error de compilación: ..." / "Error de ejecución: ..."). Dates are Float days since
// 1899-12-30. Every message ends with "[line: L, column: C]"; compiling stops at the first.
//
// Kinds: an argument whose static kind is outside its parameter's set is refused when
// compiling; a Variant argument (host globals are Variants) is checked when the call runs
// (Integer widens to Float, a Float variant rounds half to even for an Integer parameter).
// A run ends with a message at a time-out, a stop request (both checked at every call and
// every loop iteration), too deep a recursion, a string or array above the memory limit, or
// more held at once than the held ceiling; a script's try statement cannot catch these.
// Other run-time errors (a library function's ScriptError, a division by zero,
// "raise Exception.Create(text)") it can.
//
// Libraries are static tables of FunctionReg (like luaL_Reg) wrapped once in a Library,
// which parses the signatures and indexes the names; attaching one to an engine is O(1).
// A native function receives the engine, its evaluated arguments (already converted to a
// kind of the parameter's set) and a result slot; it reports a failure by throwing
// ScriptError, which ends the run with a run-time message at the call's position.
// Per-engine library state (a cached file, an open workbook) lives in State<T>(key).
//
// The engine is not thread-safe, except RequestStop, which any thread may call.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pel::script {

// The kinds a value can have. Array is ours (the host interface of the documents knows
// the first five); Format takes its values as an array.
enum class Kind : uint8_t { Void, Boolean, Integer, Float, String, Array };

// A set of kinds, for parameters and results of native functions.
using KindSet = uint8_t;
constexpr KindSet KindBit(Kind k) { return static_cast<KindSet>(1u << static_cast<unsigned>(k)); }
constexpr KindSet kVoid = KindBit(Kind::Void);
constexpr KindSet kBoolean = KindBit(Kind::Boolean);
constexpr KindSet kInteger = KindBit(Kind::Integer);
constexpr KindSet kFloat = KindBit(Kind::Float);
constexpr KindSet kString = KindBit(Kind::String);
constexpr KindSet kArray = KindBit(Kind::Array);
constexpr KindSet kNum = kInteger | kFloat;
constexpr KindSet kAny = kBoolean | kInteger | kFloat | kString;

const char* KindName(Kind kind);  // "Integer", "Float"...

struct ArrayData;
struct Type;  // the compiler's type descriptor (opaque to hosts)

// A script value. The fields are public because the interpreter touches them on every
// operation; hosts should prefer the named constructors and accessors.
struct Value {
  Kind kind = Kind::Void;
  union {
    int64_t i = 0;
    double f;
    bool b;
  };
  std::string s;                   // Kind::String
  std::shared_ptr<ArrayData> a;    // Kind::Array (dynamic arrays share, static ones copy)

  Value() = default;
  static Value Integer(int64_t v) { Value r; r.kind = Kind::Integer; r.i = v; return r; }
  static Value Float(double v) { Value r; r.kind = Kind::Float; r.f = v; return r; }
  static Value Boolean(bool v) { Value r; r.kind = Kind::Boolean; r.b = v; return r; }
  static Value String(std::string v) { Value r; r.kind = Kind::String; r.s = std::move(v); return r; }
  // A dynamic array of the given values (element kind Variant).
  static Value Array(std::vector<Value> items);

  bool IsNumber() const { return kind == Kind::Integer || kind == Kind::Float; }
  // Numbers as double (Integer widened); 0 for other kinds.
  double AsFloat() const { return kind == Kind::Float ? f : kind == Kind::Integer ? static_cast<double>(i) : 0.0; }
  // The value as text the way Send shows it: integers in decimal, reals as FloatToStr,
  // booleans "True"/"False", arrays as "[a, b]".
  std::string ToText() const;
  // Array access; an empty span for other kinds.
  std::span<Value> Items() const;
};

struct ArrayData {
  std::vector<Value> items;
  int64_t low = 0;              // index of items[0] (static arrays may start anywhere)
  const Type* elem = nullptr;   // element type; nullptr means Variant

  ArrayData() = default;
  ArrayData(const ArrayData&) = default;
  ArrayData(ArrayData&&) = default;
  ArrayData& operator=(const ArrayData&) = default;
  ArrayData& operator=(ArrayData&&) = default;
  // Frees the arrays nested inside one after another rather than by recursion: a script
  // can nest Variant arrays deeper than the machine stack allows.
  ~ArrayData();
};

// Thrown by native functions (and by the engine internally) to end the run with a
// run-time message; the text has no position, the engine adds the call's. A script's
// try statement can catch it (E.Message is the text) unless it is fatal: exhausted
// resources (memory, the output ceiling) must end the run.
class ScriptError : public std::runtime_error {
 public:
  explicit ScriptError(const std::string& text, bool fatal = false) : std::runtime_error(text), fatal_(fatal) {}
  bool Fatal() const { return fatal_; }

 private:
  bool fatal_ = false;
};

class ScriptEngine;

// args: one Value per argument passed (optional trailing parameters may be missing), each of
// a kind in its parameter's set; by-reference parameters are written back after the call.
// result: arrives Void; store a value of a kind in the declared result set.
using NativeFunction = void (*)(ScriptEngine& engine, std::span<Value> args, Value& result);

// One row of a library table. Signature texts: parameters separated by ",", each a set
// of kind letters B (Boolean) I (Integer) F (Float) S (String) R (array), N = IF,
// A = BIFS; a leading "&" passes by reference (var), a leading "?" makes it optional
// (only trailing ones). The result is one set, or "V" for a procedure. "" = no parameters.
// Example: {"Copy", &Copy, "S,I,I", "S"}, {"Delete", &Delete, "&S,I,I", "V"}.
struct FunctionReg {
  const char* name;
  NativeFunction fn;
  const char* params;
  const char* result;
};

struct ParamSpec {
  KindSet kinds = 0;
  bool byRef = false;
  bool optional = false;
};

struct FunctionSpec {
  std::string name;
  NativeFunction fn = nullptr;
  std::vector<ParamSpec> params;
  KindSet result = kVoid;
  int minArgs = 0;
};

// A parsed library table. Build it once (a function-local static) and attach it to every
// engine that needs it; it must outlive them. A bad signature text throws
// std::invalid_argument (a programming error, found by the first test that attaches it).
class Library {
 public:
  Library(std::string name, std::span<const FunctionReg> table);
  const std::string& Name() const { return name_; }
  // Case-insensitive lookup; nullptr when the library has no such function.
  const FunctionSpec* Find(std::string_view name) const;
  const std::vector<FunctionSpec>& Functions() const { return functions_; }

 private:
  std::string name_;
  std::vector<FunctionSpec> functions_;
  std::unordered_map<std::string, size_t> index_;  // upper-cased name -> functions_
};

// The engine's standard utility library: maths, strings, dates, Format, random numbers.
const Library& StandardLibrary();

// Base of per-engine library state; destroyed with the engine.
class LibraryState {
 public:
  virtual ~LibraryState() = default;
};

struct Message {
  enum class Type { Compile, Runtime };
  Type type = Type::Compile;
  std::string text;  // complete, ending with "[line: L, column: C]"
  int line = 0;      // from 1
  int column = 0;    // from 1
};

class Program;  // the compiled form (internal)
struct Ctx;     // a run in progress (internal)

class ScriptEngine {
 public:
  ScriptEngine();
  ~ScriptEngine();
  ScriptEngine(const ScriptEngine&) = delete;
  ScriptEngine& operator=(const ScriptEngine&) = delete;

  // Makes a library's functions visible to scripts compiled afterwards. A name defined by
  // an earlier library wins over a later one.
  void Attach(const Library& library);

  void SetProgram(std::string text);
  const std::string& ProgramText() const { return text_; }

  // Host globals, in the order first set; a script sees them as Variant variables (a
  // script may store any kind in them). Setting an existing name (ignoring case) replaces
  // its value and keeps its place. Returns the global's index. Numbers, texts, dates (Float
  // days) and booleans are Value::Float/Integer, String, Float and Boolean.
  int SetGlobal(std::string_view name, Value value);
  int GlobalCount() const { return static_cast<int>(globals_.size()); }
  const std::string& GlobalName(int index) const { return globalNames_.at(static_cast<size_t>(index)); }
  const Value& Global(int index) const { return globals_.at(static_cast<size_t>(index)); }
  // Case-insensitive; nullptr when there is no such host global.
  const Value* FindGlobal(std::string_view name) const;

  // Not blocking: the idle callback (if any) runs at the periodic deadline checks, so a
  // host can keep its window alive. Blocking: it never runs.
  void SetBlocking(bool blocking) { blocking_ = blocking; }
  bool Blocking() const { return blocking_; }
  void SetIdleCallback(std::function<void()> idle) { idle_ = std::move(idle); }

  // Compiles the program text. Clears the messages first; compile messages are added.
  // Returns (and Compiled() reports) whether compiling succeeded.
  bool Compile();
  bool Compiled() const { return compiled_; }

  // Seconds; 0 (the default) or less means no limit.
  void SetTimeout(double seconds) { timeout_ = seconds; }
  double Timeout() const { return timeout_; }
  // Script call depth beyond which the run ends with a message (default 1000). A run also
  // ends with a message when the calls would leave less than 256 KB of the thread's stack.
  void SetRecursionLimit(int depth) { recursionLimit_ = depth; }
  int RecursionLimit() const { return recursionLimit_; }
  // Ceiling for one string or array, in bytes (default 256 MB).
  void SetMemoryLimit(size_t bytes) { memoryLimit_ = bytes; }
  size_t MemoryLimit() const { return memoryLimit_; }
  // Ceiling for everything one run holds at once (default 1 GB): its strings, arrays and
  // output together, and what hosts charged. The run measures what it holds each time it
  // has made enough strings and arrays to be near the ceiling, so one that only churns
  // through temporaries goes on; one that holds more ends with a message, at the latest
  // an eighth of the ceiling (and the string or array being made) past it. SIZE_MAX: none.
  void SetHeldMemoryLimit(size_t bytes) { heldMemoryLimit_ = bytes; }
  size_t HeldMemoryLimit() const { return heldMemoryLimit_; }

  // Runs the compiled program (compiling first if that has not been done). Clears the
  // output text and the run-time messages of an earlier run; this run's are added. Returns true when the run
  // ended without a message. Calling it again runs the program again from the start.
  bool Execute();
  // Ends the run in progress (or the next one) at its next call or loop iteration.
  // Safe from any thread and from native functions.
  void RequestStop() { stop_.store(true, std::memory_order_relaxed); }
  bool StopRequested() const { return stop_.load(std::memory_order_relaxed); }

  const std::string& Output() const { return output_; }
  // For native functions (Send and friends). Fails with ScriptError past the memory limit
  // or (fatally) the held ceiling.
  void AppendOutput(std::string_view text);
  // For native functions of host libraries: `bytes` more are held for the rest of the run
  // (objects the script made in the host). Throws a fatal ScriptError past the ceiling.
  // Charges start again from nothing at every Execute.
  void ChargeHostMemory(size_t bytes);
  size_t HostCharged() const { return hostCharged_; }

  const std::vector<Message>& Messages() const { return messages_; }
  // All messages, each preceded by a line feed (the form the code window shows).
  std::string MessagesText() const;

  // Per-engine state of a library, created on first use; `key` is any address unique to
  // the library (its Library object, say).
  template <class T>
  T& State(const void* key) {
    auto& slot = states_[key];
    if (!slot) slot = std::make_unique<T>();
    return static_cast<T&>(*slot);
  }
  LibraryState* FindState(const void* key) const;
  void SetState(const void* key, std::unique_ptr<LibraryState> state) { states_[key] = std::move(state); }

  // Random generator state of the standard library (Delphi's RandSeed).
  uint32_t randSeed = 0;

  // Internal: the libraries attached, for the compiler.
  const std::vector<const Library*>& Libraries() const { return libraries_; }
  std::vector<Value>& GlobalStorage() { return globals_; }
  const std::function<void()>& IdleCallback() const { return idle_; }
  // Internal: the run in progress, which output and host charges report to (null between runs).
  void SetRunContext(Ctx* run) { run_ = run; }

 private:
  std::vector<const Library*> libraries_;
  std::string text_;
  std::vector<std::string> globalNames_;
  std::vector<Value> globals_;
  bool blocking_ = false;
  std::function<void()> idle_;
  bool compiled_ = false;
  double timeout_ = 0;
  int recursionLimit_ = 1000;
  size_t memoryLimit_ = size_t{256} << 20;
  size_t heldMemoryLimit_ = size_t{1} << 30;
  size_t hostCharged_ = 0;
  Ctx* run_ = nullptr;
  std::atomic<bool> stop_{false};
  std::string output_;
  std::vector<Message> messages_;
  std::unordered_map<const void*, std::unique_ptr<LibraryState>> states_;
  std::unique_ptr<Program> program_;
};

}  // namespace pel::script
