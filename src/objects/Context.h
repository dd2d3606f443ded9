#pragma once
// What the program lends its documents: template evaluation, the calculator runner with
// the settings of every script run, the devices texts are measured on and the object
// classes the factory can build. The program (viewer, vxg, a test) owns one context and
// hands it to its documents; objects reach it through their owner (ObjectOwner.h). Nothing
// here is process-wide: two documents with two contexts never see each other's services.
//
// Every service may be missing: an empty context evaluates no template, runs no
// calculator and measures texts by estimate, which is what a bare document without a
// program around it does.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "objects/ObjectTags.h"
#include "support/ConfinedFiles.h"
#include "support/RunBudget.h"

namespace pel {

class TDrawTarget;
class TGObjeto;

// How a template evaluation writes the numbers its expression blocks compute: for people
// (the user's decimal separator) or for texts read back as numbers and points (".").
enum class BlockNumbers { UserLocale, Point };

// The state of one document's script runs: which files its names reach and what its
// scripts may still spend. The document owns it (one per loaded file); scripts run
// outside a document have none and reach no file but the program's own.
struct DocumentRun {
  DocumentRun(FileRoots roots, RunLimits limits, const std::string& documentPath)
      : files(std::move(roots), documentPath), budget(limits) {}
  ConfinedFiles files;
  RunBudget budget;
};

// The settings of the script runs made for a document (calculators, template blocks).
struct ScriptSettings {
  // Longest run of one calculator script and of one template block, in seconds; 0 or
  // less: no limit.
  double calculatorTimeout = 200;
  double templateTimeout = 120;
  // Asked between script runs and by runs that poll; true stops the work left (the runs
  // not yet started fail as a time-out would). Null: never.
  std::function<bool()> stopRequested;
  // Called between script runs, so that a window can show progress and stay alive. Null:
  // nobody listens.
  std::function<void()> progress;
  // Called from inside every script run at the engine's periodic checks (many thousand
  // times a second: it must return at once unless it has something to do), so that a
  // window can stay alive through a long run and take a stop request; once stopRequested
  // answers true the run ends at its next check. Null: each run holds the program until
  // it ends or times out.
  std::function<void()> idle;
  // Shows a script with its errors (the code window): caption and messages UTF-8, the
  // script Windows-1252, the messages each preceded by a line feed. Null: the messages go
  // to the message service as a warning titled with the caption.
  std::function<void(const std::string& caption, const std::string& script,
                     const std::string& messages)>
      showCodeErrors;
  // Opens the properties dialog of an object that has one (the calculator's). Null: no
  // dialog opens.
  std::function<void(TGObjeto& object)> editProperties;
  // The run state of the document the scripts belong to; null outside a document. Not
  // owned. Programs leave it null: the document's calculation pass and calculators run
  // with a copy of the settings that names their document's (ObjectOwner::Run).
  DocumentRun* run = nullptr;

  bool StopRequested() const { return stopRequested && stopRequested(); }
  // The time-out of a run whose own limit is `own`, within the document's budget.
  double TimeoutFor(double own) const { return run ? run->budget.TimeoutFor(own) : own; }
  // Whether a script run may still start: no stop requested and time left. A run refused
  // for time tells the reader once per document.
  bool MayRun() const;
  // Adds the seconds a run took to the document's spending.
  void Spent(double seconds) const {
    if (run) run->budget.Spend(seconds);
  }
  // An information box on behalf of a script, within the boxes a pass may show.
  void Inform(const std::string& text) const;
  void Progress() const {
    if (progress) progress();
  }
  void ShowCodeErrors(const std::string& caption, const std::string& script,
                      const std::string& messages) const;
};

// Brings `text` up to date from parallel name and value lists (placeholders, plain words
// and expression blocks) and tells whether it changed. Throws what the evaluation throws
// (a circular replacement).
using TemplateEvaluator =
    std::function<bool(std::string& text, const std::vector<std::string>& names,
                       const std::vector<std::string>& values, bool ignoreCase,
                       BlockNumbers numbers, const ScriptSettings& settings)>;

// Runs `object` when it is a calculator (a calculator that has run and not changed since
// does nothing) and appends, for each of its variables in order, the name
// "[" CalcName "." VarName "]" to `names` and the variable's value text to `values`,
// making the calculator the owner of variables that have none. Returns false, touching
// nothing, for every other object. Script errors are the calculator's to report.
using CalculatorRunner =
    std::function<bool(TGObjeto& object, std::vector<std::string>& names,
                       std::vector<std::string>& values, const ScriptSettings& settings)>;

// Makes a device target; null when the platform has none.
using TargetFactory = std::function<std::unique_ptr<TDrawTarget>()>;

// The record constructors the factory uses, by tag. Starts with the classes of the
// objects folder; folders above it add theirs (the calculator, composites) when the
// program builds its context. A tag without a constructor is skipped like an unknown one.
class ObjectClasses {
 public:
  using Constructor = std::unique_ptr<TGObjeto> (*)();

  // The classes of the objects folder only.
  ObjectClasses();
  // Registers (or replaces) the constructor of a tag; ObjectTag::Unknown is ignored.
  void Register(ObjectTag tag, Constructor create);
  // Null when the tag has no class here.
  Constructor Find(ObjectTag tag) const;

 private:
  std::array<Constructor, static_cast<size_t>(ObjectTag::Unknown)> create_{};
};

// Whom the reader trusts to vouch for the signers of signed documents, beside the
// system's certificate store (which is always asked): root certificates the reader added,
// as DER bytes. The signing folder checks against them; the program fills them from its
// settings or command line.
struct TrustAnchors {
  std::vector<std::string> roots;
};

class ProgramContext {
 public:
  // Template evaluation for object texts and expressions. Null: texts stay as they are.
  TemplateEvaluator templates;
  // The calculator class's runner. Null: no object is a calculator.
  CalculatorRunner calculators;
  ScriptSettings scripts;
  // A screen-like target (fonts at 96 dpi) that single-line texts measure themselves on
  // outside any drawing. Null: texts estimate their size.
  TargetFactory measureTarget;
  // A target on the default printer with an A4 page, for layout that must match print
  // (memos that grow to fit). Null: no such layout happens.
  TargetFactory printerTarget;
  ObjectClasses classes;
  // What the documents' names may reach, and what their scripts may spend; each document
  // makes its own run state from them.
  FileRoots fileRoots;
  RunLimits runLimits;
  // The anchors signers of the documents' signed containers are checked against.
  TrustAnchors trust;

  // The services, or their absence spelled out.
  bool EvaluateTemplate(std::string& text, const std::vector<std::string>& names,
                        const std::vector<std::string>& values, bool ignoreCase,
                        BlockNumbers numbers) const;
  // Runs under `settings` (a document's copy of `scripts`); null: `scripts`.
  bool RunCalculator(TGObjeto& object, std::vector<std::string>& names,
                     std::vector<std::string>& values, const ScriptSettings* settings = nullptr) const;
  std::unique_ptr<TDrawTarget> MeasureTarget() const;
  std::unique_ptr<TDrawTarget> PrinterTarget() const;

  // The context of nothing: no services at all (objects without an owner use it).
  static const ProgramContext& Empty();
};

}  // namespace pel
