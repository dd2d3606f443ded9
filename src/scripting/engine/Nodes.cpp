/*
 * Gives the tree nodes their run-time behaviour: operators on variant values, case, set
 * expressions, with, try/except, try/finally and raise, calls to script routines and to native
 * functions, and the built-in intrinsics. Each value is read through a typed entry point (I, F, B,
 * S or V), so a node whose kind is known never builds a Value. Both kinds of call share the value
 * stack in Ctx. A script call pushes a frame of slots, runs the body, and hands the frame back
 * through Leave. A native call pushes its argument slots plus one result slot and hands them back
 * through Done. Memory is reported through Made and CheckSize, and errors travel as RunError,
 * whose fatal flag try statements let through.
 */
#include "scripting/engine/Nodes.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "support/Numbers.h"

namespace pel::script {

// The operator spellings used in run-time error messages.
const char* OpText(Op op) {
  switch (op) {
    case Op::Add: return "+";
    case Op::Sub: return "-";
    case Op::Mul: return "*";
    case Op::Divide: return "/";
    case Op::IntDiv: return "div";
    case Op::Mod: return "mod";
    case Op::And: return "and";
    case Op::Or: return "or";
    case Op::Xor: return "xor";
    case Op::Shl: return "shl";
    case Op::Shr: return "shr";
    case Op::Eq: return "=";
    case Op::Ne: return "<>";
    case Op::Lt: return "<";
    case Op::Gt: return ">";
    case Op::Le: return "<=";
    case Op::Ge: return ">=";
  }
  return "?";
}

// Always throws, so callers do not go on after it.
void DivisionByZero(const Pos& pos) { throw RunError{Doc("división por cero"), pos}; }

namespace {

[[noreturn]] void BadOperands(const char* op, const Value& a, const Value& b, const Pos& pos) {
  throw RunError{Doc("el operador \"") + op + Doc("\" no se aplica a ") + KindName(a.kind) + " y " + KindName(b.kind),
                 pos};
}


// -1, 0, 1; throws when the kinds cannot be compared.
int CompareValues(const Value& a, const Value& b, const char* op, const Pos& pos) {
  // Two integers are compared exactly; a mixed pair is compared as doubles, so 3 against 2.5 gives
  // 1.
  if (a.IsNumber() && b.IsNumber()) {
    if (a.kind == Kind::Integer && b.kind == Kind::Integer) return a.i < b.i ? -1 : a.i > b.i ? 1 : 0;
    const double x = a.AsFloat(), y = b.AsFloat();
    return x < y ? -1 : x > y ? 1 : 0;
  }
  if (a.kind == Kind::String && b.kind == Kind::String) {
    // Strings compare byte by byte and are case-sensitive, so 'B' is less than 'a'.
    const int k = a.s.compare(b.s);
    return k < 0 ? -1 : k > 0 ? 1 : 0;
  }
  // False is less than True.
  if (a.kind == Kind::Boolean && b.kind == Kind::Boolean) return (a.b ? 1 : 0) - (b.b ? 1 : 0);
  // Any other pair, such as a string against a number, throws.
  BadOperands(op, a, b, pos);
}

// An unassigned value takes the neutral value of the other operand's kind.
const Value& Neutral(const Value& v, const Value& other, Value& tmp) {
  // For example, an unassigned value added to 'x' acts as '', and one compared with True acts as
  // False.
  if (v.kind != Kind::Void) return v;
  switch (other.kind) {
    case Kind::String: tmp = Value::String(""); break;
    case Kind::Boolean: tmp = Value::Boolean(false); break;
    // Against a number, or against another unassigned value, it acts as Integer 0.
    default: tmp = Value::Integer(0); break;
  }
  return tmp;
}

}  // namespace

void VariantBinary(Op op, const Value& a0, const Value& b0, Value& out, const Pos& pos) {
  Value ta, tb;
  const Value& a = Neutral(a0, b0, ta);
  // b is made neutral against the already neutral a, so two unassigned operands become Integer 0
  // and Integer 0 rather than staying Void.
  const Value& b = Neutral(b0, a, tb);
  const bool ints = a.kind == Kind::Integer && b.kind == Kind::Integer;
  const bool nums = a.IsNumber() && b.IsNumber();
  // Unsigned copies make overflow wrap instead of being undefined: 9223372036854775807 + 1 gives
  // -9223372036854775808.
  const uint64_t ua = static_cast<uint64_t>(a.i), ub = static_cast<uint64_t>(b.i);
  switch (op) {
    case Op::Add:
      if (a.kind == Kind::String && b.kind == Kind::String) {
        out = Value::String(a.s + b.s);
        return;
      }
      // With any other pair of kinds, Add goes on as arithmetic, so a string plus a number reaches
      // the BadOperands call below.
      [[fallthrough]];
    case Op::Sub:
    case Op::Mul:
      if (ints) {
        const uint64_t r = op == Op::Add ? ua + ub : op == Op::Sub ? ua - ub : ua * ub;
        out = Value::Integer(static_cast<int64_t>(r));
        return;
      }
      if (nums) {
        const double x = a.AsFloat(), y = b.AsFloat();
        out = Value::Float(op == Op::Add ? x + y : op == Op::Sub ? x - y : x * y);
        return;
      }
      // BadOperands never returns, so control cannot fall into Divide.
      BadOperands(OpText(op), a, b, pos);
    case Op::Divide:
      if (!nums) BadOperands("/", a, b, pos);
      // "/" always yields a Float, and a zero divisor throws even for reals, so 1.0 / 0.0 is an
      // error rather than infinity.
      if (b.AsFloat() == 0) DivisionByZero(pos);
      out = Value::Float(a.AsFloat() / b.AsFloat());
      return;
    case Op::IntDiv:
    case Op::Mod:
    case Op::Shl:
    case Op::Shr:
      if (!ints) BadOperands(OpText(op), a, b, pos);
      if ((op == Op::IntDiv || op == Op::Mod) && b.i == 0) DivisionByZero(pos);
      // A divisor of -1 is handled apart because -9223372036854775808 div -1 overflows signed
      // division; the unsigned negation wraps it back to -9223372036854775808, and mod -1 is
      // always 0.
      if (op == Op::IntDiv) out = Value::Integer(b.i == -1 ? static_cast<int64_t>(0 - ua) : a.i / b.i);
      else if (op == Op::Mod) out = Value::Integer(b.i == -1 ? 0 : a.i % b.i);
      else if (b.i < 0 || b.i > 63) out = Value::Integer(0);
      else out = Value::Integer(static_cast<int64_t>(op == Op::Shl ? ua << b.i : ua >> b.i));
      return;
    case Op::And:
    case Op::Or:
    case Op::Xor:
      // Both operands are already evaluated here, so and, or and xor on booleans do not
      // short-circuit.
      if (a.kind == Kind::Boolean && b.kind == Kind::Boolean) {
        out = Value::Boolean(op == Op::And ? (a.b && b.b) : op == Op::Or ? (a.b || b.b) : (a.b != b.b));
        return;
      }
      if (ints) {
        out = Value::Integer(op == Op::And ? (a.i & b.i) : op == Op::Or ? (a.i | b.i) : (a.i ^ b.i));
        return;
      }
      BadOperands(OpText(op), a, b, pos);
    // The comparisons share CompareValues, so an incomparable pair throws instead of being
    // unequal.
    case Op::Eq: out = Value::Boolean(CompareValues(a, b, "=", pos) == 0); return;
    case Op::Ne: out = Value::Boolean(CompareValues(a, b, "<>", pos) != 0); return;
    case Op::Lt: out = Value::Boolean(CompareValues(a, b, "<", pos) < 0); return;
    case Op::Gt: out = Value::Boolean(CompareValues(a, b, ">", pos) > 0); return;
    case Op::Le: out = Value::Boolean(CompareValues(a, b, "<=", pos) <= 0); return;
    case Op::Ge: out = Value::Boolean(CompareValues(a, b, ">=", pos) >= 0); return;
  }
}

Flow CaseStmt::Exec(Ctx& c) {
  // The selector's value goes before the arm runs: an arm that recurses would otherwise
  // keep a copy of it at every level.
  Arm* chosen = nullptr;
  {
    Value v;
    selector->V(c, v);
    for (Arm& arm : arms) {
      for (const Label& l : arm.labels) {
        // A label with an unassigned hi is a single value; otherwise it is an inclusive range, so
        // 5 matches 1..9 and so does 9.
        const bool hit = l.hi.kind == Kind::Void
                             ? CompareValues(v, l.lo, "case", selector->pos) == 0
                             : CompareValues(v, l.lo, "case", selector->pos) >= 0 &&
                                   CompareValues(v, l.hi, "case", selector->pos) <= 0;
        if (hit) {
          // Arms and labels are tried in order, and the first match wins.
          chosen = &arm;
          break;
        }
      }
      if (chosen) break;
    }
  }
  // A matched arm with no body does nothing, and the else part is skipped.
  if (chosen) return chosen->body ? chosen->body->Exec(c) : Flow::Normal;
  return otherwise ? otherwise->Exec(c) : Flow::Normal;
}

// ---- records and sets -----------------------------------------------------------------

namespace {

// An exception value is an Array whose first item is its message text; RaiseStmt reads the text
// back from items[0].
Value MakeException(std::string text) {
  Value v;
  v.kind = Kind::Array;
  v.a = std::make_shared<ArrayData>();
  v.a->items.push_back(Value::String(std::move(text)));
  return v;
}

// The value of a set operand; an array literal's items are made a set here.
Value SetOperand(Node& n, Ctx& c) {
  Value v;
  n.V(c, v);
  // A value whose static type is not a set, such as an array literal, gets its items passed
  // through MakeSet; a nil array counts as no items.
  if (n.type->kind != TypeKind::Set) {
    std::vector<Value> items;
    if (v.a) items = v.a->items;
    v.a = MakeSet(std::move(items), nullptr, n.pos);
    v.kind = Kind::Array;
  }
  return v;
}

const std::vector<Value>& Members(const Value& v) {
  // A nil array counts as the empty set; the static empty vector lets a reference be returned in
  // that case.
  static const std::vector<Value> none;
  return v.a ? v.a->items : none;
}

}  // namespace

// The exception value is built from the evaluated text.
void ExceptionCreateNode::V(Ctx& c, Value& out) { out = MakeException(text->S(c)); }

void SetLitNode::V(Ctx& c, Value& out) {
  std::vector<Value> items;
  for (size_t k = 0; k < lo.size(); ++k) {
    Value a;
    lo[k]->V(c, a);
    // The lo and hi lists run in parallel; a null hi[k] means the element is a single value rather
    // than a range.
    if (!hi[k]) {
      items.push_back(std::move(a));
      continue;
    }
    Value b;
    hi[k]->V(c, b);
    if (a.kind == Kind::Integer && b.kind == Kind::Integer) {
      // A reversed range such as 5..1 adds nothing.
      if (a.i <= b.i) {
        // The count is computed in unsigned arithmetic, so 1..3 gives 3; it wraps to 0 only for
        // the full range from -9223372036854775808 to 9223372036854775807.
        const uint64_t count = static_cast<uint64_t>(b.i) - static_cast<uint64_t>(a.i) + 1;
        // Both the range alone and the running total are checked against the memory limit before
        // any item is pushed.
        if (count == 0 || count > c.memLimit / sizeof(Value) || items.size() + count > c.memLimit / sizeof(Value))
          c.OutOfMemory(pos);
        // The loop ends on equality instead of testing i <= b.i, so a range ending at
        // 9223372036854775807 does not overflow i.
        for (int64_t i = a.i;; ++i) {
          items.push_back(Value::Integer(i));
          if (i == b.i) break;
        }
      }
    } else if (a.kind == Kind::String && b.kind == Kind::String && a.s.size() == 1 && b.s.size() == 1) {
      // 'a'..'e' gives five one-character strings; ch is an int, so the loop ends after byte 255.
      for (int ch = static_cast<unsigned char>(a.s[0]); ch <= static_cast<unsigned char>(b.s[0]); ++ch)
        items.push_back(Value::String(std::string(1, static_cast<char>(ch))));
    } else {
      throw RunError{Doc("rango de conjunto no válido: ") + KindName(a.kind) + ".." + KindName(b.kind), lo[k]->pos};
    }
  }
  out.a = MakeSet(std::move(items), type->elem, pos);
  out.kind = Kind::Array;
  c.Made(NewBytes(out), pos);
}

// Add gives the union, Sub the difference, and any other op the intersection.
void SetBinNode::V(Ctx& c, Value& out) {
  const Value a = SetOperand(*l, c);
  const Value b = SetOperand(*r, c);
  const auto& x = Members(a);
  const auto& y = Members(b);
  std::vector<Value> items;
  // std::set_union and the other set algorithms need both ranges sorted by SetLess.
  if (op == Op::Add) std::set_union(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(items), SetLess);
  else if (op == Op::Sub) std::set_difference(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(items), SetLess);
  else std::set_intersection(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(items), SetLess);
  // The size is checked before the result is built.
  c.CheckSize(items.size() * sizeof(Value), pos);
  // The algorithms keep SetLess order in their output, so the result is stored directly without
  // another MakeSet.
  out.a = std::make_shared<ArrayData>();
  out.a->elem = type->elem;
  out.a->items = std::move(items);
  out.kind = Kind::Array;
  c.Made(NewBytes(out), pos);
}

bool SetCmpNode::B(Ctx& c) {
  const Value a = SetOperand(*l, c);
  const Value b = SetOperand(*r, c);
  const auto& x = Members(a);
  const auto& y = Members(b);
  switch (op) {
    // A <= B asks whether every member of A is in B; >= asks the reverse.
    case Op::Le: return std::includes(y.begin(), y.end(), x.begin(), x.end(), SetLess);
    case Op::Ge: return std::includes(x.begin(), x.end(), y.begin(), y.end(), SetLess);
    default: {
      // Equal sizes plus inclusion mean equality: [1,2] against [1,2,3] fails on size before
      // includes runs.
      const bool same = x.size() == y.size() && std::includes(x.begin(), x.end(), y.begin(), y.end(), SetLess);
      return op == Op::Eq ? same : !same;
    }
  }
}

bool SetInNode::B(Ctx& c) {
  Value v;
  item->V(c, v);
  // The item is evaluated before the set.
  return SetHas(SetOperand(*set, c), v);
}

// ---- with, try and raise --------------------------------------------------------------

Flow WithStmt::Exec(Ctx& c) {
  Value* slot = hidden->Ref(c, nullptr);
  // By reference, the hidden slot holds the target's address in i with kind Void, and pin keeps
  // alive the array that owns the element; the same form is used for var arguments in PassSlow.
  if (byRef) {
    std::shared_ptr<ArrayData> pin;
    Value* p = target->Ref(c, &pin);
    slot->kind = Kind::Void;
    slot->i = reinterpret_cast<intptr_t>(p);
    slot->a = std::move(pin);
  } else {
    // Otherwise the body works on a copy of the value.
    Value v;
    target->V(c, v);
    *slot = std::move(v);
  }
  return body ? body->Exec(c) : Flow::Normal;
}

namespace {

// Where the interpreter stood when a try statement began; an error thrown from calls
// deeper down left their frames behind (and their callers' statements unfinished).
struct Unwind {
  Value* frame;
  int depth;
  size_t suspended;
  ValueStack::Mark mark;
  // Takes the snapshot when the try statement begins, before its body runs.
  explicit Unwind(const Ctx& c) : frame(c.frame), depth(c.depth), suspended(c.suspended), mark(c.stack.Top()) {}
  // Puts back the frame, depth and suspended count, restarts statement accounting, and pops the
  // value stack to the snapshot, releasing slots left by calls that the error abandoned.
  void Restore(Ctx& c) const {
    c.frame = frame;
    c.depth = depth;
    c.suspended = suspended;
    c.StatementStarts();
    c.stack.PopReleasing(mark);
  }
};

// An error text a handler keeps while it runs counts as held.
struct Pin {
  Ctx& c;
  size_t bytes;
  // Capacity rather than size is counted, and the destructor takes it back even when the handler
  // throws.
  Pin(Ctx& ctx, const std::string& text) : c(ctx), bytes(text.capacity()) { c.pinned += bytes; }
  ~Pin() { c.pinned -= bytes; }
};

}  // namespace

Flow TryExceptStmt::Exec(Ctx& c) {
  const Unwind at(c);
  RunError caught;
  try {
    // Normal completion, exit and break all return straight away; only a RunError reaches the
    // handler.
    return body ? body->Exec(c) : Flow::Normal;
  } catch (RunError& e) {
    // Fatal errors, such as those from TooDeep, pass through every try statement.
    if (e.fatal) throw;
    caught = std::move(e);
  }
  // The handler runs with the frame and stack of the try statement, not of the call that failed.
  at.Restore(c);
  // The error stays reachable for a bare "raise" while the handler runs.
  struct Handling {
    Ctx& c;
    const RunError* outer;
    // The outer error is saved so that a nested handler, left normally or by a throw, gives the
    // outer handler back its own error for a bare raise.
    Handling(Ctx& ctx, const RunError* now) : c(ctx), outer(ctx.handling) { c.handling = now; }
    ~Handling() { c.handling = outer; }
  } handling(c, &caught);
  const Pin pin(c, caught.text);
  if (var) {
    // The exception value holds a copy of the text, so that copy is counted.
    c.Made(caught.text.size(), pos);
    *var->Ref(c, nullptr) = MakeException(caught.text);
  }
  return handler ? handler->Exec(c) : Flow::Normal;
}

Flow TryFinallyStmt::Exec(Ctx& c) {
  const Unwind at(c);
  Flow flow = Flow::Normal;
  RunError pending;
  bool failed = false;
  try {
    if (body) flow = body->Exec(c);
  } catch (RunError& e) {
    if (e.fatal) throw;
    pending = std::move(e);
    failed = true;
  }
  // Without an error the body has already unwound itself, so no restore is needed.
  if (failed) at.Restore(c);
  // Pins the pending error text while the finally part runs; when nothing failed the text is
  // empty.
  const Pin pin(c, pending.text);
  const Flow after = final ? final->Exec(c) : Flow::Normal;
  // Leaving the finally part by exit or break drops the error, as it would a pending exit.
  if (after != Flow::Normal) return after;
  // The error is rethrown only after the finally part has completed normally.
  if (failed) throw pending;
  return flow;
}

Flow RaiseStmt::Exec(Ctx& c) {
  if (!e) {
    if (!c.handling) throw RunError{Doc("\"raise\" sin una excepción en curso"), pos};
    // A bare raise rethrows the error now being handled, as recorded by TryExceptStmt.
    throw *c.handling;
  }
  Value v;
  e->V(c, v);
  // The raised value must be a non-empty Array, the form MakeException builds; its first item
  // becomes the message.
  if (v.kind != Kind::Array || !v.a || v.a->items.empty())
    throw RunError{Doc("\"raise\" necesita una excepción"), pos};
  throw RunError{VariantToStr(v.a->items[0], pos), pos};
}

// ---- script calls ---------------------------------------------------------------------

namespace {

// Both errors are fatal, so no try statement catches them: stack false means the depth limit was
// reached, and stack true means the native stack probe fell below the floor.
[[noreturn, gnu::noinline]] void TooDeep(const Ctx& c, const Routine& r, const Pos& pos, bool stack) {
  if (!stack)
    throw RunError{Doc("demasiadas llamadas anidadas: más de ") + std::to_string(c.maxDepth) +
                       Doc(" niveles de recursión en \"") + r.name + "\"",
                   pos, true};
  throw RunError{Doc("demasiadas llamadas anidadas: la pila se agotó tras ") + std::to_string(c.depth) +
                     Doc(" niveles de recursión en \"") + r.name + "\"",
                 pos, true};
}

// The argument kinds that need more than a register: strings, arrays, variants, references.
[[gnu::noinline]] void PassSlow(Ctx& c, const Routine& r, size_t k, Node& arg, Value& slot) {
  switch (r.pass[k]) {
    case Routine::Pass::Str: {
      // The argument is evaluated before the slot is touched.
      std::string v = arg.S(c);
      slot.kind = Kind::String;
      slot.s = std::move(v);
      break;
    }
    case Routine::Pass::Ref: {
      std::shared_ptr<ArrayData> pin;
      // The slot stores the variable's address in i, with kind Void as the reference marker, and
      // pin keeps alive any array that owns the element.
      Value* p = arg.Ref(c, &pin);
      slot.kind = Kind::Void;
      slot.i = reinterpret_cast<intptr_t>(p);
      slot.a = std::move(pin);
      break;
    }
    case Routine::Pass::Array: {
      const Type* t = r.paramTypes[k];
      Value v;
      arg.V(c, v);
      // An argument of exactly the parameter's type is assigned as is; any other is converted to
      // that type.
      if (SameType(arg.type, t)) AssignValue(slot, v, t);
      else StoreConverted(slot, v, t, arg.pos);
      c.Made(NewBytes(slot), arg.pos);
      break;
    }
    default: {
      Value v;
      arg.V(c, v);
      slot = std::move(v);
      break;
    }
  }
}

}  // namespace

Value* ScriptCall::Enter(Ctx& c, Frame& fr) {
  // Tick runs first, so every call passes through it before any other work.
  Tick(c, pos);
  const Routine& r = *routine;
  // The address of this local measures how deep the native stack has grown; falling below
  // stackFloor means it is nearly used up.
  const char probe = 0;
  if (c.depth >= c.maxDepth) TooDeep(c, r, pos, false);
  if (&probe < c.stackFloor) TooDeep(c, r, pos, true);
  // The caller's frame is kept so it can be put back on return.
  fr.saved = c.frame;
  // The arguments land in the frame, where measuring finds them; what the caller's
  // statement made before them may wait in its C++ locals until the call returns.
  fr.pending = c.made - c.stmtStart;  // never below: stmtStart only ever takes `made` or less
  // One slot for each parameter, local and result; fr.mark records the stack top so the frame can
  // be popped later.
  Value* f = c.stack.Push(r.slotTypes.size(), fr.mark);
  const size_t n = args.size();
  // Arguments are evaluated in order while c.frame is still the caller's, so their expressions see
  // the caller's variables.
  for (size_t k = 0; k < n; ++k) {
    Value& slot = f[k];
    switch (r.pass[k]) {
      case Routine::Pass::Int: { const int64_t v = args[k]->I(c); slot.kind = Kind::Integer; slot.i = v; break; }
      case Routine::Pass::Float: { const double v = args[k]->F(c); slot.kind = Kind::Float; slot.f = v; break; }
      case Routine::Pass::Bool: { const bool v = args[k]->B(c); slot.kind = Kind::Boolean; slot.b = v; break; }
      default: PassSlow(c, r, k, *args[k], slot); break;
    }
  }
  // Locals and the result, which follow the parameters, start at their type's default, with
  // Integer set directly.
  for (size_t k = n; k < r.slotTypes.size(); ++k) {
    const Type* t = r.slotTypes[k];
    if (t->kind == TypeKind::Integer) {
      f[k].kind = Kind::Integer;
      f[k].i = 0;
    } else {
      if (t->CopiesOnAssign()) c.Made(DefaultBytes(t), pos);
      InitValue(f[k], t);
    }
  }
  // For a nested routine, the link slot gets the frame of the enclosing routine, found from the
  // caller's frame by following frame pointers stored at the slots listed in linkPath.
  if (r.linkSlot >= 0) {
    Value* outer = c.frame;
    for (int l : linkPath) outer = reinterpret_cast<Value*>(outer[l].i);
    f[r.linkSlot].i = reinterpret_cast<intptr_t>(outer);
  }
  c.suspended += fr.pending;
  c.StatementStarts();
  // The depth and the frame change only after all arguments are in place.
  ++c.depth;
  c.frame = f;
  // The body's Flow is not needed here; the frame is returned still pushed so the caller can read
  // the result before Leave pops it.
  r.body->Exec(c);
  return f;
}

void ScriptCall::ReleaseLocals(Value* frame) const {
  // Only the slots listed in heapSlots are released.
  for (int k : routine->heapSlots) ReleaseValue(frame[k]);
}

int64_t ScriptCall::I(Ctx& c) {
  Frame fr;
  Value* f = Enter(c, fr);
  // The result is read before Leave, which pops the frame.
  const Value& res = f[routine->resultSlot];
  // A routine declared Integer is read directly; any other result is converted.
  const int64_t v = type->kind == TypeKind::Integer ? res.i : VariantToInt(res, pos);
  Leave(c, fr, 0);
  return v;
}

double ScriptCall::F(Ctx& c) {
  Frame fr;
  Value* f = Enter(c, fr);
  const Value& res = f[routine->resultSlot];
  const double v = type->kind == TypeKind::Float ? res.f : VariantToFloat(res, pos);
  Leave(c, fr, 0);
  return v;
}

bool ScriptCall::B(Ctx& c) {
  Frame fr;
  Value* f = Enter(c, fr);
  const bool v = VariantToBool(f[routine->resultSlot], pos);
  Leave(c, fr, 0);
  return v;
}

std::string ScriptCall::S(Ctx& c) {
  Frame fr;
  Value* f = Enter(c, fr);
  Value& res = f[routine->resultSlot];
  // A string result is moved out of its slot rather than copied, and its size is given to Leave.
  std::string v = res.kind == Kind::String ? std::move(res.s) : VariantToStr(res, pos);
  Leave(c, fr, StringBytes(v));
  return v;
}

void ScriptCall::V(Ctx& c, Value& out) {
  Frame fr;
  Value* f = Enter(c, fr);
  // A routine with no result slot yields an unassigned value.
  if (routine->resultSlot >= 0) out = std::move(f[routine->resultSlot]);
  else out = Value();
  Leave(c, fr, NewBytes(out));
}

// ---- native calls ---------------------------------------------------------------------

namespace {

std::string KindSetText(KindSet set) {
  std::string out;
  for (Kind k : {Kind::Boolean, Kind::Integer, Kind::Float, Kind::String, Kind::Array}) {
    if (set & KindBit(k)) {
      // Kinds are joined in a fixed order with " o ", for example Integer o String.
      if (!out.empty()) out += " o ";
      out += KindName(k);
    }
  }
  return out;
}

// Brings a run-time argument into its parameter's kind set, or refuses it.
void CheckArgument(Value& v, KindSet set, size_t index, const FunctionSpec& spec, const Pos& pos) {
  if (set & KindBit(v.kind)) return;
  // An Integer widens to Float when only Float is accepted.
  if (v.kind == Kind::Integer && (set & kFloat)) {
    v.f = static_cast<double>(v.i);
    v.kind = Kind::Float;
    return;
  }
  if (v.kind == Kind::Float && (set & kInteger)) {
    // A Float narrows by rounding half to even, so 2.5 gives 2 and 3.5 gives 4.
    v.i = RoundHalfEven(v.f);
    v.kind = Kind::Integer;
    return;
  }
  if (v.kind == Kind::Void) {
    // An unassigned value becomes the first zero value the set accepts, trying Integer, Float,
    // String, Boolean in that order.
    if (set & kInteger) { v = Value::Integer(0); return; }
    if (set & kFloat) { v = Value::Float(0); return; }
    if (set & kString) { v = Value::String(""); return; }
    if (set & kBoolean) { v = Value::Boolean(false); return; }
  }
  throw RunError{Doc("argumento ") + std::to_string(index + 1) + " de \"" + spec.name + Doc("\": se esperaba ") +
                     KindSetText(set) + Doc(" y se recibió ") + KindName(v.kind),
                 pos};
}

}  // namespace

Value* NativeCall::Invoke(Ctx& c, ValueStack::Mark& mark) {
  Tick(c, pos);
  const size_t n = args.size();
  // The native function sees n argument slots, and slot n receives its result.
  Value* slots = c.stack.Push(n + 1, mark);
  bool anyRef = false;
  for (size_t k = 0; k < n; ++k) {
    Value& slot = slots[k];
    switch (pass[k]) {
      case Pass::Int: { const int64_t v = args[k]->I(c); slot.kind = Kind::Integer; slot.i = v; break; }
      case Pass::Float:
      case Pass::IntAsFloat: { const double v = args[k]->F(c); slot.kind = Kind::Float; slot.f = v; break; }
      case Pass::Bool: { const bool v = args[k]->B(c); slot.kind = Kind::Boolean; slot.b = v; break; }
      case Pass::Str: { std::string v = args[k]->S(c); slot.kind = Kind::String; slot.s = std::move(v); break; }
      case Pass::Array: args[k]->V(c, slot); break;
      case Pass::Checked:
        // For a var parameter the function gets a copy of the variable's current value, and the
        // string bytes of that copy are counted.
        if (spec->params[k].byRef) {
          anyRef = true;
          const Value& var = *args[k]->Ref(c, nullptr);
          c.Made(var.s.size(), args[k]->pos);
          slot = var;
        } else {
          args[k]->V(c, slot);
        }
        CheckArgument(slot, spec->params[k].kinds, k, *spec, args[k]->pos);
        break;
    }
  }
  Value& result = slots[n];
  result.kind = Kind::Void;
  try {
    // A ScriptError from the function becomes a RunError at the call's position and keeps its
    // fatal flag.
    spec->fn(*c.engine, std::span<Value>(slots, n), result);
  } catch (const ScriptError& e) {
    throw RunError{e.what(), pos, e.Fatal()};
  }
  // What the function made: its result, and what it wrote to var parameters.
  c.Made(NewBytes(result), pos);
  if (anyRef) {
    // After the call, each var parameter's slot is written back into the variable, converted to
    // the variable's type, so the function's changes reach the script.
    for (size_t k = 0; k < n; ++k) {
      if (!spec->params[k].byRef) continue;
      std::shared_ptr<ArrayData> pin;
      Value* var = args[k]->Ref(c, &pin);
      StoreConverted(*var, slots[k], args[k]->type, args[k]->pos);
      c.Made(NewBytes(*var), args[k]->pos);
    }
  }
  if (!(spec->result & KindBit(result.kind))) {
    // An Integer result is widened when the function is declared to return Float.
    if (result.kind == Kind::Integer && (spec->result & kFloat)) {
      result.f = static_cast<double>(result.i);
      result.kind = Kind::Float;
    } else if (spec->result == kVoid) {
      // Anything a procedure returns is dropped.
      result = Value();
    } else {
      throw RunError{Doc("la función \"") + spec->name + Doc("\" devolvió un valor ") + KindName(result.kind) +
                         Doc(" y debe devolver ") + KindSetText(spec->result),
                     pos};
    }
  }
  // The slots are still pushed; the caller reads the result and then Done pops them.
  return slots;
}

int64_t NativeCall::I(Ctx& c) {
  ValueStack::Mark m;
  Value* slots = Invoke(c, m);
  const Value& r = slots[args.size()];
  // The result slot is at index args.size(), just past the arguments.
  const int64_t v = r.kind == Kind::Integer ? r.i : VariantToInt(r, pos);
  Done(c, slots, m);
  return v;
}

double NativeCall::F(Ctx& c) {
  ValueStack::Mark m;
  Value* slots = Invoke(c, m);
  const Value& r = slots[args.size()];
  const double v = r.kind == Kind::Float ? r.f : VariantToFloat(r, pos);
  Done(c, slots, m);
  return v;
}

bool NativeCall::B(Ctx& c) {
  ValueStack::Mark m;
  Value* slots = Invoke(c, m);
  const bool v = VariantToBool(slots[args.size()], pos);
  Done(c, slots, m);
  return v;
}

std::string NativeCall::S(Ctx& c) {
  ValueStack::Mark m;
  Value* slots = Invoke(c, m);
  Value& r = slots[args.size()];
  std::string v = r.kind == Kind::String ? std::move(r.s) : VariantToStr(r, pos);
  Done(c, slots, m);
  return v;
}

void NativeCall::V(Ctx& c, Value& out) {
  ValueStack::Mark m;
  Value* slots = Invoke(c, m);
  out = std::move(slots[args.size()]);
  Done(c, slots, m);
}

// ---- intrinsics -----------------------------------------------------------------------

namespace {

int64_t LengthOf(const Value& v, const Pos& pos) {
  if (v.kind == Kind::String) return static_cast<int64_t>(v.s.size());
  if (v.kind == Kind::Array) return v.a ? static_cast<int64_t>(v.a->items.size()) : 0;
  // An unassigned value, like a nil array, has length 0.
  if (v.kind == Kind::Void) return 0;
  throw RunError{Doc("\"Length\" no se aplica a un valor ") + KindName(v.kind), pos};
}

// The value of an argument without copying it when it is a variable.
const Value& Peek(Node& n, Ctx& c, Value& tmp) {
  if (n.IsLValue()) return *n.Ref(c, nullptr);
  n.V(c, tmp);
  return tmp;
}

}  // namespace

int64_t IntrinsicNode::I(Ctx& c) {
  Value tmp;
  switch (which) {
    case Intrinsic::Length: return LengthOf(Peek(*args[0], c, tmp), pos);
    case Intrinsic::High:
    case Intrinsic::Low: {
      const Value& v = Peek(*args[0], c, tmp);
      // For a string, Low is 1 and High is its length, so 'abc' gives 1..3.
      if (v.kind == Kind::String) return which == Intrinsic::High ? static_cast<int64_t>(v.s.size()) : 1;
      if (v.kind == Kind::Array || v.kind == Kind::Void) {
        const int64_t low = v.a ? v.a->low : 0;
        // High is low + length - 1, so an empty array starting at 0 gives High -1, as does an
        // unassigned value.
        return which == Intrinsic::Low ? low : low + LengthOf(v, pos) - 1;
      }
      throw RunError{Doc("\"High\" y \"Low\" no se aplican a un valor ") + KindName(v.kind), pos};
    }
    case Intrinsic::Ord: {
      const Value& v = Peek(*args[0], c, tmp);
      if (v.kind == Kind::String) {
        if (v.s.empty()) throw RunError{Doc("\"Ord\" de un texto vacío"), pos};
        // Ord of a string is its first byte, 0 to 255.
        return static_cast<unsigned char>(v.s[0]);
      }
      if (v.kind == Kind::Boolean) return v.b ? 1 : 0;
      if (v.kind == Kind::Integer) return v.i;
      throw RunError{Doc("\"Ord\" no se aplica a un valor ") + KindName(v.kind), pos};
    }
    case Intrinsic::Abs: {
      const int64_t v = args[0]->I(c);
      // Negation goes through unsigned arithmetic, so Abs(-9223372036854775808) stays
      // -9223372036854775808 without undefined behaviour.
      return v < 0 ? static_cast<int64_t>(0 - static_cast<uint64_t>(v)) : v;
    }
    case Intrinsic::Sqr: {
      const uint64_t v = static_cast<uint64_t>(args[0]->I(c));
      // The square wraps modulo 2^64 instead of overflowing.
      return static_cast<int64_t>(v * v);
    }
    // Any other intrinsic is evaluated through V and converted.
    default: {
      Value v;
      V(c, v);
      return VariantToInt(v, pos);
    }
  }
}

double IntrinsicNode::F(Ctx& c) {
  switch (which) {
    case Intrinsic::Abs:
      // Abs and Sqr read a Float argument directly only when the node's type is Float.
      if (type->kind == TypeKind::Float) return std::fabs(args[0]->F(c));
      break;
    case Intrinsic::Sqr:
      if (type->kind == TypeKind::Float) {
        const double v = args[0]->F(c);
        return v * v;
      }
      break;
    default: break;
  }
  if (type->kind == TypeKind::Integer) return static_cast<double>(I(c));
  Value v;
  V(c, v);
  return VariantToFloat(v, pos);
}

std::string IntrinsicNode::S(Ctx& c) {
  if (which == Intrinsic::Chr) {
    const int64_t code = args[0]->I(c);
    // Chr accepts codes from 0 to 255 only.
    if (code < 0 || code > 255) throw RunError{Doc("\"Chr\" fuera de rango: ") + std::to_string(code), pos};
    return std::string(1, static_cast<char>(code));
  }
  Value v;
  V(c, v);
  return VariantToStr(v, pos);
}

void IntrinsicNode::V(Ctx& c, Value& out) {
  switch (which) {
    case Intrinsic::Length:
    case Intrinsic::High:
    case Intrinsic::Low:
    case Intrinsic::Ord:
      out = Value::Integer(I(c));
      return;
    case Intrinsic::Chr:
      out = Value::String(S(c));
      return;
    case Intrinsic::Abs:
    case Intrinsic::Sqr: {
      if (type->kind == TypeKind::Integer) { out = Value::Integer(I(c)); return; }
      if (type->kind == TypeKind::Float) { out = Value::Float(F(c)); return; }
      // With a variant argument the kind is decided at run time: an integer stays an integer and
      // anything else is converted to Float.
      Value v;
      args[0]->V(c, v);
      if (v.kind == Kind::Integer) {
        const uint64_t u = static_cast<uint64_t>(v.i);
        out = Value::Integer(which == Intrinsic::Sqr ? static_cast<int64_t>(u * u) : (v.i < 0 ? static_cast<int64_t>(0 - u) : v.i));
      } else {
        const double f = VariantToFloat(v, pos);
        out = Value::Float(which == Intrinsic::Sqr ? f * f : std::fabs(f));
      }
      return;
    }
    case Intrinsic::Send:
    case Intrinsic::SendLn: {
      std::string text;
      if (!args.empty()) {
        Value tmp;
        // Past either ceiling the text is refused, so it is not spelled out further.
        text = ValueText(Peek(*args[0], c, tmp), std::min(c.memLimit, c.heldLimit));
      }
      // SendLn appends CR LF.
      if (which == Intrinsic::SendLn) text += "\r\n";
      try {
        c.engine->AppendOutput(text);
      } catch (const ScriptError& e) {
        throw RunError{e.what(), pos, e.Fatal()};
      }
      out = Value();
      return;
    }
    case Intrinsic::SetLength: {
      const int64_t n = args[1]->I(c);
      // A negative length is refused before the variable is touched.
      if (n < 0) throw RunError{Doc("\"SetLength\" con una longitud negativa: ") + std::to_string(n), pos};
      Value* p = args[0]->Ref(c, nullptr);
      // The string path is taken when the variable is declared String or currently holds a string.
      if (args[0]->type->kind == TypeKind::String || p->kind == Kind::String) {
        c.CheckSize(static_cast<size_t>(n), pos);
        // Counted before growing, so a long text past the ceiling is never made; the
        // buffer's own growth beyond the length after.
        const size_t before = p->s.capacity(), length = static_cast<size_t>(n);
        // For example, a capacity of 15 grown to 100 reports 85 bytes here.
        if (length > before) c.Made(length - before, pos);
        p->kind = Kind::String;
        // New characters are spaces.
        p->s.resize(length, ' ');
        if (p->s.capacity() > std::max(before, length)) c.Made(p->s.capacity() - std::max(before, length), pos);
      } else {
        const Type* t = args[0]->type;
        // The element type comes from the declared array type, then from the existing data, and
        // otherwise is Variant.
        const Type* elem = t->kind == TypeKind::Array ? t->elem : (p->a ? p->a->elem : nullptr);
        if (!elem) elem = &kVariantType;
        // The length is checked against the limit before it is cast to size_t.
        if (static_cast<uint64_t>(n) > c.memLimit / sizeof(Value)) c.OutOfMemory(pos);
        const size_t length = static_cast<size_t>(n);
        // A shared array is copied first, as dynamic arrays are on resizing (only the
        // elements that stay).
        if (!p->a || p->a.use_count() > 1) {
          auto data = std::make_shared<ArrayData>();
          if (p->a) {
            const auto& from = p->a->items;
            data->low = p->a->low;
            data->items.assign(from.begin(), from.begin() + static_cast<ptrdiff_t>(std::min(from.size(), length)));
          }
          data->elem = elem;
          p->a = std::move(data);
          c.Made(NewBytes(*p), pos);
        }
        p->kind = Kind::Array;
        const size_t old = p->a->items.size(), oldCapacity = p->a->items.capacity();
        if (length > old) {
          // Each new element counts a slot plus its default contents; a product that would
          // overflow is reported as SIZE_MAX instead of a wrapped number.
          const size_t each = sizeof(Value) + DefaultBytes(elem);
          c.Made(each != 0 && length - old > SIZE_MAX / each ? SIZE_MAX : (length - old) * each, pos);
        }
        auto& items = p->a->items;
        items.resize(length);
        // New elements start at the element type's default, and shrinking simply drops the tail.
        for (size_t k = old; k < items.size(); ++k) InitValue(items[k], elem);
        if (items.capacity() > std::max(oldCapacity, length))
          c.Made((items.capacity() - std::max(oldCapacity, length)) * sizeof(Value), pos);
      }
      out = Value();
      return;
    }
    case Intrinsic::Inc:
    case Intrinsic::Dec: {
      // The step defaults to 1 and is evaluated before the variable is located.
      const int64_t by = args.size() > 1 ? args[1]->I(c) : 1;
      Value* p = args[0]->Ref(c, nullptr);
      // An unassigned variable counts as 0, so Inc on it gives 1.
      if (p->kind == Kind::Void) p->kind = Kind::Integer, p->i = 0;
      if (p->kind != Kind::Integer)
        throw RunError{Doc("\"Inc\" y \"Dec\" necesitan un Integer y el valor es ") + KindName(p->kind), pos};
      const uint64_t u = static_cast<uint64_t>(p->i), ub = static_cast<uint64_t>(by);
      // The step wraps like the other integer arithmetic.
      const int64_t moved = static_cast<int64_t>(which == Intrinsic::Inc ? u + ub : u - ub);
      // A subrange variable is checked before the store, so a failed check leaves it unchanged.
      if (args[0]->type->isRange) CheckRange(args[0]->type, moved, pos);
      p->i = moved;
      out = Value();
      return;
    }
    case Intrinsic::Include:
    case Intrinsic::Exclude: {
      Value v;
      args[1]->V(c, v);
      Value* p = args[0]->Ref(c, nullptr);
      // Sets are shared between variables, so a changed set is a new one.
      std::vector<Value> items = Members(*p);
      if (which == Intrinsic::Include) {
        // The size is checked before the value is added.
        c.CheckSize((items.size() + 1) * sizeof(Value), pos);
        items.push_back(std::move(v));
      } else {
        std::vector<Value> one{std::move(v)};
        // The value to remove goes through MakeSet with the set's element type, and a member is
        // dropped when SetLess orders it neither before nor after that value.
        auto gone = MakeSet(std::move(one), args[0]->type->elem, pos);
        std::erase_if(items, [&](const Value& m) {
          return !SetLess(m, gone->items[0]) && !SetLess(gone->items[0], m);
        });
      }
      p->a = MakeSet(std::move(items), args[0]->type->elem, pos);
      p->kind = Kind::Array;
      // The new set is counted as newly made memory.
      c.Made(NewBytes(*p), pos);
      out = Value();
      return;
    }
  }
}

}  // namespace pel::script
