// The compiler: a recursive-descent parser that type-checks as it goes and builds the
// typed node tree directly. Names are resolved to frame slots here, so running a program
// never looks a name up. Each parse function carries its grammar rule.
#include <pthread.h>

#include <algorithm>

#include <unordered_map>

#include "scripting/engine/Nodes.h"
#include "scripting/engine/Program.h"
#include "support/Encoding.h"

namespace pel::script {

// Owns everything a compiled program needs. The Type and Routine objects are held through
// unique_ptr, so the raw pointers that symbols and nodes keep stay valid as the vectors grow.
// `globalTypes` has one entry per script global, in slot order; Run sizes its globals vector from
// it and initialises each slot from its type before `main` executes.
struct ProgramImpl {
  std::vector<std::unique_ptr<Type>> types;
  std::vector<std::unique_ptr<Routine>> routines;
  // Indexed by the slot of every Base::Global symbol: NewVar appends here whenever a variable is
  // declared outside a routine. That includes hidden "with" slots, "for var" counters and handler
  // variables at top level.
  std::vector<const Type*> globalTypes;
  std::unique_ptr<BlockStmt> main;
};

namespace {

// Counted by NestGuard in ParseStatement, ParseExpression and ParseFactor, so each level of source
// nesting costs at least one unit. Source nested deeper than this fails with a compile error
// instead of running the recursive parser out of machine stack.
constexpr int kMaxNesting = 200;  // expression and statement nesting the parser accepts
// Left-nested operator chains such as a + b + c are parsed by a loop, not by recursion, so
// NestGuard never sees them. MakeBinary compares the node tree's depth with this limit instead,
// since running such a tree recurses once per operator.
constexpr int kMaxExpressionDepth = 2000;  // operator chains

// What a name in a scope stands for. `k` selects which fields matter. Var uses base, slot, type,
// level and readOnly. Const uses type and value. Routine uses routine. TypeName uses type.
struct Symbol {
  enum class K { Var, Const, Routine, TypeName } k = K::Var;
  Base base = Base::Local;
  // The index in the frame (the routine's slotTypes), in the script globals (globalTypes) or in
  // the host's globals, depending on `base`.
  int slot = 0;
  const Type* type = nullptr;
  // The folded value of a constant. ParseDesignator turns it into a fresh literal node at each use
  // through LiteralFor.
  Value value;              // constants
  Routine* routine = nullptr;
  bool readOnly = false;    // constant parameters
  // Compared with Level() by IsOuter. Globals keep 0, and they are never outer anyway because
  // their base is not Local or RefParam.
  int level = 0;            // locals: the nesting level of their routine (1 at the top)
};

// Keys are upper case because every lookup uses a token's key or UpperAscii. Every integer name
// maps to kIntType and every float name to kFloatType, so a BYTE variable has exactly the type of
// an INTEGER one. CHAR names the string type, which matches Chr producing a String.
const std::unordered_map<std::string, const Type*>& BuiltinTypes() {
  static const std::unordered_map<std::string, const Type*> table = {
      {"INTEGER", &kIntType},   {"INT64", &kIntType},      {"LONGINT", &kIntType},   {"CARDINAL", &kIntType},
      {"WORD", &kIntType},      {"BYTE", &kIntType},       {"SMALLINT", &kIntType},  {"SHORTINT", &kIntType},
      {"LONGWORD", &kIntType},  {"FLOAT", &kFloatType},    {"REAL", &kFloatType},    {"DOUBLE", &kFloatType},
      {"EXTENDED", &kFloatType}, {"SINGLE", &kFloatType},  {"CURRENCY", &kFloatType}, {"TDATETIME", &kFloatType},
      {"TDATE", &kFloatType},   {"TTIME", &kFloatType},    {"STRING", &kStrType},    {"CHAR", &kStrType},
      {"ANSISTRING", &kStrType}, {"ANSICHAR", &kStrType},  {"WIDESTRING", &kStrType}, {"BOOLEAN", &kBoolType},
      {"VARIANT", &kVariantType}, {"EXCEPTION", &kExceptionType},
  };
  return table;
}

// Names the compiler handles itself in ParseIntrinsic, where it can check var arguments and
// type-name arguments. ParseDesignator consults this table only after with-fields, script symbols
// and host globals, so a script's own declaration of the same name hides an intrinsic.
const std::unordered_map<std::string, Intrinsic>& Intrinsics() {
  static const std::unordered_map<std::string, Intrinsic> table = {
      {"LENGTH", Intrinsic::Length}, {"HIGH", Intrinsic::High}, {"LOW", Intrinsic::Low},
      {"ORD", Intrinsic::Ord},       {"CHR", Intrinsic::Chr},   {"ABS", Intrinsic::Abs},
      {"SQR", Intrinsic::Sqr},       {"SEND", Intrinsic::Send}, {"SENDLN", Intrinsic::SendLn},
      {"SETLENGTH", Intrinsic::SetLength}, {"INC", Intrinsic::Inc}, {"DEC", Intrinsic::Dec},
      {"INCLUDE", Intrinsic::Include}, {"EXCLUDE", Intrinsic::Exclude},
  };
  return table;
}

// Constants the standard functions take (FloatToStrF's formats).
const std::unordered_map<std::string, int64_t>& BuiltinConstants() {
  // ParseDesignator tries this table last, so a script symbol, host global, intrinsic or library
  // function of the same name takes precedence over these constants.
  static const std::unordered_map<std::string, int64_t> table = {
      {"FFGENERAL", 0}, {"FFEXPONENT", 1}, {"FFFIXED", 2}, {"FFNUMBER", 3}, {"FFCURRENCY", 4},
  };
  return table;
}

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// One Compiler serves one Program::Build. It keeps one token of lookahead in tok_, a stack of
// scopes and the routine being compiled. Any error is thrown as CompileError from whatever depth
// it is found, so compilation stops at the first error.
class Compiler {
 public:
  // The initialiser list builds the lexer over the engine's text. The body then records host
  // globals, prepares the folding context and reads the first token, so tok_ is valid before
  // CompileProgram starts.
  Compiler(ScriptEngine& engine, ProgramImpl& prog) : engine_(engine), prog_(prog), lex_(engine.ProgramText()) {
    // Host globals are keyed by their upper-cased names, so scripts refer to them in any case.
    // Declare consults this map to refuse top-level redeclarations, and ParseDesignator uses it to
    // resolve them.
    for (int k = 0; k < engine.GlobalCount(); ++k) hostIndex_.emplace(UpperAscii(engine.GlobalName(k)), k);
    foldCtx_.engine = &engine;
    // foldCtx_ is used only to evaluate constant nodes during compilation (ConstValue, Fold,
    // ConstIntOf). It gets a far larger step budget than the 256 Run starts with.
    foldCtx_.budget = 1 << 30;
    foldCtx_.memLimit = engine.MemoryLimit();
    Next();
  }

  // program = { declaration | statement [ ";" ] } [ "." ]
  // declaration = varSection | constSection | typeSection | routine
  void CompileProgram() {
    // Top-level statements and the initialisers of top-level var sections go into this block in
    // source order. Run executes it as the program's body.
    prog_.main = std::make_unique<BlockStmt>();
    // The outermost scope holds the globals, top-level constants, types and routines. Declare
    // treats scopes_.size() == 1 as top level when it checks for clashes with host globals.
    scopes_.emplace_back();
    while (tok_.kind != Tok::Eof) {
      switch (tok_.kind) {
        // At top level InRoutine() is false, so ParseVarDecl emits an InitVarStmt for each
        // variable into the main list. A global is then initialised where its declaration stands
        // among the statements.
        case Tok::KwVar: ParseVarSection(prog_.main->list, true); break;
        case Tok::KwConst: ParseConstSection(); break;
        case Tok::KwType: ParseTypeSection(); break;
        case Tok::KwProcedure:
        case Tok::KwFunction: ParseRoutine(); break;
        case Tok::Semicolon: Next(); break;
        // A dot must be the last token: anything after it fails in Expect(Tok::Eof).
        case Tok::Dot: Next(); Expect(Tok::Eof); break;
        default: {
          StmtP s = ParseStatement();
          if (s) prog_.main->list.push_back(std::move(s));
          // The dot is left for the loop's Dot case, so a final "end." needs no semicolon before
          // it.
          if (tok_.kind == Tok::Dot) break;
          // Top-level statements must be separated by semicolons, except before the closing dot or
          // the end of the text.
          if (tok_.kind != Tok::Eof) Expect(Tok::Semicolon);
        }
      }
    }
    // This runs only after the whole text is parsed, so a forward declaration may be completed
    // anywhere later. ParseRoutine, however, looks for the forward symbol only in the current
    // innermost scope, so the body must be in the same scope.
    for (auto& r : prog_.routines)
      if (!r->defined) Fail(Doc("la rutina ") + Quote(r->name) + Doc(" se declaró con forward y no se definió"), r->pos);
  }

 private:
  // ---- tokens -------------------------------------------------------------------------

  void Next() { tok_ = lex_.Next(); }
  // Copies the whole Lexer so that looking one token past tok_ consumes nothing. The cost is one
  // lexer copy per call, and ParseVarSection may call it twice per check.
  Tok PeekKind() {
    Lexer copy = lex_;
    return copy.Next().kind;
  }
  // Build catches this exception and turns it into a single compile message with its position.
  [[noreturn]] void Fail(const std::string& text, Pos pos) { throw CompileError{text, pos}; }
  // An identifier is quoted by its own text; any other token is shown by its token name.
  [[noreturn]] void Unexpected(const std::string& wanted) {
    std::string found = TokName(tok_.kind);
    if (tok_.kind == Tok::Ident) found = Quote(tok_.text);
    Fail(Doc("se esperaba ") + wanted + Doc(" y se encontró ") + found, tok_.pos);
  }
  void Expect(Tok kind) {
    if (tok_.kind != kind) Unexpected(TokName(kind));
    Next();
  }
  bool Accept(Tok kind) {
    if (tok_.kind != kind) return false;
    Next();
    return true;
  }
  Token ExpectIdent() {
    if (tok_.kind != Tok::Ident) Unexpected(Doc("un identificador"));
    Token t = tok_;
    Next();
    return t;
  }

  // Counts the active parse frames of the guarded functions. The destructor gives the unit back on
  // return, so nesting_ measures only the depth currently open, not the total number of calls.
  struct NestGuard {
    Compiler& c;
    NestGuard(Compiler& comp, Pos pos) : c(comp) {
      if (++c.nesting_ > kMaxNesting) c.Fail(Doc("anidamiento demasiado profundo"), pos);
    }
    ~NestGuard() { --c.nesting_; }
  };

  // ---- scopes and symbols -------------------------------------------------------------

  bool InRoutine() const { return routine_ != nullptr; }

  // Searches from the innermost scope outward, so an inner declaration shadows an outer one. Keys
  // are upper case, as tokens' keys are.
  const Symbol* Lookup(const std::string& key) const {
    for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
      auto f = it->find(key);
      if (f != it->end()) return &f->second;
    }
    return nullptr;
  }

  // Refuses three clashes. The first is a name already in the innermost scope. The second, at top
  // level only, is a host global's name. The third is the current routine's own name in its
  // parameter scope (routineScope_ + 1 scopes open), which ParseSimpleStatement reads as Result
  // when ":=" follows it.
  void Declare(const Token& name, Symbol sym) {
    if (scopes_.back().count(name.key) || (scopes_.size() == 1 && hostIndex_.count(name.key)) ||
        (routine_ && scopes_.size() == routineScope_ + 1 && UpperAscii(routine_->name) == name.key))
      Fail(Doc("identificador redeclarado: ") + Quote(name.text), name.pos);
    scopes_.back().emplace(name.key, std::move(sym));
  }

  // A new variable of the current routine (or a global at top level).
  Symbol NewVar(const Type* t) {
    // Slot numbers only grow: a variable declared in an inner list, "for var" or a "with" gets its
    // own slot even after its scope closes. A frame therefore has room for every variable its
    // routine declares anywhere.
    Symbol s;
    s.k = Symbol::K::Var;
    s.type = t;
    // Inside a routine the slots follow the parameters, result and link slots that ParseRoutine
    // reserved first. Example: a level-2 function with two parameters has slots 0–1 for them, 2
    // for Result, 3 for the link, and its first local gets 4.
    if (InRoutine()) {
      s.base = Base::Local;
      s.level = routine_->level;
      s.slot = static_cast<int>(routine_->slotTypes.size());
      routine_->slotTypes.push_back(t);
    } else {
      s.base = Base::Global;
      s.slot = static_cast<int>(prog_.globalTypes.size());
      prog_.globalTypes.push_back(t);
    }
    return s;
  }

  // 0 at top level; a routine's level counts from 1 for those declared at top level.
  int Level() const { return routine_ ? routine_->level : 0; }

  // A local of an enclosing routine (seen from a routine declared inside it).
  bool IsOuter(const Symbol& s) const {
    // Only frame-based symbols can be outer. Globals, host globals and GlobalRef slots are reached
    // the same way from every level.
    return (s.base == Base::Local || s.base == Base::RefParam) && s.level < Level();
  }

  // The link slots that lead from the running frame (at Level()) to the frame of `level`.
  std::vector<int> LinksTo(int level) const {
    // Example: code running at level 3 that reads a level-1 local gets two hops. The first is the
    // link slot of the level-3 routine (routineStack_[2]), which leads to the level-2 frame. The
    // second is that frame's link slot (routineStack_[1]), which leads to the level-1 frame.
    std::vector<int> links;
    for (int l = Level(); l > level; --l) links.push_back(routineStack_[static_cast<size_t>(l - 1)]->linkSlot);
    return links;
  }

  // Chooses the cheapest node for the access. Locals of enclosing routines go through OuterVarNode
  // and its link path. Plain Integer and Float locals and globals get typed slot nodes. Everything
  // else gets a VarNode specialised by its base.
  NodeP VarNodeFor(const Symbol& s, Pos pos) {
    NodeP n;
    if (IsOuter(s)) {
      auto o = std::make_unique<OuterVarNode>();
      o->links = LinksTo(s.level);
      o->slot = s.slot;
      // The outer slot holds a var parameter, so the access goes through the reference stored
      // there rather than the slot itself.
      o->viaRef = s.base == Base::RefParam;
      o->type = s.type;
      o->pos = pos;
      return o;
    }
    // Only direct Local or Global slots take this path; a RefParam Integer goes through the
    // generic VarNode below.
    if (s.type->kind == TypeKind::Integer && (s.base == Base::Local || s.base == Base::Global)) {
      if (s.base == Base::Local) n = std::make_unique<IntVarNode<Base::Local>>(s.slot);
      else n = std::make_unique<IntVarNode<Base::Global>>(s.slot);
      n->type = s.type;  // a subrange stays one, for the checks of what is stored
      n->pos = pos;
      return n;
    }
    if (s.type->kind == TypeKind::Float && (s.base == Base::Local || s.base == Base::Global)) {
      if (s.base == Base::Local) n = std::make_unique<FloatVarNode<Base::Local>>(s.slot);
      else n = std::make_unique<FloatVarNode<Base::Global>>(s.slot);
      n->pos = pos;
      return n;
    }
    switch (s.base) {
      case Base::Local: n = std::make_unique<VarNode<Base::Local>>(s.slot); break;
      case Base::Global: n = std::make_unique<VarNode<Base::Global>>(s.slot); break;
      case Base::Host: n = std::make_unique<VarNode<Base::Host>>(s.slot); break;
      case Base::RefParam: n = std::make_unique<VarNode<Base::RefParam>>(s.slot); break;
      case Base::GlobalRef: n = std::make_unique<VarNode<Base::GlobalRef>>(s.slot); break;
    }
    n->type = s.type;
    n->pos = pos;
    return n;
  }

  // Every record, set, array and subrange written in the source gets its own Type here. Whether
  // two separately written types compare as the same is up to SameType.
  const Type* NewType(Type t) {
    prog_.types.push_back(std::make_unique<Type>(std::move(t)));
    return prog_.types.back().get();
  }

  // ---- types --------------------------------------------------------------------------

