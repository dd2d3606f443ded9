/*
 * Holds the run-time side of the script engine: type descriptors with their names and matching
 * rules, conversion of values into declared types, and the value stack with the memory accounting
 * around it. StoreConverted is the main path: it checks subranges, deep-copies records and static
 * arrays, and rebuilds sets through MakeSet as sorted, duplicate-free vectors that SetHas
 * binary-searches. Records, static arrays, dynamic arrays and sets are all Kind::Array values over
 * an ArrayData. Ctx counts bytes made during a run and walks everything it holds only when that
 * count passes measureAt; SlowCheck handles stop requests, deadlines and the idle callback.
 * ValueText renders values without recursion, and Node's default accessors convert through V.
 */
#include "scripting/engine/Runtime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "scripting/engine/Formatting.h"
#include "support/Encoding.h"
#include "support/Numbers.h"

namespace pel::script {

const Type kVoidType{TypeKind::Void};
const Type kBoolType{TypeKind::Boolean};
const Type kIntType{TypeKind::Integer};
const Type kFloatType{TypeKind::Float};
const Type kStrType{TypeKind::String};
const Type kVariantType{TypeKind::Variant};
// An array of Variant with no static bounds; its element pointer refers to the shared
// kVariantType.
const Type kVariantArrayType{TypeKind::Array, &kVariantType};
// A record named Exception with a single String field, built once by an immediately called lambda.
const Type kExceptionType = [] {
  Type t(TypeKind::Record);
  t.fields.push_back(Field{"Message", "MESSAGE", &kStrType});
  t.name = "Exception";
  return t;
}();

// Linear search that compares keys exactly, so the caller must pass the key in the form stored in
// the field; gives the first match, or -1 when none matches.
int Type::FieldIndex(const std::string& key) const {
  for (size_t k = 0; k < fields.size(); ++k)
    if (fields[k].key == key) return static_cast<int>(k);
  return -1;
}

std::string Type::Name() const {
  // A subrange shows its declared name or else its bounds, e.g. 1..31, or quoted characters when
  // its kind is String.
  if (isRange) return name.empty() ? RangeText(this) : name;
  switch (kind) {
    case TypeKind::Void: return "Void";
    case TypeKind::Boolean: return "Boolean";
    case TypeKind::Integer: return "Integer";
    case TypeKind::Float: return "Float";
    case TypeKind::String: return "String";
    case TypeKind::Variant: return "Variant";
    case TypeKind::Array:
      // A static array indexed by a subrange type shows that range's own text, so character
      // indexes appear quoted; otherwise numeric bounds are shown, and a dynamic array shows none.
      if (isStatic && index) return "array [" + RangeText(index) + "] of " + elem->Name();
      if (isStatic) return "array [" + std::to_string(low) + ".." + std::to_string(high) + "] of " + elem->Name();
      return "array of " + elem->Name();
    case TypeKind::Record: return name.empty() ? "record" : name;
    case TypeKind::Set: return "set of " + elem->Name();
  }
  // Reached only when kind holds a value outside the listed enumerators.
  return "?";
}

// Pointer equality decides records; sets compare element types, subranges compare bounds, other
// same-kind scalars match, and arrays compare static-ness, bounds and element type recursively.
bool SameType(const Type* a, const Type* b) {
  if (a == b) return true;
  if (a->kind != b->kind) return false;
  if (a->kind == TypeKind::Record) return false;  // records match by declaration only
  if (a->kind == TypeKind::Set) return SameType(a->elem, b->elem);
  // A subrange is its own type: an Integer variable may not stand for a 1..31 one.
  if (a->isRange || b->isRange) return a->isRange && b->isRange && a->low == b->low && a->high == b->high;
  if (a->kind != TypeKind::Array) return true;
  if (a->isStatic != b->isStatic) return false;
  // Bounds must be equal, not just the count: [1..5] and [0..4] both hold 5 elements but differ.
  // The index type beyond its bounds is not compared.
  if (a->isStatic && (a->low != b->low || a->high != b->high)) return false;
  return SameType(a->elem, b->elem);
}

// For a character range, codes outside 32..255 are written as #code and the quote character is
// doubled inside quotes: 65 gives 'A', 10 gives #10. Other ranges print the plain number.
std::string OrdinalText(const Type* range, int64_t value) {
  if (range->kind != TypeKind::String) return std::to_string(value);
  if (value < 32 || value > 255) return "#" + std::to_string(value);
  if (value == '\'') return "''''";
  return "'" + std::string(1, static_cast<char>(value)) + "'";
}

std::string RangeText(const Type* range) {
  return OrdinalText(range, range->low) + ".." + OrdinalText(range, range->high);
}

// A character range accepts only a one-byte String, read as unsigned char so bytes above 127 give
// codes 128..255 rather than negatives; a character taking more than one byte fails.
bool InRange(const Type* range, const Value& v) {
  if (range->kind == TypeKind::String) {
    if (v.kind != Kind::String || v.s.size() != 1) return false;
    const int64_t code = static_cast<unsigned char>(v.s[0]);
    return code >= range->low && code <= range->high;
  }
  return v.kind == Kind::Integer && v.i >= range->low && v.i <= range->high;
}

// Builds the part of a range error after the prefix, e.g. "40 (1..31)" for 40 against 1..31, or
// "'Q' ('a'..'z')" for Q against a character range.
std::string ValueAndRangeText(const Type* range, const Value& v) {
  std::string shown;
  if (v.kind == Kind::String && v.s.size() == 1) {
    shown = OrdinalText(range, static_cast<unsigned char>(v.s[0]));
  } else if (v.kind == Kind::String) {
    // A text where a character was wanted, shortened: the message names it, not copies it.
    constexpr size_t kShown = 20;
    // At most 20 characters are shown with quotes doubled; a longer text ends in "'..." to mark
    // the cut.
    shown = "'";
    for (size_t k = 0; k < v.s.size() && k < kShown; ++k) shown += v.s[k] == '\'' ? "''" : std::string(1, v.s[k]);
    shown += v.s.size() > kShown ? "'..." : "'";
  } else {
    shown = ValueText(v);
  }
  return shown + " (" + RangeText(range) + ")";
}

std::string OutOfRangeText(const Type* range, const Value& v) {
  return Doc("valor fuera de rango: ") + ValueAndRangeText(range, v);
}

// Throws with the position of the offending node, so callers need not return after it.
void OutOfRange(const Type* range, const Value& v, const Pos& pos) { throw RunError{OutOfRangeText(range, v), pos}; }

Value* ValueStack::PushSlow(size_t n) {
  // The current chunk is full: move on to the next one (the rest of this one stays unused
  // until the stack comes back). A current chunk that holds nothing is replaced instead.
  size_t next = chunks_.empty() ? 0 : (top_ == 0 ? cur_ : cur_ + 1);
  // A chunk is appended only when none exists at index next; chunks past cur_ from earlier, deeper
  // pushes are kept and reused.
  if (next >= chunks_.size()) chunks_.emplace_back();
  Chunk& ch = chunks_[next];
  // A reused chunk too small for n gets a fresh block, dropping its old storage.
  if (ch.size < n) {
    // Small first: most runs (template blocks) never call a routine.
    const size_t grown = next == 0 ? 32 : std::min<size_t>(chunks_[next - 1].size * 4, 8192);
    ch.size = std::max(n, grown);
    ch.data = std::make_unique<Value[]>(ch.size);
  }
  cur_ = next;
  // The block handed back is the first n slots of the new current chunk.
  top_ = n;
  return ch.data.get();
}

namespace {

// Saturating arithmetic: totals stop at SIZE_MAX instead of wrapping, so an enormous count still
// compares as over any limit.
size_t AddSat(size_t a, size_t b) { return a > SIZE_MAX - b ? SIZE_MAX : a + b; }
size_t MulSat(size_t a, size_t b) { return b != 0 && a > SIZE_MAX / b ? SIZE_MAX : a * b; }

// Adds up the heap bytes behind values, following arrays iteratively (a script can nest
// Variant arrays deeper than the machine stack allows). An array that only one value holds
// is reached once; a shared one is counted at its first visit (`whole`) or not at all.
class HeapWalk {
 public:
  // With whole false, arrays held by more than one value are skipped entirely; with true, each is
  // counted once, at its first visit.
  explicit HeapWalk(bool whole) : whole_(whole) {}
  void Add(const Value& v) {
    // String bytes count for every value whatever its kind.
    bytes_ = AddSat(bytes_, StringBytes(v.s));
    // Any kind may carry an array: var parameters keep the array of their element there.
    if (v.a) {
      // A self-holding array has a use count above one, so seen_ (or skipping shared arrays) also
      // stops cycles.
      if (v.a.use_count() > 1 && (!whole_ || !seen_.insert(v.a.get()).second)) return;
      pending_.push_back(v.a.get());
    }
  }
  // Pops pending arrays last-in first-out, charging the ArrayData header plus its item capacity,
  // since reserved but unused slots still take memory, then queues the items' own arrays.
  size_t Finish() {
    while (!pending_.empty()) {
      const ArrayData* d = pending_.back();
      pending_.pop_back();
      bytes_ = AddSat(bytes_, sizeof(ArrayData) + MulSat(d->items.capacity(), sizeof(Value)));
      for (const Value& v : d->items) Add(v);
    }
    return bytes_;
  }

