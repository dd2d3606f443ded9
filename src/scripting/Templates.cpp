#include "scripting/Templates.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include "scripting/RunControl.h"
#include "scripting/VXLib.h"
#include "scripting/engine/Formatting.h"
#include "scripting/engine/ScriptEngine.h"
#include "support/Encoding.h"
#include "support/Messages.h"
#include "support/NumberReading.h"
#include "support/Numbers.h"
#include "support/TextLines.h"
#include "support/UserLocale.h"

namespace pel {

namespace {

constexpr int kMaxPasses = 99;
// Seconds one block may run.
// Ceiling for a text grown by values that keep bringing in further placeholders
// ("[A]" -> "[A][B]", "[B]" -> "[B][A]"): past it the scan stops, and the text, which
// still holds "[", is left for the caller to discard as unresolved.
constexpr size_t kMaxTextLength = size_t{8} << 20;
// How often one name may be replaced in one scan, or in all the scans of the text of one
// evaluation (see ReplacePlaceholders).
constexpr int kMaxRepeats = 64;

const std::string kCrLf = "\r\n";

// The ANSI upper case of every byte, for searching without copying the text.
const std::array<unsigned char, 256>& UpperTable() {
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
      const std::string u = UpperCaseCp1252(std::string(1, static_cast<char>(c)));
      t[static_cast<size_t>(c)] = static_cast<unsigned char>(u.size() == 1 ? u[0] : c);
    }
    return t;
  }();
  return table;
}

// Position of `needle` in `hay` at or after `from`, or npos.
size_t Find(std::string_view hay, std::string_view needle, size_t from, bool ignoreCase) {
  if (!ignoreCase) return hay.find(needle, from);
  if (from > hay.size() || needle.size() > hay.size() - from) return std::string_view::npos;
  const auto& up = UpperTable();
  const auto it = std::search(hay.begin() + static_cast<std::ptrdiff_t>(from), hay.end(),
                              needle.begin(), needle.end(), [&up](char a, char b) {
                                return up[static_cast<unsigned char>(a)] == up[static_cast<unsigned char>(b)];
                              });
  return it == hay.end() ? std::string_view::npos : static_cast<size_t>(it - hay.begin());
}

bool Contains(std::string_view hay, std::string_view needle, bool ignoreCase) {
  return Find(hay, needle, 0, ignoreCase) != std::string_view::npos;
}

bool StartsWith(std::string_view s, std::string_view prefix, bool ignoreCase) {
  return s.size() >= prefix.size() && Find(s.substr(0, prefix.size()), prefix, 0, ignoreCase) == 0;
}

bool EndsWith(std::string_view s, std::string_view suffix, bool ignoreCase) {
  return s.size() >= suffix.size() &&
         Find(s.substr(s.size() - suffix.size()), suffix, 0, ignoreCase) == 0;
}

// Cuts at every occurrence of `separator` (an empty separator gives the text as one piece).
std::vector<std::string> Split(std::string_view text, std::string_view separator) {
  std::vector<std::string> parts;
  if (separator.empty()) {
    parts.emplace_back(text);
    return parts;
  }
  size_t from = 0;
  for (;;) {
    const size_t p = text.find(separator, from);
    if (p == std::string_view::npos) break;
    parts.emplace_back(text.substr(from, p - from));
    from = p + separator.size();
  }
  parts.emplace_back(text.substr(from));
  return parts;
}

std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

std::string DoubleQuotes(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 4);
  for (char c : s) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out;
}

// Whether a match of `find` can begin inside `with` after its first character and run on
// into the text that follows it (a proper suffix of `with` is a prefix of `find`).
bool MayOverlap(std::string_view with, std::string_view find, bool ignoreCase) {
  for (size_t j = 1; j < with.size(); ++j) {
    const std::string_view tail = with.substr(j);
    if (tail.size() < find.size() && StartsWith(find, tail, ignoreCase)) return true;
  }
  return false;
}