  // type = typeName | subrange | "array" [ "[" indexType { "," indexType } "]" ] "of" type
  //      | record | "set" "of" type
  // subrange = constSimpleExpression ".." constSimpleExpression   (integers or characters)
  // indexType = subrange | typeName   (of a subrange type)
  // record = "record" { fieldDecl } "end"
  // fieldDecl = ident { "," ident } ":" type [ ";" ]
  const Type* ParseType(const std::string& declaredName = std::string()) {
    // Fields are read until END, and a semicolon after the last field is optional. A field's type
    // can be any type, including another record.
    if (tok_.kind == Tok::KwRecord) {
      Type rec{TypeKind::Record};
      rec.name = declaredName;
      Next();
      while (tok_.kind != Tok::KwEnd) {
        // Several names may share one type ("x, y: Float"); each name becomes its own field with
        // that type.
        std::vector<Token> names{ExpectIdent()};
        while (Accept(Tok::Comma)) names.push_back(ExpectIdent());
        Expect(Tok::Colon);
        const Type* ft = ParseType();
        for (const Token& n : names) {
          // FieldIndex looks fields up by key, so a duplicate differing only in letter case is
          // refused too.
          if (rec.FieldIndex(n.key) >= 0) Fail(Doc("campo repetido: ") + Quote(n.text), n.pos);
          rec.fields.push_back(Field{n.text, n.key, ft});
        }
        // Without a semicolon the field list must end here; Expect(Tok::KwEnd) reports anything
        // else.
        if (!Accept(Tok::Semicolon)) break;
      }
      Expect(Tok::KwEnd);
      return NewType(std::move(rec));
    }
    // Only elements of kind Integer, String, Boolean or Variant are accepted. Subranges pass
    // through their kind, while Float, record, array and set elements are refused.
    if (tok_.kind == Tok::KwSet) {
      const Pos at = tok_.pos;
      Next();
      Expect(Tok::KwOf);
      const Type* elem = ParseType();
      const TypeKind k = elem->kind;
      if (k != TypeKind::Integer && k != TypeKind::String && k != TypeKind::Boolean && k != TypeKind::Variant)
        Fail(Doc("un conjunto no admite elementos ") + elem->Name(), at);
      return NewType(Type{TypeKind::Set, elem});
    }
    // With no brackets the result is a dynamic array (bounds 0..-1, not static). Each bracketed
    // dimension comes either from a named subrange type or from a written subrange.
    if (tok_.kind == Tok::KwArray) {
      const Pos at = tok_.pos;
      Next();
      struct Dimension {
        int64_t lo, hi;
        const Type* chars;  // a character subrange, or nullptr
      };
      std::vector<Dimension> ranges;
      // Each comma-separated index type adds one dimension; the dimensions are nested after the
      // element type has been parsed.
      if (Accept(Tok::LBracket)) {
        do {
          // Overwritten on both branches below.
          Dimension d{0, -1, nullptr};
          // NamedType returns kVoidType for a name it does not know, so an unknown index type is
          // reported as an unknown type rather than as an unknown identifier.
          if (const Type* named = NamedType(); named) {
            const Token name = tok_;
            Next();
            // The token is consumed before the checks, so these messages point at the name itself.
            if (named == &kVoidType) Fail(Doc("tipo desconocido: ") + Quote(name.text), name.pos);
            if (!named->isRange) Fail(Doc("tipo de índice no válido: ") + named->Name(), name.pos);
            // `chars` records a character subrange, so ParseDesignator later requires its indexes
            // to be characters and converts them through CharIndexNode.
            d = Dimension{named->low, named->high, named->kind == TypeKind::String ? named : nullptr};
          } else {
            const Type* r = ParseSubrange(std::string(), Doc("límites de matriz no válidos"));
            d = Dimension{r->low, r->high, r->kind == TypeKind::String ? r : nullptr};
          }
          // In unsigned arithmetic: bounds far apart overflow a signed difference.
          if (static_cast<uint64_t>(d.hi) - static_cast<uint64_t>(d.lo) >= (uint64_t{1} << 24))
            Fail(Doc("matriz estática demasiado grande"), at);
          // Reaching here, lo <= hi holds (ParseSubrange or the named subrange type already
          // refused reversed bounds), so the unsigned difference is the element count minus one.
          // Example: [1..10] gives 9. Bounds from -2^63 to 2^63 - 1 give 2^64 - 1 and are refused
          // above instead of overflowing.
          ranges.push_back(d);
        } while (Accept(Tok::Comma));
        Expect(Tok::RBracket);
      }
      Expect(Tok::KwOf);
      const Type* t = ParseType();
      // No bracket part: a dynamic array of t, sized at run time.
      if (ranges.empty()) return NewType(Type{TypeKind::Array, t, false, 0, -1});
      // Built from the last dimension outward. array[1..2, 1..3] of T becomes array[1..2] of
      // array[1..3] of T, so indexing one dimension at a time yields the next array.
      for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
        Type dim{TypeKind::Array, t, true, it->lo, it->hi};
        dim.index = it->chars;
        t = NewType(std::move(dim));
      }
      return t;
    }
    // A subrange must be recognised before ExpectIdent, because its first token may be an
    // identifier naming a constant.
    if (StartsSubrange()) return ParseSubrange(declaredName, std::string());
    const Token name = ExpectIdent();
    // Script type names are tried before the builtin ones, so a script type named like a builtin
    // one hides it.
    if (const Symbol* s = Lookup(name.key); s && s->k == Symbol::K::TypeName) return s->type;
    auto it = BuiltinTypes().find(name.key);
    if (it == BuiltinTypes().end()) Fail(Doc("tipo desconocido: ") + Quote(name.text), name.pos);
    return it->second;
  }

  // The type the current token names, when it is an identifier that names one (a constant
  // or a function there starts a subrange instead); nullptr otherwise.
  const Type* NamedType() {
    // Identifiers only; any other token cannot name a type.
    if (tok_.kind != Tok::Ident) return nullptr;
    // A script symbol decides on its own: a variable, constant or routine yields nullptr, so the
    // caller parses a subrange expression that starts with it.
    if (const Symbol* s = Lookup(tok_.key)) return s->k == Symbol::K::TypeName ? s->type : nullptr;
    auto it = BuiltinTypes().find(tok_.key);
    if (it != BuiltinTypes().end()) return it->second;
    // An unknown name is taken for a type, to be reported as one.
    const bool value = Intrinsics().count(tok_.key) || BuiltinConstants().count(tok_.key) ||
                       hostIndex_.count(tok_.key) || FindNative(tok_.key);
    // Example: for "array[N..M]" with N a host global, `value` is true and the bounds are parsed
    // as an expression. For an unknown name the void type is returned, and callers report it as an
    // unknown type.
    return value ? nullptr : &kVoidType;
  }

  // True for the tokens that can start a constant expression, and for identifiers that do not name
  // a type.
  bool StartsSubrange() {
    switch (tok_.kind) {
      case Tok::IntLit: case Tok::FloatLit: case Tok::StrLit: case Tok::Minus: case Tok::Plus: case Tok::LParen:
      case Tok::KwTrue: case Tok::KwFalse: case Tok::KwNot:
        return true;
      case Tok::Ident: return NamedType() == nullptr;
      default: return false;
    }
  }

  // A subrange's bounds are simple expressions: "var d: 1..31 = 5" gives 5 to d.
  // `reversedText` names what a lower bound above the upper one spoils (static arrays keep
  // their own message); empty for a subrange type.
  const Type* ParseSubrange(const std::string& declaredName, const std::string& reversedText) {
    // The bounds are simple expressions, so a comparison operator stops them. A full expression
    // would swallow "= 5" in "var d: 1..31 = 5" as a comparison.
    const Pos at = tok_.pos;
    NodeP lo = ParseSimpleExpression();
    const Value a = ConstValue(*lo, Doc("se esperaba una expresión constante"));
    Expect(Tok::DotDot);
    NodeP hi = ParseSimpleExpression();
    const Value b = ConstValue(*hi, Doc("se esperaba una expresión constante"));
    // The kind comes from the lower bound; a bound of the other kind is refused below.
    Type range{a.kind == Kind::String ? TypeKind::String : TypeKind::Integer};
    range.isRange = true;
    range.name = declaredName;
    // Checks each bound: a string bound must be a single character, and any bound that is neither
    // Integer nor String (a Float, for example) is refused.
    for (const auto& [v, node] : {std::pair<const Value&, Node*>{a, lo.get()}, {b, hi.get()}}) {
      if (v.kind == Kind::String && v.s.size() != 1)
        Fail(Doc("un límite de subrango debe ser un solo carácter"), node->pos);
      if (v.kind != Kind::Integer && v.kind != Kind::String)
        Fail(Doc("un subrango no admite límites ") + node->type->Name(), node->pos);
    }
    // Example: 1..'z' fails here, after each bound on its own has passed.
    if (a.kind != b.kind)
      Fail(Doc("los límites del subrango son de tipos distintos: ") + lo->type->Name() + " y " + hi->type->Name(), hi->pos);
    // Character bounds are stored by their byte value, so 'a'..'z' becomes low 97, high 122, and
    // ordinal comparisons treat both kinds alike.
    range.low = a.kind == Kind::String ? static_cast<unsigned char>(a.s[0]) : a.i;
    range.high = b.kind == Kind::String ? static_cast<unsigned char>(b.s[0]) : b.i;
    // Equal bounds are accepted, giving a subrange of one value.
    if (range.low > range.high) {
      if (!reversedText.empty()) Fail(reversedText, at);
      Fail(Doc("límites de subrango no válidos: ") + OrdinalText(&range, range.low) + Doc(" es mayor que ") +
               OrdinalText(&range, range.high),
           at);
    }
    // Every subrange gets a fresh Type, named after the type section entry when there is one.
    return NewType(std::move(range));
  }

  // Evaluates a node already marked constant in foldCtx_. No script variable can be read this way,
  // because only constant nodes get here.
  Value ConstValue(Node& e, const std::string& failText) {
    if (!e.isConst) Fail(failText, e.pos);
    Value v;
    e.V(foldCtx_, v);
    return v;
  }

  // ---- declarations -------------------------------------------------------------------

  // varSection = "var" varDecl { varDecl }
  // varDecl = ident { "," ident } ( ":" type [ ( ":=" | "=" ) expression ] | ":=" expression ) ";"
  void ParseVarSection(std::vector<StmtP>& init, bool section) {
    // `section` is true for the var sections at top level and at the head of a routine. For those,
    // the loop keeps going while the next tokens are "ident :" or "ident ,". Example: in "var a:
    // Integer; b := 2;" the section ends at b, and "b := 2" is compiled as an assignment
    // statement.
    Expect(Tok::KwVar);
    do {
      // Only a section at the head of a routine takes the routine path; a top-level section still
      // emits InitVarStmt for each variable.
      ParseVarDecl(init, section && InRoutine());
      Expect(Tok::Semicolon);
    } while (section && tok_.kind == Tok::Ident && (PeekKind() == Tok::Colon || PeekKind() == Tok::Comma));
  }

  // The type comes after ":" or, without one, from the initialiser after ":=". `routineSection` is
  // true only for the var sections at the head of a routine body.
  void ParseVarDecl(std::vector<StmtP>& init, bool routineSection = false) {
    std::vector<Token> names{ExpectIdent()};
    while (Accept(Tok::Comma)) names.push_back(ExpectIdent());
    const Type* t = nullptr;
    NodeP value;
    Pos valuePos = tok_.pos;
    // With a type, an initialiser may follow after either ":=" or "=".
    if (Accept(Tok::Colon)) {
      t = ParseType();
      if (tok_.kind == Tok::Assign || tok_.kind == Tok::Eq) {
        Next();
        valuePos = tok_.pos;
        value = ParseExpression();
      }
    } else if (tok_.kind == Tok::Assign) {
      Next();
      valuePos = tok_.pos;
      value = ParseExpression();
      // Type inference: "var n := 3" makes n an Integer, and "var s := 'a'" makes s a String.
      t = value->type;
      if (t->kind == TypeKind::Void) Fail(Doc("la expresión no tiene valor"), valuePos);
    } else {
      Unexpected("\":\"");
    }
    // "var a, b: Integer = 1" is refused, because the initialiser node is moved into a single
    // assignment and cannot serve two variables.
    if (value && names.size() > 1) Fail(Doc("solo se puede inicializar una variable a la vez"), valuePos);
    for (const Token& n : names) {
      Symbol s = NewVar(t);
      Declare(n, s);
      // Head-of-routine variables only get their initialiser assignment, placed in the body before
      // the compound statement.
      if (routineSection) {
        // Entering the routine already gave the variable its default value.
        if (value) init.push_back(MakeAssign(VarNodeFor(s, n.pos), std::move(value), valuePos));
        continue;
      }
      // Each time the declaration is reached the variable starts afresh.
      auto initStmt = std::make_unique<InitVarStmt>();
      initStmt->target = VarNodeFor(s, n.pos);
      initStmt->vtype = t;
      initStmt->pos = n.pos;
      init.push_back(std::move(initStmt));
      // The assignment follows its InitVarStmt, so the variable is reset and then given its value
      // each time the declaration is reached.
      if (value) init.push_back(MakeAssign(VarNodeFor(s, n.pos), std::move(value), valuePos));
    }
  }

  // constSection = "const" constDecl { constDecl }
  // constDecl = ident [ ":" type ] "=" constExpression ";"
  void ParseConstSection() {
    // A constant may state a type; otherwise it takes its expression's type. Its value is folded
    // now, so later uses become literals.
    Expect(Tok::KwConst);
    // The section continues while the next token is an identifier.
    do {
      const Token name = ExpectIdent();
      const Type* t = nullptr;
      if (Accept(Tok::Colon)) t = ParseType();
      if (tok_.kind != Tok::Eq && tok_.kind != Tok::Assign) Unexpected("\"=\"");
      Next();
      NodeP e = ParseExpression();
      Symbol s;
      s.k = Symbol::K::Const;
      // The declared type wins. Example: "const K: Float = 2" gives K the Float type even though 2
      // is an Integer.
      s.type = t ? t : e->type;
      if (t) CheckAssignable(t, *e, e->pos);
      s.value = ConstValue(*e, Doc("se esperaba una expresión constante"));
      // A typed subrange constant must lie inside its subrange: "const D: 1..31 = 40" fails here.
      if (t) CheckConstFits(t, s.value, e->pos);
      // Stores the Integer as a Float, so LiteralFor later builds a FloatLit and K's uses compute
      // in Float.
      if (t && t->kind == TypeKind::Float && s.value.kind == Kind::Integer) s.value = Value::Float(static_cast<double>(s.value.i));
      Declare(name, std::move(s));
      Expect(Tok::Semicolon);
    } while (tok_.kind == Tok::Ident);
  }

  // typeSection = "type" ident "=" type ";" { ident "=" type ";" }
  void ParseTypeSection() {
    // Each entry's type is parsed before its name is declared, so a type cannot refer to itself:
    // the name is still unknown inside its own definition.
    Expect(Tok::KwType);
    do {
      const Token name = ExpectIdent();
      Expect(Tok::Eq);
      Symbol s;
      s.k = Symbol::K::TypeName;
      // The declared name is passed down, so records and subranges carry it for their messages.
      s.type = ParseType(name.text);
      Declare(name, std::move(s));
      Expect(Tok::Semicolon);
    } while (tok_.kind == Tok::Ident);
  }

