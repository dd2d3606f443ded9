#pragma once
// TGMemo: a block of text in a rotated box. Its paragraphs are wrapped into lines that
// fit the box width, aligned (left, centred, right or justified) and placed at the top,
// middle or bottom of the box; the font can shrink, or the box grow, so that the text
// fits, and text that does not fit ends in a red "...". In barcode mode the box shows a
// UPC-A barcode or a QR code of the text instead. Table cells embed a memo for their
// text.
//
// Geometry: point 0 is the top-left corner of the box, point 1 the top-right, point 2 the
// bottom-left; with θ the rounded angle, e1 = (cos θ, sin θ) runs along the top edge and
// e2 = (−sin θ, cos θ) down the left edge. Lengths in cm; text Windows-1252.
#include <memory>
#include <string>
#include <vector>

#include "drawing/Canvas.h"
#include "drawing/TFont.h"
#include "objects/GTexto.h"

namespace pel {

class TGLaser;

// AutoSize values.
constexpr int32_t kAutoSizeNone = 0;    // "NO": text that does not fit is cut with "..."
constexpr int32_t kAutoSizeShrink = 1;  // "SI": the font shrinks until the text fits
constexpr int32_t kAutoSizeGrow = 2;    // "2": the box height follows the text

class TGMemo : public TGTextoObj {
 public:
  // The record constructor: an empty 1 x 1 cm box at the origin.
  TGMemo();
  // A box of width x height cm whose top-left corner is (x, y); `paragraphs` (may be
  // null) are copied.
  TGMemo(int32_t alignment, double x, double y, double width, double height,
         const std::vector<std::string>* paragraphs = nullptr);

  // The wrapped lines of the last layout.
  std::vector<std::string> Lines;
  // Box size in cm, each at least 0.1; kept from the points by Recalculate.
  double BoxWidth = 1;
  double BoxHeight = 1;
  // The font of the last layout (the object's font, possibly shrunk); lines draw with it.
  TFont LayoutFont;
  // The text, one paragraph per entry.
  std::vector<std::string> Paragraphs;
  // 0 top, 1 centred, 2 bottom.
  int32_t VAlign = 0;
  // kAutoSizeNone, kAutoSizeShrink or kAutoSizeGrow.
  int32_t AutoSize = kAutoSizeShrink;
  // The box shows a UPC-A barcode, or a QR code when the text begins with a double quote.
  bool Barcode = false;

  // Lays the text out when needed and draws it (or the barcode). Throws EVXException
  // for data a barcode cannot hold (the page renderer goes on with the next object).
  void Draw(TGLaser& surface) override;
  void SaveToStream(TStream& s) override;
  // Accepts the full record, the compact body of cells and older forms. Throws
  // EVXException when the "VALIGN" value is not an integer.
  void CreateFromStream(TStream& s) override;
  // Points 1 and 2 follow point 0, the box size and the angle; the next Draw lays the
  // text out again.
  void Recalculate() override;
  // As for every text; when the text changed, a growing box is sized at once.
  bool ApplyVariables(const std::vector<std::string>& names, const std::vector<std::string>& values,
                      bool useTemplate, bool ignoreCase) override;
  // The paragraphs joined with CR LF, without trailing line breaks.
  std::string GetText() override;
  // Paragraphs from "<INTRO>" markers when the text has any, else from its line breaks.
  void SetText(const std::string& text) override;
  ObjectTag Tag() const override { return ObjectTag::Memo; }
  const char* ClassName() const override { return "TGMemo"; }

  // Wraps the paragraphs into Lines for the box on `surface`, shrinking the font when
  // AutoSize is 1; with allowGrow and AutoSize 2 the box height follows the text. Does
  // nothing but split "<INTRO>" markers while the surface draws fast.
  void LayoutText(TGLaser& surface, bool allowGrow);
  // With AutoSize 2: lays the text out on the default printer's A4 page so that the box
  // takes its height now. Throws EVXException when the printer cannot be used.
  void AutoSizeNow();
  // Turns the box a quarter to the left within its own corners (table cells).
  void RotateQuarter();
  // The compact record of cells: up to the template line, "AUTOSIZE S/N", "[VeR]1".
  void SaveBody(TStream& s);

 private:
  // The steps of LayoutText. Paragraphs holding "<INTRO>" markers become one paragraph per
  // marked line.
  void SplitLineBreakMarkers();
  // Makes the font small enough for one line to fit the box height (at least size 1).
  void ShrinkToBoxHeight(TGLaser& surface, TFont& font) const;
  // What a trial pass of a shrinking box watches for (GMemo.cpp).
  struct Trial;
  // Wraps every paragraph into Lines at `font`; `running` ends in the font that the tags of
  // the text leave in force. A shrinking box gets false when the lines overflow it (a line
  // wider than it, or more lines than it holds), which asks for a smaller size; a `trial`
  // pass returns at the first sign of that, leaving Lines incomplete.
  bool WrapAll(TGLaser& surface, const TFont& font, TFont& running, Trial* trial);
  // Wraps one paragraph into Lines, justifying all but its last line when Alignment is 3.
  // `font` carries style and font tags from line to line. True when a shrinking box got a
  // line wider than itself, or, with a `trial`, when the lines so far overflow the box; a
  // trial returns at that line.
  bool WrapParagraph(TGLaser& surface, const std::string& paragraph, TFont& font, Trial* trial);
  // A justified line: the room left spread over its spaces, or between its letters.
  std::string JustifyLine(TGLaser& surface, TFont& font, const std::string& line) const;
  // Sets the box height to the lines' height (plus 0.1 cm) when it differs by more than
  // half a millimetre.
  void GrowToLines(TGLaser& surface, const TFont& font);
  void PlaceCorners();
  void DrawBarcode(TGLaser& surface, const TFont& font, double lineHeight);
  void DrawQrCode(TGLaser& surface, const std::string& data);
  void DrawUpc(TGLaser& surface, TFont& font, double lineHeight);
  void WriteBody(TStream& s, bool compact);
  // The device corners of the parallelogram from point 0 + a e1 + b e2 spanning da along
  // e1 and db along e2.
  std::vector<TPoint> Quad(TGLaser& surface, double a, double b, double da, double db) const;
};

// The first word of a text for wrapping: the characters before its first space, or the
// run of spaces it begins with; the whole text when it has no space. The answer views `s`.
std::string_view FirstWord(std::string_view s);

}  // namespace pel
