/*
 * Implements the text-bearing objects. TGTextoObj keeps Font in step with the document size
 * FontSize, and regenerates, strips or fades the text through the virtual GetText and SetText.
 * TGTexto stores one joined line. Its Recalculate measures that line on a canvas, or estimates it
 * without one, and lays the box points around anchor point 0. MaxX, MinX, MaxY and MinY call
 * Recalculate first, and it returns early unless the object is dirty, so a SetText or a font
 * change is what makes the box stale.
 */
#include "objects/GTexto.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "format/VXStreams.h"
#include "drawing/Glaser.h"
#include "support/Numbers.h"

namespace pel {

namespace text_detail {


bool IsBlank(std::string_view s) { return TrimBlanks(s).empty(); }

// Tries a point and then a comma as the decimal mark and rounds the value half to even, so "2,5"
// gives 2. Text that reads neither way gives 0.
int32_t LenientInteger(std::string_view text) {
  double v = 0;
  if (ParseDecimal(text, '.', v) || ParseDecimal(text, ',', v)) return RoundHalfEven32(v);
  return 0;
}

}  // namespace text_detail

namespace {

using text_detail::IsBlank;

// The tag that opens the optional template line of a text record.
constexpr std::string_view kVersionTag = "[VeR]";
// Size the text is measured at on the measuring canvas (points), and the resolution the
// box formula assumes.
constexpr int kMeasurePoints = 24;

// The lines of a text as the platform's string lists split them: at CR LF, LF or CR; a
// break at the very end does not start another line.
std::vector<std::string> SplitTextLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  size_t i = 0;
  // Trace "a\r\nb\n": the CR at 1 ends "a" and its LF is skipped, so start is 3. The LF at 4 ends
  // "b" and start is 5, which equals the size, so no empty last line is added. "a\n\nb" gives "a",
  // "" and "b".
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
    ++i;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

// Whether an optional field line is present: records that end early go straight on with
// a tag or with the trailer.
bool OptionalFieldFollows(TStream& s) {
  if (AtEndOfStream(s)) return false;
  const std::string next = PeekLine(s);
  return !next.starts_with("[") && !next.starts_with("VER-");
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TGTextoObj

TGTextoObj::TGTextoObj() {
  Font.Name = "Arial";
  Font.Size = 50;
  Font.Style = TFontStyles();
}

int32_t TGTextoObj::GetColor() { return Font.Color; }

void TGTextoObj::SetColor(int32_t color) {
  if (Font.Color == color) return;
  Font.Color = color;
  SetDirty(true);
}

std::string TGTextoObj::GetFontName() { return Font.Name; }

void TGTextoObj::SetFontName(const std::string& name) {
  Font.Name = name;
  SetDirty(true);
}

void TGTextoObj::SyncFontSize() {
  // A non-finite size gives 1, and 0.4 rounds to 0 and is raised to 1. FontSize itself is left as
  // it was.
  const double r = std::isfinite(FontSize) ? static_cast<double>(RoundHalfEven32(FontSize)) : 1;
  Font.Size = static_cast<int>(std::max(r, 1.0));
}

int32_t TGTextoObj::GetFontSize() {
  SyncFontSize();
  return Font.Size;
}

// Neither value is clamped here: a size of 0 stays in Font.Size until the next SyncFontSize.
void TGTextoObj::SetFontSize(int32_t size) {
  Font.Size = size;
  FontSize = size;
  SetDirty(true);
}

void TGTextoObj::Recalculate() {
  TGObjeto::Recalculate();
  SyncFontSize();
}

void TGTextoObj::Transform(double cx, double cy, double angle, double sx, double sy) {
  TGObjeto::Transform(cx, cy, angle, sx, sy);
  Angle += angle;
  // Only sx scales the font: with sx 2 a FontSize of 50 becomes 100, whatever sy is.
  if (Owner && Owner->StretchesFonts()) {
    FontSize *= sx;
    SyncFontSize();
  }
}

bool TGTextoObj::ApplyVariables(const std::vector<std::string>& names,
                                const std::vector<std::string>& values, bool useTemplate,
                                bool ignoreCase) {
  TGObjeto::ApplyVariables(names, values, useTemplate, ignoreCase);
  // A result that still holds "[" or "{" counts as unresolved, and so does one equal to the
  // current text. Both fall through to evaluating the current text instead.
  if (useTemplate && !Template.empty()) {
    std::string t = Template;
    Services().EvaluateTemplate(t, names, values, ignoreCase, BlockNumbers::UserLocale);
    const bool unresolved = t.find('[') != std::string::npos || t.find('{') != std::string::npos;
    if (!unresolved && t != GetText()) {
      if (Owner && Owner->SwapsDecimalSeparators()) t = SwapDecimalMarks(t);
      SetText(t);
      SetDirty(true);
      return true;
    }
  }
  std::string current = GetText();
  // The current text is evaluated in place and stored only when the evaluation returns true.
  if (Services().EvaluateTemplate(current, names, values, ignoreCase, BlockNumbers::UserLocale)) {
    SetText(current);
    SetDirty(true);
    return true;
  }
  return false;
}

bool TGTextoObj::StripPlaceholders() {
  Template.clear();
  std::string text = GetText();
  bool changed = false;
  // Trace "a[x]b]c[d": "[x]" goes, giving "ab]c[d". The next "[" has no "]" after it, so the loop
  // stops and the result is true.
  for (;;) {
    const size_t open = text.find('[');
    if (open == std::string::npos) break;
    // The reference ends at the first "]" after its "["; a stray "]" before it is text.
    const size_t close = text.find(']', open);
    if (close == std::string::npos) break;
    text.erase(open, close - open + 1);
    changed = true;
  }
  if (changed) {
    SetText(text);
    SetDirty(true);
  }
  return changed;
}

void TGTextoObj::Fade(bool on) {
  TGObjeto::Fade(on);
  // Faded copies of a sheet show the form of the values, not the values; references to
  // standards keep their numbers, and long texts are prose, not values.
  if (!on) return;
  // Trace "12.5": it is shorter than 26 characters and names no standard, so it becomes "--.-".
  std::string text = GetText();
  if (IsBlank(text) || text.find("UNE") != std::string::npos ||
      text.find("NLT") != std::string::npos || text.find("ASTM") != std::string::npos ||
      text.size() > 25)
    return;
  for (char& c : text)
    if (c >= '0' && c <= '9') c = '-';
  SetText(text);
  SetDirty(true);
}

void TGTextoObj::CopyBoldFrom(TGObjeto& source) {
  if (auto* text = dynamic_cast<TGTextoObj*>(&source)) SetBold(text->Bold);
}

std::string TGTextoObj::GetText() { return {}; }

void TGTextoObj::SetText(const std::string&) {}

void TGTextoObj::SetAlignment(int32_t value) {
  if (Alignment == value) return;
  Alignment = value;
  SetDirty(true);
}

void TGTextoObj::SetBold(bool value) {
  if (Bold == value) return;
  Bold = value;
  SetDirty(true);
  // The style is replaced as a whole, so any other style held in Font.Style is dropped.
  if (value)
    Font.Style = TFontStyles(TFontStyle::Bold);
  else
    Font.Style = TFontStyles();
}

std::string TGTextoObj::JoinLines(const std::string& text) const {
  if (Literal) return text;
  const std::vector<std::string> lines = SplitTextLines(text);
  std::string out;
  bool any = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (IsBlank(lines[i])) continue;
    if (any) out += " - ";
    if (i == 0)
      out += lines[i];
    else
      out += TrimBlanks(lines[i]);
    any = true;
  }
  return out;
}

double TGTextoObj::RoundedAngle() const {
  if (!std::isfinite(Angle)) return 0;
  // 0.5 rad is 28.65 degrees, which rounds to 29 and returns 0.506 rad.
  const double degrees = static_cast<double>(RoundHalfEven(Angle * 180 / std::numbers::pi));
  return degrees * std::numbers::pi / 180;
}

// ---------------------------------------------------------------------------------------
// TGTexto

TGTexto::TGTexto(int32_t alignment, double x, double y, const std::string& text) {
  Points.push_back({x, y});
  SetText(text);
  Template.clear();
  SetAlignment(alignment);
}

double TGTexto::MaxX() {
  Recalculate();
  return TGObjeto::MaxX();
}

double TGTexto::MinX() {
  Recalculate();
  return TGObjeto::MinX();
}

double TGTexto::MaxY() {
  Recalculate();
  return TGObjeto::MaxY();
}

double TGTexto::MinY() {
  Recalculate();
  return TGObjeto::MinY();
}

void TGTexto::Recalculate() {
  // Clearing Dirty before the work keeps the bounds methods, which call this on every query, from
  // measuring twice.
  if (!Dirty) return;
  TGTextoObj::Recalculate();
  SetDirty(false);
  while (Points.size() < 5) Points.push_back({0, 0});

  // Pixel extent of the text at the measuring size, and the resolution it was taken at.
  const std::string text = GetText();
  double widthPx = 0;
  double heightPx = 0;
  double ppi = 96;
  if (std::unique_ptr<TDrawTarget> target = Services().MeasureTarget()) {
    TCanvas& canvas = *target->Canvas();
    canvas.SetFontName(Font.Name);
    canvas.SetFontStyle(Font.Style);
    canvas.SetFontColor(Font.Color);
    canvas.SetFontSize(kMeasurePoints);
    widthPx = canvas.TextWidth(text);
    heightPx = canvas.TextHeight(text);
    ppi = canvas.FontPixelsPerInch() > 0 ? canvas.FontPixelsPerInch() : 96;
  } else {
    // Without a platform to measure with: half an em per character, lines of 1.15 em.
    const double em = kMeasurePoints * ppi / 72;
    widthPx = 0.5 * em * static_cast<double>(text.size());
    heightPx = std::round(1.15 * em);
  }
  // Converts measured pixels to cm at the object's size. At 96 ppi and FontSize 50, k = 0.005 x 50
  // / 24, so 240 px gives 2.5 cm. The height enters negated, so points 3 and 4 lie across the
  // baseline opposite the positive across direction.
  const double k = 0.48 / ppi * FontSize / kMeasurePoints;
  const double w = widthPx * k;
  const double h = -heightPx * k;

  const double theta = RoundedAngle();
  const double c = std::cos(theta), s = std::sin(theta);
  const TGPoint p0 = Points[0];
  // Alignment 0 starts the baseline at the anchor, 1 starts it w/2 back along the angle and 2
  // starts it w back.
  const double half = Alignment / 2.0;
  TGPoint& p1 = Points[1];
  p1 = {p0.X - half * w * c, p0.Y - half * w * s};
  Points[2] = {p1.X + w * c, p1.Y + w * s};
  Points[3] = {Points[2].X - h * s, Points[2].Y + h * c};
  Points[4] = {p1.X - h * s, p1.Y + h * c};
}

void TGTexto::Draw(TGLaser& surface) {
  TGObjeto::Draw(surface);
  if (Hidden || Points.empty()) return;
  const std::string text = GetText();
  if (IsBlank(text)) return;
  surface.SetBrush(Brush.Style, Brush.Color);
  // Markup changes the font it is drawn with; the object's own font must stay as stored.
  TFont font = Font;
  surface.TextOut(Alignment, text, Points[0].X, Points[0].Y, RoundedAngle(), &font, surface.FastDraw);
}

void TGTexto::SaveToStream(TStream& s) {
  WriteRecordStart(s);
  WriteLine(s, GetText());
  WriteInteger(s, Alignment);
  WriteInteger(s, GetFontSize());
  WriteInteger(s, GetColor());
  WriteLine(s, GetFontName());
  WriteFloat(s, RoundedAngle());
  WriteBool(s, Bold);
  // Writes "[VeR]1" so that the reader knows a template line follows, even when the template is
  // empty.
  std::string version(kVersionTag);
  version += '1';
  WriteLine(s, version);
  WriteLine(s, Template);
  WriteRecordEnd(s);
}

void TGTexto::CreateFromStream(TStream& s) {
  ReadCommon(s);
  SetText(ReadLine(s));
  SetAlignment(ReadInteger(s));
  SetFontSize(ReadInteger(s));
  SetColor(ReadInteger(s));
  SetFontName(ReadLine(s));
  // Angle and bold are absent from shorter records; OptionalFieldFollows stops at the version tag
  // or at the trailer.
  if (OptionalFieldFollows(s)) Angle = ReadFloat(s);
  if (OptionalFieldFollows(s)) SetBold(ReadBool(s));
  int32_t version = 0;
  if (PeekLine(s).starts_with(kVersionTag)) {
    const std::string line = ReadLine(s);
    // When the rest of the tag line does not read as a number, version is 0 and no template line
    // is taken.
    version = text_detail::LenientInteger(std::string_view(line).substr(kVersionTag.size()));
  }
  if (version > 0) Template = ReadLine(s);
  ReadTrailer(s, true);
  SetDirty(true);
}

std::string TGTexto::GetText() { return Text; }

void TGTexto::SetText(const std::string& text) {
  std::string joined = JoinLines(text);
  if (joined == Text) return;
  Text = std::move(joined);
  SetDirty(true);
}

}  // namespace pel