  // routine = ( "procedure" | "function" ) ident [ "(" params ")" ] [ ":" type ] ";"
  //           ( "forward" ";" | { varSection | constSection | typeSection | routine } compound ";" )
  // params = paramGroup { ";" paramGroup }
  // paramGroup = [ "var" | "const" ] ident { "," ident } ":" type [ "=" constExpression ]
  // A routine declared inside another one sees that routine's parameters and locals.
  void ParseRoutine() {
    // Parameters and result type are read first. Then the routine is either matched to its own
    // forward declaration or registered as new, and the body, if any, is parsed with a fresh
    // parameter scope and with this routine as the current one.
    const bool isFunction = tok_.kind == Tok::KwFunction;
    Next();
    const Token name = ExpectIdent();
    // One entry per parameter name. `def` stays Void unless a default value is given.
    struct Param {
      Token name;
      const Type* type;
      bool byRef;
      bool isConst;
      Value def;  // Void: no default
    };
    std::vector<Param> params;
    // Parameter groups are separated by semicolons. Each group may start with var (passed by
    // reference) or const (read-only in the body).
    if (Accept(Tok::LParen)) {
      if (tok_.kind != Tok::RParen) {
        do {
          bool byRef = false, isConst = false;
          if (Accept(Tok::KwVar)) byRef = true;
          else if (Accept(Tok::KwConst)) isConst = true;
          std::vector<Token> names{ExpectIdent()};
          while (Accept(Tok::Comma)) names.push_back(ExpectIdent());
          Expect(Tok::Colon);
          const Type* t = ParseType();
          Value def;
          // A default value must be constant, not an array, and fit the type. It is allowed only
          // for value parameters and only in a group of one name.
          if (tok_.kind == Tok::Eq) {
            const Pos at = tok_.pos;
            Next();
            // A var parameter must receive a variable, so a default value would have nothing to
            // refer to.
            if (byRef) Fail(Doc("un parámetro var no admite valor por defecto"), at);
            if (names.size() > 1) Fail(Doc("solo se puede dar valor por defecto a un parámetro a la vez"), at);
            NodeP e = ParseExpression();
            CheckAssignable(t, *e, e->pos);
            def = ConstValue(*e, Doc("se esperaba una expresión constante"));
            if (def.kind == Kind::Array) Fail(Doc("se esperaba una expresión constante"), e->pos);
            CheckConstFits(t, def, e->pos);
            if (t->kind == TypeKind::Float && def.kind == Kind::Integer) def = Value::Float(static_cast<double>(def.i));
          } else if (!params.empty() && params.back().def.kind != Kind::Void) {
            // Once a parameter has a default, every later one needs one too. Example: "(a: Integer
            // = 1; b: Integer)" fails at b.
            Fail(Doc("falta el valor por defecto de ") + Quote(names[0].text), names[0].pos);
          }
          // Every name of a group shares the group's type, passing mode and default.
          for (auto& n : names) params.push_back({n, t, byRef, isConst, def});
        } while (Accept(Tok::Semicolon));
      }
      Expect(Tok::RParen);
    }
    // Procedures return the void type, so a call to one cannot be used as a value.
    const Type* result = &kVoidType;
    if (isFunction) {
      Expect(Tok::Colon);
      result = ParseType();
    }
    Expect(Tok::Semicolon);

    // Only a still undefined routine of the same name in the innermost scope counts as a forward
    // declaration. Any other match falls through to Declare and fails as a redeclaration.
    Routine* r = nullptr;
    // Looks only in the innermost scope: a forward declaration from an outer scope is not matched.
    if (const Symbol* s = scopes_.back().count(name.key) ? &scopes_.back().at(name.key) : nullptr;
        s && s->k == Symbol::K::Routine && !s->routine->defined) {
      r = s->routine;  // the body of a forward declaration
      // Only the parameter count and the result type are compared with the forward declaration.
      if (r->paramTypes.size() != params.size() || !SameType(r->result, result))
        Fail(Doc("la definición de ") + Quote(name.text) + Doc(" no coincide con su declaración forward"), name.pos);
    } else {
      prog_.routines.push_back(std::make_unique<Routine>());
      r = prog_.routines.back().get();
      r->name = name.text;
      r->pos = name.pos;
      r->result = result;
      // One deeper than the routine being compiled, so routines declared at top level are level 1
      // and each nesting adds one.
      r->level = Level() + 1;
      // The index of the first parameter with a default, or the parameter count when none has one.
      // Example: (a; b = 1; c = 2) gives 1, so a call may pass one to three arguments.
      r->minArgs = params.size();
      for (size_t k = 0; k < params.size(); ++k) {
        const Param& p = params[k];
        r->paramTypes.push_back(p.type);
        r->paramByRef.push_back(p.byRef);
        r->slotTypes.push_back(p.type);
        r->defaults.push_back(p.def);
        if (p.def.kind != Kind::Void && r->minArgs == params.size()) r->minArgs = k;
        using P = Routine::Pass;
        // Variant is the fallback. Var parameters pass by reference, and records, sets and arrays
        // all use the Array mode.
        P pass = P::Variant;
        if (p.byRef) pass = P::Ref;
        else if (p.type->kind == TypeKind::Integer) pass = P::Int;
        else if (p.type->kind == TypeKind::Float) pass = P::Float;
        else if (p.type->kind == TypeKind::Boolean) pass = P::Bool;
        else if (p.type->kind == TypeKind::String) pass = P::Str;
        else if (p.type->kind == TypeKind::Array || p.type->kind == TypeKind::Record || p.type->kind == TypeKind::Set)
          pass = P::Array;
        r->pass.push_back(pass);
      }
      // Result gets the slot right after the parameters; procedures have none (resultSlot stays
      // negative).
      if (isFunction) {
        r->resultSlot = static_cast<int>(r->slotTypes.size());
        r->slotTypes.push_back(result);
      }
      // Only nested routines get a link slot. It is an Integer slot that leads to the frame of the
      // enclosing routine, and LinksTo and ParseScriptCall's linkPath follow it.
      if (r->level > 1) {
        r->linkSlot = static_cast<int>(r->slotTypes.size());
        r->slotTypes.push_back(&kIntType);
      }
      // The routine is declared before its body is parsed, so the body can call it recursively.
      Symbol rs;
      rs.k = Symbol::K::Routine;
      rs.routine = r;
      Declare(name, std::move(rs));
    }
    // A forward declaration has no body: `defined` stays false until the body appears, and
    // CompileProgram fails if it never does.
    if (tok_.kind == Tok::KwForward) {
      Next();
      Expect(Tok::Semicolon);
      return;
    }

    // The enclosing routine's state comes back once this body is done.
    Routine* const outerRoutine = routine_;
    // Saved so the enclosing routine's scope, loops and except parts are restored after this body.
    const size_t outerScope = routineScope_;
    const int outerLoops = loops_;
    const int outerExcepts = excepts_;
    // From here on NewVar allocates slots in this routine's frame, and routines declared inside
    // get level r->level + 1.
    routine_ = r;
    routineStack_.push_back(r);
    // The index of the parameter scope opened next, which Declare uses to refuse the routine's own
    // name among its parameters and locals.
    routineScope_ = scopes_.size();
    // Cleared so that Break, Continue and a bare raise in this body are judged by the body alone.
    loops_ = 0;
    excepts_ = 0;
    // The parameter scope. Head-of-body var sections also declare into it, so a local named like a
    // parameter is refused as redeclared.
    scopes_.emplace_back();
    // Parameter k lives in slot k, matching the slot types pushed when the routine was registered.
    for (size_t k = 0; k < params.size(); ++k) {
      Symbol s;
      s.k = Symbol::K::Var;
      s.type = params[k].type;
      s.base = params[k].byRef ? Base::RefParam : Base::Local;
      s.slot = static_cast<int>(k);
      // Const parameters are marked read-only, and CheckWritable refuses assignments to them.
      s.readOnly = params[k].isConst;
      s.level = r->level;
      Declare(params[k].name, std::move(s));
    }
    // Result is put into the scope directly rather than through Declare, as a hidden variable that
    // names the result slot.
    if (isFunction) {
      Symbol s;
      s.k = Symbol::K::Var;
      s.type = result;
      s.base = Base::Local;
      s.slot = r->resultSlot;
      s.level = r->level;
      scopes_.back().emplace("RESULT", std::move(s));
    }
    auto body = std::make_unique<BlockStmt>();
    // Declarations may come in any order and repeat before BEGIN. Nested routines parsed here
    // become level r->level + 1.
    for (;;) {
      if (tok_.kind == Tok::KwVar) ParseVarSection(body->list, true);
      else if (tok_.kind == Tok::KwConst) ParseConstSection();
      else if (tok_.kind == Tok::KwType) ParseTypeSection();
      else if (tok_.kind == Tok::KwProcedure || tok_.kind == Tok::KwFunction) ParseRoutine();
      else break;
    }
    // A body must be a compound statement; a forward routine without the forward keyword fails
    // here.
    if (tok_.kind != Tok::KwBegin) Unexpected("\"BEGIN\"");
    body->list.push_back(ParseCompound());
    Expect(Tok::Semicolon);
    // Pops only the parameter scope: the compound statement's own scope was already popped by
    // ParseStatementList.
    scopes_.pop_back();
    routineStack_.pop_back();
    routine_ = outerRoutine;
    routineScope_ = outerScope;
    loops_ = outerLoops;
    excepts_ = outerExcepts;
    // A body that is just its compound statement runs without the extra block.
    if (body->list.size() == 1) r->body = std::move(body->list[0]);
    else r->body = std::move(body);
    // heapSlots lists every slot whose kind is not Integer, Float or Boolean, plus every var
    // parameter, because such a slot holds a reference even when the parameter is an Integer.
    for (size_t k = 0; k < r->slotTypes.size(); ++k) {
      const TypeKind kind = r->slotTypes[k]->kind;
      // Only parameter slots can be by reference; the result, link and local slots lie past
      // paramByRef's end.
      const bool byRef = k < r->paramByRef.size() && r->paramByRef[k];  // holds the element's array
      if (byRef || (kind != TypeKind::Integer && kind != TypeKind::Float && kind != TypeKind::Boolean))
        r->heapSlots.push_back(static_cast<int>(k));
    }
    // Set only now, so a call before this point (from the body itself) sees an undefined routine.
    // CompileProgram checks `defined` only at the end.
    r->defined = true;
  }

  // ---- statements ---------------------------------------------------------------------

  // compound = "begin" statementList "end"
  StmtP ParseCompound() {
    // Its own scope comes from ParseStatementList, so inline variables end with the compound
    // statement.
    const Pos at = tok_.pos;
    Expect(Tok::KwBegin);
    auto block = ParseStatementList();
    block->pos = at;
    Expect(Tok::KwEnd);
    // A compound with a single statement is replaced by that statement, so "begin x := 1 end"
    // costs no block. An empty "begin end" stays an empty block.
    if (block->list.size() == 1) return std::move(block->list[0]);
    return block;
  }

  // The tokens that close a statement list: END for compound and case, UNTIL for repeat, EXCEPT
  // and FINALLY for try.
  bool EndsList() const {
    return tok_.kind == Tok::KwEnd || tok_.kind == Tok::KwUntil || tok_.kind == Tok::KwExcept ||
           tok_.kind == Tok::KwFinally;
  }

  // statementList = statement { ";" statement }
  std::unique_ptr<BlockStmt> ParseStatementList() {
    // The list opens a scope, so an inline declaration is visible only to the rest of the list.
    // Its slot stays allocated in the frame afterwards.
    auto block = std::make_unique<BlockStmt>();
    scopes_.emplace_back();
    for (;;) {
      // An inline var declares a single item; a second one needs its own "var". ParseVarDecl gives
      // each variable an InitVarStmt, so it is reset each time the list passes the declaration.
      if (tok_.kind == Tok::KwVar) {
        // An inline declaration is a statement of its own.
        Next();
        // An inline declaration inside a routine adds a slot to that routine's frame. At top level
        // it adds a global.
        ParseVarDecl(block->list);
        if (EndsList()) break;
        Expect(Tok::Semicolon);
        continue;
      }
      // Eof ends the list too, so a missing END is reported by the caller's Expect.
      if (EndsList() || tok_.kind == Tok::Eof) break;
      // An empty statement (nullptr) adds nothing to the list.
      if (StmtP s = ParseStatement()) block->list.push_back(std::move(s));
      // A missing semicolon ends the list, so "a := 1 b := 2" fails in the caller's Expect at b.
      if (!Accept(Tok::Semicolon)) break;
    }
    // Inline variables of this list go out of scope here.
    scopes_.pop_back();
    return block;
  }

  // statement = [ assignment | call | compound | if | case | for | while | repeat
  //             | "break" | "continue" | exit | try | raise | with ]
  StmtP ParseStatement() {
    // Counts one nesting unit, so "begin begin ... end end" chains are bounded by kMaxNesting too.
    NestGuard guard(*this, tok_.pos);
    const Pos at = tok_.pos;
    switch (tok_.kind) {
      case Tok::Semicolon:
      case Tok::KwEnd:
      case Tok::KwUntil:
      case Tok::KwElse:
      case Tok::KwExcept:
      case Tok::KwFinally:
        // Nothing is consumed; the caller reads the terminator. "if c then else x" gets an empty
        // then branch this way.
        return nullptr;  // empty statement
      case Tok::KwTry: return ParseTry();
      case Tok::KwRaise: return ParseRaise();
      case Tok::KwWith: return ParseWith();
      case Tok::KwBegin: return ParseCompound();
      case Tok::KwIf: return ParseIf();
      case Tok::KwCase: return ParseCase();
      case Tok::KwFor: return ParseFor();
      case Tok::KwWhile: return ParseWhile();
      case Tok::KwRepeat: return ParseRepeat();
      case Tok::KwBreak:
      case Tok::KwContinue: {
        const bool isBreak = tok_.kind == Tok::KwBreak;
        // loops_ counts the loops around the statement within the current routine, so Break in a
        // routine called from a loop is refused.
        if (loops_ == 0) Fail(Doc(isBreak ? "\"Break\" fuera de un bucle" : "\"Continue\" fuera de un bucle"), at);
        Next();
        auto s = std::make_unique<FlowStmt>(isBreak ? Flow::Break : Flow::Continue);
        s->pos = at;
        return s;
      }
      case Tok::KwExit: return ParseExit();
      // A declaration is only allowed as an item of a statement list, not as the branch of an if
      // or a loop body.
      case Tok::KwVar: Fail(Doc("declaración de variable fuera de lugar"), at);
      // A statement starting with an identifier is an assignment or a call; ParseSimpleStatement
      // decides which.
      case Tok::Ident: return ParseSimpleStatement();
      default: Unexpected(Doc("una instrucción"));
    }
  }

  // try = "try" statementList ( "except" handlers | "finally" statementList ) "end"
  // handlers = "on" [ ident ":" ] "Exception" "do" statement [ ";" ] [ "else" statementList ]
  //          | statementList
  // Every catchable error is an Exception, so the first "on" handles it (the "else" part
  // is accepted for scripts that have one).
  StmtP ParseTry() {
    // Try-finally keeps both statement lists. Try-except keeps the first handler only, because
    // every catchable error matches it.
    const Pos at = tok_.pos;
    Next();
    StmtP body = ParseStatementList();
    // The finally list runs however the body ends; the try needs no except part.
    if (Accept(Tok::KwFinally)) {
      auto s = std::make_unique<TryFinallyStmt>();
      s->pos = at;
      s->body = std::move(body);
      s->final = ParseStatementList();
      Expect(Tok::KwEnd);
      return s;
    }
    // Not finally, so it must be except.
    if (tok_.kind != Tok::KwExcept) Unexpected("\"EXCEPT\" o \"FINALLY\"");
    Next();
    auto s = std::make_unique<TryExceptStmt>();
    s->pos = at;
    s->body = std::move(body);
    // Raised only after the body, so a bare raise is allowed in the handlers but not in the
    // protected body.
    ++excepts_;
    // "on" is not a keyword token; it is recognised by its key, so an identifier named On starting
    // a plain handler list would be read as a handler.
    if (tok_.kind == Tok::Ident && tok_.key == "ON") {
      bool first = true;
      while (tok_.kind == Tok::Ident && tok_.key == "ON") {
        Next();
        // Each handler gets its own scope for the exception variable; its slot is allocated like
        // any other variable.
        scopes_.emplace_back();
        NodeP var;
        // "on E: Exception do" names the variable; the lookahead tells it apart from "on Exception
        // do".
        if (tok_.kind == Tok::Ident && PeekKind() == Tok::Colon) {
          const Token name = ExpectIdent();
          Next();
          Symbol v = NewVar(&kExceptionType);
          Declare(name, v);
          var = VarNodeFor(v, name.pos);
        }
        const Token cls = ExpectIdent();
        // The class must resolve to the Exception type, directly or through a script type name
        // that stands for it.
        const Symbol* named = Lookup(cls.key);
        const Type* t = named && named->k == Symbol::K::TypeName ? named->type : nullptr;
        if (!t) {
          auto it = BuiltinTypes().find(cls.key);
          if (it != BuiltinTypes().end()) t = it->second;
        }
        // Any other class name fails, since Exception is the only class scripts have.
        if (t != &kExceptionType) Fail(Doc("se esperaba una clase de excepción y se encontró ") + Quote(cls.text), cls.pos);
        Expect(Tok::KwDo);
        StmtP handler = ParseStatement();
        scopes_.pop_back();
        // Later handlers are parsed and type-checked, then dropped; only the first one runs.
        if (first) {
          s->var = std::move(var);
          s->handler = std::move(handler);
          s->hasHandler = true;
          first = false;
        }
        // Handlers are separated by semicolons; a semicolon before ELSE or END also ends the loop,
        // by the while test.
        if (!Accept(Tok::Semicolon)) break;
      }
      // The else list is parsed and discarded.
      if (Accept(Tok::KwElse)) (void)ParseStatementList();
    } else {
      // Without "on" the whole list handles every error.
      s->handler = ParseStatementList();
      s->hasHandler = true;
    }
    // Back to the number of except parts around the try itself.
    --excepts_;
    Expect(Tok::KwEnd);
    return s;
  }

  // raise = "raise" [ expression ]   (an Exception; without one, only in an except part)
  StmtP ParseRaise() {
    // A raise re-raises the current error when no expression follows, or raises a new Exception
    // value.
    auto s = std::make_unique<RaiseStmt>();
    s->pos = tok_.pos;
    Next();
    // These tokens end the statement, so there is no expression to raise.
    if (tok_.kind == Tok::Semicolon || EndsList() || tok_.kind == Tok::KwElse || tok_.kind == Tok::Eof) {
      if (excepts_ == 0) Fail(Doc("\"raise\" sin excepción fuera de un bloque except"), s->pos);
      return s;
    }
    // A Variant operand is accepted here and checked when it runs.
    s->e = ParseExpression();
    // Only an Exception value or a Variant can be raised.
    if (s->e->type != &kExceptionType && s->e->type->kind != TypeKind::Variant)
      Fail(Doc("se esperaba una excepción y la expresión es ") + s->e->type->Name(), s->e->pos);
    return s;
  }

