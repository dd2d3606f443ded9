#include "document/DocumentText.h"

#include <algorithm>
#include <cstddef>

#include "document/GPagina.h"
#include "objects/GGrupo.h"
#include "objects/GTabla.h"
#include "objects/GTexto.h"

namespace pel {
namespace {

// Texts whose tops differ by less than this share a line of reading (cm).
constexpr double kLineTolerance = 0.25;

std::string CleanLines(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '\r') out += c;
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

bool Blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n' || c == '\t'; });
}

void Collect(TGObjeto& object, int sheet, std::vector<TextRun>& runs) {
  if (auto* group = dynamic_cast<TGGrupo*>(&object)) {
    for (const auto& child : group->Children)
      if (child) Collect(*child, sheet, runs);
    return;
  }
  if (auto* table = dynamic_cast<TGTabla*>(&object)) {
    table->Recalculate();
    for (TGCelda* cell : table->Cells())
      if (cell) Collect(*cell, sheet, runs);
    return;
  }
  auto* text = dynamic_cast<TGTextoObj*>(&object);
  if (!text) return;
  TextRun run;
  run.sheet = sheet;
  run.text = CleanLines(text->GetText());
  if (Blank(run.text)) return;
  run.left = object.MinX();
  run.top = object.MinY();
  run.right = object.MaxX();
  run.bottom = object.MaxY();
  runs.push_back(std::move(run));
}

}  // namespace

std::vector<TextRun> DocumentTexts(TGPagina& document, int sheet) {
  document.UpdateCalculations();
  std::vector<TextRun> all;
  for (int i = 0; i < document.SheetCount(); ++i) {
    if (sheet != 0 && i + 1 != sheet) continue;
    TGHoja* page = document.Sheet(i);
    if (!page) continue;
    std::vector<TextRun> runs;
    for (const auto& object : page->Objects())
      if (object) Collect(*object, i + 1, runs);
    // Top to bottom; texts starting within a tolerance of a line's first top make one
    // line, read left to right.
    std::stable_sort(runs.begin(), runs.end(), [](const TextRun& a, const TextRun& b) { return a.top < b.top; });
    for (size_t start = 0; start < runs.size();) {
      size_t end = start + 1;
      while (end < runs.size() && runs[end].top - runs[start].top < kLineTolerance) ++end;
      std::stable_sort(runs.begin() + static_cast<std::ptrdiff_t>(start), runs.begin() + static_cast<std::ptrdiff_t>(end),
                       [](const TextRun& a, const TextRun& b) { return a.left < b.left; });
      start = end;
    }
    for (TextRun& r : runs) all.push_back(std::move(r));
  }
  return all;
}

}  // namespace pel
