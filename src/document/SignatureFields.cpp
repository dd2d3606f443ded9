#include "document/SignatureFields.h"

#include <exception>

#include "document/GPagina.h"
#include "objects/GGrupo.h"
#include "objects/GObjeto.h"
#include "objects/GSuper.h"
#include "objects/GTexto.h"
#include "scripting/Templates.h"
#include "support/Encoding.h"

namespace pel {

namespace {

// A signer's name as text that no template reads as a placeholder or an expression block.
std::string InertName(std::string name) {
  for (char& c : name) {
    if (c == '{' || c == '[') c = '(';
    else if (c == '}' || c == ']') c = ')';
  }
  return name;
}

// Replaces `find` by `value` in the texts of `list`, through groups and composites, as a
// replacement with the line-break marker and nothing evaluated (decimal separators swapped
// when the document asks for it). A text with a stored
// template is written from it, and the template keeps the name too, so that whatever
// regenerates the text later starts from the signed form.
void ReplaceInTexts(TGObjectList& list, const std::string& find, const std::string& value, bool swapDecimals) {
  for (auto& object : list) {
    if (!object) continue;
    if (auto* group = dynamic_cast<TGGrupo*>(object.get())) ReplaceInTexts(group->Children, find, value, swapDecimals);
    if (auto* composite = dynamic_cast<TGSuper*>(object.get())) {
      if (composite->MemberGroup) ReplaceInTexts(composite->MemberGroup->Children, find, value, swapDecimals);
      if (composite->GeneratedGroup) ReplaceInTexts(composite->GeneratedGroup->Children, find, value, swapDecimals);
    }
    auto* text = dynamic_cast<TGTextoObj*>(object.get());
    if (!text) continue;
    try {
      // A text is regenerated from its stored template when it has one.
      std::string current = text->Template.empty() ? text->GetText() : text->Template;
      if (!ReplaceText(find, value, false, kLineBreakMarker, current)) continue;
      if (!text->Template.empty()) text->Template = current;
      // "[PUNTOCOMA]" documents swap the separators of every text a replacement changed.
      text->SetText(swapDecimals ? TGPagina::SwapDecimals(current) : current);
      text->SetDirty(true);
    } catch (const std::exception&) {
      // A name that cannot be written in leaves the field as it was.
    }
  }
}

}  // namespace

void FillSignatureFields(TGPagina& document, const std::vector<std::string>& signerTexts) {
  const std::string find = Doc("DOCUMENTO ELECTRÓNICO FIRMADO DIGITALMENTE.");
  for (const std::string& text : signerTexts) {
    if (text.size() < 2 || text[0] < '1' || text[0] > '3' || text[1] != ':') continue;
    std::string name = text.substr(2);
    if (name.rfind("NOMBRE ", 0) == 0) name.erase(0, 7);
    // "<INTRO>" is the line break of replacements: the name stands on its own line.
    const std::string value = Doc("Documento electrónico firmado digitalmente por<INTRO>") + InertName(name);
    const std::string block = std::string("Firma_Digital_") + text[0];
    for (int i = 0; i < document.SheetCount(); ++i) {
      for (auto& object : document.Sheet(i)->Objects()) {
        auto* group = dynamic_cast<TGGrupo*>(object.get());
        if (group && group->BlockName() == block)
          ReplaceInTexts(group->Children, find, value, document.SwapDecimalSeparators);
      }
    }
  }
}

}  // namespace pel