// Every occurrence of `find`, searching again one character after each replacement, so
// that neighbouring matches may share a character (consecutive lines share their line
// break). An empty replacement searches again where it removed. Inside single quotes a
// `quoted` replacement goes in with its quotes doubled. The caller has refused
// replacements that contain `find` other than at their start, which bounds the work.
bool ReplaceAll(std::string& text, std::string_view find, const std::string& repl, bool quoted,
                bool ignoreCase) {
  const std::string doubled = quoted ? DoubleQuotes(repl) : std::string();
  // The doubled form may hold the searched text where the plain one does not; such an
  // insertion is not searched again.
  const bool doubledRepeats = quoted && Find(doubled, find, 1, ignoreCase) != std::string::npos;
  const auto quotesAround = [&](std::string_view t, size_t p, char before) {
    const size_t after = p + find.size();
    return quoted && before == '\'' && after < t.size() && t[after] == '\'';
  };
  bool replaced = false;

  if (MayOverlap(repl, find, ignoreCase) || (quoted && MayOverlap(doubled, find, ignoreCase))) {
    // A match may start inside what was just inserted: work in place.
    size_t from = 0;
    for (;;) {
      const size_t p = Find(text, find, from, ignoreCase);
      if (p == std::string::npos) break;
      const bool inQuotes = p > 0 && quotesAround(text, p, text[p - 1]);
      const std::string& with = inQuotes ? doubled : repl;
      text.replace(p, find.size(), with);
      replaced = true;
      from = inQuotes && doubledRepeats ? p + with.size() : with.empty() ? p : p + 1;
      if (text.size() > kMaxTextLength) break;
    }
    return replaced;
  }

  // No match can begin inside an insertion, so one left-to-right copy does the same in
  // linear time.
  std::string out;
  size_t copied = 0;
  for (size_t from = 0;;) {
    const size_t p = Find(text, find, from, ignoreCase);
    if (p == std::string::npos) break;
    out.append(text, copied, p - copied);
    const bool inQuotes = !out.empty() && quotesAround(text, p, out.back());
    out += inQuotes ? doubled : repl;
    replaced = true;
    copied = from = p + find.size();
    if (out.size() > kMaxTextLength) break;
  }
  if (replaced) {
    out.append(text, copied);
    text = std::move(out);
  }
  return replaced;
}

// A placeholder value as a real number for an expression: "2" -> "2.0", "" -> "0.0",
// "1,5" -> "1.5". Values that do not start like a number go in as they are.
std::string NumericValue(const std::string& value) {
  const std::string_view v = TrimBlanks(value);
  if (v.empty()) return "0.0";
  const char first = v[0];
  if (first != '+' && first != '-' && !(first >= '0' && first <= '9')) return value;
  const auto n = ReadNumber(v);
  std::string out = n ? FloatToText(*n) : value;
  if (IsNumber(out) && out.find('.') == std::string::npos) {
    // "1E20" must become "1.0E20": a ".0" after the exponent would not be a number.
    const size_t e = out.find_first_of("Ee");
    if (e == std::string::npos) out += ".0";
    else out.insert(e, ".0");
  }
  return out;
}

// The engine libraries every template block sees: the standard and utility libraries; the
// drawing library and the calculator global "CALC" never do.
void AttachTemplateLibraries(script::ScriptEngine& engine, const ScriptSettings* settings) {
  AttachUtilityLibraries(engine, settings);
}

}  // namespace

// ---------------------------------------------------------------------------------------

ECircularReplacement::ECircularReplacement(std::string_view find, std::string_view replacement)
    : EVXException("Sustitución de textos imposible por referencia circular.\rEl texto \"" +
                   NoTr(Cp1252ToUtf8(find)) + "\" no se puede cambiar por \"" +
                   NoTr(Cp1252ToUtf8(replacement)) +
                   "\" por estar contenido el primero en el segundo."),
      cp1252_(Utf8ToCp1252(what())) {}

