// Text templates: placeholders, plain words and script blocks against a few names, with
// blocks on a short leash.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "document/ProgramContexts.h"
#include "scripting/Templates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pel::fuzz::Init(false);
  static const std::vector<std::string> names = {"[TOTAL]", "[NOMBRE]", "[A]", "precio"};
  static const std::vector<std::string> values = {"12,5", "León", "[B]", "3.25"};
  pel::ScriptSettings settings;
  settings.templateTimeout = 0.2;
  std::string text = pel::fuzz::Bytes(data, size);
  try {
    pel::EvaluateTemplate(text, names, values, (size & 1) != 0, pel::BlockNumbers::UserLocale, settings);
  } catch (const pel::ECircularReplacement&) {
  }
  return 0;
}