  // with = "with" designator { "," designator } "do" statement
  // Inside the statement the records' field names stand for the fields (the last record
  // named first).
  StmtP ParseWith() {
    // Each designator is evaluated once into a hidden slot. A variable is kept by address, so
    // field writes reach it. Any other value is kept as a copy, so writes change only the copy.
    const Pos at = tok_.pos;
    Next();
    std::vector<std::unique_ptr<WithStmt>> withs;
    // The current depth of withs_; nested withs push onto it and this statement restores it.
    const size_t before = withs_.size();
    do {
      const Pos itemPos = tok_.pos;
      // The whole expression is parsed before the hidden slot is made, so a field name in it still
      // resolves to the enclosing withs.
      NodeP target = ParseExpression();
      if (target->type->kind != TypeKind::Record)
        Fail(Doc("\"with\" necesita un registro y la expresión es ") + target->type->Name(), itemPos);
      auto w = std::make_unique<WithStmt>();
      w->pos = at;
      // IsLValue decides between keeping the record's address and keeping a copy.
      w->byRef = target->IsLValue();
      // The hidden slot: the record's address, or a copy of a value that is no variable.
      Symbol slot = NewVar(w->byRef ? &kVariantType : target->type);
      // The node that stores the hidden slot at run time is typed Variant, whatever the slot's
      // declared type.
      Symbol raw = slot;
      raw.type = &kVariantType;
      w->hidden = VarNodeFor(raw, itemPos);
      // The view used for field lookups sees the record type.
      Symbol seen = slot;
      seen.type = target->type;
      // A slot that holds an address is read through it, as a var parameter reads its argument:
      // Global slots become GlobalRef and Local ones RefParam.
      if (w->byRef) seen.base = seen.base == Base::Global ? Base::GlobalRef : Base::RefParam;
      // WithField searches withs_ from the back, so "with a, b do" looks for fields in b before a.
      withs_.push_back(std::move(seen));
      w->target = std::move(target);
      withs.push_back(std::move(w));
    } while (Accept(Tok::Comma));
    Expect(Tok::KwDo);
    StmtP body = ParseStatement();
    // The records of this statement stop naming fields once its body is parsed.
    withs_.resize(before);
    // Nests from the last item outward: "with a, b do s" becomes With(a, With(b, s)), matching the
    // search order.
    for (auto it = withs.rbegin(); it != withs.rend(); ++it) {
      (*it)->body = std::move(body);
      body = std::move(*it);
    }
    return body;
  }

  // exit = "exit" [ "(" [ expression ] ")" ]
  StmtP ParseExit() {
    // "Exit" and "Exit()" leave the current routine, or the program at top level. "Exit(value)"
    // also sets Result and is allowed only in functions.
    const Pos at = tok_.pos;
    Next();
    if (Accept(Tok::LParen)) {
      if (!Accept(Tok::RParen)) {
        // resultSlot is negative for procedures, and routine_ is null at top level.
        if (!routine_ || routine_->resultSlot < 0) Fail(Doc("\"Exit\" con valor fuera de una función"), at);
        NodeP v = ParseExpression();
        Expect(Tok::RParen);
        // The Result symbol is always present in a function's parameter scope, which stays open
        // for the whole body.
        Symbol res = *Lookup("RESULT");
        auto s = std::make_unique<ExitValueStmt>();
        s->assign = MakeAssign(VarNodeFor(res, at), std::move(v), at);
        s->pos = at;
        return s;
      }
    }
    // A plain Exit, with or without empty parentheses.
    auto s = std::make_unique<FlowStmt>(Flow::Exit);
    s->pos = at;
    return s;
  }

  // if = "if" expression "then" statement [ "else" statement ]
  StmtP ParseIf() {
    // An else belongs to the innermost if: the then branch's own ParseIf takes it first.
    auto s = std::make_unique<IfStmt>();
    s->pos = tok_.pos;
    Next();
    s->cond = ParseCondition();
    Expect(Tok::KwThen);
    // An empty then branch (nullptr) is allowed.
    s->then = ParseStatement();
    // The else branch may be empty too.
    if (Accept(Tok::KwElse)) s->otherwise = ParseStatement();
    return s;
  }

  // condition = expression   (of kind Boolean, or a Variant checked when it runs)
  NodeP ParseCondition() {
    // A Variant is accepted and must hold a Boolean when it runs.
    NodeP c = ParseExpression();
    if (c->type->kind != TypeKind::Boolean && c->type->kind != TypeKind::Variant)
      Fail(Doc("se esperaba una condición Boolean y la expresión es ") + c->type->Name(), c->pos);
    return c;
  }

  // while = "while" expression "do" statement
  StmtP ParseWhile() {
    // loops_ covers only the body, so Break and Continue count only inside it.
    auto s = std::make_unique<WhileStmt>();
    s->pos = tok_.pos;
    Next();
    s->cond = ParseCondition();
    Expect(Tok::KwDo);
    // Raised only around the body, so Break and Continue are allowed there and nowhere else in the
    // statement.
    ++loops_;
    s->body = ParseStatement();
    --loops_;
    return s;
  }

  // repeat = "repeat" statementList "until" expression
  StmtP ParseRepeat() {
    // The body is a statement list, so repeat needs no begin/end.
    auto s = std::make_unique<RepeatStmt>();
    s->pos = tok_.pos;
    Next();
    ++loops_;
    // The list opens its own scope, which is closed before UNTIL, so an inline variable of the
    // body is not visible in the condition.
    s->body = ParseStatementList();
    --loops_;
    Expect(Tok::KwUntil);
    // The condition follows the body and is evaluated after each pass.
    s->cond = ParseCondition();
    return s;
  }

  // for = "for" [ "var" ] ident ":=" expression ( "to" | "downto" ) expression "do" statement
  StmtP ParseFor() {
    // The control variable is either declared by "for var" (an Integer visible only in the loop)
    // or an existing Integer variable, which may be a subrange.
    const Pos at = tok_.pos;
    Next();
    // Holds a "for var" counter; popped once the body is parsed.
    scopes_.emplace_back();
    Symbol var;
    Token name;
    // "for var i" declares a new Integer counter in this scope.
    if (Accept(Tok::KwVar)) {
      name = ExpectIdent();
      var = NewVar(&kIntType);
      Declare(name, var);
    } else {
      name = ExpectIdent();
      // Host globals live in hostIndex_, not in scopes, so they cannot serve as control variables.
      const Symbol* s = Lookup(name.key);
      if (!s) Fail(Doc("identificador desconocido: ") + Quote(name.text), name.pos);
      // Constants and routines are refused as well as non-Integer variables.
      if (s->k != Symbol::K::Var || s->type->kind != TypeKind::Integer)
        Fail(Doc("la variable de control de \"for\" debe ser Integer"), name.pos);
      var = *s;
    }
    // Only ":=" starts the range.
    Expect(Tok::Assign);
    NodeP from = ParseExpression();
    CheckAssignable(&kIntType, *from, from->pos);
    bool down = false;
    if (Accept(Tok::KwDownto)) down = true;
    else Expect(Tok::KwTo);
    NodeP to = ParseExpression();
    CheckAssignable(&kIntType, *to, to->pos);
    // A subrange control variable takes both bounds, and every count between them.
    from = Fit(var.type, std::move(from));
    // Example: with "var d: 1..31", "for d := 0 to 5" fails at compile time because 0 is outside
    // the subrange; a non-constant bound gets a RangeCheckNode.
    to = Fit(var.type, std::move(to));
    Expect(Tok::KwDo);
    ++loops_;
    StmtP body = ParseStatement();
    --loops_;
    scopes_.pop_back();
    // A plain local of this frame or a global gets the slot-based loop. Outer locals, var
    // parameters and with-referenced variables go through ForStmt and a variable node.
    if ((var.base == Base::Local || var.base == Base::Global) && !IsOuter(var)) {
      StmtP result;
      if (var.base == Base::Local) {
        auto f = std::make_unique<ForVarStmt<Base::Local>>();
        f->slot = var.slot, f->from = std::move(from), f->to = std::move(to), f->down = down, f->body = std::move(body);
        result = std::move(f);
      } else {
        auto f = std::make_unique<ForVarStmt<Base::Global>>();
        f->slot = var.slot, f->from = std::move(from), f->to = std::move(to), f->down = down, f->body = std::move(body);
        result = std::move(f);
      }
      result->pos = at;
      return result;
    }
    // The generic form writes the counter through VarNodeFor's node, which may follow links or a
    // reference.
    auto f = std::make_unique<ForStmt>();
    f->pos = at;
    f->var = VarNodeFor(var, name.pos);
    f->from = std::move(from), f->to = std::move(to), f->down = down, f->body = std::move(body);
    return f;
  }

  // case = "case" expression "of" caseArm { ";" caseArm } [ ";" ]
  //        [ "else" statementList ] "end"
  // caseArm = caseLabel { "," caseLabel } ":" statement
  // caseLabel = constExpression [ ".." constExpression ]
  StmtP ParseCase() {
    // Labels are constants checked against the selector's type. Arms are separated by semicolons,
    // and a semicolon before ELSE or END is allowed.
    auto s = std::make_unique<CaseStmt>();
    s->pos = tok_.pos;
    Next();
    s->selector = ParseExpression();
    Expect(Tok::KwOf);
    // Stops before ELSE or END; an empty case has no arms.
    while (tok_.kind != Tok::KwElse && tok_.kind != Tok::KwEnd) {
      CaseStmt::Arm arm;
      do {
        CaseStmt::Label label;
        // A range label "lo..hi" stores both ends; a single label leaves `hi` unset.
        label.lo = CaseLabel(*s->selector);
        if (Accept(Tok::DotDot)) label.hi = CaseLabel(*s->selector);
        arm.labels.push_back(std::move(label));
      } while (Accept(Tok::Comma));
      Expect(Tok::Colon);
      arm.body = ParseStatement();
      s->arms.push_back(std::move(arm));
      // Without a semicolon the arm list ends, and ELSE or END must follow.
      if (!Accept(Tok::Semicolon)) break;
    }
    // The else part is a statement list, not a single statement.
    if (Accept(Tok::KwElse)) s->otherwise = ParseStatementList();
    Expect(Tok::KwEnd);
    return s;
  }

  // Evaluates a label as a constant and checks that it suits the selector.
  Value CaseLabel(const Node& selector) {
    NodeP e = ParseExpression();
    Value v = ConstValue(*e, Doc("se esperaba una constante en la etiqueta de \"case\""));
    const TypeKind sk = selector.type->kind;
    // A Variant selector accepts any label. A numeric selector accepts Integer and Float labels
    // alike. Strings match strings and Booleans match Booleans.
    const bool ok = sk == TypeKind::Variant || (sk == TypeKind::String && v.kind == Kind::String) ||
                    (selector.type->IsNumeric() && v.IsNumber()) || (sk == TypeKind::Boolean && v.kind == Kind::Boolean);
    if (!ok) Fail(Doc("tipos incompatibles en la etiqueta de \"case\": ") + KindName(v.kind) + " y " + selector.type->Name(), e->pos);
    return v;
  }

  // assignment = designator ( ":=" | "+=" | "-=" | "*=" | "/=" ) expression
  // call = designator
  StmtP ParseSimpleStatement() {
    // Handles every statement that begins with an identifier. It is an assignment when an
    // assignment operator follows the designator, and a call when the designator is one; anything
    // else fails.
    const Pos at = tok_.pos;
    // Inside a function its own name on the left of ":=" stands for Result.
    if (routine_ && routine_->resultSlot >= 0 && tok_.key == UpperAscii(routine_->name) && PeekKind() == Tok::Assign) {
      // Consumes the function's name and ":=". Only the function being compiled is matched, not an
      // enclosing one, and "F += 1" is not taken as Result.
      Next();
      Next();
      NodeP value = ParseExpression();
      return MakeAssign(VarNodeFor(*Lookup("RESULT"), at), std::move(value), at);
    }
    // Parsing the designator resolves it fully, including calls, fields and indexes.
    NodeP target = ParseDesignator();
    // Captured now, because parsing the value below parses more designators, each of which resets
    // readOnlyNode_.
    const bool targetReadOnly = readOnlyNode_ == target.get();
    const Tok op = tok_.kind;
    if (op == Tok::Assign || op == Tok::PlusAssign || op == Tok::MinusAssign || op == Tok::StarAssign ||
        op == Tok::SlashAssign) {
      const Pos opPos = tok_.pos;
      Next();
      // Any script call or var argument parsed in the value raises impureCalls_, which marks the
      // value as not pure.
      const int callsBefore = impureCalls_;
      NodeP value = ParseExpression();
      const bool pure = impureCalls_ == callsBefore;
      // s[i] := c gets its own statement. It takes only plain ":=", the string must be a variable,
      // and the value must be assignable to String.
      if (auto* si = dynamic_cast<StrIndexNode*>(target.get())) {
        // Compound operators cannot be applied to a single character.
        if (op != Tok::Assign) Fail(Doc("operador no admitido sobre un carácter"), opPos);
        if (!si->str->IsLValue()) Fail(Doc("no se puede asignar a esta expresión"), at);
        CheckAssignable(&kStrType, *value, value->pos);
        auto s = std::make_unique<StrIndexAssign>();
        s->pos = opPos;
        s->target = std::move(si->str);
        s->index = std::move(si->index);
        s->value = std::move(value);
        return s;
      }
      // Any other target must be a variable and not a const parameter.
      CheckWritable(*target, at, targetReadOnly);
      // The pure flag lets MakeAssign turn "x := x + e" into an in-place update.
      if (op == Tok::Assign) return MakeAssign(std::move(target), std::move(value), opPos, pure);
      // +=, -=, *= and /= go through MakeCompound's checks.
      return MakeCompound(op, std::move(target), std::move(value), opPos);
    }
    // A designator on its own is a statement only when it is a call; "x;" fails below.
    if (dynamic_cast<ScriptCall*>(target.get()) || dynamic_cast<NativeCall*>(target.get()) ||
        dynamic_cast<IntrinsicNode*>(target.get())) {
      auto s = std::make_unique<ExprStmt>();
      s->pos = at;
      s->e = std::move(target);
      return s;
    }
    // A designator that is neither assigned nor called.
    Unexpected("\":=\"");
  }

  // Fails when the target is not a variable, or is a const parameter.
  void CheckWritable(Node& target, Pos at, bool readOnly) {
    if (!target.IsLValue()) Fail(Doc("no se puede asignar a esta expresión"), at);
    if (readOnly) Fail(Doc("no se puede asignar a un parámetro constante"), at);
  }

  // True when both nodes read the same slot of the same base. Nodes that are not plain slots
  // compare as different.
  static bool SameVar(const Node* a, const Node* b) {
    int ba, sa, bb, sb;
    return a->VarSlot(ba, sa) && b->VarSlot(bb, sb) && ba == bb && sa == sb;
  }

  // x + e where x is the target itself (an Integer or Float addition).
  static bool IsAddToSelf(const Node& target, const Node& value) {
    // An Integer sum whose left operand reads the target's own slot.
    if (auto* b = dynamic_cast<const IntBin<Op::Add>*>(&value)) return SameVar(b->l.get(), &target);
    // A Float sum counts only when its left operand has the target's own type and slot.
    if (auto* b = dynamic_cast<const FloatBin<Op::Add>*>(&value))
      return b->l->type == target.type && SameVar(b->l.get(), &target);
    return false;
  }
  // Takes the right operand out of the sum; callers check IsAddToSelf first.
  static NodeP TakeAddend(Node& value) {
    if (auto* b = dynamic_cast<IntBin<Op::Add>*>(&value)) return std::move(b->r);
    return std::move(dynamic_cast<FloatBin<Op::Add>*>(&value)->r);
  }

  // Where a plain Integer or Float variable lives, for the direct assignments.
  static bool LocalOrGlobal(const Node* n, Base& base, int& slot) {
    // Also fails for outer locals, var parameters, host globals and with-referenced records, which
    // are not plain slots of the running frame or the globals.
    int b;
    if (!n->VarSlot(b, slot)) return false;
    base = static_cast<Base>(b);
    return base == Base::Local || base == Base::Global;
  }

