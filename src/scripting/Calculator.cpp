/*
 * Implements calculator objects and their variables. Values live in a variant and are converted to
 * display or file text, and read back, according to the variable's kind, including dates in the
 * user's short date format. A run builds a fresh script engine, attaches the libraries and
 * publishes each variable and the CALC handle as globals. It then compiles and executes within the
 * timeout, places what the script drew in the owner, copies the globals back into the variables
 * and shows any output. NeedsRun gates each run, and SetValueText or SetKind raises it again on
 * the owning calculator. AddCalculatorServices registers the class and the runner that the
 * calculation pass uses to fill placeholders.
 */
#include "scripting/Calculator.h"

#include <chrono>
#include <atomic>
#include <cmath>
#include <exception>

#include "drawing/Glaser.h"
#include "drawing/TFont.h"
#include "format/VXStreams.h"
#include "objects/ObjectFactory.h"
#include "scripting/DrawingLib.h"
#include "scripting/RunControl.h"
#include "scripting/VXLib.h"
#include "scripting/engine/Formatting.h"
#include "scripting/engine/ScriptEngine.h"
#include "support/Encoding.h"
#include "support/Errors.h"
#include "support/Messages.h"
#include "support/Numbers.h"
#include "support/TextLines.h"
#include "support/UserLocale.h"

namespace pel {

namespace {

using script::ScriptEngine;
using script::Value;

// Where a run keeps the calculator it belongs to, so that library functions given the
// "CALC" handle can find it.
struct RunningCalc final : script::LibraryState {
  // Valid only while the run lasts; RunningCalculator hands it out only when the handle matches
  // too.
  TGCalc* calc = nullptr;
  int64_t handle = 0;
};
// Only the address matters: it keys the engine state holding RunningCalc.
const char kRunningCalcKey = 0;

// Handles are never reused within a process, so a handle kept from an earlier run (a
// script that stored it in a file, say) never names another calculator.
int64_t NextHandle() {
  static std::atomic<int64_t> last{0};
  // Pre-increment, so the first handle is 1 and 0 never names a run.
  return ++last;
}

// Clears the calculator's engine reference however the run ends.
class EngineScope {
 public:
  EngineScope(TGCalc& calc, ScriptEngine& engine) : calc_(calc) { calc_.Engine = &engine; }
  ~EngineScope() { calc_.Engine = nullptr; }
  EngineScope(const EngineScope&) = delete;
  EngineScope& operator=(const EngineScope&) = delete;

 private:
  TGCalc& calc_;
};

// The order of day, month and year in the user's short date format ("dd/mm/yyyy" gives
// d, m, y), for reading dates back.
std::string DateFieldOrder() {
  std::string order;
  for (char c : CurrentLocale().shortDateFormat) {
    // OR with 0x20 folds ASCII capitals, so "DD/MM/YYYY" counts as "dd/mm/yyyy". Each letter
    // counts only at its first appearance, e.g. "yyyy-MM-dd" gives "ymd".
    const char l = static_cast<char>(c | 0x20);
    if ((l == 'd' || l == 'm' || l == 'y') && order.find(l) == std::string::npos) order += l;
  }
  // A format lacking one of the three fields falls back to day, month, year.
  return order.size() == 3 ? order : "dmy";
}

std::string DateText(double days) {
  const UserLocale& locale = CurrentLocale();
  std::string text = script::FormatDateTime(locale.shortDateFormat, days);
  // A time of day is kept, so that such a value reads back as it was.
  if (days != std::floor(days)) text += " " + script::FormatDateTime(locale.timeFormat, days);
  return text;
}

// Digits runs of `text`, in order; false when anything but digits, separators and blanks
// stands between them.
bool DigitRuns(std::string_view text, std::vector<int64_t>& runs) {
  const UserLocale& locale = CurrentLocale();
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      int64_t v = 0;
      size_t digits = 0;
      while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // More than nine digits in one run rejects the whole text, which keeps each run far inside
        // int64.
        if (++digits > 9) return false;
        v = v * 10 + (text[i++] - '0');
      }
      runs.push_back(v);
    } else if (c == ' ' || c == locale.dateSeparator || c == locale.timeSeparator || c == '/' ||
               c == '-' || c == '.' || c == ':') {
      ++i;
    } else {
      return false;
    }
  }
  return true;
}

