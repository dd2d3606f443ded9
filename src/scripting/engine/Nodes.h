#pragma once
// Internal: the expression and statement nodes the compiler builds. Included only by the
// compiler; every node is typed at compile time so the hot paths need no boxing.
#include <cmath>
#include <cstring>
#include <limits>

#include "scripting/engine/Runtime.h"
#include "support/Encoding.h"

namespace pel::script {

enum class Op : uint8_t { Add, Sub, Mul, Divide, IntDiv, Mod, And, Or, Xor, Shl, Shr, Eq, Ne, Lt, Gt, Le, Ge };

// The operator as written in scripts ("div", "<>"), for messages.
const char* OpText(Op op);

// Run-time operation on two values of any kinds (the Variant road).
void VariantBinary(Op op, const Value& a, const Value& b, Value& out, const Pos& pos);
[[noreturn]] void DivisionByZero(const Pos& pos);

// ---- literals -------------------------------------------------------------------------

struct IntLit final : Node {
  int64_t v;
  explicit IntLit(int64_t value) : v(value) { type = &kIntType; isConst = true; }
  int64_t I(Ctx&) override { return v; }
  double F(Ctx&) override { return static_cast<double>(v); }
};
struct FloatLit final : Node {
  double v;
  explicit FloatLit(double value) : v(value) { type = &kFloatType; isConst = true; }
  double F(Ctx&) override { return v; }
};
struct BoolLit final : Node {
  bool v;
  explicit BoolLit(bool value) : v(value) { type = &kBoolType; isConst = true; }
  bool B(Ctx&) override { return v; }
};
struct StrLit final : Node {
  std::string v;
  explicit StrLit(std::string value) : v(std::move(value)) { type = &kStrType; isConst = true; }
  std::string S(Ctx& c) override {
    c.Made(v.size(), pos);
    return v;
  }
};

// ---- variables ------------------------------------------------------------------------

// RefParam and GlobalRef slots hold the address of the variable they stand for (var
// parameters; the record of a "with" statement).
enum class Base : uint8_t { Local, Global, Host, RefParam, GlobalRef };

template <Base BS>
struct VarNode final : Node {
  int slot;
  explicit VarNode(int s) : slot(s) {}
  Value& Cell(Ctx& c) const {
    if constexpr (BS == Base::Local) return c.frame[slot];
    else if constexpr (BS == Base::Global) return c.globals[slot];
    else if constexpr (BS == Base::Host) return c.host[slot];
    else if constexpr (BS == Base::RefParam) return *reinterpret_cast<Value*>(c.frame[slot].i);
    else return *reinterpret_cast<Value*>(c.globals[slot].i);
  }
  bool IsLValue() const override { return true; }
  Value* Ref(Ctx& c, std::shared_ptr<ArrayData>*) override { return &Cell(c); }
  int64_t I(Ctx& c) override {
    const Value& v = Cell(c);
    return type->kind == TypeKind::Integer ? v.i : VariantToInt(v, pos);
  }
  double F(Ctx& c) override {
    const Value& v = Cell(c);
    if (type->kind == TypeKind::Float) return v.f;
    if (type->kind == TypeKind::Integer) return static_cast<double>(v.i);
    return VariantToFloat(v, pos);
  }
  bool B(Ctx& c) override {
    const Value& v = Cell(c);
    return type->kind == TypeKind::Boolean ? v.b : VariantToBool(v, pos);
  }
  std::string S(Ctx& c) override {
    const Value& v = Cell(c);
    if (v.kind != Kind::String) return VariantToStr(v, pos);
    c.Made(v.s.size(), pos);
    return v.s;
  }
  void V(Ctx& c, Value& out) override {
    const Value& v = Cell(c);
    c.Made(v.s.size(), pos);
    out = v;
  }
  bool VarSlot(int& base, int& slot_) const override {
    base = static_cast<int>(BS);
    slot_ = slot;
    return true;
  }
};

// An Integer local or global: the hottest read of all.
template <Base BS>
struct IntVarNode final : Node {
  int slot;
  explicit IntVarNode(int s) : slot(s) { type = &kIntType; }
  Value& Cell(Ctx& c) const {
    if constexpr (BS == Base::Local) return c.frame[slot];
    else return c.globals[slot];
  }
  bool IsLValue() const override { return true; }
  Value* Ref(Ctx& c, std::shared_ptr<ArrayData>*) override { return &Cell(c); }
  int64_t I(Ctx& c) override { return Cell(c).i; }
  double F(Ctx& c) override { return static_cast<double>(Cell(c).i); }
  // A slot reused from a string may still carry one.
  void V(Ctx& c, Value& out) override {
    const Value& v = Cell(c);
    c.Made(v.s.size(), pos);
    out = v;
  }
  bool VarSlot(int& base, int& slot_) const override {
    base = static_cast<int>(BS);
    slot_ = slot;
    return true;
  }
};

template <Base BS>
struct FloatVarNode final : Node {
  int slot;
  explicit FloatVarNode(int s) : slot(s) { type = &kFloatType; }
  Value& Cell(Ctx& c) const {
    if constexpr (BS == Base::Local) return c.frame[slot];
    else return c.globals[slot];
  }
  bool IsLValue() const override { return true; }
  Value* Ref(Ctx& c, std::shared_ptr<ArrayData>*) override { return &Cell(c); }
  double F(Ctx& c) override { return Cell(c).f; }
  // A slot reused from a string may still carry one.
  void V(Ctx& c, Value& out) override {
    const Value& v = Cell(c);
    c.Made(v.s.size(), pos);
    out = v;
  }
  bool VarSlot(int& base, int& slot_) const override {
    base = static_cast<int>(BS);
    slot_ = slot;
    return true;
  }
};

// Reads of one stored slot (an array element, a record field) in every kind, shared by the
// nodes that find the slot: D provides `Value* Elem(Ctx&, Value& tmp, pin)`.
template <class D>
struct SlotNode : Node {
  Value* Ref(Ctx& c, std::shared_ptr<ArrayData>* pin) override {
    Value tmp;
    return Self().Elem(c, tmp, pin);
  }
  int64_t I(Ctx& c) override {
    Value tmp;
    const Value& v = *Self().Elem(c, tmp, nullptr);
    return type->kind == TypeKind::Integer ? v.i : VariantToInt(v, pos);
  }
  double F(Ctx& c) override {
    Value tmp;
    const Value& v = *Self().Elem(c, tmp, nullptr);
    if (type->kind == TypeKind::Float) return v.f;
    return VariantToFloat(v, pos);
  }
  bool B(Ctx& c) override {
    Value tmp;
    return VariantToBool(*Self().Elem(c, tmp, nullptr), pos);
  }
  std::string S(Ctx& c) override {
    Value tmp;
    const Value& v = *Self().Elem(c, tmp, nullptr);
    if (v.kind != Kind::String) return VariantToStr(v, pos);
    c.Made(v.s.size(), pos);
    return v.s;
  }
  void V(Ctx& c, Value& out) override {
    Value tmp;
    const Value& v = *Self().Elem(c, tmp, nullptr);
    c.Made(v.s.size(), pos);
    out = v;
  }

