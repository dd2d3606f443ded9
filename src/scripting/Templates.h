#pragma once
// Text templates: document texts hold placeholders ("[CALC1.TOTAL]"), plain words to be
// replaced and expression blocks in braces ("{[CALC1.TOTAL]*1.16|2}") that a script
// engine evaluates. Object expressions, texts, chart titles, calculator scripts and the
// scripts' Reemplaza all go through the routines here.
//
// All texts are Windows-1252 bytes. Comparisons "ignoring case" compare the Windows ANSI
// upper-case forms (accented letters included).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "objects/Context.h"
#include "support/Errors.h"

namespace pel {

// The line-break marker inside replacement values: "a<INTRO>b" is two lines.
inline constexpr std::string_view kLineBreakMarker = "<INTRO>";

// Raised by ReplaceText when the replacement contains the text it replaces (other than as
// its very beginning), which would replace without end. The message (UTF-8, what()) is
// the one shown to the user; Cp1252Message() is the same text for script messages.
class ECircularReplacement : public EVXException {
 public:
  ECircularReplacement(std::string_view find, std::string_view replacement);
  const std::string& Cp1252Message() const { return cp1252_; }

 private:
  std::string cp1252_;
};

// A name=value list. Lookups ignore case and find the first entry of a name.
class TemplateNames {
 public:
  void Add(std::string name, std::string value);
  bool Empty() const { return entries_.empty(); }
  size_t Size() const { return entries_.size(); }
  const std::string& Name(size_t i) const { return entries_[i].first; }
  const std::string& Value(size_t i) const { return entries_[i].second; }
  // Index of the first entry named `name` (ignoring case), or nothing.
  std::optional<size_t> IndexOf(std::string_view name) const;
  // The first entry named `name` (ignoring case), or nullptr.
  const std::pair<std::string, std::string>* Find(std::string_view name) const;
  // Entry i's value as an expression operand: numbers as reals written with "." ("2"
  // becomes "2.0", "1,5" becomes "1.5", an empty value "0.0"); values that do not start
  // like a number stay as they are. Worked out once per entry (not thread-safe).
  const std::string& NumericValue(size_t i) const;

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
  std::unordered_map<std::string, size_t> index_;  // upper-cased name -> first entry
  mutable std::vector<std::optional<std::string>> numeric_;
};

// The names and values of a template evaluation, split once so that many texts can be
// evaluated against the same variables. Names that begin with "[" are placeholders;
// the others are plain words replaced as they are.
struct TemplateLists {
  TemplateNames placeholders;
  TemplateNames pairs;
  // Walks the parallel lists from the last pair to the first, so that a name given twice
  // takes its later value. When the lists differ in length the extra entries of the
  // longer one are ignored.
  static TemplateLists Build(const std::vector<std::string>& names,
                             const std::vector<std::string>& values);
  bool Empty() const { return placeholders.Empty() && pairs.Empty(); }
};

// Brings `text` up to date: expression blocks are evaluated (placeholders inside them
// filled as numbers in numeric blocks), then placeholders and plain words are replaced;
// the values put in are data: a brace or bracket in them stays text, never a block or a
// placeholder of a later pass;
// repeated while something changes, at most 99 times. Nothing happens when either list
// is empty. A block that does not compile or fails keeps its text; a block whose
// placeholders cannot all be filled is kept as "{expr|fmt}". Numeric block results are
// written with the user's decimal separator. Returns whether the text changed. Throws
// ECircularReplacement for a circular replacement value.
bool EvaluateTemplate(std::string& text, const std::vector<std::string>& names,
                      const std::vector<std::string>& values, bool ignoreCase);
// The same against lists built beforehand (nothing happens when both are empty).
bool EvaluateTemplate(std::string& text, const TemplateLists& lists, bool ignoreCase);
// The same with numeric block results written as `numbers` says (BlockNumbers is in
// objects/Context.h) and blocks run under `settings` (their time-out; no block starts once
// a stop is requested).
bool EvaluateTemplate(std::string& text, const TemplateLists& lists, bool ignoreCase,
                      BlockNumbers numbers, const ScriptSettings& settings = {});
// The same in steps: values put in by one evaluation stay data (their braces and brackets
// marked) for the evaluations after it, until ReleaseTemplateData turns the marks back.
bool EvaluateTemplateKeepingData(std::string& text, const TemplateLists& lists, bool ignoreCase,
                                 BlockNumbers numbers, const ScriptSettings& settings = {});
void ReleaseTemplateData(std::string& text);
// The form a program's context holds (ProgramContext::templates).
bool EvaluateTemplate(std::string& text, const std::vector<std::string>& names,
                      const std::vector<std::string>& values, bool ignoreCase,
                      BlockNumbers numbers, const ScriptSettings& settings);
// For texts that are read back as numbers and points (object expressions): block results
// are written with "." whatever the user's locale, so that "{[A]*2}" gives "3.00" and not
// "3,00", which a point list would take for two numbers.
bool EvaluateExpressionTemplate(std::string& text, const std::vector<std::string>& names,
                                const std::vector<std::string>& values, bool ignoreCase);

// Replaces the bracketed names of `text` found in `placeholders` ("[@N]" and "[#N]" look
// up "[N]" and take its value as one line joined with "; ", or with the line-break marker
// kept), then every plain pair of `pairs` in list order. Either list may be null. In
// `numeric` mode the values of placeholders that look like numbers are written as reals
// with "." ("2" becomes "2.0", an empty value "0.0") so that expressions compute with
// reals. Returns whether anything was replaced. Throws ECircularReplacement.
bool ReplacePlaceholders(std::string& text, const TemplateNames* placeholders,
                         const TemplateNames* pairs, bool numeric, bool ignoreCase);

// Replaces `find` by `replacement` in `text`; `marker` in the replacement stands for a
// line break (CR LF). Forms of `find`:
//   "^w^"  whole lines equal to w;   "^w"  w at line starts;   "w^"  w at line ends;
//   anything else: every occurrence. Inside single quotes ('...') the replacement's own
//   single quotes are doubled, so that a replaced script literal stays one literal.
// When `find` is "[N]", the forms "[@N]" (lines joined with "; ") and "[#N]" (markers
// kept) are replaced too, unless "[N]" itself was. An empty `find` changes nothing.
// Returns whether anything was replaced. Throws ECircularReplacement when `find` occurs
// in `replacement` anywhere but at its start.
bool ReplaceText(std::string_view find, std::string_view replacement, bool ignoreCase,
                 std::string_view marker, std::string& text);

// One expression block, already free of placeholders, run on its own script engine.
// Text mode: the program is `expr;` and the result is the text of the global "Valor"
// (starting empty). Numeric mode: the program is `Valor:= 1.0*(expr);` unless it
// assigns "VALOR:=" itself, and the result is "Valor" with `decimals` digits (at most
// 18) after `decimalSeparator`. Nothing when the program does not compile, fails, times
// out (settings.templateTimeout, 120 seconds by default) or leaves no usable number;
// nothing is shown to the user.
std::optional<std::string> EvaluateBlock(std::string_view expr, bool textMode, int64_t decimals,
                                         char decimalSeparator, const ScriptSettings& settings = {});

// Puts the script services of this folder in a program's context: template evaluation.
void AddScriptingServices(ProgramContext& context);

}  // namespace pel