  // Checks assignability, wraps a subrange target's value in its range check, then picks the most
  // direct statement node for the target's kind.
  StmtP MakeAssign(NodeP target, NodeP value, Pos pos, bool pure = false) {
    const Type* t = target->type;
    CheckAssignable(t, *value, value->pos);
    // A subrange target's value is wrapped in a RangeCheckNode unless it is a constant or already
    // inside the range. The wrapped value is no longer an IntBin, so subrange targets never take
    // the in-place path below.
    value = Fit(t, std::move(value));
    StmtP s;
    // The value's type has been checked against the target's, so the kind of the target decides
    // the node.
    switch (t->kind) {
      case TypeKind::Integer: {
        Base base;
        int slot;
        // Example: "total := total + n" on a plain local Integer, with no call in the value,
        // becomes an in-place addition of n. "i := i + 1" does not, because a constant right
        // operand was already turned into a variable-constant node by ByOpK.
        if (LocalOrGlobal(target.get(), base, slot) && pure && IsAddToSelf(*target, *value)) {
          NodeP rest = TakeAddend(*value);
          if (base == Base::Local) {
            auto a = std::make_unique<AddToIntVar<Base::Local>>();
            a->slot = slot, a->value = std::move(rest), s = std::move(a);
          } else {
            auto a = std::make_unique<AddToIntVar<Base::Global>>();
            a->slot = slot, a->value = std::move(rest), s = std::move(a);
          }
        } else if (LocalOrGlobal(target.get(), base, slot)) {
          if (base == Base::Local) {
            auto a = std::make_unique<AssignIntVar<Base::Local>>();
            a->slot = slot, a->value = std::move(value), s = std::move(a);
          } else {
            auto a = std::make_unique<AssignIntVar<Base::Global>>();
            a->slot = slot, a->value = std::move(value), s = std::move(a);
          }
        } else {
          // Outer locals, var parameters and fields use the general assignment node.
          s = MakeAssignOf<TypeKind::Integer>(std::move(target), std::move(value), t);
        }
        break;
      }
      case TypeKind::Float: {
        Base base;
        int slot;
        // The same in-place rule for Floats.
        if (LocalOrGlobal(target.get(), base, slot) && pure && IsAddToSelf(*target, *value)) {
          NodeP rest = TakeAddend(*value);
          if (base == Base::Local) {
            auto a = std::make_unique<AddToFloatVar<Base::Local>>();
            a->slot = slot, a->value = std::move(rest), s = std::move(a);
          } else {
            auto a = std::make_unique<AddToFloatVar<Base::Global>>();
            a->slot = slot, a->value = std::move(rest), s = std::move(a);
          }
        } else if (LocalOrGlobal(target.get(), base, slot)) {
          if (base == Base::Local) {
            auto a = std::make_unique<AssignFloatVar<Base::Local>>();
            a->slot = slot, a->value = std::move(value), s = std::move(a);
          } else {
            auto a = std::make_unique<AssignFloatVar<Base::Global>>();
            a->slot = slot, a->value = std::move(value), s = std::move(a);
          }
        } else {
          s = MakeAssignOf<TypeKind::Float>(std::move(target), std::move(value), t);
        }
        break;
      }
      // Strings append in place when the value is a concatenation that starts with the target
      // itself and makes no calls.
      case TypeKind::String:
        // s := s + a + b appends in place.
        if (auto* cat = dynamic_cast<ConcatNode*>(value.get()); pure && cat && SameVar(cat->parts[0].get(), target.get())) {
          // Example: "s := s + a + b" appends a and b to s without building a new string first.
          auto a = std::make_unique<AppendStmt>();
          a->target = std::move(target);
          for (size_t k = 1; k < cat->parts.size(); ++k) a->parts.push_back(std::move(cat->parts[k]));
          s = std::move(a);
        } else {
          s = MakeAssignOf<TypeKind::String>(std::move(target), std::move(value), t);
        }
        break;
      case TypeKind::Boolean: s = MakeAssignOf<TypeKind::Boolean>(std::move(target), std::move(value), t); break;
      // A Variant target takes its value's own storage rule.
      case TypeKind::Variant:
        // A record or static array put in a Variant is a copy, as in any other variable.
        if (value->type->CopiesOnAssign()) {
          // A record or static array assigned to a Variant is stored with the value's own type, so
          // it is copied as it would be into a variable of that type.
          const Type* vt = value->type;
          s = MakeAssignOf<TypeKind::Array>(std::move(target), std::move(value), vt);
        } else {
          s = MakeAssignOf<TypeKind::Variant>(std::move(target), std::move(value), t);
        }
        break;
      // Arrays, records and sets.
      default: s = MakeAssignOf<TypeKind::Array>(std::move(target), std::move(value), t); break;
    }
    s->pos = pos;
    return s;
  }

  // Builds the assignment node for one type kind; `ttype` is the target's declared type.
  template <TypeKind K>
  StmtP MakeAssignOf(NodeP target, NodeP value, const Type* t) {
    auto a = std::make_unique<AssignStmt<K>>();
    a->target = std::move(target);
    a->value = std::move(value);
    a->ttype = t;
    return a;
  }

  // Picks the cheapest statement for +=, -=, *= and /=, checking the operand kinds as a plain
  // assignment of the combined value would.
  StmtP MakeCompound(Tok opTok, NodeP target, NodeP value, Pos pos) {
    const Op op = opTok == Tok::PlusAssign ? Op::Add : opTok == Tok::MinusAssign ? Op::Sub
                  : opTok == Tok::StarAssign ? Op::Mul : Op::Divide;
    // The kinds of both sides decide which node fits.
    const TypeKind tk = target->type->kind, vk = value->type->kind;
    // "s += t" appends to a String variable. A character subrange variable takes the general path
    // below and fails there, since it is not numeric.
    if (tk == TypeKind::String && op == Op::Add && !target->type->isRange) {
      CheckAssignable(&kStrType, *value, value->pos);
      auto a = std::make_unique<AppendStmt>();
      a->pos = pos;
      a->target = std::move(target);
      a->parts.push_back(std::move(value));
      return a;
    }
    // Integer += and -= Integer use AddIntStmt, with `subtract` telling the two apart.
    if (tk == TypeKind::Integer && vk == TypeKind::Integer && (op == Op::Add || op == Op::Sub)) {
      auto a = std::make_unique<AddIntStmt>();
      a->pos = pos;
      a->target = std::move(target);
      a->value = std::move(value);
      a->subtract = op == Op::Sub;
      return a;
    }
    // The combined value must fit the target as a plain assignment would.
    const bool numeric = target->type->IsNumeric() || tk == TypeKind::Variant;
    // Variant operands on either side are accepted and checked when they run.
    const bool valueNumeric = value->type->IsNumeric() || vk == TypeKind::Variant;
    // Both sides must be numeric or Variant.
    if (!numeric || !valueNumeric)
      Fail(Doc("el operador no se aplica a ") + target->type->Name() + " y " + value->type->Name(), pos);
    // Example: "i /= 2" or "i += 0.5" on an Integer variable fails, because the result would be a
    // Float.
    if (tk == TypeKind::Integer && (op == Op::Divide || vk == TypeKind::Float))
      Fail(Doc("tipos incompatibles: el resultado es Float y la variable es Integer"), pos);
    auto a = std::make_unique<CompoundStmt>();
    a->pos = pos;
    a->op = op;
    a->ttype = target->type;
    a->target = std::move(target);
    a->value = std::move(value);
    return a;
  }

  // ---- expressions --------------------------------------------------------------------

  void CheckAssignable(const Type* target, const Node& value, Pos pos) {
    // Decides whether a value of `value`'s type may be stored into `target`.
    const Type* v = value.type;
    if (v->kind == TypeKind::Void) Fail(Doc("la expresión no tiene valor"), pos);
    // Same types, or a subrange and its base kind, are accepted; what does not fit a subrange is
    // caught by Fit.
    if (SameType(target, v) || OrdinalsMeet(target, v)) return;
    // Either side being Variant defers the check to run time.
    if (target->kind == TypeKind::Variant || v->kind == TypeKind::Variant) return;
    // Integer widens to Float, but Float never narrows to Integer.
    if (target->kind == TypeKind::Float && v->kind == TypeKind::Integer) return;
    // A set takes another set or an array literal ([1, 2] becomes a set). The elements must match
    // unless one side's elements are Variant or Float receives Integer.
    if (target->kind == TypeKind::Set && (v->kind == TypeKind::Set || dynamic_cast<const ArrayLitNode*>(&value))) {
      if (v->kind == TypeKind::Set && v->elem->kind != TypeKind::Variant && target->elem->kind != TypeKind::Variant &&
          !SameType(v->elem, target->elem) && !OrdinalsMeet(target->elem, v->elem) &&
          !(target->elem->kind == TypeKind::Float && v->elem->kind == TypeKind::Integer))
        Fail(Doc("tipos incompatibles: se esperaba ") + target->Name() + Doc(" y la expresión es ") + v->Name(), pos);
      return;
    }
    // Arrays: any array literal is accepted. Two dynamic arrays are compatible when their element
    // types are the same. Static arrays need the same type, which was checked above.
    if (target->kind == TypeKind::Array && v->kind == TypeKind::Array) {
      // An array literal is accepted for any array type here.
      if (dynamic_cast<const ArrayLitNode*>(&value)) return;
      // Two dynamic arrays are compatible when their element types are the same.
      if (!target->isStatic && !v->isStatic && SameType(target->elem, v->elem)) return;
    }
    Fail(Doc("tipos incompatibles: se esperaba ") + target->Name() + Doc(" y la expresión es ") + v->Name(), pos);
  }

  // A subrange and its base type (or another subrange of it) hold the same values, as far
  // as the compiler can tell: what does not fit is found when it is stored.
  static bool OrdinalsMeet(const Type* a, const Type* b) {
    // Only the kind is compared: two Integer subranges, or a subrange and Integer, meet.
    return (a->isRange || b->isRange) && a->kind == b->kind;
  }

  // The value as stored into `target`: a subrange checks it, at compile time when it is a
  // constant, else when it runs (unless its own type already keeps it inside).
  NodeP Fit(const Type* target, NodeP value) {
    // Values stored into anything other than a subrange are left unwrapped.
    if (!target->isRange) return value;
    const Type* v = value->type;
    // Example: storing a "1..28" variable into a "1..31" one needs no check.
    if (v->isRange && v->kind == target->kind && v->low >= target->low && v->high <= target->high) return value;
    // Constants are checked now. Example: 40 stored into a "1..31" target fails at compile time.
    if (value->isConst) {
      Value k = ConstValue(*value, Doc("se esperaba una expresión constante"));
      if (!InRange(target, k)) Fail(OutOfRangeText(target, k), value->pos);
      return value;
    }
    const Pos at = value->pos;
    // Everything else is checked each time the value is stored.
    auto check = std::make_unique<RangeCheckNode>(std::move(value), target);
    check->pos = at;
    return check;
  }

  // A constant for storage of type t (typed constants, default parameters).
  void CheckConstFits(const Type* t, const Value& v, Pos pos) {
    // Applies only to subrange types; other types accept any constant that passed CheckAssignable.
    if (t->isRange && !InRange(t, v)) Fail(OutOfRangeText(t, v), pos);
  }

  // expression = simpleExpression [ ( "=" | "<>" | "<" | ">" | "<=" | ">=" | "in" ) simpleExpression ]
  NodeP ParseExpression() {
    // Relational operators bind loosest and do not chain. "a < b and c < d" parses as a < (b and
    // c), after which the second "<" stops the expression, so comparisons joined by and/or need
    // parentheses.
    NestGuard guard(*this, tok_.pos);
    NodeP l = ParseSimpleExpression();
    // Set by every case that does not return.
    Op op;
    switch (tok_.kind) {
      case Tok::Eq: op = Op::Eq; break;
      case Tok::NotEq: op = Op::Ne; break;
      case Tok::Less: op = Op::Lt; break;
      case Tok::Greater: op = Op::Gt; break;
      case Tok::LessEq: op = Op::Le; break;
      case Tok::GreaterEq: op = Op::Ge; break;
      // "in" has its own parser, since its right side may be a list instead of an expression.
      case Tok::KwIn: return ParseIn(std::move(l));
      default: return l;
    }
    const Pos at = tok_.pos;
    Next();
    NodeP r = ParseSimpleExpression();
    // A single comparison; its result, if constant, is folded by MakeBinaryNode.
    return MakeBinary(op, std::move(l), std::move(r), at);
  }

  // inTest = simpleExpression "in" ( "[" [ inItem { "," inItem } ] "]" | simpleExpression )
  // inItem = expression [ ".." expression ]
  // x in [a, b, c]: true when x equals one of the values (compared as the values' types
  // compare); x in s: whether the set s holds x.
  NodeP ParseIn(NodeP l) {
    // "x in [a, b..c]" is expanded into comparisons when x is a variable or literal. Otherwise, or
    // when no bracket follows, the right side is a set and SetInNode tests membership.
    const Pos at = tok_.pos;
    Next();
    // A left side that cannot be cloned (a call, for instance) makes the bracket list a set
    // literal, so that side appears in the tree only once.
    if (tok_.kind != Tok::LBracket || !CanClone(*l)) {
      NodeP set = AsSet(ParseSimpleExpression());
      if (set->type->kind != TypeKind::Set && set->type->kind != TypeKind::Variant)
        Fail(Doc("\"in\" necesita un conjunto y la expresión es ") + set->type->Name(), set->pos);
      if (l->type->kind == TypeKind::Void) Fail(Doc("la expresión no tiene valor"), l->pos);
      NodeP n = std::make_unique<SetInNode>(std::move(l), std::move(set));
      n->pos = at;
      return n;
    }
    // Consumes the "[".
    Next();
    NodeP result;
    while (tok_.kind != Tok::RBracket) {
      NodeP item = ParseExpression();
      NodeP test;
      // Each item compares against its own clone of the left side, since each comparison node owns
      // its operands.
      NodeP left = CloneSimple(*l);
      // A range item becomes (x >= lo) and (x <= hi).
      if (Accept(Tok::DotDot)) {
        NodeP hi = ParseExpression();
        test = MakeBinary(Op::And, MakeBinary(Op::Ge, std::move(left), std::move(item), at),
                          MakeBinary(Op::Le, CloneSimple(*l), std::move(hi), at), at);
      } else {
        test = MakeBinary(Op::Eq, std::move(left), std::move(item), at);
      }
      // Example: "x in [1, 3..5]" becomes (x = 1) or ((x >= 3) and (x <= 5)).
      result = result ? MakeBinary(Op::Or, std::move(result), std::move(test), at) : std::move(test);
      if (!Accept(Tok::Comma)) break;
    }
    Expect(Tok::RBracket);
    // "x in []" is simply False.
    if (!result) {
      auto f = std::make_unique<BoolLit>(false);
      f->pos = at;
      return f;
    }
    return result;
  }

  // Only a variable, outer variable or literal can be read again without running anything twice.
  bool CanClone(const Node& n) const {
    int base, slot;
    return n.VarSlot(base, slot) || dynamic_cast<const OuterVarNode*>(&n) || dynamic_cast<const IntLit*>(&n) ||
           dynamic_cast<const FloatLit*>(&n) || dynamic_cast<const StrLit*>(&n) || dynamic_cast<const BoolLit*>(&n);
  }

  // A second node reading the same variable or constant (for "in").
  NodeP CloneSimple(const Node& n) {
    // An outer variable's copy keeps its link path.
    if (auto* o = dynamic_cast<const OuterVarNode*>(&n)) return std::make_unique<OuterVarNode>(*o);
    int base, slot;
    if (n.VarSlot(base, slot)) {
      // A slot node reads the running routine's own frame (outer frames are reached through
      // OuterVarNode above), so its copy belongs to this level too: left at level 0, a local
      // would be taken for an enclosing routine's and read through a link the frame lacks.
      Symbol s;
      s.base = static_cast<Base>(base);
      s.slot = slot;
      s.type = n.type;
      s.level = Level();
      return VarNodeFor(s, n.pos);
    }
    if (auto* v = dynamic_cast<const IntLit*>(&n)) return Copy(*v);
    if (auto* v = dynamic_cast<const FloatLit*>(&n)) return Copy(*v);
    if (auto* v = dynamic_cast<const StrLit*>(&n)) return Copy(*v);
    if (auto* v = dynamic_cast<const BoolLit*>(&n)) return Copy(*v);
    Fail(Doc("\"in\" necesita una variable o una constante a su izquierda"), n.pos);
  }
  template <class T>
  NodeP Copy(const T& n) {
    // Literal nodes are copied whole.
    return std::make_unique<T>(n);
  }

  // simpleExpression = term { ( "+" | "-" | "or" | "xor" ) term }
  NodeP ParseSimpleExpression() {
    // Operators of one level are folded into a left-nested chain by the loop, not by recursion;
    // MakeBinary bounds its depth.
    NodeP l = ParseTerm();
    // Each pass takes one operator and its right term, then repeats.
    for (;;) {
      Op op;
      switch (tok_.kind) {
        case Tok::Plus: op = Op::Add; break;
        case Tok::Minus: op = Op::Sub; break;
        case Tok::KwOr: op = Op::Or; break;
        case Tok::KwXor: op = Op::Xor; break;
        default: return l;
      }
      const Pos at = tok_.pos;
      Next();
      NodeP r = ParseTerm();
      l = MakeBinary(op, std::move(l), std::move(r), at);
    }
  }

  // term = factor { ( "*" | "/" | "div" | "mod" | "and" | "shl" | "shr" ) factor }
  NodeP ParseTerm() {
    // Multiplying operators, including "and", bind tighter than +, - and "or".
    NodeP l = ParseFactor();
    for (;;) {
      Op op;
      switch (tok_.kind) {
        case Tok::Star: op = Op::Mul; break;
        case Tok::Slash: op = Op::Divide; break;
        case Tok::KwDiv: op = Op::IntDiv; break;
        case Tok::KwMod: op = Op::Mod; break;
        case Tok::KwAnd: op = Op::And; break;
        case Tok::KwShl: op = Op::Shl; break;
        case Tok::KwShr: op = Op::Shr; break;
        default: return l;
      }
      const Pos at = tok_.pos;
      Next();
      NodeP r = ParseFactor();
      l = MakeBinary(op, std::move(l), std::move(r), at);
    }
  }

