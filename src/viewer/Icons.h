#pragma once
// The viewer's glyphs. The desktop's icon theme is asked first; where it has no glyph (or
// there is no theme, as on servers and in tests) the viewer paints its own, so the toolbar
// looks the same on every desktop.
#include <QIcon>

namespace pel {

// The first seven keep the numbering of the action image list (0 is the signature glyph).
enum class ViewerIcon {
  Signature = 0,
  ValidateCertificate = 1,
  ExportCertificate = 2,
  Print = 3,
  ZoomOut = 4,
  ZoomIn = 5,
  Open = 6,
  PagePrevious,
  PageNext,
  ViewWholePage,
  ViewPageWidth,
  Program,
};

QIcon Icon(ViewerIcon id);
// Only the painted glyph, never the theme's (the about box and tests want a fixed look).
QIcon PaintedIcon(ViewerIcon id);
// `base` with the style's standard warning icon over its lower right quarter: a thing that
// works but deserves caution (a signer nobody vouches for).
QIcon WithWarningMark(const QIcon& base);

}  // namespace pel
