#pragma once
// Internal: types of the compiled program, the run context and the node interfaces the
// compiler builds. Nodes evaluate themselves through typed virtual calls (I, F, B, S, V),
// so a statically typed expression never boxes its intermediate values.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scripting/engine/Lexer.h"
#include "scripting/engine/ScriptEngine.h"

namespace pel::script {

// Records and sets travel as Kind::Array values: a record's items are its fields in
// declaration order, a set's items its members sorted without repeats.
enum class TypeKind : uint8_t { Void, Boolean, Integer, Float, String, Variant, Array, Record, Set };

struct Type;
struct Field {
  std::string name;  // as declared, for messages
  std::string key;   // upper-cased
  const Type* type = nullptr;
};

struct Type {
  Type() = default;
  explicit Type(TypeKind k, const Type* e = nullptr, bool st = false, int64_t lo = 0, int64_t hi = -1)
      : kind(k), elem(e), isStatic(st), low(lo), high(hi) {}

  TypeKind kind = TypeKind::Void;
  const Type* elem = nullptr;  // arrays and sets
  bool isStatic = false;       // static arrays: fixed bounds, copied on assignment
  int64_t low = 0;
  int64_t high = -1;
  std::vector<Field> fields;   // records
  std::string name;            // records: the declared name

  bool IsNumeric() const { return kind == TypeKind::Integer || kind == TypeKind::Float; }
  // Values of these types are copied on assignment and when passed by value.
  bool CopiesOnAssign() const { return kind == TypeKind::Record || (kind == TypeKind::Array && isStatic); }
  // Index of a field (by upper-cased name) or -1.
  int FieldIndex(const std::string& key) const;
  std::string Name() const;
};

extern const Type kVoidType;
extern const Type kBoolType;
extern const Type kIntType;
extern const Type kFloatType;
extern const Type kStrType;
extern const Type kVariantType;
extern const Type kVariantArrayType;  // array of Variant (array literals, the host's arrays)
extern const Type kExceptionType;     // the record behind "Exception": Message

bool SameType(const Type* a, const Type* b);

// A run-time failure: ends the run with a message at `pos`, unless a try statement of the
// script catches it. Fatal ones (the deadline, a stop request, too deep a recursion, the
// memory ceiling) pass every try statement, finally blocks included: the run must end.
struct RunError {
  std::string text;
  Pos pos;
  bool fatal = false;
};

enum class Flow : uint8_t { Normal, Break, Continue, Exit };

// Storage for routine frames and native call arguments. Chunks never move, so a pointer
// to a slot (a var parameter) stays valid while its frame lives.
class ValueStack {
 public:
  struct Mark {
    size_t chunk;
    size_t top;
  };
  Value* Push(size_t n, Mark& mark) {
    mark = Mark{cur_, top_};
    if (cur_ < chunks_.size() && top_ + n <= chunks_[cur_].size) {
      Value* p = chunks_[cur_].data.get() + top_;
      top_ += n;
      return p;
    }
    return PushSlow(n);
  }
  Mark Top() const { return Mark{cur_, top_}; }
  void Pop(const Mark& mark) {
    cur_ = mark.chunk;
    top_ = mark.top;
  }
  void Reset() {
    cur_ = 0;
    top_ = 0;
  }

 private:
  struct Chunk {
    std::unique_ptr<Value[]> data;
    size_t size = 0;
  };
  Value* PushSlow(size_t n);
  std::vector<Chunk> chunks_;
  size_t cur_ = 0;
  size_t top_ = 0;
};

struct Ctx {
  ScriptEngine* engine = nullptr;
  Value* host = nullptr;     // host globals
  Value* globals = nullptr;  // the script's own globals
  Value* frame = nullptr;    // the running routine's frame
  int depth = 0;
  int maxDepth = 1000;
  int64_t budget = 0;        // ticks left before the next clock reading
  bool hasDeadline = false;
  std::chrono::steady_clock::time_point deadline;
  double timeoutSeconds = 0;
  size_t memLimit = 0;
  const Pos* lastPos = nullptr;
  const RunError* handling = nullptr;  // the error an except block is handling (bare "raise")
  // The machine stack may not grow below this address (a guard for hosts whose thread
  // stack is smaller than the recursion limit assumes).
  const char* stackFloor = nullptr;
  ValueStack stack;