// A date in the user's short date format, optionally followed by a time (hours, minutes,
// seconds); a two-digit year is taken in this century.
bool ReadDate(std::string_view text, double& days) {
  text = TrimBlanks(text);
  // A 12-hour time ends in the locale's before or after noon text.
  enum { None, Morning, Afternoon } noon = None;
  const std::string upper = UpperCaseCp1252(text);
  const UserLocale& locale = CurrentLocale();
  // Marks are tried in order: the locale's PM, then its AM, then plain "PM" and "AM". Empty marks
  // are skipped, and the first mark the upper-cased text ends with is cut off.
  for (const auto& [mark, half] : {std::pair{locale.timePMString, Afternoon}, std::pair{locale.timeAMString, Morning},
                                   std::pair{std::string("PM"), Afternoon}, std::pair{std::string("AM"), Morning}}) {
    const std::string m = UpperCaseCp1252(TrimBlanks(mark));
    if (m.empty() || upper.size() < m.size() || upper.compare(upper.size() - m.size(), m.size(), m) != 0) continue;
    text = TrimBlanks(text.substr(0, text.size() - m.size()));
    noon = half;
    break;
  }
  std::vector<int64_t> runs;
  // Three runs are a date; up to three more are hours, minutes and seconds. For example, "31/12/24
  // 3:05 PM" gives runs 31, 12, 24, 3, 5 with noon Afternoon.
  if (!DigitRuns(text, runs) || runs.size() < 3 || runs.size() > 6) return false;
  if (noon != None && (runs.size() < 4 || runs[3] < 1 || runs[3] > 12)) return false;
  // 12 AM becomes hour 0, and 12 PM stays 12. Other PM hours gain 12, so 3 PM becomes 15.
  if (noon == Morning && runs[3] == 12) runs[3] = 0;
  if (noon == Afternoon && runs[3] != 12) runs[3] += 12;
  const std::string order = DateFieldOrder();
  int64_t d = 0, m = 0, y = 0;
  // Maps the first three runs by the locale order; with "dmy" the example gives d 31, m 12, y 24.
  for (size_t i = 0; i < 3; ++i) (order[i] == 'd' ? d : order[i] == 'm' ? m : y) = runs[i];
  // Any year below 100 lands in 2000..2099: 24 becomes 2024 and 5 becomes 2005.
  if (y < 100) y += 2000;
  double date = 0, time = 0;
  // Impossible dates such as 31/02 fail here, and SetValueText then keeps the text as it is.
  if (!script::TryEncodeDate(y, m, d, date)) return false;
  if (runs.size() > 3) {
    const int64_t h = runs[3], n = runs.size() > 4 ? runs[4] : 0, s = runs.size() > 5 ? runs[5] : 0;
    if (!script::TryEncodeTime(h, n, s, 0, time)) return false;
  }
  days = date + time;
  return true;
}

// The number a value holds (0 for texts that are no number and for nothing).
double NumberOf(const TGVarValue& value) {
  if (const auto* i = std::get_if<int64_t>(&value)) return static_cast<double>(*i);
  if (const auto* f = std::get_if<double>(&value)) return *f;
  if (const auto* d = std::get_if<TGDate>(&value)) return d->days;
  if (const auto* b = std::get_if<bool>(&value)) return *b ? -1 : 0;  // a variant's true
  if (const auto* s = std::get_if<std::string>(&value)) {
    double v = 0;
    // Only "." is taken as the decimal separator; a text that does not parse counts as 0.
    return ParseDecimal(*s, '.', v) ? v : 0;
  }
  return 0;
}

bool Truth(const TGVarValue& value) {
  if (const auto* b = std::get_if<bool>(&value)) return *b;
  // A text is true only when it is exactly "Si", the text kind "B" writes.
  if (const auto* s = std::get_if<std::string>(&value)) return *s == "Si";
  return NumberOf(value) != 0;
}

