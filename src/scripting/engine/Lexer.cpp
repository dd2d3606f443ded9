/*
 * Turns program text into tokens, one per call to Next. Next skips blanks and the three comment
 * forms, reads identifiers and punctuation itself, and hands digits or "$" to Number and a quote
 * or "#" to String. Advance is the only step that moves pos_, and it keeps line_ and column_ in
 * step, so each token carries the line and column of its first byte. Keywords are found by their
 * upper-cased spelling in a table built once from the shared keyword list. A malformed token
 * throws CompileError at once.
 */
#include "scripting/engine/Lexer.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <unordered_map>

#include "support/Encoding.h"

namespace pel::script {

namespace {

// Built once, on first use, from the same keyword list as the Tok enum and TokName, so the three
// always agree; keys are upper case to match Token::key.
const std::unordered_map<std::string, Tok>& Keywords() {
  static const std::unordered_map<std::string, Tok> table = {
#define PEL_KW_MAP(name, text) {text, Tok::Kw##name},
      PEL_SCRIPT_KEYWORDS(PEL_KW_MAP)
#undef PEL_KW_MAP
  };
  return table;
}

// The byte is passed as unsigned char because a negative char is outside the domain of isalpha and
// isalnum; bytes of UTF-8 characters are not letters here, so they end an identifier.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string TokName(Tok kind) {
  switch (kind) {
    // Literal kinds get a word rather than a spelling, since no single text stands for them.
    case Tok::Eof: return Doc("fin del programa");
    case Tok::Ident: return Doc("identificador");
    case Tok::IntLit: case Tok::FloatLit: return Doc("número");
    case Tok::StrLit: return Doc("texto");
    case Tok::Plus: return "\"+\"";
    case Tok::Minus: return "\"-\"";
    case Tok::Star: return "\"*\"";
    case Tok::Slash: return "\"/\"";
    case Tok::Eq: return "\"=\"";
    case Tok::NotEq: return "\"<>\"";
    case Tok::Less: return "\"<\"";
    case Tok::Greater: return "\">\"";
    case Tok::LessEq: return "\"<=\"";
    case Tok::GreaterEq: return "\">=\"";
    case Tok::Assign: return "\":=\"";
    case Tok::PlusAssign: return "\"+=\"";
    case Tok::MinusAssign: return "\"-=\"";
    case Tok::StarAssign: return "\"*=\"";
    case Tok::SlashAssign: return "\"/=\"";
    case Tok::LParen: return "\"(\"";
    case Tok::RParen: return "\")\"";
    case Tok::LBracket: return "\"[\"";
    case Tok::RBracket: return "\"]\"";
    case Tok::Comma: return "\",\"";
    case Tok::Semicolon: return "\";\"";
    case Tok::Colon: return "\":\"";
    case Tok::Dot: return "\".\"";
    case Tok::DotDot: return "\"..\"";
// Each keyword case returns its upper-case text in quotes, for example "THEN" in quotes for
// Tok::KwThen.
#define PEL_KW_NAME(name, text) case Tok::Kw##name: return "\"" text "\"";
      PEL_SCRIPT_KEYWORDS(PEL_KW_NAME)
#undef PEL_KW_NAME
  }
  // Reached only by a value outside the enum's listed kinds.
  return "?";
}

void Lexer::Advance() {
  // At the end of the text Advance does nothing, so loops that call it cannot run past the end.
  if (pos_ >= src_.size()) return;
  const char c = src_[pos_++];
  if (c == '\n') {
    ++line_;
    column_ = 1;
  } else if (c == '\r') {
    // CR LF counts once; a lone CR ends a line too.
    if (Peek() != '\n') {
      ++line_;
      column_ = 1;
    }
  } else {
    // Column counts bytes, so a two-byte UTF-8 letter moves it by two.
    ++column_;
  }
}

void Lexer::SkipBlanksAndComments() {
  for (;;) {
    const char c = Peek();
    // CR and LF go through Advance like any blank, which is where line_ and column_ are kept.
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
      Advance();
    } else if (c == '/' && Peek(1) == '/') {
      while (pos_ < src_.size() && Peek() != '\n' && Peek() != '\r') Advance();
    } else if (c == '{') {
      // The opening position is kept so that an unclosed comment is reported where it began, not
      // at the end of the text.
      const Pos start{line_, column_};
      while (pos_ < src_.size() && Peek() != '}') Advance();
      if (pos_ >= src_.size()) throw CompileError{Doc("comentario sin cerrar"), start};
      Advance();
    } else if (c == '(' && Peek(1) == '*') {
      const Pos start{line_, column_};
      // Both characters of "(*" are skipped before searching, so "(*)" is not closed by its own
      // star.
      Advance();
      Advance();
      while (pos_ < src_.size() && !(Peek() == '*' && Peek(1) == ')')) Advance();
      if (pos_ >= src_.size()) throw CompileError{Doc("comentario sin cerrar"), start};
      Advance();
      Advance();
    } else {
      return;
    }
  }
}