 private:
  D& Self() { return static_cast<D&>(*this); }
};

// a[i]: an element of an array (static arrays check their bounds, dynamic ones from 0).
struct IndexNode final : SlotNode<IndexNode> {
  NodeP arr;
  NodeP index;
  Value* Elem(Ctx& c, Value& tmp, std::shared_ptr<ArrayData>* pin) {
    const int64_t i = index->I(c);
    const Value* holder;
    if (arr->IsLValue()) {
      holder = arr->Ref(c, pin);
    } else {
      arr->V(c, tmp);
      holder = &tmp;
    }
    ArrayData* data = holder->a.get();
    const int64_t low = data ? data->low : 0;
    const int64_t n = data ? static_cast<int64_t>(data->items.size()) : 0;
    if (holder->kind != Kind::Array && holder->kind != Kind::Void)
      throw RunError{Doc("el valor no es una matriz"), pos};
    if (i < low || i - low >= n)
      throw RunError{Doc("índice fuera de rango: ") + std::to_string(i) +
                         (n == 0 ? Doc(" (la matriz está vacía)")
                                 : " (" + std::to_string(low) + ".." + std::to_string(low + n - 1) + ")"),
                     pos};
    if (pin && holder->a) *pin = holder->a;
    return &data->items[static_cast<size_t>(i - low)];
  }
  bool IsLValue() const override { return arr->IsLValue(); }
};

// s[i]: the i-th character (from 1) as a one-character string.
struct StrIndexNode final : Node {
  NodeP str;
  NodeP index;
  StrIndexNode() { type = &kStrType; }
  std::string S(Ctx& c) override {
    const int64_t i = index->I(c);
    // A variable is read in place: copying a long text for one character costs its length.
    std::string copy;
    const Value* var = str->IsLValue() ? str->Ref(c, nullptr) : nullptr;
    if (!var) copy = str->S(c);
    else if (var->kind != Kind::String) copy = VariantToStr(*var, str->pos);
    const std::string& s = var && var->kind == Kind::String ? var->s : copy;
    if (i < 1 || i > static_cast<int64_t>(s.size()))
      throw RunError{Doc("índice de texto fuera de rango: ") + std::to_string(i) + " (1.." +
                         std::to_string(s.size()) + ")",
                     pos};
    return std::string(1, s[static_cast<size_t>(i - 1)]);
  }
};

// A variable of an enclosing routine, seen from a routine declared inside it: the frames'
// links lead to the frame that holds it.
struct OuterVarNode final : Node {
  std::vector<int> links;  // link slots to follow, from the running frame outwards
  int slot = 0;
  bool viaRef = false;     // the slot holds the variable's address (a var parameter)
  Value& Cell(Ctx& c) const {
    Value* f = c.frame;
    for (int l : links) f = reinterpret_cast<Value*>(f[l].i);
    return viaRef ? *reinterpret_cast<Value*>(f[slot].i) : f[slot];
  }
  bool IsLValue() const override { return true; }
  Value* Ref(Ctx& c, std::shared_ptr<ArrayData>*) override { return &Cell(c); }
  int64_t I(Ctx& c) override {
    const Value& v = Cell(c);
    return type->kind == TypeKind::Integer ? v.i : VariantToInt(v, pos);
  }
  double F(Ctx& c) override {
    const Value& v = Cell(c);
    if (type->kind == TypeKind::Float) return v.f;
    if (type->kind == TypeKind::Integer) return static_cast<double>(v.i);
    return VariantToFloat(v, pos);
  }
  bool B(Ctx& c) override {
    const Value& v = Cell(c);
    return type->kind == TypeKind::Boolean ? v.b : VariantToBool(v, pos);
  }
  std::string S(Ctx& c) override {
    const Value& v = Cell(c);
    if (v.kind != Kind::String) return VariantToStr(v, pos);
    c.Made(v.s.size(), pos);
    return v.s;
  }
  void V(Ctx& c, Value& out) override {
    const Value& v = Cell(c);
    c.Made(v.s.size(), pos);
    out = v;
  }
};

// r.field: a field of a record, by its index.
struct FieldNode final : SlotNode<FieldNode> {
  NodeP rec;
  int index = 0;
  Value* Elem(Ctx& c, Value& tmp, std::shared_ptr<ArrayData>* pin) {
    const Value* holder;
    if (rec->IsLValue()) {
      holder = rec->Ref(c, pin);
    } else {
      rec->V(c, tmp);
      holder = &tmp;
    }
    if (holder->kind != Kind::Array || !holder->a || static_cast<size_t>(index) >= holder->a->items.size())
      throw RunError{Doc("el valor no es un registro"), pos};
    if (pin) *pin = holder->a;
    return &holder->a->items[static_cast<size_t>(index)];
  }
  bool IsLValue() const override { return rec->IsLValue(); }
};

// Exception.Create(text): a new exception record.
struct ExceptionCreateNode final : Node {
  NodeP text;
  ExceptionCreateNode() { type = &kExceptionType; }
  void V(Ctx& c, Value& out) override;
};

// ---- subranges ------------------------------------------------------------------------

// A value on its way into a subrange: passes when it fits, else ends in an error.
struct RangeCheckNode final : Node {
  NodeP e;
  RangeCheckNode(NodeP x, const Type* range) : e(std::move(x)) { type = range; }
  int64_t I(Ctx& c) override {
    const int64_t v = e->I(c);
    CheckRange(type, v, pos);
    return v;
  }
  double F(Ctx& c) override { return static_cast<double>(I(c)); }
  std::string S(Ctx& c) override {
    std::string v = e->S(c);
    if (v.size() != 1 || static_cast<unsigned char>(v[0]) < type->low || static_cast<unsigned char>(v[0]) > type->high)
      OutOfRange(type, Value::String(std::move(v)), pos);
    return v;
  }
};

// The index of an array over a character subrange: the character's code, once it is
// known to be one of the subrange's.
struct CharIndexNode final : Node {
  NodeP e;
  const Type* range;
  CharIndexNode(NodeP x, const Type* r) : e(std::move(x)), range(r) { type = &kIntType; }
  int64_t I(Ctx& c) override {
    Value v = Value::String(e->S(c));
    if (!InRange(range, v))
      throw RunError{Doc("índice fuera de rango: ") + ValueAndRangeText(range, v), pos};
    return static_cast<unsigned char>(v.s[0]);
  }
  double F(Ctx& c) override { return static_cast<double>(I(c)); }
};

// ---- sets -----------------------------------------------------------------------------

// [a, b..c] as a set.
struct SetLitNode final : Node {
  std::vector<NodeP> lo;
  std::vector<NodeP> hi;  // nullptr where the item is a single value
  void V(Ctx& c, Value& out) override;
};

// s + t, s - t, s * t (union, difference, intersection). An operand that is an array
// literal ([1, 2]) becomes a set first.
struct SetBinNode final : Node {
  Op op;
  NodeP l, r;
  SetBinNode(Op o, NodeP a, NodeP b, const Type* t) : op(o), l(std::move(a)), r(std::move(b)) { type = t; }
  void V(Ctx& c, Value& out) override;
};

// s = t, s <> t, s <= t (subset), s >= t (superset).
struct SetCmpNode final : Node {
  Op op;
  NodeP l, r;
  SetCmpNode(Op o, NodeP a, NodeP b) : op(o), l(std::move(a)), r(std::move(b)) { type = &kBoolType; }
  bool B(Ctx& c) override;
};

// x in s, for a set that is not written out at the "in".
struct SetInNode final : Node {
  NodeP item, set;
  SetInNode(NodeP a, NodeP b) : item(std::move(a)), set(std::move(b)) { type = &kBoolType; }
  bool B(Ctx& c) override;
};

// ---- operators ------------------------------------------------------------------------

template <Op O>
struct IntBin final : Node {
  NodeP l, r;
  IntBin(NodeP a, NodeP b) : l(std::move(a)), r(std::move(b)) { type = &kIntType; }
  int64_t I(Ctx& c) override {
    const int64_t a = l->I(c);
    const int64_t b = r->I(c);
    const uint64_t ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
    if constexpr (O == Op::Add) return static_cast<int64_t>(ua + ub);
    else if constexpr (O == Op::Sub) return static_cast<int64_t>(ua - ub);
    else if constexpr (O == Op::Mul) return static_cast<int64_t>(ua * ub);
    else if constexpr (O == Op::IntDiv) {
      if (b == 0) DivisionByZero(pos);
      if (b == -1) return static_cast<int64_t>(0 - ua);
      return a / b;
    } else if constexpr (O == Op::Mod) {
      if (b == 0) DivisionByZero(pos);
      if (b == -1) return 0;
      return a % b;
    } else if constexpr (O == Op::And) return a & b;
    else if constexpr (O == Op::Or) return a | b;
    else if constexpr (O == Op::Xor) return a ^ b;
    else if constexpr (O == Op::Shl) return b < 0 || b > 63 ? 0 : static_cast<int64_t>(ua << b);
    else if constexpr (O == Op::Shr) return b < 0 || b > 63 ? 0 : static_cast<int64_t>(ua >> b);
    else return 0;
  }
  double F(Ctx& c) override { return static_cast<double>(I(c)); }
};

// The same with a constant right operand (n - 1, i mod 7).
template <Op O>
struct IntBinK final : Node {
  NodeP l;
  int64_t k;
  IntBinK(NodeP a, int64_t b) : l(std::move(a)), k(b) { type = &kIntType; }
  int64_t I(Ctx& c) override {
    const int64_t a = l->I(c);
    const uint64_t ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(k);
    if constexpr (O == Op::Add) return static_cast<int64_t>(ua + ub);
    else if constexpr (O == Op::Sub) return static_cast<int64_t>(ua - ub);
    else if constexpr (O == Op::Mul) return static_cast<int64_t>(ua * ub);
    else if constexpr (O == Op::IntDiv) return a / k;  // k is neither 0 nor -1
    else if constexpr (O == Op::Mod) return a % k;
    else return 0;
  }
  double F(Ctx& c) override { return static_cast<double>(I(c)); }
};

template <Op O>
struct FloatBin final : Node {
  NodeP l, r;
  FloatBin(NodeP a, NodeP b) : l(std::move(a)), r(std::move(b)) { type = &kFloatType; }
  double F(Ctx& c) override {
    const double a = l->F(c);
    const double b = r->F(c);
    if constexpr (O == Op::Add) return a + b;
    else if constexpr (O == Op::Sub) return a - b;
    else if constexpr (O == Op::Mul) return a * b;
    else {
      if (b == 0) DivisionByZero(pos);
      return a / b;
    }
  }
};

template <class T, Op O>
inline bool Compare(const T& a, const T& b) {
  if constexpr (O == Op::Eq) return a == b;
  else if constexpr (O == Op::Ne) return a != b;
  else if constexpr (O == Op::Lt) return a < b;
  else if constexpr (O == Op::Gt) return a > b;
  else if constexpr (O == Op::Le) return a <= b;
  else return a >= b;
}

template <Op O>
struct IntCmp final : Node {
  NodeP l, r;
  IntCmp(NodeP a, NodeP b) : l(std::move(a)), r(std::move(b)) { type = &kBoolType; }
  bool B(Ctx& c) override {
    const int64_t a = l->I(c);
    return Compare<int64_t, O>(a, r->I(c));
  }
};
// A variable and a constant: n - 1, i mod 7, n < 2 without reading through a child node.
template <Base BS, Op O>
struct IntVarOpK final : Node {
  int slot;
  int64_t k;
  IntVarOpK(int s, int64_t b) : slot(s), k(b) { type = &kIntType; }
  int64_t I(Ctx& c) override {
    int64_t a;
    if constexpr (BS == Base::Local) a = c.frame[slot].i;
    else a = c.globals[slot].i;
    const uint64_t ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(k);
    if constexpr (O == Op::Add) return static_cast<int64_t>(ua + ub);
    else if constexpr (O == Op::Sub) return static_cast<int64_t>(ua - ub);
    else if constexpr (O == Op::Mul) return static_cast<int64_t>(ua * ub);
    else if constexpr (O == Op::IntDiv) return a / k;  // k is neither 0 nor -1
    else return a % k;
  }
  double F(Ctx& c) override { return static_cast<double>(I(c)); }
};
template <Base BS, Op O>
struct IntVarCmpK final : Node {
  int slot;
  int64_t k;
  IntVarCmpK(int s, int64_t b) : slot(s), k(b) { type = &kBoolType; }
  bool B(Ctx& c) override {
    if constexpr (BS == Base::Local) return Compare<int64_t, O>(c.frame[slot].i, k);
    else return Compare<int64_t, O>(c.globals[slot].i, k);
  }
};

template <Op O>
struct IntCmpK final : Node {
  NodeP l;
  int64_t k;
  IntCmpK(NodeP a, int64_t b) : l(std::move(a)), k(b) { type = &kBoolType; }
  bool B(Ctx& c) override { return Compare<int64_t, O>(l->I(c), k); }
};
template <Op O>
struct FloatCmp final : Node {
  NodeP l, r;
  FloatCmp(NodeP a, NodeP b) : l(std::move(a)), r(std::move(b)) { type = &kBoolType; }
  bool B(Ctx& c) override {
    const double a = l->F(c);
    return Compare<double, O>(a, r->F(c));
  }
};
template <Op O>
struct StrCmp final : Node {
  NodeP l, r;
  StrCmp(NodeP a, NodeP b) : l(std::move(a)), r(std::move(b)) { type = &kBoolType; }
  bool B(Ctx& c) override {
    const std::string a = l->S(c);
    const std::string b = r->S(c);
    // Byte order, as the 8-bit strings compare.
    const int k = a.compare(b);
    return Compare<int, O>(k, 0);
  }
};
template <Op O>
struct BoolCmp final : Node {
  NodeP l, r;
  BoolCmp(NodeP a, NodeP b) : l(std::move(a)), r(std::move(b)) { type = &kBoolType; }
  bool B(Ctx& c) override {
    const int a = l->B(c) ? 1 : 0;
    return Compare<int, O>(a, r->B(c) ? 1 : 0);
  }
};

struct AndNode final : Node {
  NodeP l, r;
  AndNode(NodeP a, NodeP b) : l(std::move(a)), r(std::move(b)) { type = &kBoolType; }
  bool B(Ctx& c) override { return l->B(c) && r->B(c); }
};
struct OrNode final : Node {
  NodeP l, r;
  OrNode(NodeP a, NodeP b) : l(std::move(a)), r(std::move(b)) { type = &kBoolType; }
  bool B(Ctx& c) override { return l->B(c) || r->B(c); }
};
struct XorNode final : Node {
  NodeP l, r;
  XorNode(NodeP a, NodeP b) : l(std::move(a)), r(std::move(b)) { type = &kBoolType; }
  bool B(Ctx& c) override {
    const bool a = l->B(c);
    return a != r->B(c);
  }
};
struct NotBool final : Node {
  NodeP e;
  explicit NotBool(NodeP x) : e(std::move(x)) { type = &kBoolType; }
  bool B(Ctx& c) override { return !e->B(c); }
};
struct NotInt final : Node {
  NodeP e;
  explicit NotInt(NodeP x) : e(std::move(x)) { type = &kIntType; }
  int64_t I(Ctx& c) override { return ~e->I(c); }
};
struct NegInt final : Node {
  NodeP e;
  explicit NegInt(NodeP x) : e(std::move(x)) { type = &kIntType; }
  int64_t I(Ctx& c) override { return static_cast<int64_t>(0 - static_cast<uint64_t>(e->I(c))); }
};
struct NegFloat final : Node {
  NodeP e;
  explicit NegFloat(NodeP x) : e(std::move(x)) { type = &kFloatType; }
  double F(Ctx& c) override { return -e->F(c); }
};

// a + b + c on strings, flattened.
struct ConcatNode final : Node {
  std::vector<NodeP> parts;
  ConcatNode() { type = &kStrType; }
  std::string S(Ctx& c) override {
    std::string out = parts[0]->S(c);
    for (size_t k = 1; k < parts.size(); ++k) {
      std::string p = parts[k]->S(c);
      c.CheckSize(out.size() + p.size(), pos);
      AppendCounted(c, out, p, pos);
    }
    return out;
  }
};

// Any operation with a Variant operand: decided by the kinds at run time.
struct VariantBinNode final : Node {
  Op op;
  NodeP l, r;
  VariantBinNode(Op o, NodeP a, NodeP b, const Type* t) : op(o), l(std::move(a)), r(std::move(b)) { type = t; }
  void Eval(Ctx& c, Value& out) {
    if (op == Op::And || op == Op::Or) {
      // Booleans short-circuit even when their kind is only known at run time.
      Value a;
      l->V(c, a);
      if (a.kind == Kind::Boolean) {
        if (op == Op::And && !a.b) { out = Value::Boolean(false); return; }
        if (op == Op::Or && a.b) { out = Value::Boolean(true); return; }
      }
      Value b;
      r->V(c, b);
      VariantBinary(op, a, b, out, pos);
      return;
    }
    Value a, b;
    l->V(c, a);
    r->V(c, b);
    VariantBinary(op, a, b, out, pos);
  }
  void V(Ctx& c, Value& out) override { Eval(c, out); }
  bool B(Ctx& c) override {
    Value v;
    Eval(c, v);
    return VariantToBool(v, pos);
  }
  double F(Ctx& c) override {
    Value v;
    Eval(c, v);
    return VariantToFloat(v, pos);
  }
};

struct VariantNeg final : Node {
  NodeP e;
  bool isNot;
  VariantNeg(NodeP x, bool n) : e(std::move(x)), isNot(n) { type = &kVariantType; }
  void V(Ctx& c, Value& out) override {
    Value v;
    e->V(c, v);
    if (isNot) {
      if (v.kind == Kind::Boolean) out = Value::Boolean(!v.b);
      else if (v.kind == Kind::Integer) out = Value::Integer(~v.i);
      else throw RunError{Doc("\"not\" no se aplica a un valor ") + KindName(v.kind), pos};
    } else {
      if (v.kind == Kind::Integer) out = Value::Integer(static_cast<int64_t>(0 - static_cast<uint64_t>(v.i)));
      else if (v.kind == Kind::Float) out = Value::Float(-v.f);
      else if (v.kind == Kind::Void) out = Value::Integer(0);
      else throw RunError{Doc("\"-\" no se aplica a un valor ") + KindName(v.kind), pos};
    }
  }
};

// [a, b, c]: an array of the given element type.
struct ArrayLitNode final : Node {
  std::vector<NodeP> items;
  void V(Ctx& c, Value& out) override {
    // The items count where they are made.
    c.Made(sizeof(ArrayData) + items.size() * sizeof(Value), pos);
    auto data = std::make_shared<ArrayData>();
    data->elem = type->elem;
    data->items.resize(items.size());
    for (size_t k = 0; k < items.size(); ++k) {
      Value v;
      items[k]->V(c, v);
      StoreConverted(data->items[k], v, type->elem, items[k]->pos);
    }
    out.kind = Kind::Array;
    out.a = std::move(data);
  }
};

// ---- statements -----------------------------------------------------------------------

struct BlockStmt final : Stmt {
  std::vector<StmtP> list;
  Flow Exec(Ctx& c) override {
    for (auto& s : list) {
      c.StatementStarts();
      const Flow f = s->Exec(c);
      if (f != Flow::Normal) return f;
    }
    return Flow::Normal;
  }
};

// An expression evaluated for its effect (a call); the result, if any, is dropped.
struct ExprStmt final : Stmt {
  NodeP e;
  Flow Exec(Ctx& c) override {
    switch (e->type->kind) {
      case TypeKind::Integer: (void)e->I(c); break;
      case TypeKind::Float: (void)e->F(c); break;
      case TypeKind::Boolean: (void)e->B(c); break;
      case TypeKind::String: (void)e->S(c); break;
      default: {
        Value v;
        e->V(c, v);
      }
    }
    return Flow::Normal;
  }
};

// target := value, by the target's type.
template <TypeKind K>
struct AssignStmt final : Stmt {
  NodeP target;
  NodeP value;
  const Type* ttype = nullptr;
  Flow Exec(Ctx& c) override {
    if constexpr (K == TypeKind::Integer) {
      const int64_t v = value->I(c);
      Value* p = target->Ref(c, nullptr);
      p->i = v;
    } else if constexpr (K == TypeKind::Float) {
      const double v = value->F(c);
      Value* p = target->Ref(c, nullptr);
      p->f = v;
    } else if constexpr (K == TypeKind::Boolean) {
      const bool v = value->B(c);
      Value* p = target->Ref(c, nullptr);
      p->b = v;
    } else if constexpr (K == TypeKind::String) {
      std::string v = value->S(c);
      Value* p = target->Ref(c, nullptr);
      p->s = std::move(v);
    } else if constexpr (K == TypeKind::Variant) {
      Value v;
      value->V(c, v);
      *target->Ref(c, nullptr) = std::move(v);
    } else {
      Value v;
      value->V(c, v);
      Value* p = target->Ref(c, nullptr);
      if (value->type->kind == TypeKind::Array && SameType(value->type, ttype)) AssignValue(*p, v, ttype);
      else StoreConverted(*p, v, ttype, pos);
      // A copied record or static array, a converted array or set (a shared one counts nothing).
      c.Made(NewBytes(*p), pos);
    }
    return Flow::Normal;
  }
};

// Integer locals and globals assigned directly (the hot statement of counting loops).
template <Base BS>
struct AssignIntVar final : Stmt {
  int slot;
  NodeP value;
  Flow Exec(Ctx& c) override {
    const int64_t v = value->I(c);
    if constexpr (BS == Base::Local) c.frame[slot].i = v;
    else c.globals[slot].i = v;
    return Flow::Normal;
  }
};
// x := x + e on an Integer local or global, added in place.
template <Base BS>
struct AddToIntVar final : Stmt {
  int slot;
  NodeP value;
  Flow Exec(Ctx& c) override {
    const uint64_t v = static_cast<uint64_t>(value->I(c));
    int64_t& x = BS == Base::Local ? c.frame[slot].i : c.globals[slot].i;
    x = static_cast<int64_t>(static_cast<uint64_t>(x) + v);
    return Flow::Normal;
  }
};
template <Base BS>
struct AddToFloatVar final : Stmt {
  int slot;
  NodeP value;
  Flow Exec(Ctx& c) override {
    const double v = value->F(c);
    (BS == Base::Local ? c.frame[slot].f : c.globals[slot].f) += v;
    return Flow::Normal;
  }
};

template <Base BS>
struct AssignFloatVar final : Stmt {
  int slot;
  NodeP value;
  Flow Exec(Ctx& c) override {
    const double v = value->F(c);
    if constexpr (BS == Base::Local) c.frame[slot].f = v;
    else c.globals[slot].f = v;
    return Flow::Normal;
  }
};

// s := s + a + b, s += a: appends in place, amortised constant time per character.
struct AppendStmt final : Stmt {
  NodeP target;
  std::vector<NodeP> parts;
  const StrLit* lit = nullptr;  // the one part, when it is a literal
  bool looked = false;
  Flow Exec(Ctx& c) override {
    if (!looked) {
      lit = parts.size() == 1 ? dynamic_cast<const StrLit*>(parts[0].get()) : nullptr;
      looked = true;
    }
    if (lit) {
      {
        Value* p = target->Ref(c, nullptr);
        if (p->kind != Kind::String) p->s = VariantToStr(*p, pos), p->kind = Kind::String;
        c.CheckSize(p->s.size() + lit->v.size(), pos);
        AppendCounted(c, p->s, lit->v, pos);
        return Flow::Normal;
      }
    }
    std::string tail = parts[0]->S(c);
    for (size_t k = 1; k < parts.size(); ++k) tail += parts[k]->S(c);
    Value* p = target->Ref(c, nullptr);
    if (p->kind != Kind::String) p->s = VariantToStr(*p, pos), p->kind = Kind::String;
    c.CheckSize(p->s.size() + tail.size(), pos);
    AppendCounted(c, p->s, tail, pos);
    return Flow::Normal;
  }
};

// x += n on an Integer.
struct AddIntStmt final : Stmt {
  NodeP target;
  NodeP value;
  bool subtract = false;
  Flow Exec(Ctx& c) override {
    const uint64_t v = static_cast<uint64_t>(value->I(c));
    Value* p = target->Ref(c, nullptr);
    const int64_t sum = static_cast<int64_t>(subtract ? static_cast<uint64_t>(p->i) - v : static_cast<uint64_t>(p->i) + v);
    if (target->type->isRange) CheckRange(target->type, sum, pos);
    p->i = sum;
    return Flow::Normal;
  }
};

// x op= e for every other case: read, operate as variants, store back converted.
struct CompoundStmt final : Stmt {
  Op op;
  NodeP target;
  NodeP value;
  const Type* ttype = nullptr;
  Flow Exec(Ctx& c) override {
    Value v;
    value->V(c, v);
    std::shared_ptr<ArrayData> pin;
    Value* p = target->Ref(c, &pin);
    Value cur = *p;
    Value res;
    VariantBinary(op, cur, v, res, pos);
    p = target->Ref(c, &pin);
    StoreConverted(*p, res, ttype, pos);
    return Flow::Normal;
  }
};

// s[i] := 'c'
struct StrIndexAssign final : Stmt {
  NodeP target;  // the string variable
  NodeP index;
  NodeP value;
  Flow Exec(Ctx& c) override {
    const int64_t i = index->I(c);
    const std::string v = value->S(c);
    if (v.size() != 1) throw RunError{Doc("se esperaba un solo carácter"), value->pos};
    Value* p = target->Ref(c, nullptr);
    if (p->kind != Kind::String || i < 1 || i > static_cast<int64_t>(p->s.size()))
      throw RunError{Doc("índice de texto fuera de rango: ") + std::to_string(i) + " (1.." +
                         std::to_string(p->s.size()) + ")",
                     index->pos};
    p->s[static_cast<size_t>(i - 1)] = v[0];
    return Flow::Normal;
  }
};

// Sets a declared variable to its type's default (or its initial value) each time the
// declaration is reached.
struct InitVarStmt final : Stmt {
  NodeP target;
  const Type* vtype;
  Flow Exec(Ctx& c) override {
    c.Made(DefaultBytes(vtype), pos);
    InitValue(*target->Ref(c, nullptr), vtype);
    return Flow::Normal;
  }
};

struct IfStmt final : Stmt {
  NodeP cond;
  StmtP then, otherwise;
  Flow Exec(Ctx& c) override {
    if (cond->B(c)) return then ? then->Exec(c) : Flow::Normal;
    return otherwise ? otherwise->Exec(c) : Flow::Normal;
  }
};

struct WhileStmt final : Stmt {
  NodeP cond;
  StmtP body;
  Flow Exec(Ctx& c) override {
    for (;;) {
      c.StatementStarts();
      if (!cond->B(c)) break;
      Tick(c, pos);
      if (body) {
        const Flow f = body->Exec(c);
        if (f == Flow::Break) break;
        if (f == Flow::Exit) return f;
      }
    }
    return Flow::Normal;
  }
};

struct RepeatStmt final : Stmt {
  StmtP body;
  NodeP cond;
  Flow Exec(Ctx& c) override {
    do {
      Tick(c, pos);
      c.StatementStarts();
      const Flow f = body->Exec(c);
      if (f == Flow::Break) break;
      if (f == Flow::Exit) return f;
    } while (!cond->B(c));
    return Flow::Normal;
  }
};

struct ForStmt final : Stmt {
  NodeP var;
  NodeP from, to;
  bool down = false;
  StmtP body;
  Flow Exec(Ctx& c) override {
    const int64_t a = from->I(c);
    const int64_t b = to->I(c);
    if (down ? a < b : a > b) return Flow::Normal;
    int64_t i = a;
    for (;;) {
      var->Ref(c, nullptr)->i = i;
      Tick(c, pos);
      c.StatementStarts();
      if (body) {
        const Flow f = body->Exec(c);
        if (f == Flow::Break) break;
        if (f == Flow::Exit) return f;
      }
      if (i == b) break;
      i = down ? i - 1 : i + 1;
    }
    return Flow::Normal;
  }
};

// The counting loop over a local or global Integer, without a virtual call for the counter.
template <Base BS>
struct ForVarStmt final : Stmt {
  int slot;
  NodeP from, to;
  bool down = false;
  StmtP body;
  Flow Exec(Ctx& c) override {
    const int64_t a = from->I(c);
    const int64_t b = to->I(c);
    if (down ? a < b : a > b) return Flow::Normal;
    int64_t i = a;
    Stmt* s = body.get();
    for (;;) {
      if constexpr (BS == Base::Local) c.frame[slot].i = i;
      else c.globals[slot].i = i;
      Tick(c, pos);
      c.StatementStarts();
      if (s) {
        const Flow f = s->Exec(c);
        if (f == Flow::Break) break;
        if (f == Flow::Exit) return f;
      }
      if (i == b) break;
      i = down ? i - 1 : i + 1;
    }
    return Flow::Normal;
  }
};

struct CaseStmt final : Stmt {
  struct Label {
    Value lo, hi;  // hi.kind == Void: a single value
  };
  struct Arm {
    std::vector<Label> labels;
    StmtP body;
  };
  NodeP selector;
  std::vector<Arm> arms;
  StmtP otherwise;
  Flow Exec(Ctx& c) override;
};

struct FlowStmt final : Stmt {
  Flow flow;
  explicit FlowStmt(Flow f) : flow(f) {}
  Flow Exec(Ctx&) override { return flow; }
};

// Exit(value) in a function: sets Result, then leaves.
struct ExitValueStmt final : Stmt {
  StmtP assign;
  Flow Exec(Ctx& c) override {
    assign->Exec(c);
    return Flow::Exit;
  }
};

// with r do statement: the record's address (or, for a value that is no variable, a copy)
// goes to a hidden slot that the field names in the statement read through.
struct WithStmt final : Stmt {
  NodeP target;
  NodeP hidden;  // the hidden slot itself, as a plain variable
  bool byRef = false;
  StmtP body;
  Flow Exec(Ctx& c) override;
};

// try ... except [ on E: Exception do ... ] [ else ... ] end
struct TryExceptStmt final : Stmt {
  StmtP body;
  NodeP var;          // E of "on E: Exception do", or nullptr
  StmtP handler;      // the "on" statement, or the statements of a plain except part
  bool hasHandler = false;
  Flow Exec(Ctx& c) override;
};

// try ... finally ... end
struct TryFinallyStmt final : Stmt {
  StmtP body;
  StmtP final;
  Flow Exec(Ctx& c) override;
};

// raise Exception.Create(text), or a bare raise in an except part (the error being handled).
struct RaiseStmt final : Stmt {
  NodeP e;
  Flow Exec(Ctx& c) override;
};

// ---- calls ----------------------------------------------------------------------------

// A call of a script routine: a new frame on the value stack, parameters first.
struct ScriptCall final : Node {
  Routine* routine = nullptr;
  std::vector<NodeP> args;
  // Routines declared inside another routine: the link slots that lead from the caller's
  // frame to the frame of the routine that declares the callee.
  std::vector<int> linkPath;
  // The caller's side of a call in progress (Enter fills it).
  struct Frame {
    ValueStack::Mark mark;
    Value* saved;    // the caller's frame
    size_t pending;  // what the caller's statement had made before the call
  };
  // Runs the routine; the frame stays pushed (returned) so the caller can read Result.
  Value* Enter(Ctx& c, Frame& fr);
  // `result`: heap bytes of the value the call hands back, a temporary of the caller now.
  [[gnu::always_inline]] void Leave(Ctx& c, const Frame& fr, size_t result) {
    if (!routine->heapSlots.empty()) ReleaseLocals(c.frame);
    c.stack.Pop(fr.mark);
    c.frame = fr.saved;
    --c.depth;
    c.suspended -= fr.pending;
    const size_t inFlight = fr.pending + result;
    c.stmtStart = inFlight < c.made ? c.made - inFlight : 0;
  }
  // A routine's strings and arrays go when it returns, as Pascal's locals do.
  void ReleaseLocals(Value* frame) const;
  int64_t I(Ctx& c) override;
  double F(Ctx& c) override;
  bool B(Ctx& c) override;
  std::string S(Ctx& c) override;
  void V(Ctx& c, Value& out) override;
};

// A call of a library function: arguments checked against the parameters' kind sets.
struct NativeCall final : Node {
  enum class Pass : uint8_t { Int, Float, IntAsFloat, Bool, Str, Array, Checked };
  const FunctionSpec* spec = nullptr;
  std::vector<NodeP> args;
  std::vector<Pass> pass;
  bool heapSlots = true;  // whether an argument or the result may hold a string or an array
  // Evaluates the arguments, calls, checks the result; the result is slots[args.size()].
  Value* Invoke(Ctx& c, ValueStack::Mark& mark);
  // Pops the arguments once the result has been taken. They die with the call: a long
  // text passed by value would otherwise stay in its slot until the stack came back there.
  void Done(Ctx& c, Value* slots, const ValueStack::Mark& mark) const {
    if (heapSlots)
      for (size_t k = 0; k <= args.size(); ++k) ReleaseValue(slots[k]);
    c.stack.Pop(mark);
  }
  int64_t I(Ctx& c) override;
  double F(Ctx& c) override;
  bool B(Ctx& c) override;
  std::string S(Ctx& c) override;
  void V(Ctx& c, Value& out) override;
};

// The built-ins that need the compiler's knowledge of types or variables.
enum class Intrinsic : uint8_t { Length, High, Low, Ord, Chr, Abs, Sqr, Send, SendLn, SetLength, Inc, Dec, Include, Exclude };
struct IntrinsicNode final : Node {
  Intrinsic which;
  std::vector<NodeP> args;
  int64_t I(Ctx& c) override;
  double F(Ctx& c) override;
  std::string S(Ctx& c) override;
  void V(Ctx& c, Value& out) override;
};

}  // namespace pel::script