// The value as text, whatever the kind says; numbers with `separator`.
std::string PlainText(const TGVarValue& value, bool forFile) {
  if (const auto* i = std::get_if<int64_t>(&value)) return std::to_string(*i);
  if (const auto* f = std::get_if<double>(&value))
    return forFile ? FloatToText(*f) : script::FloatToStrLocale(*f);
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  if (const auto* d = std::get_if<TGDate>(&value)) return DateText(d->days);
  if (const auto* b = std::get_if<bool>(&value)) return *b ? "True" : "False";
  return {};
}

std::string TextOf(const TGVar& var, const TGVarValue& value, bool forFile) {
  // The kind wins over the stored alternative: a kind "N" holding the text "3.5" reads as 3.5.
  if (var.Kind == "N") {
    const double v = NumberOf(value);
    return forFile ? FloatToText(v) : script::FloatToStrLocale(v);
  }
  if (var.Kind == "B") return Truth(value) ? "Si" : "No";
  if (var.Kind == "D") {
    // A date variable holding unreadable text shows that text, and one holding nothing shows an
    // empty text.
    if (std::holds_alternative<std::string>(value) || std::holds_alternative<std::monostate>(value))
      return PlainText(value, forFile);
    return DateText(NumberOf(value));
  }
  return PlainText(value, forFile);
}

// What a script sees of a variable: a real for kind "N", the value as it is otherwise.
Value ScriptValue(const TGVar& var) {
  // Kind "N" always reaches the script as a real, even when an integer is stored.
  if (var.Kind == "N") return Value::Float(NumberOf(var.Value));
  const TGVarValue& v = var.Value;
  if (const auto* i = std::get_if<int64_t>(&v)) return Value::Integer(*i);
  if (const auto* f = std::get_if<double>(&v)) return Value::Float(*f);
  if (const auto* s = std::get_if<std::string>(&v)) return Value::String(*s);
  if (const auto* d = std::get_if<TGDate>(&v)) return Value::Float(d->days);
  if (const auto* b = std::get_if<bool>(&v)) return Value::Boolean(*b);
  return Value::Float(0);
}

TGVarValue VarValueOf(const Value& v) {
  switch (v.kind) {
    case script::Kind::Integer: return v.i;
    case script::Kind::Float: return v.f;
    case script::Kind::Boolean: return v.b;
    case script::Kind::String: return v.s;
    // Arrays have no variant alternative, so they come back as their text.
    case script::Kind::Array: return v.ToText();
    case script::Kind::Void: break;
  }
  return std::monostate{};
}

std::unique_ptr<TGObjeto> BuildCalc() { return std::make_unique<TGCalc>(); }

}  // namespace

std::vector<std::string> ScriptLines(const std::string& script) {
  return SplitLineBreaks(script);
}

// ---- TGVar -----------------------------------------------------------------------------

TGVar::TGVar(std::string name, TGCalc* owner) : OwnerCalc(owner), VarName(std::move(name)) {}

std::string TGVar::ValueText() {
  // Reading a value may run a pending owner first, so the text reflects the current script
  // results.
  if (OwnerCalc) OwnerCalc->Run();
  return TextOf(*this, Value, false);
}

std::string TGVar::StoredText() {
  if (OwnerCalc) OwnerCalc->Run();
  return CurrentStoredText();
}

std::string TGVar::CurrentStoredText() const { return TextOf(*this, Value, true); }

void TGVar::SetValueText(const std::string& text) {
  if (Kind == "N") {
    double v = 0;
    // isfinite also rejects texts that parse to infinity or NaN.
    if (!ParseDecimal(text, '.', v) || !std::isfinite(v))
      throw EVXException("'" + NoTr(Cp1252ToUtf8(text)) + "' no es un valor numérico válido.");
    Value = v;
  } else if (Kind == "B") {
    Value = text == "Si";
  } else if (Kind == "D") {
    double days = 0;
    // An unreadable date is kept as text, so a date variable can hold a string.
    if (ReadDate(text, days)) Value = TGDate{days};
    else Value = text;
  } else {
    Value = text;
  }
  if (OwnerCalc) OwnerCalc->SetNeedsRun(true);
}