Token Lexer::Next() {
  SkipBlanksAndComments();
  // The token starts as Eof, so the end of the text yields an Eof token at the position after the
  // last blank.
  Token t;
  t.pos = Pos{line_, column_};
  if (pos_ >= src_.size()) return t;
  const char c = Peek();
  if (IsIdentStart(c)) {
    const size_t b = pos_;
    while (IsIdentChar(Peek())) Advance();
    t.text.assign(src_.substr(b, pos_ - b));
    // The key, not the spelling, is used for keyword lookup, so "begin", "Begin" and "BEGIN" are
    // all Tok::KwBegin.
    t.key = UpperAscii(t.text);
    auto it = Keywords().find(t.key);
    t.kind = it == Keywords().end() ? Tok::Ident : it->second;
    return t;
  }
  // A leading "$" starts a hexadecimal number; a minus sign is never part of a number and arrives
  // as Tok::Minus.
  if (IsDigit(c) || c == '$') return Number(t.pos);
  if (c == '\'' || c == '#') return String(t.pos);
  // The first character is consumed here, so the lambda below looks only at the one after it.
  Advance();
  // Takes the following character when it matches, giving the two-character token, or else leaves
  // it and gives the one-character one; for example "+=" becomes PlusAssign and "+1" becomes Plus.
  auto two = [&](char next, Tok yes, Tok no) {
    if (Peek() == next) {
      Advance();
      return yes;
    }
    return no;
  };
  switch (c) {
    case '+': t.kind = two('=', Tok::PlusAssign, Tok::Plus); break;
    case '-': t.kind = two('=', Tok::MinusAssign, Tok::Minus); break;
    case '*': t.kind = two('=', Tok::StarAssign, Tok::Star); break;
    case '/': t.kind = two('=', Tok::SlashAssign, Tok::Slash); break;
    case '=': t.kind = Tok::Eq; break;
    case '<':
      // "<>" is tested before "<=", since both begin with "<".
      if (Peek() == '>') { Advance(); t.kind = Tok::NotEq; }
      else t.kind = two('=', Tok::LessEq, Tok::Less);
      break;
    case '>': t.kind = two('=', Tok::GreaterEq, Tok::Greater); break;
    case ':': t.kind = two('=', Tok::Assign, Tok::Colon); break;
    case '(': t.kind = Tok::LParen; break;
    case ')': t.kind = Tok::RParen; break;
    case '[': t.kind = Tok::LBracket; break;
    case ']': t.kind = Tok::RBracket; break;
    case ',': t.kind = Tok::Comma; break;
    case ';': t.kind = Tok::Semicolon; break;
    case '.': t.kind = two('.', Tok::DotDot, Tok::Dot); break;
    default: {
      // Control bytes are shown by code, so a tab appears as "#9"; any other byte is shown as
      // itself.
      std::string shown = (static_cast<unsigned char>(c) < 32) ? "#" + std::to_string(static_cast<unsigned char>(c)) : std::string(1, c);
      throw CompileError{Doc("carácter no válido \"") + shown + "\"", t.pos};
    }
  }
  return t;
}