  // factor = number | string | "True" | "False" | designator | "(" expression ")"
  //        | "not" factor | "-" factor | "+" factor | "[" [ item { "," item } ] "]"
  // item = expression [ ".." expression ]   (a range makes the brackets a set)
  NodeP ParseFactor() {
    // Each factor counts a nesting unit, so deeply nested parentheses and unary chains are
    // bounded.
    NestGuard guard(*this, tok_.pos);
    const Pos at = tok_.pos;
    NodeP n;
    switch (tok_.kind) {
      case Tok::IntLit: n = std::make_unique<IntLit>(tok_.i); Next(); break;
      case Tok::FloatLit: n = std::make_unique<FloatLit>(tok_.f); Next(); break;
      case Tok::StrLit: n = std::make_unique<StrLit>(tok_.text); Next(); break;
      case Tok::KwTrue: n = std::make_unique<BoolLit>(true); Next(); break;
      case Tok::KwFalse: n = std::make_unique<BoolLit>(false); Next(); break;
      // Parentheses add no node. The inner expression keeps its own position, because this case
      // returns before `pos` is set below.
      case Tok::LParen:
        Next();
        n = ParseExpression();
        Expect(Tok::RParen);
        return n;
      // "not" applies to one factor: "not a = b" means (not a) = b.
      case Tok::KwNot: {
        Next();
        NodeP e = ParseFactor();
        return MakeUnary(true, std::move(e), at);
      }
      case Tok::Minus: {
        Next();
        NodeP e = ParseFactor();
        return MakeUnary(false, std::move(e), at);
      }
      // Unary plus adds no node but still requires a numeric or Variant operand.
      case Tok::Plus: {
        Next();
        NodeP e = ParseFactor();
        if (!e->type->IsNumeric() && e->type->kind != TypeKind::Variant)
          Fail(Doc("\"+\" no se aplica a ") + e->type->Name(), at);
        return e;
      }
      // "[]" with no items is an empty array literal.
      case Tok::LBracket: {
        // An array literal, or a set when a range appears (the array literal becomes a
        // set too where a set is expected).
        Next();
        // `hi` holds nullptr for items that are not ranges, so both vectors stay the same length.
        std::vector<NodeP> lo, hi;
        bool ranges = false;
        if (tok_.kind != Tok::RBracket) {
          do {
            NodeP item = ParseExpression();
            if (item->type->kind == TypeKind::Void) Fail(Doc("la expresión no tiene valor"), item->pos);
            NodeP top;
            if (Accept(Tok::DotDot)) {
              top = ParseExpression();
              if (top->type->kind == TypeKind::Void) Fail(Doc("la expresión no tiene valor"), top->pos);
              ranges = true;
            }
            lo.push_back(std::move(item));
            hi.push_back(std::move(top));
          } while (Accept(Tok::Comma));
        }
        Expect(Tok::RBracket);
        // Any range item turns the whole literal into a set.
        if (ranges) {
          auto set = std::make_unique<SetLitNode>();
          set->type = SetTypeOf(lo, hi);
          set->lo = std::move(lo);
          set->hi = std::move(hi);
          n = std::move(set);
        } else {
          // An array literal is typed as an array of Variant; CheckAssignable accepts it for any
          // array, and AsSet turns it into a set where one is needed.
          auto lit = std::make_unique<ArrayLitNode>();
          lit->type = &kVariantArrayType;
          lit->items = std::move(lo);
          n = std::move(lit);
        }
        break;
      }
      // Identifiers resolve through ParseDesignator, which also sets the node's position.
      case Tok::Ident: return ParseDesignator();
      default: Unexpected(Doc("una expresión"));
    }
    n->pos = at;
    return n;
  }

  // The field of the innermost "with" record that has one, or nullptr.
  NodeP WithField(const Token& name) {
    // The innermost with is searched first, and with fields are tried before any other name in
    // ParseDesignator. A field therefore hides a local of the same name inside the with statement.
    for (auto it = withs_.rbegin(); it != withs_.rend(); ++it) {
      const int index = it->type->FieldIndex(name.key);
      if (index < 0) continue;
      auto f = std::make_unique<FieldNode>();
      f->pos = name.pos;
      // Reads the record through the hidden slot, by address or as the copy.
      f->rec = VarNodeFor(*it, name.pos);
      f->index = index;
      f->type = it->type->fields[static_cast<size_t>(index)].type;
      return f;
    }
    return nullptr;
  }

  // exceptionCreate = "Exception" "." "Create" "(" expression ")"
  NodeP ParseExceptionCreate(const Token& name) {
    // Only Exception.Create(text) is accepted.
    Expect(Tok::Dot);
    const Token method = ExpectIdent();
    if (method.key != "CREATE") Fail(Doc("se esperaba \"Create\" y se encontró ") + Quote(method.text), method.pos);
    std::vector<NodeP> args = ParseArgs();
    // Create takes exactly one argument, which must be assignable to String.
    if (args.size() != 1) WrongArgCount(name.text + ".Create", name.pos);
    CheckAssignable(&kStrType, *args[0], args[0]->pos);
    auto n = std::make_unique<ExceptionCreateNode>();
    n->pos = name.pos;
    n->text = std::move(args[0]);
    return n;
  }

  // The set type of a set literal: of the items' common kind, else of Variant.
  const Type* SetTypeOf(const std::vector<NodeP>& lo, const std::vector<NodeP>& hi) {
    // Items of kind Integer, String or Boolean give their kind. Anything else, mixed kinds, or no
    // items at all give a set of Variant. Example: [1..3] is a set of Integer, and [1, 'a'..'c'] a
    // set of Variant.
    const Type* elem = nullptr;
    auto meet = [&](const Node* n) {
      if (!n) return;
      const Type* t = n->type;
      // Floats and other kinds are treated as Variant elements.
      if (t->kind != TypeKind::Integer && t->kind != TypeKind::String && t->kind != TypeKind::Boolean) t = &kVariantType;
      if (!elem) elem = t;
      else if (elem->kind != t->kind) elem = &kVariantType;
    };
    for (size_t k = 0; k < lo.size(); ++k) {
      meet(lo[k].get());
      meet(hi[k].get());
    }
    // A fresh set type for each literal.
    return NewType(Type{TypeKind::Set, elem ? elem : &kVariantType});
  }

  // An array literal where a set is wanted ([1, 2] + s) becomes a set literal.
  NodeP AsSet(NodeP n) {
    // Anything other than an array literal is returned as it is.
    auto* lit = dynamic_cast<ArrayLitNode*>(n.get());
    if (!lit) return n;
    auto set = std::make_unique<SetLitNode>();
    set->pos = n->pos;
    set->lo = std::move(lit->items);
    // Every item becomes a single element: a null `hi` means no range.
    set->hi.resize(set->lo.size());
    set->type = SetTypeOf(set->lo, set->hi);
    return set;
  }

  // designator = ( ident [ "(" [ expression { "," expression } ] ")" ] | exceptionCreate )
  //              { "[" expression { "," expression } "]" | "." ident }
  NodeP ParseDesignator() {
    // Names resolve in this order: with fields, Exception.Create, scope symbols, host globals,
    // intrinsics, native library functions, builtin constants. Then any fields and indexes follow.
    const Token name = ExpectIdent();
    NodeP n;
    // Cleared on entry, so it only ever marks the designator parsed last.
    readOnlyNode_ = nullptr;
    bool readOnly = false;
    // The scope lookup is done up front; with fields are still tried first below.
    const Symbol* s = Lookup(name.key);
    auto builtinType = BuiltinTypes().find(name.key);
    // With fields are tried only while a with statement is open.
    if (NodeP field = withs_.empty() ? nullptr : WithField(name)) {
      n = std::move(field);
    } else if (((s && s->k == Symbol::K::TypeName && s->type == &kExceptionType) ||
                (!s && builtinType != BuiltinTypes().end() && builtinType->second == &kExceptionType)) &&
               tok_.kind == Tok::Dot) {
      // Taken only when a dot follows; the bare name Exception still resolves as a type name.
      n = ParseExceptionCreate(name);
    } else if (s) {
      // The symbol's kind decides the node built for it.
      switch (s->k) {
        case Symbol::K::Var:
          n = VarNodeFor(*s, name.pos);
          readOnly = s->readOnly;
          break;
        case Symbol::K::Const: n = LiteralFor(s->value, s->type, name.pos); break;
        case Symbol::K::Routine: n = ParseScriptCall(s->routine, name); break;
        // A type name where a value is expected.
        case Symbol::K::TypeName: Fail(Doc("se esperaba un valor y ") + Quote(name.text) + Doc(" es un tipo"), name.pos);
      }
    } else if (auto h = hostIndex_.find(name.key); h != hostIndex_.end()) {
      // Host globals are reached by their index in the engine's storage.
      Symbol s;
      s.base = Base::Host;
      s.slot = h->second;
      // Host globals are Variants to the compiler; their contents are checked when they are used.
      s.type = &kVariantType;
      n = VarNodeFor(s, name.pos);
    } else if (auto in = Intrinsics().find(name.key); in != Intrinsics().end()) {
      // An intrinsic is compiled specially; a script declaration of the same name would have been
      // found first.
      n = ParseIntrinsic(in->second, name);
    } else if (const FunctionSpec* f = FindNative(name.key)) {
      // Library functions come after intrinsics.
      n = ParseNativeCall(f, name);
    } else if (auto c = BuiltinConstants().find(name.key); c != BuiltinConstants().end()) {
      // A builtin constant becomes an Integer literal.
      n = std::make_unique<IntLit>(c->second);
      n->pos = name.pos;
    } else {
      Fail(Doc("identificador desconocido: ") + Quote(name.text), name.pos);
    }
    // The Dot case needs an identifier after the dot, so the "." that ends a program after "end"
    // is not mistaken for a field access.
    while (tok_.kind == Tok::LBracket || (tok_.kind == Tok::Dot && PeekKind() == Tok::Ident)) {
      const Pos at = tok_.pos;
      if (tok_.kind == Tok::Dot) {
        Next();
        const Token field = ExpectIdent();
        if (n->type->kind != TypeKind::Record) Fail(Doc("el valor no tiene campos: ") + n->type->Name(), field.pos);
        const int index = n->type->FieldIndex(field.key);
        if (index < 0) Fail(Doc("campo desconocido: ") + Quote(field.text) + " en " + n->type->Name(), field.pos);
        auto f = std::make_unique<FieldNode>();
        f->pos = field.pos;
        f->type = n->type->fields[static_cast<size_t>(index)].type;
        f->rec = std::move(n);
        f->index = index;
        n = std::move(f);
        continue;
      }
      // "a[i, j]" is read as a[i][j]: each comma starts the next index on the result so far.
      Next();
      do {
        NodeP index = ParseExpression();
        const TypeKind k = n->type->kind;
        // A dimension indexed by characters converts its character index through CharIndexNode.
        if (const Type* chars = k == TypeKind::Array ? n->type->index : nullptr) {
          CheckAssignable(chars, *index, index->pos);
          const Pos ip = index->pos;
          index = std::make_unique<CharIndexNode>(std::move(index), chars);
          index->pos = ip;
        } else {
          CheckAssignable(&kIntType, *index, index->pos);
        }
        // A character subrange is a String kind, but a single character cannot be indexed.
        if (k == TypeKind::String && n->type->isRange) Fail(Doc("el valor no admite índices: ") + n->type->Name(), at);
        // Indexing a String yields a StrIndexNode, which ParseSimpleStatement turns into
        // StrIndexAssign when it is assigned.
        if (k == TypeKind::String) {
          auto si = std::make_unique<StrIndexNode>();
          si->pos = at;
          si->str = std::move(n);
          si->index = std::move(index);
          n = std::move(si);
        } else if (k == TypeKind::Array || k == TypeKind::Variant) {
          // Array elements have the element type; indexing a Variant gives a Variant, checked when
          // it runs.
          auto ix = std::make_unique<IndexNode>();
          ix->pos = at;
          ix->type = k == TypeKind::Array ? n->type->elem : &kVariantType;
          ix->arr = std::move(n);
          ix->index = std::move(index);
          n = std::move(ix);
        } else {
          Fail(Doc("el valor no admite índices: ") + n->type->Name(), at);
        }
      } while (Accept(Tok::Comma));
      Expect(Tok::RBracket);
      // An index clears the read-only mark; a field access leaves it in place.
      readOnly = false;
    }
    // Read by ParseSimpleStatement to refuse assignments to const parameters.
    if (readOnly) readOnlyNode_ = n.get();
    return n;
  }

  // Builds a literal for a constant, converting an Integer to Float when the declared type is
  // Float. Arrays and other kinds are refused.
  NodeP LiteralFor(const Value& v, const Type* t, Pos pos) {
    NodeP n;
    switch (v.kind) {
      case Kind::Integer:
        // Example: a Float constant declared with value 2 becomes the literal 2.0.
        if (t->kind == TypeKind::Float) n = std::make_unique<FloatLit>(static_cast<double>(v.i));
        else n = std::make_unique<IntLit>(v.i);
        break;
      case Kind::Float: n = std::make_unique<FloatLit>(v.f); break;
      case Kind::Boolean: n = std::make_unique<BoolLit>(v.b); break;
      case Kind::String: n = std::make_unique<StrLit>(v.s); break;
      default: Fail(Doc("constante no admitida"), pos);
    }
    n->pos = pos;
    return n;
  }

  // Libraries are searched in the engine's order; the first library that has the name wins.
  const FunctionSpec* FindNative(const std::string& key) const {
    for (const Library* lib : engine_.Libraries())
      if (const FunctionSpec* f = lib->Find(key)) return f;
    return nullptr;
  }

  // args = [ "(" [ expression { "," expression } ] ")" ]
  std::vector<NodeP> ParseArgs() {
    // With no parentheses the list is empty, as it is for "F()".
    std::vector<NodeP> args;
    if (Accept(Tok::LParen)) {
      if (tok_.kind != Tok::RParen) {
        do {
          args.push_back(ParseExpression());
        } while (Accept(Tok::Comma));
      }
      Expect(Tok::RParen);
    }
    return args;
  }

  void WrongArgCount(const std::string& name, Pos pos) {
    Fail(Doc("número de argumentos incorrecto en la llamada a ") + Quote(name), pos);
  }

  // scriptCall = ident args   (arguments checked against the routine's parameters)
  NodeP ParseScriptCall(Routine* r, const Token& name) {
    // Arguments are checked against the routine's parameters and any missing ones are filled in,
    // so the call node always carries one argument per parameter.
    auto call = std::make_unique<ScriptCall>();
    // Incremented before any argument is parsed, so an assignment whose value contains this call
    // never takes an in-place path.
    ++impureCalls_;
    call->pos = name.pos;
    call->routine = r;
    call->type = r->result;
    call->args = ParseArgs();
    // Between minArgs and the parameter count; the missing trailing arguments take their defaults.
    if (call->args.size() < r->minArgs || call->args.size() > r->paramTypes.size()) WrongArgCount(r->name, name.pos);
    // Each default becomes a literal of the parameter's type.
    for (size_t k = call->args.size(); k < r->paramTypes.size(); ++k)
      call->args.push_back(LiteralFor(r->defaults[k], r->paramTypes[k], name.pos));
    // The path leads to the frame of the routine's parent (level r->level - 1). Example: routine A
    // (level 1) calling its own nested B (level 2) gets an empty path, since A's frame is the
    // parent. B calling itself gets one hop through B's link slot.
    if (r->linkSlot >= 0) call->linkPath = LinksTo(r->level - 1);
    for (size_t k = 0; k < call->args.size(); ++k) {
      Node& a = *call->args[k];
      // A var argument must be a variable (not a character of a string) of exactly the parameter's
      // type, with no widening.
      if (r->paramByRef[k]) {
        if (!a.IsLValue() || dynamic_cast<StrIndexNode*>(&a))
          Fail(Doc("el argumento ") + std::to_string(k + 1) + Doc(" debe ser una variable (parámetro var)"), a.pos);
        if (!SameType(a.type, r->paramTypes[k]))
          Fail(Doc("tipos incompatibles: el parámetro var es ") + r->paramTypes[k]->Name() + Doc(" y la variable es ") +
                   a.type->Name(),
               a.pos);
      } else {
        // A value argument follows the assignment rules, including the subrange check by Fit.
        CheckAssignable(r->paramTypes[k], a, a.pos);
        // A subrange parameter gets a range check on its argument.
        call->args[k] = Fit(r->paramTypes[k], std::move(call->args[k]));
      }
    }
    return call;
  }

