#pragma once
// Objects that show text. TGTextoObj carries what every text-bearing object shares (font,
// size in the document's unit, bold flag, rotation, alignment, the template the text is
// regenerated from) and the three text operations; TGTexto is the single-line text. The
// memo, the composite objects and table cells build on TGTextoObj.
//
// Sizes: FontSize is a document size, the em height on paper is FontSize / 150 cm.
// Angles: radians, positive clockwise on the page; drawing and records use the angle
// rounded to whole degrees. Text is Windows-1252.
#include <memory>
#include <string>
#include <vector>

#include "drawing/TFont.h"
#include "objects/GObjeto.h"

namespace pel {

class TGTextoObj : public TGObjeto {
 public:
  // Arial, plain, FontSize 50, not bold, angle 0, left aligned, no template, not literal.
  TGTextoObj();

  // Document font size: em height FontSize / 150 cm. Font.Size follows it as
  // max(round(FontSize), 1).
  double FontSize = 50;
  bool Bold = false;
  // Rotation about the anchor, radians.
  double Angle = 0;
  // Name, whole size, text colour and style.
  TFont Font;
  // 0 left, 1 centred, 2 right (a memo also uses 3, justified).
  int32_t Alignment = 0;
  // The text with variable references the shown text is regenerated from; may be empty.
  std::string Template;
  // SetText stores texts as given; otherwise their lines are joined first (JoinLines).
  bool Literal = false;

  // ---- Overridden base operations.
  // The text colour (the pen colour is not the text colour).
  int32_t GetColor() override;
  void SetColor(int32_t color) override;
  std::string GetFontName() override;
  void SetFontName(const std::string& name) override;
  // Keeps the font's whole size at max(round(FontSize), 1) and returns it.
  int32_t GetFontSize() override;
  void SetFontSize(int32_t size) override;
  void Recalculate() override;
  // Also turns the text by `angle`; the font size follows sx only when the owner
  // document stretches fonts.
  void Transform(double cx, double cy, double angle, double sx, double sy) override;
  // Regenerates the text from Template (or brings the current text up to date) with the
  // template evaluation. May throw ECircularReplacement.
  bool ApplyVariables(const std::vector<std::string>& names, const std::vector<std::string>& values,
                      bool useTemplate, bool ignoreCase) override;
  // Forgets the template and removes every bracketed reference from the text.
  bool StripPlaceholders() override;
  // Base fading; short texts that are not standard references also lose their digits.
  void Fade(bool on) override;
  bool IsTextFamily() const override { return true; }
  void CopyBoldFrom(TGObjeto& source) override;

  // ---- Operations appended by the text family.
  virtual std::string GetText();
  virtual void SetText(const std::string& text);
  virtual void SetAlignment(int32_t value);

  // ---- Non-virtual operations.
  void SetBold(bool value);
  // The lines of `text` joined with " - ", blank lines left out, later lines trimmed;
  // the text itself for a literal object.
  std::string JoinLines(const std::string& text) const;
  // Angle rounded to whole degrees, in radians (0 for an angle that is no number).
  double RoundedAngle() const;

 protected:
  // Font.Size := max(round(FontSize), 1).
  void SyncFontSize();
};

// A single line of text anchored at point 0: the left end of its baseline, its middle or
// its right end by alignment. Points 1 to 4 are derived: the baseline ends (1, 2) and the
// top corners above them (3 above 2, 4 above 1).
class TGTexto : public TGTextoObj {
 public:
  // The record constructor: no points.
  TGTexto() = default;
  TGTexto(int32_t alignment, double x, double y, const std::string& text);

  std::string Text;

  double MaxX() override;
  double MinX() override;
  double MaxY() override;
  double MinY() override;
  void Draw(TGLaser& surface) override;
  void SaveToStream(TStream& s) override;
  void CreateFromStream(TStream& s) override;
  // Measures the text (on a 96-dpi screen-like canvas) and places the box points.
  void Recalculate() override;
  std::string GetText() override;
  // Stores JoinLines(text); a changed text makes the box stale.
  void SetText(const std::string& text) override;
  ObjectTag Tag() const override { return ObjectTag::Texto; }
  const char* ClassName() const override { return "TGTexto"; }
  bool IsTexto() const override { return true; }
};

// Helpers shared by the text classes' readers.
namespace text_detail {
// The whole value of a "[VeR]" line's rest (lenient: 0 when it does not read).
int32_t LenientInteger(std::string_view text);
bool IsBlank(std::string_view s);
}  // namespace text_detail

}  // namespace pel