Token Lexer::Number(Pos start) {
  Token t;
  t.pos = start;
  if (Peek() == '$') {
    Advance();
    uint64_t v = 0;
    int digits = 0;
    while (std::isxdigit(static_cast<unsigned char>(Peek()))) {
      const char h = Peek();
      const int d = IsDigit(h) ? h - '0' : (std::toupper(static_cast<unsigned char>(h)) - 'A' + 10);
      // Sixteen hex digits fill 64 bits, so a seventeenth throws; $FFFFFFFFFFFFFFFF is accepted
      // and becomes -1 when cast to int64_t below.
      if (++digits > 16) throw CompileError{Doc("constante entera fuera de rango"), start};
      v = v * 16 + static_cast<uint64_t>(d);
      Advance();
    }
    // A "$" with no hex digit after it.
    if (digits == 0) throw CompileError{Doc("se esperaba un dígito hexadecimal"), start};
    t.kind = Tok::IntLit;
    t.i = static_cast<int64_t>(v);
    return t;
  }
  const size_t b = pos_;
  while (IsDigit(Peek())) Advance();
  bool isFloat = false;
  // "1..5" is a range, not a real number.
  if (Peek() == '.' && IsDigit(Peek(1))) {
    isFloat = true;
    Advance();
    while (IsDigit(Peek())) Advance();
  }
  // "e" counts as an exponent only when a digit follows, with or without a sign; otherwise it is
  // left for the letter check below, so "2e" is refused.
  if ((Peek() == 'e' || Peek() == 'E') &&
      (IsDigit(Peek(1)) || ((Peek(1) == '+' || Peek(1) == '-') && IsDigit(Peek(2))))) {
    isFloat = true;
    Advance();
    if (Peek() == '+' || Peek() == '-') Advance();
    while (IsDigit(Peek())) Advance();
  }
  const std::string text(src_.substr(b, pos_ - b));
  // A letter or "_" right after the digits, as in "12abc", is one malformed number rather than a
  // number followed by an identifier.
  if (IsIdentStart(Peek())) throw CompileError{Doc("número mal formado"), start};
  // errno is cleared so that ERANGE below comes only from this conversion.
  errno = 0;
  if (isFloat) {
    t.kind = Tok::FloatLit;
    t.f = std::strtod(text.c_str(), nullptr);
  } else {
    t.kind = Tok::IntLit;
    t.i = std::strtoll(text.c_str(), nullptr, 10);
    // Decimal text beyond the int64_t range, such as 9223372036854775808, makes strtoll set
    // ERANGE.
    if (errno == ERANGE) throw CompileError{Doc("constante entera fuera de rango"), start};
  }
  return t;
}

// 'it''s' #13#10 'next': quoted parts and character codes joined into one literal.
Token Lexer::String(Pos start) {
  Token t;
  t.pos = start;
  t.kind = Tok::StrLit;
  for (;;) {
    if (Peek() == '\'') {
      Advance();
      for (;;) {
        // A line break or the end of the text inside quotes is an error reported at the literal's
        // start.
        if (pos_ >= src_.size() || Peek() == '\n' || Peek() == '\r')
          throw CompileError{Doc("texto sin cerrar"), start};
        if (Peek() == '\'') {
          // Two quotes inside a quoted part stand for one quote, so 'it''s' gives it's.
          if (Peek(1) == '\'') {
            t.text += '\'';
            Advance();
            Advance();
            continue;
          }
          Advance();
          break;
        }
        t.text += Peek();
        Advance();
      }
    } else if (Peek() == '#') {
      // The position of the "#" is kept so a bad code is reported there.
      const Pos at{line_, column_};
      Advance();
      int64_t code = 0;
      int digits = 0;
      if (Peek() == '$') {
        Advance();
        while (std::isxdigit(static_cast<unsigned char>(Peek()))) {
          const char h = Peek();
          code = code * 16 + (IsDigit(h) ? h - '0' : (std::toupper(static_cast<unsigned char>(h)) - 'A' + 10));
          // The loop stops before consuming the digit that takes the code past 255, and the check
          // below then throws, so #256 is an error rather than #25 followed by 6.
          if (code > 255) break;
          ++digits;
          Advance();
        }
      } else {
        while (IsDigit(Peek())) {
          code = code * 10 + (Peek() - '0');
          if (code > 255) break;
          ++digits;
          Advance();
        }
      }
      // A "#" with no digits, or a code above 255, is refused.
      if (digits == 0 || code > 255) throw CompileError{Doc("código de carácter no válido"), at};
      t.text += static_cast<char>(code);
    } else {
      // Any byte other than a quote or "#" ends the literal, blanks included, and is left for the
      // next call.
      return t;
    }
  }
}

}  // namespace pel::script
