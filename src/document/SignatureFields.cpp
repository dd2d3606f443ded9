#include "document/SignatureFields.h"

#include <exception>

#include "document/GPagina.h"
#include "objects/GGrupo.h"
#include "objects/GObjeto.h"
#include "support/Encoding.h"

namespace pel {

void FillSignatureFields(TGPagina& document, const std::vector<std::string>& signerTexts) {
  const std::vector<std::string> names{Doc("DOCUMENTO ELECTRÓNICO FIRMADO DIGITALMENTE.")};
  for (const std::string& text : signerTexts) {
    if (text.size() < 2 || text[0] < '1' || text[0] > '3' || text[1] != ':') continue;
    std::string name = text.substr(2);
    if (name.rfind("NOMBRE ", 0) == 0) name.erase(0, 7);
    // "<INTRO>" is the line break of replacements: the name stands on its own line.
    const std::vector<std::string> values{Doc("Documento electrónico firmado digitalmente por<INTRO>") + name};
    const std::string block = std::string("Firma_Digital_") + text[0];
    for (int i = 0; i < document.SheetCount(); ++i) {
      for (auto& object : document.Sheet(i)->Objects()) {
        auto* group = dynamic_cast<TGGrupo*>(object.get());
        if (!group || group->BlockName() != block) continue;
        try {
          ApplyVariablesToList(group->Children, names, values, true, false);
        } catch (const std::exception&) {
          // A name that cannot be written in leaves the field as it was.
        }
      }
    }
  }
}

}  // namespace pel
