/*
 * Implements the context's services as forwarders: each runs its function when one is set and
 * otherwise answers as an absent service would (false, null or an estimate left to the caller).
 * The object class table is filled from the objects folder's tag table, and later registrations
 * replace entries by tag. Script settings pass message boxes and run starts through the document's
 * budget whenever a run state is attached.
 */
#include "objects/Context.h"

#include "drawing/Glaser.h"
#include "objects/ObjectFactory.h"
#include "support/Messages.h"

namespace pel {

ObjectClasses::ObjectClasses() {
  for (const ObjectTagEntry& e : ObjectTagTable()) create_[static_cast<size_t>(e.tag)] = e.create;
}

void ObjectClasses::Register(ObjectTag tag, Constructor create) {
  const auto i = static_cast<size_t>(tag);
  // Tags at or past Unknown fall outside the table and are dropped, so Unknown never gets a
  // constructor.
  if (i < create_.size()) create_[i] = create;
}

ObjectClasses::Constructor ObjectClasses::Find(ObjectTag tag) const {
  const auto i = static_cast<size_t>(tag);
  return i < create_.size() ? create_[i] : nullptr;
}

void ScriptSettings::ShowCodeErrors(const std::string& caption, const std::string& script,
                                    const std::string& messages) const {
  // Once the budget refuses a box, neither the code window nor the warning appears.
  if (run && !run->budget.TakeMessageBox(caption + "\n" + messages)) return;
  if (showCodeErrors) showCodeErrors(caption, script, messages);
  else ShowWarning(caption, messages);
}

bool ScriptSettings::MayRun() const {
  if (StopRequested()) return false;
  // Without a run state there is no time bound, so only a stop request refuses a run.
  if (!run || run->budget.HasTime()) return true;
  // TakeNotice lets the warning show once; later refusals return false silently.
  if (run->budget.TakeNotice(RunBudget::Bound::Time)) ShowWarning("Error", run->budget.ExhaustedText());
  return false;
}

void ScriptSettings::Inform(const std::string& text) const {
  if (run && !run->budget.TakeMessageBox(text)) return;
  ShowMessage(text);
}

bool ProgramContext::EvaluateTemplate(std::string& text, const std::vector<std::string>& names,
                                      const std::vector<std::string>& values, bool ignoreCase,
                                      BlockNumbers numbers) const {
  if (!templates) return false;
  return templates(text, names, values, ignoreCase, numbers, scripts);
}

bool ProgramContext::RunCalculator(TGObjeto& object, std::vector<std::string>& names,
                                   std::vector<std::string>& values, const ScriptSettings* settings) const {
  if (!calculators) return false;
  return calculators(object, names, values, settings ? *settings : scripts);
}

std::unique_ptr<TDrawTarget> ProgramContext::MeasureTarget() const {
  return measureTarget ? measureTarget() : nullptr;
}

std::unique_ptr<TDrawTarget> ProgramContext::PrinterTarget() const {
  return printerTarget ? printerTarget() : nullptr;
}

const ProgramContext& ProgramContext::Empty() {
  // Built once on first use, with every service null.
  static const ProgramContext empty;
  return empty;
}

}  // namespace pel
