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
  // Subranges (1..31, 'a'..'z') are Integer or String types with bounds in low and high
  // (characters by their codes); every store into one is checked against them.
  bool isRange = false;
  // Static arrays over a character subrange: that subrange (their elements sit by code).
  const Type* index = nullptr;
  std::vector<Field> fields;   // records
  std::string name;            // records and subranges: the declared name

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

// A bound or value of a subrange as scripts write it: 31, 'a', #9.
std::string OrdinalText(const Type* range, int64_t value);
// "1..31", "'a'..'z'".
std::string RangeText(const Type* range);
// Whether a value fits a subrange (a character range holds one-character strings).
bool InRange(const Type* range, const Value& v);
// A value and the subrange it misses: "32 (1..31)", "'A' ('a'..'z')".
std::string ValueAndRangeText(const Type* range, const Value& v);
// The message of a value that does not fit a subrange.
std::string OutOfRangeText(const Type* range, const Value& v);
[[noreturn]] void OutOfRange(const Type* range, const Value& v, const Pos& pos);
inline void CheckRange(const Type* range, int64_t v, const Pos& pos) {
  if (v < range->low || v > range->high) OutOfRange(range, Value::Integer(v), pos);
}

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
  // Pops to `mark`, first freeing the large strings and the arrays of the slots above it
  // (frames an error left behind).
  void PopReleasing(const Mark& mark);
  // Every slot, those above the top included: popped slots keep their values until reused.
  template <class F>
  void ForEachSlot(F&& f) const {
    for (const Chunk& ch : chunks_)
      for (size_t k = 0; k < ch.size; ++k) f(ch.data[k]);
  }
  size_t SlotCount() const {
    size_t n = 0;
    for (const Chunk& ch : chunks_) n += ch.size;
    return n;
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
  // What the run holds together, measured now and then. `made` counts the bytes of the
  // strings and arrays the run creates, where it creates them; once it passes `measureAt`
  // the run measures what it holds (Held) and ends past `heldLimit`. The folding context
  // of the compiler never measures.
  size_t heldLimit = SIZE_MAX;
  size_t made = 0;
  size_t measureAt = SIZE_MAX;
  // Temporaries live in C++ locals where no walk finds them, so what the running statement
  // has made so far counts as held (made - stmtStart), and so does what the statements of
  // the calling routines had made before their calls (suspended) and the error texts that
  // except and finally parts keep while they run (pinned).
  size_t stmtStart = 0;
  size_t suspended = 0;
  size_t pinned = 0;
  size_t hostCount = 0;    // values at `host`
  size_t globalCount = 0;  // values at `globals`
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
  // Counts `bytes` of strings or arrays made (before making them where the size is known);
  // ends the run when a measurement finds it past the held ceiling.
  void Made(size_t bytes, const Pos& pos) {
    if (__builtin_add_overflow(made, bytes, &made)) made = SIZE_MAX;
    if (made > measureAt && !Measure()) HeldExhausted(pos);
  }
  // Bytes that count as held without being temporaries of the running statement (output
  // text, host charges): they bring the next measurement closer all the same.
  bool MadeOutside(size_t bytes);
  void StatementStarts() { stmtStart = made; }
  // Measures what the run holds; false past the ceiling, else schedules the next measurement.
  bool Measure();
  size_t Held() const;
  [[noreturn]] void HeldExhausted(const Pos& pos) const;
};

// The message of a run past its held ceiling.
std::string HeldExhaustedText(size_t heldLimit);

// Capacity of a string that keeps its characters inside its own object.
inline const size_t kInlineStringCapacity = std::string().capacity();
// Heap bytes of a string's buffer.
inline size_t StringBytes(const std::string& s) {
  return s.capacity() > kInlineStringCapacity ? s.capacity() + 1 : 0;
}
size_t NewArrayBytes(const Value& v);
// Heap bytes of a value of kind String or Array that no other value shares: its string, or
// the arrays only it holds (with theirs). A value just copied or built counts whole; a
// shared dynamic array counts nothing, as it was counted where it was made.
inline size_t NewBytes(const Value& v) {
  if (v.kind == Kind::String) return StringBytes(v.s);
  return v.kind == Kind::Array && v.a ? NewArrayBytes(v) : 0;
}
// Heap bytes InitValue gives a variable of type t (records and static arrays; saturating).
size_t DefaultBytes(const Type* t);
// Frees a value's string when its buffer is large (small ones stay for reuse), and its array.
constexpr size_t kKeptBuffer = 4096;
inline void ReleaseValue(Value& v) {
  if (v.s.capacity() > kKeptBuffer) std::string().swap(v.s);
  if (v.a) v.a.reset();
}

// Appends to a string, counting what its buffer grows by.
[[gnu::always_inline]] inline void AppendCounted(Ctx& c, std::string& s, std::string_view tail, const Pos& pos) {
  const size_t before = s.capacity();
  s.append(tail);
  if (s.capacity() != before) c.Made(s.capacity() - before, pos);
}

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

// Text of a value as Send shows it. Building stops soon after the text passes `limit`
// bytes (a caller that set one refuses such a text anyway).
std::string ValueText(const Value& v, size_t limit = SIZE_MAX);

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
  // The slots that may hold strings or arrays, freed when a call returns.
  std::vector<int> heapSlots;
  StmtP body;
  bool defined = false;
};

}  // namespace pel::script