void TGVar::SetKind(const std::string& text) {
  std::string k = text;
  // Older files store the letter's code: 84 stands for T, 78 for N, 66 for B and 68 for D.
  if (k == "84") k = "T";
  else if (k == "78") k = "N";
  else if (k == "66") k = "B";
  else if (k == "68") k = "D";
  // Any non-empty substring of "NTDB" is accepted as the kind, e.g. "NT", but only the four single
  // letters reset the value.
  if (!k.empty() && std::string_view("NTDB").find(k) != std::string_view::npos) {
    Kind = k;
    if (k == "N") Value = int64_t{0};
    else if (k == "T") Value = std::string();
    else if (k == "B") Value = false;
    else if (k == "D") Value = TGDate{script::NowAsDate()};
  }
  if (OwnerCalc) OwnerCalc->SetNeedsRun(true);
}

void TGVar::SetValue(TGVarValue value) {
  // Kind "N" covers integers, reals and the unassigned value.
  Kind = "N";
  // Integers are stored as reals, so a script's 3 comes back as 3.0.
  if (const auto* i = std::get_if<int64_t>(&value)) value = static_cast<double>(*i);
  else if (std::holds_alternative<std::string>(value)) Kind = "T";
  else if (std::holds_alternative<TGDate>(value)) Kind = "D";
  else if (std::holds_alternative<bool>(value)) Kind = "B";
  // Unlike SetValueText, this leaves NeedsRun alone, so copying results back after a run does not
  // make the calculator pending again.
  Value = std::move(value);
}

bool TGVar::ApplyVariables(const std::vector<std::string>& names,
                           const std::vector<std::string>& values, bool ignoreCase,
                           const ProgramContext& context) {
  if (Kind != "T") return false;
  std::string text = ValueText();
  if (!context.EvaluateTemplate(text, names, values, ignoreCase, BlockNumbers::UserLocale))
    return false;
  // Kind "T" takes the text as it is; this also marks the owner pending.
  SetValueText(text);
  return true;
}

// ---- TGCalc ----------------------------------------------------------------------------

TGCalc::TGCalc() : TGCalc(std::string()) {}

TGCalc::TGCalc(std::string name) : Block(std::make_unique<TGGrupo>()), CalcName(std::move(name)) {
  // The pictogram and hit test use this first point's Y.
  Points.push_back({0, 0});
}

TGCalc::~TGCalc() = default;

TGVar* TGCalc::FindVar(const std::string& name) const {
  // Compared upper-cased in Windows-1252; with duplicate names the first variable wins.
  const std::string key = UpperCaseCp1252(name);
  for (const auto& v : Vars)
    if (UpperCaseCp1252(v->VarName) == key) return v.get();
  return nullptr;
}

TGVar* TGCalc::AddVar(const std::string& name) {
  Vars.push_back(std::make_unique<TGVar>(name, this));
  return Vars.back().get();
}

void TGCalc::Run() {
  if (!NeedsRun || Script.empty()) {
    NeedsRun = false;
    return;
  }
  ScriptSettings settings = Services().scripts;
  // The owner document's run settings replace the context's defaults.
  if (Owner) settings.run = Owner->Run();
  Run(settings);
}