 private:
  bool whole_;
  size_t bytes_ = 0;
  std::vector<const ArrayData*> pending_;
  std::unordered_set<const ArrayData*> seen_;
};

}  // namespace

// Counts only what v holds alone: an array also held by a variable is left out, leaving just the
// string bytes.
size_t NewArrayBytes(const Value& v) {
  HeapWalk walk(false);
  walk.Add(v);
  return walk.Finish();
}

// Estimates what InitValue allocates for t: a record costs a header, one Value per field and its
// fields' own defaults; a static array 1..10 of Integer costs a header plus 10 Values. Dynamic
// arrays, sets and scalars start empty and cost 0.
size_t DefaultBytes(const Type* t) {
  if (t->kind == TypeKind::Record) {
    size_t bytes = sizeof(ArrayData) + t->fields.size() * sizeof(Value);
    for (const Field& f : t->fields) bytes = AddSat(bytes, DefaultBytes(f.type));
    return bytes;
  }
  if (t->kind == TypeKind::Array && t->isStatic) {
    // Assumes high is not below low; the result saturates rather than wrapping.
    const size_t n = static_cast<size_t>(t->high - t->low + 1);
    return AddSat(sizeof(ArrayData), MulSat(n, AddSat(sizeof(Value), DefaultBytes(t->elem))));
  }
  return 0;
}

void ValueStack::PopReleasing(const Mark& mark) {
  // Walks from the mark's slot to the current top, across every chunk used in between, releasing
  // each value before the top moves back.
  for (size_t c = mark.chunk; c <= cur_ && c < chunks_.size(); ++c) {
    // A chunk left for the next one was used up to an unknown slot: free it to its end.
    const size_t from = c == mark.chunk ? mark.top : 0;
    const size_t to = c == cur_ ? top_ : chunks_[c].size;
    for (size_t k = from; k < to; ++k) ReleaseValue(chunks_[c].data[k]);
  }
  Pop(mark);
}

std::string HeldExhaustedText(size_t heldLimit) {
  // The limit is shown in whole MB rounded down, so a limit under 1 MB shows 0.
  return Doc("memoria agotada: el cálculo supera el límite de ") + std::to_string(heldLimit >> 20) + " MB";
}

// Estimates all bytes the run holds: heap behind host values, globals and stack slots (shared
// arrays once), the slots themselves, output capacity, host-charged bytes, suspended and pinned
// bytes, and bytes made since the statement began.
size_t Ctx::Held() const {
  HeapWalk walk(true);
  for (size_t k = 0; k < hostCount; ++k) walk.Add(host[k]);
  for (size_t k = 0; k < globalCount; ++k) walk.Add(globals[k]);
  stack.ForEachSlot([&](const Value& v) { walk.Add(v); });
  size_t held = walk.Finish();
  held = AddSat(held, MulSat(hostCount + globalCount + stack.SlotCount(), sizeof(Value)));
  held = AddSat(held, engine->Output().capacity());
  held = AddSat(held, engine->HostCharged());
  held = AddSat(held, suspended);
  // Bytes made since stmtStart, or zero if stmtStart is ahead of made.
  held = AddSat(held, made - std::min(made, stmtStart));
  return AddSat(held, pinned);
}

// Advances made by what was actually added after saturation and moves stmtStart by the same
// amount, so these bytes are not counted again in Held's made-since-statement term; a full
// measurement runs only once made passes measureAt.
bool Ctx::MadeOutside(size_t bytes) {
  const size_t grown = AddSat(made, bytes);
  stmtStart += grown - made;
  made = grown;
  return made <= measureAt || Measure();
}

bool Ctx::Measure() {
  const size_t held = Held();
  if (held > heldLimit) return false;
  // Far below the ceiling nothing can cross it before the run has made the difference;
  // near it, the next measurement still waits for an eighth of what is held (or a
  // sixteenth of the ceiling), so measuring costs a constant share of the work that
  // made the bytes, at the price of finding a crossing that much late.
  const size_t slack = std::max({heldLimit - held, held / 8, heldLimit / 16, size_t{1}});
  measureAt = AddSat(made, slack);
  return true;
}

void Ctx::HeldExhausted(const Pos& pos) const { throw RunError{HeldExhaustedText(heldLimit), pos, true}; }

void Ctx::SlowCheck(const Pos& pos) {
  // Refills budget to 256 and keeps a pointer to pos, which must outlive that use. A stop request
  // is checked before the deadline.
  budget = 256;
  lastPos = &pos;
  if (engine->StopRequested()) throw RunError{Doc("ejecución detenida a petición del usuario"), pos, true};
  if (hasDeadline && std::chrono::steady_clock::now() >= deadline) {
    char buf[64];
    // %g prints e.g. 30 as "30" and 2.5 as "2.5".
    std::snprintf(buf, sizeof buf, "%g", timeoutSeconds);
    throw RunError{Doc("tiempo de ejecución agotado (") + buf + " s)", pos, true};
  }
  // The idle callback runs only for a non-blocking engine that has one set.
  if (!engine->Blocking() && engine->IdleCallback()) engine->IdleCallback()();
}

void Ctx::OutOfMemory(const Pos& pos) const {
  throw RunError{Doc("memoria agotada: un texto o una matriz supera el límite de ") +
                     std::to_string(memLimit >> 20) + " MB",
                 pos, true};
}

// Void and Variant clear every field; the other kinds set only their own fields, so, e.g., an
// Integer keeps whatever string or array the slot held. Records are stored as Kind::Array with one
// item per field.
void InitValue(Value& v, const Type* t) {
  switch (t->kind) {
    case TypeKind::Void:
    case TypeKind::Variant:
      v.kind = Kind::Void;
      v.i = 0;
      v.s.clear();
      v.a.reset();
      break;
    case TypeKind::Boolean: v.kind = Kind::Boolean; v.i = 0; v.b = false; break;
    case TypeKind::Integer: v.kind = Kind::Integer; v.i = 0; break;
    case TypeKind::Float: v.kind = Kind::Float; v.f = 0; break;
    case TypeKind::String: v.kind = Kind::String; v.s.clear(); break;
    case TypeKind::Array:
      v.kind = Kind::Array;
      // A static array gets all its elements at once, each initialised recursively, with low kept
      // for indexing; a dynamic array starts null.
      if (t->isStatic) {
        auto data = std::make_shared<ArrayData>();
        data->low = t->low;
        data->elem = t->elem;
        data->items.resize(static_cast<size_t>(t->high - t->low + 1));
        for (Value& e : data->items) InitValue(e, t->elem);
        v.a = std::move(data);
      } else {
        v.a.reset();
      }
      break;
    case TypeKind::Record: {
      v.kind = Kind::Array;
      auto data = std::make_shared<ArrayData>();
      data->items.resize(t->fields.size());
      for (size_t k = 0; k < t->fields.size(); ++k) InitValue(data->items[k], t->fields[k].type);
      v.a = std::move(data);
      break;
    }
    case TypeKind::Set:
      v.kind = Kind::Array;
      v.a.reset();
      break;
  }
}

namespace {
// A copy of a record or static array, with the records and static arrays inside copied too.
std::shared_ptr<ArrayData> DeepCopy(const ArrayData& src, const Type* t) {
  // The outer copy shares nested arrays; the loop replaces only records and static arrays inside
  // with their own copies, so dynamic arrays and sets stay shared.
  auto copy = std::make_shared<ArrayData>(src);
  for (size_t k = 0; k < copy->items.size(); ++k) {
    const Type* et = t->kind == TypeKind::Record ? t->fields[k].type : t->elem;
    Value& e = copy->items[k];
    if (et && et->CopiesOnAssign() && e.a) e.a = DeepCopy(*e.a, et);
  }
  return copy;
}

}  // namespace

// Orders by kind first, so Integer 2 and Float 2.0 are never equal; values of any other kind all
// compare equal.
bool SetLess(const Value& a, const Value& b) {
  if (a.kind != b.kind) return a.kind < b.kind;
  switch (a.kind) {
    case Kind::Integer: return a.i < b.i;
    case Kind::Float: return a.f < b.f;
    case Kind::Boolean: return a.b < b.b;
    case Kind::String: return a.s < b.s;
    default: return false;
  }
}

// Records and static arrays get a deep copy so the two variables stay independent; everything
// else, including dynamic arrays, is copied so that both share one ArrayData.
void AssignValue(Value& dst, const Value& src, const Type* t) {
  if (&dst == &src) return;
  if (t->CopiesOnAssign() && src.a) {
    dst.kind = Kind::Array;
    dst.a = DeepCopy(*src.a, t);
    return;
  }
  dst = src;
}

std::shared_ptr<ArrayData> MakeSet(std::vector<Value> items, const Type* elem, const Pos& pos) {
  auto data = std::make_shared<ArrayData>();
  data->elem = elem;
  // Items are converted to the element type before sorting, so values that convert alike collapse
  // into one entry.
  if (elem && elem->kind != TypeKind::Variant)
    for (Value& v : items) StoreConverted(v, Value(v), elem, pos);
  for (const Value& v : items)
    if (v.kind != Kind::Integer && v.kind != Kind::Float && v.kind != Kind::Boolean && v.kind != Kind::String)
      throw RunError{Doc("un conjunto no admite valores ") + KindName(v.kind), pos};
  // Sorted and de-duplicated by SetLess: [3, 1, 3] becomes [1, 3]; SetHas relies on this order.
  std::sort(items.begin(), items.end(), SetLess);
  items.erase(std::unique(items.begin(), items.end(),
                          [](const Value& a, const Value& b) { return !SetLess(a, b) && !SetLess(b, a); }),
              items.end());
  data->items = std::move(items);
  return data;
}

bool SetHas(const Value& set, const Value& v) {
  if (!set.a) return false;
  const auto& items = set.a->items;
  if (set.a->elem && set.a->elem->kind == TypeKind::Integer && v.kind == Kind::Float) {
    // 2.0 in a set of Integer: compare as a whole number.
    if (v.f != std::floor(v.f)) return false;
    Value k = Value::Integer(static_cast<int64_t>(v.f));
    return std::binary_search(items.begin(), items.end(), k, SetLess);
  }
  return std::binary_search(items.begin(), items.end(), v, SetLess);
}

namespace {
[[noreturn]] void KindMismatch(const Value& v, const char* wanted, const Pos& pos) {
  throw RunError{Doc("tipos incompatibles: se esperaba ") + wanted + Doc(" y el valor es ") + KindName(v.kind), pos};
}
}  // namespace

// Float goes through RoundHalfEven and Void counts as 0; Boolean and String throw instead of
// converting.
int64_t VariantToInt(const Value& v, const Pos& pos) {
  switch (v.kind) {
    case Kind::Integer: return v.i;
    case Kind::Float: return RoundHalfEven(v.f);
    case Kind::Void: return 0;
    default: KindMismatch(v, "Integer", pos);
  }
}

double VariantToFloat(const Value& v, const Pos& pos) {
  switch (v.kind) {
    case Kind::Integer: return static_cast<double>(v.i);
    case Kind::Float: return v.f;
    case Kind::Void: return 0;
    default: KindMismatch(v, "Float", pos);
  }
}

// Only Boolean and Void are accepted; an Integer does not convert to a truth value.
bool VariantToBool(const Value& v, const Pos& pos) {
  switch (v.kind) {
    case Kind::Boolean: return v.b;
    case Kind::Void: return false;
    default: KindMismatch(v, "Boolean", pos);
  }
}

// Numbers are not turned into text here; only String and Void are accepted.
std::string VariantToStr(const Value& v, const Pos& pos) {
  switch (v.kind) {
    case Kind::String: return v.s;
    case Kind::Void: return std::string();
    default: KindMismatch(v, "String", pos);
  }
}

// Converts src into type t and stores it in dst; dst and src may be the same value, which each
// branch allows for.
void StoreConverted(Value& dst, const Value& src, const Type* t, const Pos& pos) {
  switch (t->kind) {
    case TypeKind::Void:
    case TypeKind::Variant:
      dst = src;
      return;
    case TypeKind::Boolean: {
      const bool b = VariantToBool(src, pos);
      dst.kind = Kind::Boolean;
      dst.b = b;
      return;
    }
    case TypeKind::Integer: {
      const int64_t i = VariantToInt(src, pos);
      // The range check comes after rounding, so a Float is checked as the Integer it becomes.
      if (t->isRange) CheckRange(t, i, pos);
      dst.kind = Kind::Integer;
      dst.i = i;
      return;
    }
    case TypeKind::Float: {
      const double f = VariantToFloat(src, pos);
      dst.kind = Kind::Float;
      dst.f = f;
      return;
    }
    case TypeKind::String: {
      // A character range is checked on the source before it is converted.
      if (t->isRange && !InRange(t, src)) OutOfRange(t, src, pos);
      if (src.kind == Kind::String) {
        if (&dst != &src) dst.s = src.s;
      } else {
        dst.s = VariantToStr(src, pos);
      }
      dst.kind = Kind::String;
      return;
    }
    case TypeKind::Record: {
      // A record is recognised only by holding an array with as many items as t has fields.
      if (src.kind != Kind::Array || !src.a || src.a->items.size() != t->fields.size())
        KindMismatch(src, t->Name().c_str(), pos);
      if (&dst == &src) return;
      dst.kind = Kind::Array;
      dst.a = DeepCopy(*src.a, t);
      return;
    }
    case TypeKind::Set: {
      if (src.kind != Kind::Array && src.kind != Kind::Void) KindMismatch(src, "set", pos);
      std::vector<Value> items;
      if (src.a) items = src.a->items;
      // A set is rebuilt through MakeSet even from another set, converting and re-sorting its
      // items.
      dst.a = MakeSet(std::move(items), t->elem, pos);
      dst.kind = Kind::Array;
      return;
    }
    case TypeKind::Array: {
      if (src.kind != Kind::Array && src.kind != Kind::Void) KindMismatch(src, "array", pos);
      if (!t->isStatic) {
        if (src.kind == Kind::Void || !src.a) {
          dst.kind = Kind::Array;
          dst.a.reset();
          return;
        }
        // A host array or an array literal: take its elements into the declared type.
        if (src.a->elem == t->elem || SameType(src.a->elem ? src.a->elem : &kVariantType, t->elem)) {
          dst.kind = Kind::Array;
          dst.a = src.a;
          return;
        }
        auto data = std::make_shared<ArrayData>();
        data->elem = t->elem;
        data->items.resize(src.a->items.size());
        for (size_t k = 0; k < data->items.size(); ++k) StoreConverted(data->items[k], src.a->items[k], t->elem, pos);
        dst.kind = Kind::Array;
        dst.a = std::move(data);
        return;
      }
      // A static array needs exactly high - low + 1 items and always gets a new array with its own
      // low.
      const size_t n = static_cast<size_t>(t->high - t->low + 1);
      if (!src.a || src.a->items.size() != n)
        throw RunError{Doc("tipos incompatibles: la matriz no tiene ") + std::to_string(n) + " elementos", pos};
      auto data = std::make_shared<ArrayData>();
      data->low = t->low;
      data->elem = t->elem;
      data->items.resize(n);
      for (size_t k = 0; k < n; ++k) StoreConverted(data->items[k], src.a->items[k], t->elem, pos);
      dst.kind = Kind::Array;
      dst.a = std::move(data);
      return;
    }
  }
}

namespace {

// Float text follows FloatToStrLocale; Void and arrays give an empty string.
std::string ScalarText(const Value& v) {
  switch (v.kind) {
    case Kind::Integer: return std::to_string(v.i);
    case Kind::Float: return FloatToStrLocale(v.f);
    case Kind::Boolean: return v.b ? "True" : "False";
    case Kind::String: return v.s;
    default: return std::string();
  }
}

}  // namespace

// Stops once the text exceeds limit, so the result can run one item past it with brackets left
// open. Items are unquoted: an array of 1, an array of 2 and 3, and "x" gives "[1, [2, 3], x]"; a
// null array gives "[]".
std::string ValueText(const Value& v, size_t limit) {
  if (v.kind != Kind::Array) return ScalarText(v);
  // Without recursion: Variant arrays nest as deep as a script likes, and may hold
  // themselves (shown as "[...]" where an array comes round again inside itself).
  struct Open {
    const ArrayData* data;
    size_t next;
  };
  std::vector<Open> path;
  // An array held by only one value cannot appear again inside itself.
  std::unordered_set<const ArrayData*> onPath;  // only shared arrays can come round again
  std::string out;
  auto open = [&](const Value& a) {
    out += '[';
    if (a.a && a.a.use_count() > 1) onPath.insert(a.a.get());
    path.push_back(Open{a.a.get(), 0});
  };
  open(v);
  while (!path.empty() && out.size() <= limit) {
    Open& top = path.back();
    if (!top.data || top.next == top.data->items.size()) {
      out += ']';
      // Leaving the path on close means the same shared array side by side is shown in full twice;
      // only nesting inside itself is cut.
      onPath.erase(top.data);
      path.pop_back();
      continue;
    }
    const Value& item = top.data->items[top.next];
    if (top.next++) out += ", ";
    if (item.kind != Kind::Array) out += ScalarText(item);
    else if (item.a && onPath.count(item.a.get())) out += "[...]";
    else open(item);
  }
  return out;
}

std::string Value::ToText() const { return ValueText(*this); }

// The defaults serve Variant-typed nodes (and widen Integer to Float); a typed node
// overrides the accessor of its own type.
int64_t Node::I(Ctx& c) {
  Value v;
  V(c, v);
  return VariantToInt(v, pos);
}

double Node::F(Ctx& c) {
  // An Integer node widens through I, so it needs to override only that accessor.
  if (type->kind == TypeKind::Integer) return static_cast<double>(I(c));
  Value v;
  V(c, v);
  return VariantToFloat(v, pos);
}

bool Node::B(Ctx& c) {
  Value v;
  V(c, v);
  return VariantToBool(v, pos);
}

std::string Node::S(Ctx& c) {
  Value v;
  V(c, v);
  // The string is moved out rather than copied.
  if (v.kind == Kind::String) return std::move(v.s);
  return VariantToStr(v, pos);
}

// Builds a value from the typed accessor; Variant, array, record and set nodes must override V, or
// evaluating them throws.
void Node::V(Ctx& c, Value& out) {
  switch (type->kind) {
    case TypeKind::Boolean: { const bool b = B(c); out.kind = Kind::Boolean; out.b = b; return; }
    case TypeKind::Integer: { const int64_t i = I(c); out.kind = Kind::Integer; out.i = i; return; }
    case TypeKind::Float: { const double f = F(c); out.kind = Kind::Float; out.f = f; return; }
    case TypeKind::String: { std::string s = S(c); out.kind = Kind::String; out.s = std::move(s); return; }
    default: throw RunError{"valor no disponible", pos};
  }
}

}  // namespace pel::script