void TemplateNames::Add(std::string name, std::string value) {
  index_.try_emplace(UpperCaseCp1252(name), entries_.size());
  entries_.emplace_back(std::move(name), std::move(value));
}

std::optional<size_t> TemplateNames::IndexOf(std::string_view name) const {
  const auto it = index_.find(UpperCaseCp1252(name));
  if (it == index_.end()) return std::nullopt;
  return it->second;
}

const std::pair<std::string, std::string>* TemplateNames::Find(std::string_view name) const {
  const auto i = IndexOf(name);
  return i ? &entries_[*i] : nullptr;
}

const std::string& TemplateNames::NumericValue(size_t i) const {
  if (numeric_.size() < entries_.size()) numeric_.resize(entries_.size());
  if (!numeric_[i]) numeric_[i] = pel::NumericValue(entries_[i].second);
  return *numeric_[i];
}

TemplateLists TemplateLists::Build(const std::vector<std::string>& names,
                                   const std::vector<std::string>& values) {
  TemplateLists lists;
  for (size_t i = std::min(names.size(), values.size()); i-- > 0;) {
    if (!names[i].empty() && names[i][0] == '[') lists.placeholders.Add(names[i], values[i]);
    else lists.pairs.Add(names[i], values[i]);
  }
  return lists;
}

// ---------------------------------------------------------------------------------------

bool ReplaceText(std::string_view find, std::string_view replacement, bool ignoreCase,
                 std::string_view marker, std::string& text) {
  if (find.empty()) return false;
  // Only a replacement that begins with the text it replaces may contain it: any other
  // occurrence would be found and replaced again without end.
  if (Find(replacement, find, 1, ignoreCase) != std::string_view::npos)
    throw ECircularReplacement(find, replacement);

  const bool quoted = replacement.find('\'') != std::string_view::npos;
  const bool hashForm = find.starts_with("[#");
  std::vector<std::string> lines;
  std::string repl;
  if (hashForm) {
    lines.emplace_back(replacement);
    repl = std::string(replacement);
  } else {
    lines = Split(replacement, marker);
    repl = Join(lines, kCrLf);
  }

  bool replaced = false;
  const bool caretStart = find.size() >= 2 && find.front() == '^';
  const bool caretEnd = find.size() >= 2 && find.back() == '^';

  if (caretStart && caretEnd) {
    // Whole lines.
    const std::string w(find.substr(1, find.size() - 2));
    if (w.empty()) {
      // "^^" names no line.
    } else if (text.size() == w.size() && StartsWith(text, w, ignoreCase)) {
      // A one-line text: the replacement's own lines are not searched again.
      text = repl;
      replaced = true;
    } else {
      // The first line of a longer text has no line break before it.
      if (text.size() > w.size() && StartsWith(text, w, ignoreCase) &&
          (text[w.size()] == '\r' || text[w.size()] == '\n')) {
        text.replace(0, w.size(), repl);
        replaced = true;
      }
      replaced |= ReplaceText("\n" + w + "\n", "\n" + repl + "\n", ignoreCase, kLineBreakMarker, text);
      replaced |= ReplaceText("\n" + w + "\r", "\n" + repl + "\r", ignoreCase, kLineBreakMarker, text);
      // Nor has the last line one after it.
      if (text.size() > w.size() && EndsWith(text, "\n" + w, ignoreCase)) {
        text.replace(text.size() - w.size(), w.size(), repl);
        replaced = true;
      }
    }
  } else if (caretStart) {
    // Line starts.
    const std::string w(find.substr(1));
    if (StartsWith(text, w, ignoreCase)) {
      text.replace(0, w.size(), repl);
      replaced = true;
    }
    replaced |= ReplaceText("\n" + w, "\n" + repl, ignoreCase, kLineBreakMarker, text);
  } else if (caretEnd) {
    // Line ends.
    const std::string w(find.substr(0, find.size() - 1));
    if (EndsWith(text, w, ignoreCase)) {
      text.replace(text.size() - w.size(), w.size(), repl);
      replaced = true;
    }
    replaced |= ReplaceText(w + "\n", repl + "\n", ignoreCase, kLineBreakMarker, text);
    replaced |= ReplaceText(w + "\r", repl + "\r", ignoreCase, kLineBreakMarker, text);
  } else {
    replaced = ReplaceAll(text, find, repl, quoted, ignoreCase);
  }

  if (find.front() == '[') {
    const std::string_view rest = find.substr(1);
    const std::string at = "[@" + std::string(rest);
    const std::string hash = "[#" + std::string(rest);
    if (Contains(text, at, ignoreCase)) {
      std::vector<std::string> all;
      for (const auto& line : lines)
        for (auto& part : SplitLineBreaks(line)) all.push_back(std::move(part));
      if (!replaced) replaced = ReplaceText(at, Join(all, "; "), ignoreCase, kLineBreakMarker, text);
    }
    if (Contains(text, hash, ignoreCase)) {
      if (!replaced) replaced = ReplaceText(hash, Join(lines, marker), ignoreCase, kLineBreakMarker, text);
    }
  }
  return replaced;
}