void TGCalc::Run(const ScriptSettings& settings) {
  if (!NeedsRun || Script.empty()) {
    NeedsRun = false;
    return;
  }
  // Whatever happens below, a failed run is not retried until something changes.
  NeedsRun = false;
  // Settings may forbid running; the pending flag is already cleared, so a refused run is not
  // retried.
  if (!settings.MayRun()) return;

  // A new engine per run: nothing from an earlier run carries over except what the variables hold.
  ScriptEngine engine;
  AttachCalculatorLibraries(engine, &settings);
  engine.SetProgram(Script);
  for (const auto& var : Vars) {
    // Variables read from a file have no owner; each run binds them to this calculator.
    var->OwnerCalc = this;
    engine.SetGlobal(var->VarName, ScriptValue(*var));
  }
  auto& running = engine.State<RunningCalc>(&kRunningCalcKey);
  running.calc = this;
  running.handle = NextHandle();
  engine.SetGlobal("CALC", Value::Integer(running.handle));
  // Engine stays set until the function returns, covering execution and the read-back of globals.
  EngineScope scope(*this, engine);
  Block->SetOwner(Owner);
  // Block is cleared so only what this run draws can become leftovers.
  Block->ClearChildren();
  ControlRun(engine, settings);

  const bool compiled = engine.Compile();
  // Messages are shown even when compiling succeeded.
  if (!engine.Messages().empty())
    settings.ShowCodeErrors(kCompileErrorsCaption, Script, Cp1252ToUtf8(engine.MessagesText()));
  if (!compiled) return;

  engine.SetTimeout(settings.TimeoutFor(settings.calculatorTimeout));
  const auto started = std::chrono::steady_clock::now();
  engine.Execute();
  // The time spent is reported to the settings.
  settings.Spent(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  // A run the reader stopped ends with a message saying so; the reader knows, and a code
  // window or the script's last words on top of that would only be more to close.
  const bool stopped = settings.StopRequested();
  if (!engine.Messages().empty() && !stopped)
    settings.ShowCodeErrors(kRunErrorsCaption, Script, Cp1252ToUtf8(engine.MessagesText()));

  // Leftovers reach the owner before the variables are read back.
  PlaceLeftovers();
  for (const auto& var : Vars)
    if (const Value* global = engine.FindGlobal(var->VarName)) var->SetValue(VarValueOf(*global));
  if (!engine.Output().empty() && !stopped)
    settings.Inform("Mensaje de \"" + NoTr(Cp1252ToUtf8(CalcName)) + "\"\r\r" +
                    NoTr(Cp1252ToUtf8(engine.Output())));
}

void TGCalc::PlaceLeftovers() {
  if (Block->ChildCount() == 0) return;
  Block->SetBlockName(CalcName + ".OLVIDADOS");
  // Block itself stays with the calculator for the next run; only the copy is handed over, and it
  // is dropped when there is no owner.
  std::unique_ptr<TGObjeto> copy = CloneObject(*Block);
  Block->ClearChildren();
  if (copy && Owner)
    Owner->PlaceBlock(std::unique_ptr<TGGrupo>(static_cast<TGGrupo*>(copy.release())), false);
}

void TGCalc::Draw(TGLaser& surface) {
  TGObjeto::Draw(surface);
  // The base drawing always happens; the pictogram appears only on screen and only when the
  // calculator is not hidden.
  if (Hidden || !surface.IsScreen) return;
  const TGPoint* p = Point(0);
  const double y = p ? p->Y : 0;
  surface.SetPenStyle(kPenSolid);
  surface.SetPen(0, Selected ? 3 : 1);
  surface.SetBrush(kFillSolid, Selected ? 12312063 : 14531498);
  // The pictogram sits left of x = 0, from -1.0 to -0.2, one unit high from the point's Y.
  surface.Rectangle(-1.0, y, -0.2, y + 1.0);
  surface.SetPen(0, 1);
  surface.SetBrush(kFillSolid, 15658734);
  surface.Rectangle(-0.9, y + 0.1, -0.3, y + 0.3);
  surface.SetBrush(kFillSolid, 16772846);
  surface.Rectangle(-0.9, y + 0.4, -0.3, y + 0.9);
  surface.SetBrushStyle(kFillNone);
  surface.Rectangle(-0.9, y + 0.5666, -0.3, y + 0.7333);
  surface.Rectangle(-0.7, y + 0.4, -0.5, y + 0.9);
  TFont font;
  font.Name = "Arial";
  font.Size = 30;
  surface.TextOut(2, CalcName, -0.2, y + 1.25, 0, &font, 0);
}

int TGCalc::HitDistance(TGLaser& surface, int px, int py) {
  const TGPoint* p = Point(0);
  const double y = p ? p->Y : 0;
  // Only the pictogram's rectangle counts: 3 inside, 100 anywhere else.
  const bool inside = surface.PixelX(-1.0) <= px && px <= surface.PixelX(-0.2) &&
                      surface.PixelY(y) <= py && py <= surface.PixelY(y + 1.0);
  return inside ? 3 : 100;
}

void TGCalc::SaveToStream(TStream& s) {
  WriteRecordStart(s);
  // The record holds the name, the variable count, four lines per variable, then the script line
  // count and the lines.
  WriteLine(s, CalcName);
  WriteInteger(s, static_cast<int64_t>(Vars.size()));
  for (const auto& var : Vars) {
    WriteLine(s, var->VarName);
    WriteLine(s, var->Kind);
    WriteLine(s, var->Comment);
    // StoredText may run the calculator first, so saved values are current.
    WriteLine(s, var->StoredText());
  }
  const std::vector<std::string> lines = ScriptLines(Script);
  WriteInteger(s, static_cast<int64_t>(lines.size()));
  for (const std::string& line : lines) WriteLine(s, line);
  WriteRecordEnd(s);
}

void TGCalc::CreateFromStream(TStream& s) {
  // The tag line is optional and is consumed only when present.
  if (PeekLine(s).starts_with(ObjectTagLine(Tag()))) ReadLine(s);
  ReadCommon(s);
  if (Points.empty()) Points.push_back({0, 0});
  CalcName = ReadLine(s);
  Vars.clear();
  const int32_t count = ReadInteger(s);
  // A damaged count must not make us read on past the record for ever.
  for (int32_t i = 0; i < count && !AtEndOfStream(s); ++i) {
    // Created without an owner; each run binds it to this calculator.
    auto var = std::make_unique<TGVar>(ReadLine(s), nullptr);
    // Kind is read before the value, so the value line is parsed by kind; a bad number throws
    // here.
    var->SetKind(ReadLine(s));
    var->Comment = ReadLine(s);
    var->SetValueText(ReadLine(s));
    Vars.push_back(std::move(var));
  }
  Script.clear();
  const int32_t lines = ReadInteger(s);
  for (int32_t i = 0; i < lines && !AtEndOfStream(s); ++i) {
    Script += ReadLine(s);
    // Each line gets CR LF back; ScriptLines drops the final break, so a save and load
    // round-trips.
    Script += "\r\n";
  }
  ReadTrailer(s, true);
  // A loaded calculator is always pending, so its variables are recomputed on the next read.
  NeedsRun = true;
}

void TGCalc::EditProperties() {
  const ProgramContext& context = Services();
  if (context.scripts.editProperties) context.scripts.editProperties(*this);
  SetNeedsRun(true);
  SetDirty(true);
  // The calculator and its owner are both marked pending, whether or not the dialog changed
  // anything.
  MarkOwnerForRecalc();
}

bool TGCalc::ApplyVariables(const std::vector<std::string>& names,
                            const std::vector<std::string>& values, bool useTemplate, bool option) {
  bool changed = TGObjeto::ApplyVariables(names, values, useTemplate, option);
  const ProgramContext& context = Services();
  std::string script = Script;
  // Script and dirty flag change only when the template changes the text.
  if (context.EvaluateTemplate(script, names, values, option, BlockNumbers::UserLocale) &&
      script != Script) {
    Script = std::move(script);
    SetDirty(true);
    changed = true;
  }
  for (const auto& var : Vars)
    if (var->ApplyVariables(names, values, option, context)) changed = true;
  return changed;
}

// ---- Services --------------------------------------------------------------------------

TGCalc* RunningCalculator(ScriptEngine& engine, int64_t handle) {
  // Null when the run keeps no RunningCalc; a handle from an earlier run does not match the stored
  // one.
  auto* running = dynamic_cast<RunningCalc*>(engine.FindState(&kRunningCalcKey));
  if (!running || running->handle != handle) return nullptr;
  return running->calc;
}

void AttachCalculatorLibraries(ScriptEngine& engine, const ScriptSettings* settings) {
  AttachUtilityLibraries(engine, settings);
  engine.Attach(DrawingLibrary());
}

void AddCalculatorServices(ProgramContext& context) {
  context.classes.Register(ObjectTag::Calc, &BuildCalc);
  context.calculators = [](TGObjeto& object, std::vector<std::string>& names,
                           std::vector<std::string>& values, const ScriptSettings& settings) {
    auto* calc = dynamic_cast<TGCalc*>(&object);
    if (!calc) return false;
    // After the run the variables are settled, so ValueText below does not run again.
    calc->Run(settings);
    for (const auto& var : calc->Vars) {
      // For example, calculator "C1" with variable "x" gives the placeholder "[C1.x]".
      names.push_back("[" + calc->CalcName + "." + var->VarName + "]");
      // A variable without an owner is bound to this calculator before its text is read.
      if (!var->OwnerCalc) var->OwnerCalc = calc;
      values.push_back(var->ValueText());
    }
    return true;
  };
}

}  // namespace pel