  // Checks the stop request, the deadline and, when not blocking, lets the host idle.
  void SlowCheck(const Pos& pos);
  [[noreturn]] void OutOfMemory(const Pos& pos) const;
  void CheckSize(size_t bytes, const Pos& pos) const {
    if (bytes > memLimit) OutOfMemory(pos);
  }
};

// At calls and loop back-edges: cheap unless the budget ran out or a stop was requested.
inline void Tick(Ctx& c, const Pos& pos) {
  if (--c.budget < 0 || c.engine->StopRequested()) c.SlowCheck(pos);
}

// Default value of a freshly declared variable of type t.
void InitValue(Value& v, const Type* t);
// Pascal assignment: static arrays are copied, dynamic arrays shared.
void AssignValue(Value& dst, const Value& src, const Type* t);
// Stores a value of any kind into storage of type t, converting as variants do; throws
// RunError when the kinds do not fit.
void StoreConverted(Value& dst, const Value& src, const Type* t, const Pos& pos);

// A set of the given members (converted to `elem` unless that is Variant), sorted without
// repeats; throws RunError for members no set holds (arrays).
std::shared_ptr<ArrayData> MakeSet(std::vector<Value> items, const Type* elem, const Pos& pos);
// The order of set members: by kind, then by value.
bool SetLess(const Value& a, const Value& b);
// Whether a set value (a Kind::Array made by MakeSet) holds v.
bool SetHas(const Value& set, const Value& v);

// Variant conversions (Void, an unassigned host global, reads as 0, '' or False).
int64_t VariantToInt(const Value& v, const Pos& pos);
double VariantToFloat(const Value& v, const Pos& pos);
bool VariantToBool(const Value& v, const Pos& pos);
std::string VariantToStr(const Value& v, const Pos& pos);

// Text of a value as Send shows it.
std::string ValueText(const Value& v);

// Base of every expression node.
struct Node {
  Pos pos;
  const Type* type = &kVoidType;
  bool isConst = false;  // a literal or an operation on literals (folded by the compiler)
  int depth = 0;         // operator nesting below this node (the compiler bounds it)

  virtual ~Node() = default;
  virtual int64_t I(Ctx& c);
  virtual double F(Ctx& c);
  virtual bool B(Ctx& c);
  virtual std::string S(Ctx& c);
  virtual void V(Ctx& c, Value& out);
  // Storage of an addressable expression (variables, array elements), or nullptr.
  // `pin` receives the array that holds the element, to keep it alive during a call.
  virtual Value* Ref(Ctx& c, std::shared_ptr<ArrayData>* pin) { return nullptr; }
  virtual bool IsLValue() const { return false; }
  // Variables tell where they live (for the compiler's in-place forms).
  virtual bool VarSlot(int& base, int& slot) const { return false; }
};
using NodeP = std::unique_ptr<Node>;

struct Stmt {
  Pos pos;
  virtual ~Stmt() = default;
  virtual Flow Exec(Ctx& c) = 0;
};
using StmtP = std::unique_ptr<Stmt>;

// A script procedure or function.
struct Routine {
  std::string name;
  Pos pos;
  std::vector<const Type*> paramTypes;
  std::vector<bool> paramByRef;
  const Type* result = &kVoidType;
  int resultSlot = -1;
  std::vector<const Type*> slotTypes;  // every frame slot, parameters first
  // How each argument lands in its slot, decided once when the routine is complete.
  enum class Pass : uint8_t { Int, Float, Bool, Str, Array, Variant, Ref };
  std::vector<Pass> pass;
  // Default values of the trailing parameters that have one (Void where none); a call may
  // leave out the parameters from minArgs on.
  std::vector<Value> defaults;
  size_t minArgs = 0;
  // Routines declared inside another routine reach its frame through the slot `linkSlot`
  // of their own frame (-1 for routines at the top level).
  int linkSlot = -1;
  int level = 1;  // 1 at the top level, 2 inside a routine...
  StmtP body;
  bool defined = false;
};

}  // namespace pel::script