namespace {

// Replacements per upper-cased name.
using RepeatCounter = std::unordered_map<std::string, int>;

// Values put into a text are data: a workbook cell, a file line or a signer's name that holds
// "{...}" or "[...]" must not become an expression block or a placeholder of the text it
// went into. While one evaluation runs, their braces and brackets stand as four bytes that
// Windows-1252 leaves undefined, and turn back at its end.
constexpr std::string_view kDataMarks = "\x81\x8D\x8F\x90";
constexpr std::string_view kCodeMarks = "{}[]";

// `value` as data, for a replacement of `name`. A value that holds its own name is still
// refused as circular, as it always was, although as data it could no longer feed itself.
const std::string& AsData(std::string_view name, const std::string& value, bool ignoreCase, std::string& scratch) {
  if (value.find_first_of(kCodeMarks) == std::string::npos) return value;
  if (Find(value, name, 1, ignoreCase) != std::string::npos) throw ECircularReplacement(name, value);
  scratch = value;
  for (char& c : scratch)
    if (const size_t k = kCodeMarks.find(c); k != std::string_view::npos) c = kDataMarks[k];
  return scratch;
}

bool ReplacePlaceholdersCounted(std::string& text, const TemplateNames* placeholders,
                                const TemplateNames* pairs, bool numeric, bool ignoreCase,
                                RepeatCounter& repeats, bool valuesAsData = false) {
  bool changed = false;
  std::string scratch;
  if (placeholders && !placeholders->Empty()) {
    size_t b = 0;
    while (text.size() <= kMaxTextLength) {
      const size_t open = text.find('[', b);
      const size_t close = text.find(']', b);
      if (open == std::string::npos || close == std::string::npos || close < open + 2) break;
      // The innermost name: "[A[B]" looks up "[B]".
      const size_t inner = text.rfind('[', close);
      std::string key = text.substr(inner, close - inner + 1);
      if (key.size() > 2 && (key[1] == '@' || key[1] == '#')) key.erase(1, 1);
      b = close + 1;
      const auto index = placeholders->IndexOf(key);
      if (!index) continue;
      const std::string& name = placeholders->Name(*index);
      const std::string& raw = placeholders->Value(*index);
      if (raw == name) continue;
      // A name that keeps coming back is being brought in by the values themselves
      // ("[A]" -> "[A][B]", "[B]" -> "[B][A]"): give up on it rather than grow the text
      // for ever. Legitimate nesting brings a name back a few times at most.
      int& count = repeats[UpperCaseCp1252(key)];
      if (count >= kMaxRepeats) continue;
      const std::string& plain = numeric ? placeholders->NumericValue(*index) : raw;
      const std::string& value = valuesAsData ? AsData(key, plain, ignoreCase, scratch) : plain;
      if (ReplaceText(key, value, ignoreCase, kLineBreakMarker, text)) {
        changed = true;
        ++count;
        b = inner + 3;
      }
    }
  }
  if (pairs) {
    for (size_t i = 0; i < pairs->Size(); ++i)
      changed |= ReplaceText(pairs->Name(i),
                             valuesAsData ? AsData(pairs->Name(i), pairs->Value(i), ignoreCase, scratch) : pairs->Value(i),
                             ignoreCase, kLineBreakMarker, text);
  }
  return changed;
}

}  // namespace