  // nativeCall = ident args   (static kinds checked against the parameters' kind sets here,
  // Variant arguments when the call runs)
  NodeP ParseNativeCall(const FunctionSpec* f, const Token& name) {
    // Library calls are checked against the FunctionSpec: argument count, and each argument's kind
    // against the parameter's accepted kinds. Arguments are not padded with defaults.
    auto call = std::make_unique<NativeCall>();
    call->pos = name.pos;
    call->spec = f;
    // The result spec chooses the call's static type.
    switch (f->result) {
      case kVoid: call->type = &kVoidType; break;
      case kBoolean: call->type = &kBoolType; break;
      case kInteger: call->type = &kIntType; break;
      case kFloat: call->type = &kFloatType; break;
      case kString: call->type = &kStrType; break;
      case kArray: call->type = &kVariantArrayType; break;
      // Any other result spec is typed Variant.
      default: call->type = &kVariantType; break;
    }
    // Arguments are parsed before the count check, so the position reported is the function's
    // name.
    call->args = ParseArgs();
    // Between minArgs and the parameter count.
    if (call->args.size() < static_cast<size_t>(f->minArgs) || call->args.size() > f->params.size())
      WrongArgCount(f->name, name.pos);
    for (size_t k = 0; k < call->args.size(); ++k) {
      const Node& a = *call->args[k];
      const ParamSpec& p = f->params[k];
      const TypeKind ak = a.type->kind;
      using Pass = NativeCall::Pass;
      // A var argument must be a variable that is neither a character of a string nor of a
      // subrange type.
      if (p.byRef) {
        // A library function may change the variable, so assignments containing this call cannot
        // be updated in place.
        ++impureCalls_;
        if (!a.IsLValue() || dynamic_cast<const StrIndexNode*>(&a))
          Fail(Doc("el argumento ") + std::to_string(k + 1) + Doc(" debe ser una variable (parámetro var)"), a.pos);
        // A library function writes what it likes into the variable, unchecked.
        if (a.type->isRange)
          Fail(Doc("argumento ") + std::to_string(k + 1) + " de " + Quote(f->name) + Doc(": tipo ") + a.type->Name() +
                   Doc(" no admitido"),
               a.pos);
        // Var arguments are passed in Checked mode.
        call->pass.push_back(Pass::Checked);
        continue;
      }
      auto refuse = [&] {
        Fail(Doc("argumento ") + std::to_string(k + 1) + " de " + Quote(f->name) + Doc(": tipo ") + a.type->Name() +
                 Doc(" no admitido"),
             a.pos);
      };
      // The argument's static kind selects how it is passed.
      switch (ak) {
        // An Integer goes to a Float-only parameter as a Float; a parameter that takes neither is
        // refused.
        case TypeKind::Integer:
          if (p.kinds & kInteger) call->pass.push_back(Pass::Int);
          else if (p.kinds & kFloat) call->pass.push_back(Pass::IntAsFloat);
          else refuse();
          break;
        // A Float is never narrowed to Integer.
        case TypeKind::Float:
          if (!(p.kinds & kFloat)) refuse();
          call->pass.push_back(Pass::Float);
          break;
        case TypeKind::Boolean:
          if (!(p.kinds & kBoolean)) refuse();
          call->pass.push_back(Pass::Bool);
          break;
        case TypeKind::String:
          if (!(p.kinds & kString)) refuse();
          call->pass.push_back(Pass::Str);
          break;
        // Arrays need a parameter that accepts arrays.
        case TypeKind::Array:
          if (!(p.kinds & kArray)) refuse();
          call->pass.push_back(Pass::Array);
          break;
        // A Variant argument is checked against the parameter when the call runs.
        case TypeKind::Variant: call->pass.push_back(Pass::Checked); break;
        // A set is handed to a library function the same way as an array and needs the same
        // permission.
        case TypeKind::Set:
          if (!(p.kinds & kArray)) refuse();
          call->pass.push_back(Pass::Array);
          break;
        // Records are never passed to library functions.
        case TypeKind::Record: refuse(); break;
        case TypeKind::Void: Fail(Doc("la expresión no tiene valor"), a.pos);
      }
    }
    // Calls with only numbers and booleans in and out leave nothing behind to free.
    call->heapSlots = (f->result & (kString | kArray)) != 0;
    // Strings, arrays and Checked arguments also set the flag.
    for (NativeCall::Pass p : call->pass)
      if (p == NativeCall::Pass::Str || p == NativeCall::Pass::Array || p == NativeCall::Pass::Checked) call->heapSlots = true;
    return call;
  }

  // intrinsic = ( "Length" | "High" | "Low" | "Ord" | "Chr" | "Abs" | "Sqr" | "Send" | "SendLn"
  //             | "SetLength" | "Inc" | "Dec" | "Include" | "Exclude" ) args
  NodeP ParseIntrinsic(Intrinsic which, const Token& name) {
    // High(TDia), Low(TMatriz): the bounds of a subrange or static array type.
    if ((which == Intrinsic::High || which == Intrinsic::Low) && tok_.kind == Tok::LParen) {
      // High(T) and Low(T) with a type name: a copy of the lexer looks past "(" at the name and
      // the token after it without consuming them.
      Lexer ahead = lex_;
      // `lex_` already stands past the current "(" token, so this is the token inside the
      // parentheses.
      const Token inner = ahead.Next();
      const Symbol* s = inner.kind == Tok::Ident ? Lookup(inner.key) : nullptr;
      // Matches only "(" TypeName ")" for a subrange or static array type. Any other type name
      // falls through, and ParseArgs then reports it as a type where a value is expected.
      if (s && s->k == Symbol::K::TypeName && ahead.Next().kind == Tok::RParen &&
          (s->type->isRange || (s->type->kind == TypeKind::Array && s->type->isStatic))) {
        // Consumes "(" and the type name.
        Next();
        Next();
        Expect(Tok::RParen);
        // Example: after "type TDia = 1..31", High(TDia) becomes the literal 31.
        return BoundOf(s->type, which == Intrinsic::High, name.pos);
      }
    }
    // For everything else the intrinsic is parsed as a call and its arguments are checked below.
    auto n = std::make_unique<IntrinsicNode>();
    n->pos = name.pos;
    n->which = which;
    n->args = ParseArgs();
    const size_t argc = n->args.size();
    // Fails unless the argument count lies in [lo, hi].
    auto need = [&](size_t lo, size_t hi) {
      if (argc < lo || argc > hi) WrongArgCount(name.text, name.pos);
    };
    auto arg = [&](size_t k) -> Node& { return *n->args[k]; };
    auto kindOf = [&](size_t k) { return n->args[k]->type->kind; };
    auto refuse = [&](size_t k) {
      Fail(Doc("argumento ") + std::to_string(k + 1) + " de " + Quote(name.text) + Doc(": tipo ") + arg(k).type->Name() +
               Doc(" no admitido"),
           arg(k).pos);
    };
    // Each intrinsic checks its arguments and sets the node's type.
    switch (which) {
      case Intrinsic::Length:
      case Intrinsic::High:
      case Intrinsic::Low: {
        need(1, 1);
        // A subrange value's High and Low are constants of its type.
        if (which != Intrinsic::Length && arg(0).type->isRange) return BoundOf(arg(0).type, which == Intrinsic::High, name.pos);
        // Strings, arrays and Variants take a run-time length or bound; Length also accepts a set.
        const TypeKind k = kindOf(0);
        if (k != TypeKind::String && k != TypeKind::Array && k != TypeKind::Variant &&
            !(k == TypeKind::Set && which == Intrinsic::Length))
          refuse(0);
        n->type = &kIntType;
        const Type* t = arg(0).type;
        // A static array's bounds are known now, so High and Low fold to literals; Length of a
        // static array stays a run-time node.
        if (which != Intrinsic::Length && t->kind == TypeKind::Array && t->isStatic)
          return BoundOf(t, which == Intrinsic::High, name.pos);
        break;
      }
      // Ord takes a String, Boolean, Integer or Variant.
      case Intrinsic::Ord:
        need(1, 1);
        if (kindOf(0) != TypeKind::String && kindOf(0) != TypeKind::Boolean && kindOf(0) != TypeKind::Integer &&
            kindOf(0) != TypeKind::Variant)
          refuse(0);
        n->type = &kIntType;
        break;
      // Chr turns an Integer into a one-character String.
      case Intrinsic::Chr:
        need(1, 1);
        CheckAssignable(&kIntType, arg(0), arg(0).pos);
        n->type = &kStrType;
        break;
      // Abs and Sqr keep an Integer or Float argument's kind; a Variant gives a Variant.
      case Intrinsic::Abs:
      case Intrinsic::Sqr:
        need(1, 1);
        if (kindOf(0) == TypeKind::Integer) n->type = &kIntType;
        else if (kindOf(0) == TypeKind::Float) n->type = &kFloatType;
        else if (kindOf(0) == TypeKind::Variant) n->type = &kVariantType;
        else refuse(0);
        break;
      // Send needs exactly one argument; SendLn takes zero or one.
      case Intrinsic::Send:
      case Intrinsic::SendLn:
        // The lower bound is 1 for Send and 0 for SendLn.
        need(which == Intrinsic::Send ? 1 : 0, 1);
        if (argc && kindOf(0) == TypeKind::Void) Fail(Doc("la expresión no tiene valor"), arg(0).pos);
        n->type = &kVoidType;
        break;
      // SetLength needs a variable, and refuses static arrays and character subranges, whose
      // lengths are fixed.
      case Intrinsic::SetLength: {
        need(2, 2);
        const Type* t = arg(0).type;
        if (!arg(0).IsLValue() || dynamic_cast<StrIndexNode*>(&arg(0)))
          Fail(Doc("el argumento 1 de \"SetLength\" debe ser una variable"), arg(0).pos);
        // A static array's length is part of its type.
        if (t->kind == TypeKind::Array && t->isStatic)
          Fail(Doc("\"SetLength\" no se aplica a una matriz estática"), arg(0).pos);
        if ((t->kind != TypeKind::String && t->kind != TypeKind::Array && t->kind != TypeKind::Variant) || t->isRange)
          refuse(0);
        CheckAssignable(&kIntType, arg(1), arg(1).pos);
        n->type = &kVoidType;
        break;
      }
      // Inc and Dec change an Integer or Variant variable, by one or by an optional Integer step.
      case Intrinsic::Inc:
      case Intrinsic::Dec:
        need(1, 2);
        if (!arg(0).IsLValue() || dynamic_cast<StrIndexNode*>(&arg(0)))
          Fail(Doc("el argumento 1 de ") + Quote(name.text) + Doc(" debe ser una variable"), arg(0).pos);
        // Float variables are refused.
        if (kindOf(0) != TypeKind::Integer && kindOf(0) != TypeKind::Variant) refuse(0);
        if (argc > 1) CheckAssignable(&kIntType, arg(1), arg(1).pos);
        n->type = &kVoidType;
        break;
      // Include and Exclude need a set variable; the element must be assignable to the set's
      // element type.
      case Intrinsic::Include:
      case Intrinsic::Exclude:
        need(2, 2);
        if (!arg(0).IsLValue() || kindOf(0) != TypeKind::Set)
          Fail(Doc("el argumento 1 de ") + Quote(name.text) + Doc(" debe ser una variable de conjunto"), arg(0).pos);
        // The element is checked against the set's element type.
        CheckAssignable(arg(0).type->elem, arg(1), arg(1).pos);
        // A subrange element type checks the value, at compile time when it is a constant.
        n->args[1] = Fit(arg(0).type->elem, std::move(n->args[1]));
        n->type = &kVoidType;
        break;
    }
    return n;
  }

  // The first or last value of a subrange, or the first or last index of a static array
  // (a character for those over characters).
  NodeP BoundOf(const Type* t, bool high, Pos pos) {
    // A subrange over characters, or a static array whose index is a character subrange, gives a
    // one-character string instead of a number.
    const Type* chars = t->isRange ? (t->kind == TypeKind::String ? t : nullptr) : t->index;
    const int64_t v = high ? t->high : t->low;
    NodeP lit;
    // Example: High of 'a'..'z' is stored as 122 and comes back as the string "z".
    if (chars) lit = std::make_unique<StrLit>(std::string(1, static_cast<char>(v)));
    else lit = std::make_unique<IntLit>(v);
    lit->pos = pos;
    return lit;
  }

  // "not" is logical on Booleans and bitwise on Integers; "-" negates Integers and Floats.
  // Variants are handled when they run. Constant operands are folded.
  NodeP MakeUnary(bool isNot, NodeP e, Pos at) {
    const TypeKind k = e->type->kind;
    NodeP n;
    if (isNot) {
      // A Boolean "not" is logical.
      if (k == TypeKind::Boolean) n = std::make_unique<NotBool>(std::move(e));
      else if (k == TypeKind::Integer) n = std::make_unique<NotInt>(std::move(e));
      else if (k == TypeKind::Variant) n = std::make_unique<VariantNeg>(std::move(e), true);
      else Fail(Doc("\"not\" no se aplica a ") + e->type->Name(), at);
    } else {
      // Negation of an Integer or a Float.
      if (k == TypeKind::Integer) n = std::make_unique<NegInt>(std::move(e));
      else if (k == TypeKind::Float) n = std::make_unique<NegFloat>(std::move(e));
      else if (k == TypeKind::Variant) n = std::make_unique<VariantNeg>(std::move(e), false);
      else Fail(Doc("\"-\" no se aplica a ") + e->type->Name(), at);
    }
    n->pos = at;
    // Folding makes "-5" a plain literal, so it can serve as an array bound or a case label.
    const bool constOperand = isConstOperand(*n);
    return Fold(std::move(n), constOperand);
  }

  // Covers only these four node types, so a Variant negation is never folded.
  bool isConstOperand(const Node& n) {
    if (auto* u = dynamic_cast<const NegInt*>(&n)) return u->e->isConst;
    if (auto* u = dynamic_cast<const NegFloat*>(&n)) return u->e->isConst;
    if (auto* u = dynamic_cast<const NotBool*>(&n)) return u->e->isConst;
    if (auto* u = dynamic_cast<const NotInt*>(&n)) return u->e->isConst;
    // Any other node: its operand is not inspected.
    return false;
  }

  // Replaces an operation on constants by its value (array bounds, case labels and
  // constant declarations need them; it also saves work at run time).
  NodeP Fold(NodeP n, bool operandsConst) {
    // Nothing to do unless all operands are constant.
    if (!operandsConst) return n;
    // Variant and array results stay nodes.
    if (n->type->kind == TypeKind::Variant || n->type->kind == TypeKind::Array) return n;
    Value v;
    // Runs the node now with foldCtx_.
    try {
      n->V(foldCtx_, v);
    } catch (const RunError&) {
      return n;  // e.g. 1 div 0: left for the run to report
    }
    // The computed value replaces the node as a literal of the node's type.
    return LiteralFor(v, n->type, n->pos);
  }

  template <template <Op> class T>
  NodeP ByOp(Op op, NodeP l, NodeP r) {
    // Builds T<op> for the runtime operator, as a template argument for each of the seventeen
    // operators.
    switch (op) {
      case Op::Add: return std::make_unique<T<Op::Add>>(std::move(l), std::move(r));
      case Op::Sub: return std::make_unique<T<Op::Sub>>(std::move(l), std::move(r));
      case Op::Mul: return std::make_unique<T<Op::Mul>>(std::move(l), std::move(r));
      case Op::Divide: return std::make_unique<T<Op::Divide>>(std::move(l), std::move(r));
      case Op::IntDiv: return std::make_unique<T<Op::IntDiv>>(std::move(l), std::move(r));
      case Op::Mod: return std::make_unique<T<Op::Mod>>(std::move(l), std::move(r));
      case Op::And: return std::make_unique<T<Op::And>>(std::move(l), std::move(r));
      case Op::Or: return std::make_unique<T<Op::Or>>(std::move(l), std::move(r));
      case Op::Xor: return std::make_unique<T<Op::Xor>>(std::move(l), std::move(r));
      case Op::Shl: return std::make_unique<T<Op::Shl>>(std::move(l), std::move(r));
      case Op::Shr: return std::make_unique<T<Op::Shr>>(std::move(l), std::move(r));
      case Op::Eq: return std::make_unique<T<Op::Eq>>(std::move(l), std::move(r));
      case Op::Ne: return std::make_unique<T<Op::Ne>>(std::move(l), std::move(r));
      case Op::Lt: return std::make_unique<T<Op::Lt>>(std::move(l), std::move(r));
      case Op::Gt: return std::make_unique<T<Op::Gt>>(std::move(l), std::move(r));
      case Op::Le: return std::make_unique<T<Op::Le>>(std::move(l), std::move(r));
      case Op::Ge: return std::make_unique<T<Op::Ge>>(std::move(l), std::move(r));
    }
    return nullptr;
  }

  // Depth is measured on the node tree, so a long chain parsed by a loop is still bounded.
  NodeP MakeBinary(Op op, NodeP l, NodeP r, Pos at) {
    // Long chains (a + b + c + ...) nest to the left; keep them shallow enough to run.
    const int depth = std::max(l->depth, r->depth) + 1;
    if (depth > kMaxExpressionDepth) Fail(Doc("expresión demasiado larga"), at);
    NodeP made = MakeBinaryNode(op, std::move(l), std::move(r), at);
    // A string concatenation that absorbed its right operand is returned as the same node with the
    // greater depth, so a flattened chain still counts.
    made->depth = std::max(made->depth, depth);
    return made;
  }

