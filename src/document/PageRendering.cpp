// Turning the current sheet into drawing calls. The calculation pass that brings computed
// content up to date lives in Calculation.cpp; callers run it (UpdateCalculations) before
// they draw, so that drawing never runs a script.
#include <string>
#include <vector>

#include "document/GPagina.h"
#include "drawing/Glaser.h"
#include "objects/GObjeto.h"
#include "support/Encoding.h"
#include "support/Numbers.h"
#include "support/UserLocale.h"

namespace pel {

void TGPagina::DrawSheet(TGLaser& surface) {
  if (surface.PageWidth != PageWidth()) surface.Create(nullptr, PageWidth(), PageHeight());
  surface.ClearPage();

  TGHoja& sheet = CurrentSheet();
  // Indexes, not iterators: nothing may add objects while drawing, but a stale iterator
  // would be a crash where a fresh count is merely a different picture.
  for (int i = 0; i < sheet.ObjectCount(); ++i) {
    TGObjeto* object = sheet.Object(i);
    if (!object || object->Hidden) continue;
    if (!surface.IsScreen && object->NoPrint) continue;
    try {
      object->Draw(surface);
    } catch (...) {
      // One broken object must not cost the reader the rest of the page.
    }
    if (surface.IsScreen) {
      try {
        object->DrawMarks(surface);
      } catch (...) {
      }
    }
  }

  // The copyright block goes over everything, whatever happened to the objects.
  try {
    Copyright.DrawCopyright(surface);
  } catch (...) {
  }
}

void TGPagina::UpdateCalculations() {
  if (NeedsRecalc) RunCalculations();
}

}  // namespace pel