bool ReplacePlaceholders(std::string& text, const TemplateNames* placeholders,
                         const TemplateNames* pairs, bool numeric, bool ignoreCase) {
  RepeatCounter repeats;
  return ReplacePlaceholdersCounted(text, placeholders, pairs, numeric, ignoreCase, repeats);
}

// ---------------------------------------------------------------------------------------

std::optional<std::string> EvaluateBlock(std::string_view expr, bool textMode, int64_t decimals,
                                         char decimalSeparator, const ScriptSettings& settings) {
  std::string program;
  if (textMode) {
    program = std::string(expr) + ";";
  } else if (UpperAscii(expr).find("VALOR:=") != std::string::npos) {
    program = std::string(expr);
  } else {
    program = "Valor:= 1.0*(" + std::string(expr) + ");";
  }

  if (!settings.MayRun()) return std::nullopt;
  script::ScriptEngine engine;
  AttachTemplateLibraries(engine, &settings);
  engine.SetProgram(std::move(program));
  engine.SetGlobal("Valor", textMode ? script::Value::String("") : script::Value::Float(0));
  ControlRun(engine, settings);
  try {
    if (!engine.Compile()) return std::nullopt;
    engine.SetTimeout(settings.TimeoutFor(settings.templateTimeout));
    const auto started = std::chrono::steady_clock::now();
    engine.Execute();
    settings.Spent(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  } catch (...) {
    // A failing block simply stays as written; nobody is told.
    return std::nullopt;
  }
  if (!engine.Messages().empty()) return std::nullopt;

  const script::Value* valor = engine.FindGlobal("Valor");
  if (!valor) return std::nullopt;
  if (textMode) return valor->kind == script::Kind::String ? valor->s : valor->ToText();

  double v = 0;
  if (valor->IsNumber()) {
    v = valor->AsFloat();
  } else if (valor->kind != script::Kind::String ||
             !ParseDecimal(valor->s, CurrentLocale().decimalSeparator, v)) {
    return std::nullopt;
  }
  if (!std::isfinite(v)) return std::nullopt;
  return script::FormatFixed(v, static_cast<int>(std::clamp<int64_t>(decimals, 0, script::kMaxFixedDecimals)),
                             decimalSeparator);
}

namespace {

// One pass over the expression blocks of the text, left to right.
void EvaluateBlocks(std::string& text, const TemplateLists& lists, bool ignoreCase,
                    char decimalSeparator, const ScriptSettings& settings) {
  size_t start = 0;
  for (;;) {
    const size_t open = text.find('{', start);
    if (open == std::string::npos) break;
    if (open + 1 < text.size() && text[open + 1] == '{') break;
    const size_t close = text.find('}', start);
    if (close == std::string::npos || close < open + 2) break;

    std::string expr;
    for (size_t i = open + 1; i < close; ++i)
      if (text[i] != '\r' && text[i] != '\n') expr += text[i];

    bool textMode = false;
    int64_t decimals = 2;
    std::string fmt = "2";
    if (const size_t bar = expr.find('|'); bar != std::string::npos) {
      fmt = UpperCaseCp1252(TrimBlanks(std::string_view(expr).substr(bar + 1)));
      expr.erase(bar);
      if (fmt.starts_with('T')) {
        textMode = true;
        fmt = "T";
      } else {
        decimals = RoundHalfEven(ReadNumber(fmt).value_or(0));
        fmt = std::to_string(decimals);
      }
    }

    RepeatCounter blockRepeats;
    ReplacePlaceholdersCounted(expr, &lists.placeholders, nullptr, !textMode, ignoreCase, blockRepeats, true);

    if (expr.find('[') != std::string::npos) {
      // Not every placeholder is known yet: keep the block, in its normal form.
      const std::string block = "{" + expr + "|" + fmt + "}";
      text.replace(open, close - open + 1, block);
      start = open + block.size();
      continue;
    }
    if (settings.StopRequested()) break;
    if (const auto result = EvaluateBlock(expr, textMode, decimals, decimalSeparator, settings)) {
      text.replace(open, close - open + 1, *result);
      start = open + result->size();
    } else {
      start = close + 1;
    }
  }
}

}  // namespace

bool EvaluateTemplateKeepingData(std::string& text, const TemplateLists& lists, bool ignoreCase,
                                 BlockNumbers numbers, const ScriptSettings& settings) {
  if (lists.Empty()) return false;
  // A text that already holds the marks (no Windows-1252 text does) is evaluated as it
  // always was, so that nothing of it changes on the way out.
  const bool valuesAsData = text.find_first_of(kDataMarks) == std::string::npos;
  const char decimalSeparator =
      numbers == BlockNumbers::Point ? '.' : CurrentLocale().decimalSeparator;
  const std::string original = text;
  // Shared by the passes: a name replaced in every pass is fed by its own values.
  RepeatCounter repeats;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    const std::string saved = text;
    EvaluateBlocks(text, lists, ignoreCase, decimalSeparator, settings);
    ReplacePlaceholdersCounted(text, &lists.placeholders, &lists.pairs, false, ignoreCase, repeats, valuesAsData);
    // A pass that leaves the text as it was would leave it so again.
    if (text == saved || text.size() > kMaxTextLength) break;
  }
  return text != original;
}

