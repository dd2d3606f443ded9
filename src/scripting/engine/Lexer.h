#pragma once
// Internal: turns program text into tokens. Keywords and identifiers are case-insensitive;
// identifiers keep their spelling for messages and an upper-cased key for lookups.
#include <cstdint>
#include <string>
#include <string_view>

namespace pel::script {

struct Pos {
  int line = 1;
  int column = 1;
};

// Every reserved word of the language, in one table walked by the lexer and the tests.
#define PEL_SCRIPT_KEYWORDS(X)                                                              \
  X(And, "AND") X(Array, "ARRAY") X(Begin, "BEGIN") X(Break, "BREAK") X(Case, "CASE")      \
  X(Const, "CONST") X(Continue, "CONTINUE") X(Div, "DIV") X(Do, "DO") X(Downto, "DOWNTO")  \
  X(Else, "ELSE") X(End, "END") X(Except, "EXCEPT") X(Exit, "EXIT") X(False, "FALSE")      \
  X(Finally, "FINALLY") X(For, "FOR") X(Forward, "FORWARD") X(Function, "FUNCTION")        \
  X(If, "IF") X(In, "IN") X(Mod, "MOD") X(Not, "NOT") X(Of, "OF") X(Or, "OR")              \
  X(Procedure, "PROCEDURE") X(Raise, "RAISE") X(Record, "RECORD") X(Repeat, "REPEAT")      \
  X(Set, "SET") X(Shl, "SHL") X(Shr, "SHR") X(Then, "THEN") X(To, "TO") X(True, "TRUE")    \
  X(Try, "TRY") X(Type, "TYPE") X(Until, "UNTIL") X(Var, "VAR") X(While, "WHILE")          \
  X(With, "WITH") X(Xor, "XOR")

enum class Tok : uint8_t {
  Eof, Ident, IntLit, FloatLit, StrLit,
  // punctuation
  Plus, Minus, Star, Slash, Eq, NotEq, Less, Greater, LessEq, GreaterEq, Assign,
  PlusAssign, MinusAssign, StarAssign, SlashAssign, LParen, RParen, LBracket, RBracket,
  Comma, Semicolon, Colon, Dot, DotDot,
#define PEL_KW_ENUM(name, text) Kw##name,
  PEL_SCRIPT_KEYWORDS(PEL_KW_ENUM)
#undef PEL_KW_ENUM
};

struct Token {
  Tok kind = Tok::Eof;
  Pos pos;
  std::string text;  // identifier spelling or string literal bytes
  std::string key;   // identifiers: upper-cased
  int64_t i = 0;
  double f = 0;
};

// The spelling of a token kind for messages ("';'", "THEN"...).
std::string TokName(Tok kind);

// Thrown by the lexer and the compiler; the first error ends compiling.
struct CompileError {
  std::string text;
  Pos pos;
};

class Lexer {
 public:
  explicit Lexer(std::string_view text) : src_(text) {}
  // The next token; throws CompileError for a malformed one.
  Token Next();

 private:
  char Peek(size_t ahead = 0) const { return pos_ + ahead < src_.size() ? src_[pos_ + ahead] : '\0'; }
  void Advance();
  void SkipBlanksAndComments();
  Token Number(Pos start);
  Token String(Pos start);

  std::string_view src_;
  size_t pos_ = 0;
  int line_ = 1;
  int column_ = 1;
};

}  // namespace pel::script
