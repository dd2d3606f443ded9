/*
 * Turns the result of a load into a verdict and into Spanish sentences for the reader. Complete is
 * false when the body was damaged, records were dropped or content was cut at a reading bound.
 * Otherwise it is true for data that is no document, and true for a document only when it ended
 * whole. Details gives one sentence per loss, in a fixed order, and Summary puts kIncompleteNotice
 * before them, joined by spaces.
 */
#include "document/LoadIntegrity.h"

#include <string>

namespace pel {

namespace {
std::string Count(int n) { return std::to_string(n); }
// "tras 1 objeto" / "tras 3 objetos" / "sin ningún objeto".
std::string ObjectsRead(int n) {
  // With zero objects the sentence names no count; 1 takes the singular noun and 2 or more the
  // plural.
  if (n == 0) return "sin ningún objeto leído";
  return "tras " + Count(n) + (n == 1 ? " objeto" : " objetos");
}
}  // namespace

bool LoadIntegrity::Complete() const {
  if (!bodyDamage.empty() || damagedRecords > 0 || cutAtBound) return false;
  // Data that is no document has no sections, so how it ended is not judged.
  return !isDocument || end == End::Whole;
}

std::vector<std::string> LoadIntegrity::Details() const {
  std::vector<std::string> details;
  // The decompressor's own sentence already says what is missing.
  if (!bodyDamage.empty()) details.push_back(bodyDamage);
  if (isDocument) {
    switch (end) {
      case End::Whole:
        break;
      case End::BeforeObjects:
        details.push_back("El fichero termina antes de la sección de objetos.");
        break;
      case End::InObjects:
        details.push_back("El fichero termina en la hoja " + Count(endSheet) + ", " + ObjectsRead(endObjects) +
                          ", sin cerrar la sección de objetos.");
        break;
      case End::StrayGroupEnd:
        details.push_back("La lectura se interrumpe en la hoja " + Count(endSheet) + ", " + ObjectsRead(endObjects) +
                          ", en un cierre de grupo sin su grupo.");
        break;
      case End::NoClosing:
        details.push_back("El fichero termina tras la sección de objetos, sin sus líneas de cierre.");
        break;
    }
  }
  if (damagedRecords == 1) details.push_back("Se descartó 1 registro dañado.");
  else if (damagedRecords > 1) details.push_back("Se descartaron " + Count(damagedRecords) + " registros dañados.");
  if (cutAtBound) details.push_back("Parte del contenido supera los límites de lectura y no se ha cargado.");
  return details;
}

std::string LoadIntegrity::Summary() const {
  // Summary does not check Complete, so it starts with the notice even when there are no details.
  std::string text = kIncompleteNotice;
  for (const std::string& d : Details()) text += " " + d;
  return text;
}

}  // namespace pel