void ReleaseTemplateData(std::string& text) {
  for (char& c : text)
    if (const size_t k = kDataMarks.find(c); k != std::string_view::npos) c = kCodeMarks[k];
}

bool EvaluateTemplate(std::string& text, const TemplateLists& lists, bool ignoreCase,
                      BlockNumbers numbers, const ScriptSettings& settings) {
  const bool holdsMarks = text.find_first_of(kDataMarks) != std::string::npos;
  const bool changed = EvaluateTemplateKeepingData(text, lists, ignoreCase, numbers, settings);
  if (!holdsMarks) ReleaseTemplateData(text);
  return changed;
}

bool EvaluateTemplate(std::string& text, const TemplateLists& lists, bool ignoreCase) {
  return EvaluateTemplate(text, lists, ignoreCase, BlockNumbers::UserLocale);
}

bool EvaluateTemplate(std::string& text, const std::vector<std::string>& names,
                      const std::vector<std::string>& values, bool ignoreCase) {
  if (names.empty() || values.empty()) return false;
  return EvaluateTemplate(text, TemplateLists::Build(names, values), ignoreCase);
}

bool EvaluateExpressionTemplate(std::string& text, const std::vector<std::string>& names,
                                const std::vector<std::string>& values, bool ignoreCase) {
  if (names.empty() || values.empty()) return false;
  return EvaluateTemplate(text, TemplateLists::Build(names, values), ignoreCase, BlockNumbers::Point);
}

bool EvaluateTemplate(std::string& text, const std::vector<std::string>& names,
                      const std::vector<std::string>& values, bool ignoreCase,
                      BlockNumbers numbers, const ScriptSettings& settings) {
  if (names.empty() || values.empty()) return false;
  return EvaluateTemplate(text, TemplateLists::Build(names, values), ignoreCase, numbers, settings);
}

void AddScriptingServices(ProgramContext& context) {
  context.templates = [](std::string& text, const std::vector<std::string>& names,
                         const std::vector<std::string>& values, bool ignoreCase,
                         BlockNumbers numbers, const ScriptSettings& settings) {
    return EvaluateTemplate(text, names, values, ignoreCase, numbers, settings);
  };
}

}  // namespace pel
