#pragma once
// Calculators: objects that live on a sheet, draw only a pictogram on screen, and hold a
// named script with external variables. A run gives the script its variables as globals
// (in order, then "CALC", the handle of the running calculator), reads them back, shows
// what the script sent and hands what it drew and left behind to the document as a block.
// The calculation pass (document/Calculation.cpp) runs every calculator through the
// runner this file puts in the program's context; the variables then fill the
// placeholders "[" CalcName "." VarName "]" of the other objects' expressions.
//
// Texts are Windows-1252. Dates are days since 1899-12-30, the fraction the time of day.
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "objects/Context.h"
#include "objects/GGrupo.h"
#include "objects/GObjeto.h"

namespace pel {

namespace script {
class ScriptEngine;
}

class TGCalc;

// A value of a variable: unassigned (reads as 0), a whole number, a real, a text, a date
// or a boolean. The alternative is the value's own type; the variable's Kind is what the
// document says it is, and the two may differ (a kind "NT" keeps any value).
struct TGDate {
  double days = 0;
  bool operator==(const TGDate&) const = default;
};
using TGVarValue = std::variant<std::monostate, int64_t, double, std::string, TGDate, bool>;

// An external variable of a calculator.
class TGVar {
 public:
  // Kind "N", value unassigned. `owner` (not owned, may be null) computes the variable.
  TGVar(std::string name, TGCalc* owner);

  // "N" number, "T" text, "D" date, "B" boolean (other texts of "NTDB" are kept as given).
  std::string Kind = "N";
  TGVarValue Value;
  // The calculator that computes this variable, or null. Not owned.
  TGCalc* OwnerCalc = nullptr;
  std::string VarName;
  std::string Comment;

  // The value for people: runs a pending owner first. Kind "N": general real format with
  // the user's decimal separator (15 significant digits); "B": "Si"/"No"; otherwise the
  // value as text (dates in the user's short date format, with the time when there is one).
  std::string ValueText();
  // The value for the file: as ValueText, but numbers always with "." (runs a pending
  // owner first as well).
  std::string StoredText();
  // The value as the file writes it, as it stands: the owner does not run.
  std::string CurrentStoredText() const;
  // Reads `text` by Kind: "N" a real with "." only (throws EVXException otherwise), "T" as
  // it is, "D" a date in the user's short date format (optionally followed by a time),
  // "B" true exactly for "Si". Other kinds take the text. Marks the owner to run again.
  void SetValueText(const std::string& text);
  // "84", "78", "66" and "68" (older files store the letter's code) stand for "T", "N", "B"
  // and "D". A text within "NTDB" becomes the kind; the four letters also reset the value
  // (0, "", false, now). Anything else changes nothing. Marks the owner to run again.
  void SetKind(const std::string& text);
  // Takes a value and the kind that goes with it: numbers (as reals) "N", texts "T",
  // dates "D", booleans "B", unassigned "N".
  void SetValue(TGVarValue value);
  // Only for kind "T": evaluates the value text as a template; a change is taken in and
  // reported.
  bool ApplyVariables(const std::vector<std::string>& names, const std::vector<std::string>& values,
                      bool ignoreCase, const ProgramContext& context);
};

class TGCalc : public TGObjeto {
 public:
  // An unnamed calculator (the record constructor).
  TGCalc();
  // DialogTop -666, one point (0, 0), no variables, empty script, pending run.
  explicit TGCalc(std::string name);
  ~TGCalc() override;

  // Not stored.
  bool NeedsRun = true;
  // Bounds and tab of the properties dialog when last closed; -666: never shown.
  int DialogTop = -666;
  int DialogLeft = 0;
  int DialogWidth = 0;
  int DialogHeight = 0;
  int DialogPage = 0;
  // The file the dialog last read the script from or wrote it to (file system encoding).
  std::string ScriptFileName;
  // What the script drew and has not yet passed on; empty between runs.
  std::unique_ptr<TGGrupo> Block;
  std::vector<std::unique_ptr<TGVar>> Vars;
  std::string CalcName;
  // Lines separated by CR LF.
  std::string Script;
  // The engine of the run in progress, null otherwise. Not owned.
  script::ScriptEngine* Engine = nullptr;

  void SetNeedsRun(bool value) { NeedsRun = value; }
  // Runs the script when it is pending and not empty; never pending afterwards. Script
  // errors and the output are shown, not thrown (see ShowCodeErrors in ScriptSettings).
  // Without settings: the context's, within the owner document's run.
  void Run();
  void Run(const ScriptSettings& settings);
  // Hands what the script drew and did not pass on (the members of Block) to the owner
  // document as the block "BLO-" CalcName ".OLVIDADOS", without a page break after it;
  // Block is empty afterwards. Part of Run.
  void PlaceLeftovers();
  // The variable named `name` (ignoring case), or null.
  TGVar* FindVar(const std::string& name) const;
  // Appends a variable owned by this calculator and returns it.
  TGVar* AddVar(const std::string& name);

  void Draw(TGLaser& surface) override;
  int HitDistance(TGLaser& surface, int px, int py) override;
  void SaveToStream(TStream& s) override;
  // Throws EVXException for a number variable whose value line is not a real with ".".
  void CreateFromStream(TStream& s) override;
  void EditProperties() override;
  bool ApplyVariables(const std::vector<std::string>& names, const std::vector<std::string>& values,
                      bool useTemplate, bool option) override;
  ObjectTag Tag() const override { return ObjectTag::Calc; }
  const char* ClassName() const override { return "TGCalc"; }
};

// The lines of a script as the record stores them: split at CR LF, LF or CR; a final line
// break ends the last line instead of starting an empty one.
std::vector<std::string> ScriptLines(const std::string& script);

// Captions of the code window for the two kinds of script errors (UTF-8).
inline constexpr const char* kCompileErrorsCaption = "Errores en código de calculadora.";
inline constexpr const char* kRunErrorsCaption = "Errores al ejecutar código de una calculadora.";
// The calculator that `handle` ("CALC") names in the run of `engine`, or null when it
// names none (a stale or made-up handle).
TGCalc* RunningCalculator(script::ScriptEngine& engine, int64_t handle);

// The libraries of a calculator run, in their order: the standard and utility libraries,
// then the drawing library.
void AttachCalculatorLibraries(script::ScriptEngine& engine, const ScriptSettings* settings = nullptr);

// Registers the calculator class and puts the calculator runner in a program's context.
void AddCalculatorServices(ProgramContext& context);

}  // namespace pel