  // Chooses the node for a binary operator by the operand kinds: sets first, then Variants, then
  // Integer, Float, String or Boolean operations. Results with constant operands are folded.
  NodeP MakeBinaryNode(Op op, NodeP l, NodeP r, Pos at) {
    const TypeKind lk = l->type->kind, rk = r->type->kind;
    // Only when both sides are constant is the result folded.
    const bool constOperands = l->isConst && r->isConst;
    // The comparison operators sit at Op::Eq and after it in the enum.
    const bool cmp = op >= Op::Eq;
    auto bad = [&]() {
      Fail(Doc("el operador \"") + OpText(op) + Doc("\" no se aplica a ") + l->type->Name() + " y " + r->type->Name(), at);
    };
    // A procedure call cannot be an operand.
    if (lk == TypeKind::Void || rk == TypeKind::Void) Fail(Doc("la expresión no tiene valor"), at);
    NodeP n;
    // If either side is a set, both must be: an array literal on either side is converted by AsSet
    // first.
    if (lk == TypeKind::Set || rk == TypeKind::Set) {
      l = AsSet(std::move(l));
      r = AsSet(std::move(r));
      if (l->type->kind != TypeKind::Set || r->type->kind != TypeKind::Set) bad();
      const Type* le = l->type->elem;
      const Type* re = r->type->elem;
      // The element kinds must agree unless one side's elements are Variant.
      if (le->kind != re->kind && le->kind != TypeKind::Variant && re->kind != TypeKind::Variant) bad();
      // +, - and * on sets are union, difference and intersection. The result takes the left set's
      // type unless its elements are Variant.
      if (op == Op::Add || op == Op::Sub || op == Op::Mul)
        n = std::make_unique<SetBinNode>(op, std::move(l), std::move(r),
                                         le->kind == TypeKind::Variant ? r->type : l->type);
      else if (op == Op::Eq || op == Op::Ne || op == Op::Le || op == Op::Ge)
        n = std::make_unique<SetCmpNode>(op, std::move(l), std::move(r));
      else
        bad();
      n->pos = at;
      return n;
    }
    // Any Variant operand defers the operation to run time; arrays cannot take part.
    if (lk == TypeKind::Variant || rk == TypeKind::Variant) {
      if (lk == TypeKind::Array || rk == TypeKind::Array) bad();
      // A comparison gives a Boolean; any other operation gives a Variant.
      n = std::make_unique<VariantBinNode>(op, std::move(l), std::move(r), cmp ? &kBoolType : &kVariantType);
      n->pos = at;
      return n;
    }
    // Integer and Integer; Integer and Float counts as numeric.
    const bool ints = lk == TypeKind::Integer && rk == TypeKind::Integer;
    const bool nums = l->type->IsNumeric() && r->type->IsNumeric();
    const bool strs = lk == TypeKind::String && rk == TypeKind::String;
    const bool bools = lk == TypeKind::Boolean && rk == TypeKind::Boolean;
    switch (op) {
      // "+" on two strings concatenates; otherwise it falls through to the numeric operators.
      case Op::Add:
        if (strs) {
          auto* lc = dynamic_cast<ConcatNode*>(l.get());
          // A left side that is already a concatenation takes the right part as one more piece, so
          // "a + b + c" becomes one concatenation of three parts. Constant operands form a new
          // node so that it folds.
          if (!constOperands && lc) {
            lc->parts.push_back(std::move(r));
            return l;
          }
          // A new concatenation of the two sides.
          auto cat = std::make_unique<ConcatNode>();
          cat->parts.push_back(std::move(l));
          cat->parts.push_back(std::move(r));
          n = std::move(cat);
          break;
        }
        [[fallthrough]];
      case Op::Sub:
      case Op::Mul:
        // Example: "i * 2" with i a plain local Integer becomes a node that reads the slot and
        // multiplies by the stored 2.
        if (ints && !constOperands && r->isConst) n = ByOpK(op, std::move(l), ConstIntOf(*r));
        else if (ints) n = ByOp<IntBin>(op, std::move(l), std::move(r));
        else if (nums) n = op == Op::Add ? NodeP(std::make_unique<FloatBin<Op::Add>>(std::move(l), std::move(r)))
                         : op == Op::Sub ? NodeP(std::make_unique<FloatBin<Op::Sub>>(std::move(l), std::move(r)))
                                         : NodeP(std::make_unique<FloatBin<Op::Mul>>(std::move(l), std::move(r)));
        else bad();
        break;
      // "/" always gives a Float: 7 / 2 is 3.5.
      case Op::Divide:
        if (!nums) bad();
        n = std::make_unique<FloatBin<Op::Divide>>(std::move(l), std::move(r));
        break;
      case Op::IntDiv:
      case Op::Mod:
      case Op::Shl:
      case Op::Shr:
        if (!ints) bad();
        // A constant divisor other than 0 and -1 is stored in the node; a divisor of 0 or -1 keeps
        // the general IntBin node.
        if ((op == Op::IntDiv || op == Op::Mod) && !constOperands && r->isConst && ConstIntOf(*r) != 0 &&
            ConstIntOf(*r) != -1)
          n = ByOpK(op, std::move(l), ConstIntOf(*r));
        else
          n = ByOp<IntBin>(op, std::move(l), std::move(r));
        break;
      case Op::And:
      case Op::Or:
      case Op::Xor:
        // and, or and xor are logical on Booleans and bitwise on Integers.
        if (bools) {
          if (op == Op::And) n = std::make_unique<AndNode>(std::move(l), std::move(r));
          else if (op == Op::Or) n = std::make_unique<OrNode>(std::move(l), std::move(r));
          else n = std::make_unique<XorNode>(std::move(l), std::move(r));
        } else if (ints) {
          n = ByOp<IntBin>(op, std::move(l), std::move(r));
        } else {
          bad();
        }
        break;
      // A constant right operand compared with an Integer uses the variable-constant form; mixed
      // Integer and Float compare as Floats.
      default:  // comparisons
        if (ints && !constOperands && r->isConst) n = ByCmpK(op, std::move(l), ConstIntOf(*r));
        else if (ints) n = ByCmp<IntCmp>(op, std::move(l), std::move(r));
        else if (nums) n = ByCmp<FloatCmp>(op, std::move(l), std::move(r));
        else if (strs) n = ByCmp<StrCmp>(op, std::move(l), std::move(r));
        else if (bools) n = ByCmp<BoolCmp>(op, std::move(l), std::move(r));
        else bad();
        break;
    }
    // The node is folded when both operands are constant.
    n->pos = at;
    return Fold(std::move(n), constOperands);
  }

  // Evaluates a node known to be a constant Integer.
  int64_t ConstIntOf(Node& n) {
    Value v;
    n.V(foldCtx_, v);
    return v.i;
  }

  // A node that reads a plain local or global slot directly and applies a stored constant.
  template <Base BS>
  NodeP VarOpK(Op op, int slot, int64_t k) {
    switch (op) {
      case Op::Add: return std::make_unique<IntVarOpK<BS, Op::Add>>(slot, k);
      case Op::Sub: return std::make_unique<IntVarOpK<BS, Op::Sub>>(slot, k);
      case Op::Mul: return std::make_unique<IntVarOpK<BS, Op::Mul>>(slot, k);
      case Op::IntDiv: return std::make_unique<IntVarOpK<BS, Op::IntDiv>>(slot, k);
      // Only Add, Sub, Mul, IntDiv and Mod reach here, so the default is Mod.
      default: return std::make_unique<IntVarOpK<BS, Op::Mod>>(slot, k);
    }
  }
  // The comparison counterpart; the default is Ge.
  template <Base BS>
  NodeP VarCmpK(Op op, int slot, int64_t k) {
    switch (op) {
      case Op::Eq: return std::make_unique<IntVarCmpK<BS, Op::Eq>>(slot, k);
      case Op::Ne: return std::make_unique<IntVarCmpK<BS, Op::Ne>>(slot, k);
      case Op::Lt: return std::make_unique<IntVarCmpK<BS, Op::Lt>>(slot, k);
      case Op::Gt: return std::make_unique<IntVarCmpK<BS, Op::Gt>>(slot, k);
      case Op::Le: return std::make_unique<IntVarCmpK<BS, Op::Le>>(slot, k);
      default: return std::make_unique<IntVarCmpK<BS, Op::Ge>>(slot, k);
    }
  }

  // A plain local or global slot gets the variable-constant node; any other left side keeps its
  // node with a stored constant.
  NodeP ByOpK(Op op, NodeP l, int64_t k) {
    Base base;
    int slot;
    // The base is either Local or Global here.
    if (LocalOrGlobal(l.get(), base, slot))
      return base == Base::Local ? VarOpK<Base::Local>(op, slot, k) : VarOpK<Base::Global>(op, slot, k);
    switch (op) {
      case Op::Add: return std::make_unique<IntBinK<Op::Add>>(std::move(l), k);
      case Op::Sub: return std::make_unique<IntBinK<Op::Sub>>(std::move(l), k);
      case Op::Mul: return std::make_unique<IntBinK<Op::Mul>>(std::move(l), k);
      case Op::IntDiv: return std::make_unique<IntBinK<Op::IntDiv>>(std::move(l), k);
      default: return std::make_unique<IntBinK<Op::Mod>>(std::move(l), k);
    }
  }

  // The comparison version of ByOpK.
  NodeP ByCmpK(Op op, NodeP l, int64_t k) {
    Base base;
    int slot;
    if (LocalOrGlobal(l.get(), base, slot))
      return base == Base::Local ? VarCmpK<Base::Local>(op, slot, k) : VarCmpK<Base::Global>(op, slot, k);
    switch (op) {
      case Op::Eq: return std::make_unique<IntCmpK<Op::Eq>>(std::move(l), k);
      case Op::Ne: return std::make_unique<IntCmpK<Op::Ne>>(std::move(l), k);
      case Op::Lt: return std::make_unique<IntCmpK<Op::Lt>>(std::move(l), k);
      case Op::Gt: return std::make_unique<IntCmpK<Op::Gt>>(std::move(l), k);
      case Op::Le: return std::make_unique<IntCmpK<Op::Le>>(std::move(l), k);
      default: return std::make_unique<IntCmpK<Op::Ge>>(std::move(l), k);
    }
  }

  // Builds T<op> for a comparison; the default is Ge.
  template <template <Op> class T>
  NodeP ByCmp(Op op, NodeP l, NodeP r) {
    switch (op) {
      case Op::Eq: return std::make_unique<T<Op::Eq>>(std::move(l), std::move(r));
      case Op::Ne: return std::make_unique<T<Op::Ne>>(std::move(l), std::move(r));
      case Op::Lt: return std::make_unique<T<Op::Lt>>(std::move(l), std::move(r));
      case Op::Gt: return std::make_unique<T<Op::Gt>>(std::move(l), std::move(r));
      case Op::Le: return std::make_unique<T<Op::Le>>(std::move(l), std::move(r));
      default: return std::make_unique<T<Op::Ge>>(std::move(l), std::move(r));
    }
  }

  // Only read while compiling: host globals, libraries and limits come from it.
  ScriptEngine& engine_;
  // The program being built; types, routines and global slots are added to it as they are
  // declared.
  ProgramImpl& prog_;
  // Stands past tok_; PeekKind and ParseIntrinsic copy it to look further ahead.
  Lexer lex_;
  // The current token; Next replaces it.
  Token tok_;
  // The context for evaluating constant expressions while compiling.
  Ctx foldCtx_;
  // Host global names, upper-cased, mapped to their index.
  std::unordered_map<std::string, int> hostIndex_;
  // The innermost scope is last.
  std::vector<std::unordered_map<std::string, Symbol>> scopes_;
  // The routine whose body is being parsed; null at top level.
  Routine* routine_ = nullptr;
  std::vector<Routine*> routineStack_;  // the routines being compiled, outermost first
  std::vector<Symbol> withs_;           // the records of the enclosing "with" statements
  // The index in scopes_ of the current routine's parameter scope.
  size_t routineScope_ = 0;
  // Loops around the statement being parsed, in the current routine; Break and Continue need at
  // least one.
  int loops_ = 0;
  int excepts_ = 0;  // except parts around the statement (a bare "raise" needs one)
  // Active nesting units counted by NestGuard.
  int nesting_ = 0;
  // Calls that may change script variables (script routines, var parameters): an
  // expression without them can be folded into an in-place update of its target.
  int impureCalls_ = 0;
  // The designator parsed last, when it is a const parameter or a field of one; otherwise null.
  const Node* readOnlyNode_ = nullptr;
};

// The lowest address the interpreter lets the machine stack reach on this thread, leaving
// room for native functions and the host. Asking the system is slow (it reads the memory
// map for the main thread), so each thread asks once.
const char* StackFloor() {
  // Cached per thread: the low end and size of the thread's stack, and whether the system has been
  // asked.
  struct Bounds {
    uintptr_t low = 0;
    size_t size = 0;
    bool asked = false;
  };
  // Each thread keeps its own stack bounds.
  thread_local Bounds bounds;
  if (!bounds.asked) {
    // Marked before asking, so a failed query is not repeated; `low` then stays 0.
    bounds.asked = true;
    pthread_attr_t attr;
    // glibc's query for the calling thread's stack attributes.
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      void* low = nullptr;
      size_t size = 0;
      if (pthread_attr_getstack(&attr, &low, &size) == 0) {
        bounds.low = reinterpret_cast<uintptr_t>(low);
        bounds.size = size;
      }
      pthread_attr_destroy(&attr);
    }
  }
  // The address of a local variable approximates where the stack stands now.
  const char here = 0;
  const uintptr_t at = reinterpret_cast<uintptr_t>(&here);
  // The floor is the stack's low end plus a margin of a quarter of the stack, capped at 256 KB.
  // Example: an 8 MB stack gives a 256 KB margin, while a 512 KB stack gives 128 KB.
  uintptr_t floor = bounds.low + std::min<size_t>(256u << 10, bounds.size / 4);
  // Unknown stack: assume a small one (256 KB below here).
  if (!bounds.low || floor >= at) floor = at > (256u << 10) ? at - (256u << 10) : 0;
  // Below this address the interpreter stops recursing.
  return reinterpret_cast<const char*>(floor);
}

// The position suffix added to compile and run messages.
std::string PositionText(Pos pos) {
  return " [line: " + std::to_string(pos.line) + ", column: " + std::to_string(pos.column) + "]";
}

}  // namespace

Program::~Program() = default;

// Compiles the engine's program text. On a compile error it adds one Compile message with the
// error's position and returns null; the partially built impl is discarded with it.
std::unique_ptr<Program> Program::Build(ScriptEngine& engine, std::vector<Message>& messages) {
  auto program = std::make_unique<Program>();
  program->impl = std::make_unique<ProgramImpl>();
  try {
    // Constructed inside the try because the constructor already reads the first token.
    Compiler compiler(engine, *program->impl);
    compiler.CompileProgram();
  } catch (const CompileError& e) {
    // The message carries the error's line and column both as text and as fields.
    messages.push_back(Message{Message::Type::Compile, Doc("Error de compilación: ") + e.text + PositionText(e.pos),
                               e.pos.line, e.pos.column});
    // The partially built program goes with the unique_ptr.
    return nullptr;
  }
  return program;
}

// Runs the program once. Host globals are shared with the engine, while script globals are fresh
// for each call. Errors become Runtime messages instead of escaping, and the engine sees this
// run's context only until Run returns.
void Program::Run(ScriptEngine& engine, std::vector<Message>& messages) {
  Ctx c;
  c.engine = &engine;
  c.host = engine.GlobalStorage().data();
  c.hostCount = engine.GlobalStorage().size();
  // Script globals live only for this run, so nothing a script assigns to them survives into the
  // next Run.
  std::vector<Value> globals(impl->globalTypes.size());
  c.globals = globals.data();
  c.globalCount = globals.size();
  // The limits come from the engine's settings.
  c.maxDepth = engine.RecursionLimit();
  c.stackFloor = StackFloor();
  c.memLimit = engine.MemoryLimit();
  c.heldLimit = engine.HeldMemoryLimit();
  c.measureAt = 0;  // the first string or array made measures what the host handed in
  // Clears the engine's run context on every exit from Run, including an exception.
  struct Running {
    ScriptEngine& engine;
    Running(ScriptEngine& e, Ctx& c) : engine(e) { engine.SetRunContext(&c); }
    ~Running() { engine.SetRunContext(nullptr); }
  } running(engine, c);
  c.budget = 256;
  c.timeoutSeconds = engine.Timeout();
  // A timeout of zero or less sets no deadline. Example: 2.5 seconds gives a deadline 2.5 s from
  // now on the steady clock.
  if (engine.Timeout() > 0) {
    c.hasDeadline = true;
    // The duration in seconds is converted to the steady clock's own units.
    c.deadline = std::chrono::steady_clock::now() +
                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(engine.Timeout()));
  }
  // Appends a Runtime message with the error's position.
  auto fail = [&](const std::string& text, Pos pos) {
    messages.push_back(Message{Message::Type::Runtime, Doc("Error de ejecución: ") + text + PositionText(pos), pos.line,
                               pos.column});
  };
  // RunError, ScriptError and memory errors become messages; any other exception leaves Run.
  try {
    // Static arrays and records as large as their types allow are counted before they are made.
    for (size_t k = 0; k < globals.size(); ++k) {
      // A global's default size is counted before its value is made, so an oversized static array
      // fails under the memory limit before it is allocated.
      c.Made(DefaultBytes(impl->globalTypes[k]), Pos{1, 1});
      InitValue(globals[k], impl->globalTypes[k]);
    }
    // A stop already requested is noticed before the program starts.
    if (engine.StopRequested()) c.SlowCheck(Pos{1, 1});
    // The main block runs in the order the statements were parsed.
    impl->main->Exec(c);
  } catch (const RunError& e) {
    // Errors of the interpreter carry their own position.
    fail(e.text, e.pos);
  } catch (const ScriptError& e) {
    fail(e.what(), c.lastPos ? *c.lastPos : Pos{1, 1});
  } catch (const std::bad_alloc&) {
    // An allocation failure, or a length_error from a container, is reported as exhausted memory
    // at the last position reached.
    fail(Doc("memoria agotada"), c.lastPos ? *c.lastPos : Pos{1, 1});
  } catch (const std::length_error&) {
    fail(Doc("memoria agotada"), c.lastPos ? *c.lastPos : Pos{1, 1});
  }
}

}  // namespace pel::script
