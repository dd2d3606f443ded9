#include "objects/GMemo.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "format/VXStreams.h"
#include "drawing/Glaser.h"
#include "objects/Barcodes.h"
#include "objects/ObjectFactory.h"
#include "objects/ReadLimits.h"
#include "support/Encoding.h"
#include "support/Errors.h"
#include "support/Numbers.h"
#include "support/TextLines.h"

namespace pel {

namespace {

using text_detail::IsBlank;

constexpr std::string_view kMarker = "<INTRO>";
constexpr std::string_view kVAlignWord = "VALIGN";
constexpr std::string_view kAutoSizeWord = "AUTOSIZE";
constexpr std::string_view kBoldTag = "[BOLD]";
constexpr std::string_view kBarcodeTag = "[BARRAS]";
constexpr std::string_view kParagraphsEnd = "[/MEMO]";
constexpr std::string_view kVersionTag = "[VeR]";
constexpr std::string_view kClosingName = "MEMO2";
constexpr int kFullVersion = 3;
constexpr int kCompactVersion = 1;

// The AUTOSIZE values of the record: the full record's word and the compact body's
// letter. Readers decide by one character: the first letter of a word, or a digit.
struct AutoSizeWord {
  int32_t value;
  const char* full;
  const char* compact;
};
constexpr AutoSizeWord kAutoSizeWords[] = {
    {kAutoSizeNone, "NO", "N"},
    {kAutoSizeShrink, "SI", "S"},
    {kAutoSizeGrow, "2", "N"},
};

// Position of the deciding character of an AUTOSIZE line ("AUTOSIZE S": the 10th).
constexpr size_t kAutoSizeCharacter = 9;

int32_t AutoSizeFromCharacter(char c) {
  for (const AutoSizeWord& w : kAutoSizeWords)
    if (w.full[0] == c) return w.value;
  return c >= '0' && c <= '9' ? c - '0' : 0;
}

std::string AutoSizeLine(int32_t value, bool compact) {
  std::string line(kAutoSizeWord);
  line += ' ';
  if (compact) {
    line += value == kAutoSizeShrink ? "S" : "N";
    return line;
  }
  for (const AutoSizeWord& w : kAutoSizeWords)
    if (w.value == value) return line + w.full;
  // Values no writer of this format produces keep their digit so that they read back.
  return line + std::to_string(value);
}

// Strict integer with leading blanks allowed (the VALIGN value); throws otherwise.
int32_t StrictIntegerLeadingBlanks(std::string_view text) {
  const size_t start = std::min(text.find_first_not_of(' '), text.size());
  const auto v = ParseStrictInteger(text.substr(start));
  if (!v || *v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max()) throw EVXException(NotAnIntegerMessage(text));
  return static_cast<int32_t>(*v);
}

std::string ReplaceAll(std::string text, std::string_view find, std::string_view with) {
  size_t p = 0;
  while ((p = text.find(find, p)) != std::string::npos) {
    text.replace(p, find.size(), with);
    p += with.size();
  }
  return text;
}

std::vector<std::string> SplitAt(const std::string& text, std::string_view marker) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t p = text.find(marker); p != std::string::npos; p = text.find(marker, start)) {
    parts.push_back(text.substr(start, p - start));
    start = p + marker.size();
  }
  parts.push_back(text.substr(start));
  return parts;
}


bool IsSpaceLike(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string TrimRight(const std::string& s) {
  size_t e = s.size();
  while (e > 0 && IsSpaceLike(s[e - 1])) --e;
  return s.substr(0, e);
}

double Distance(const TGPoint& a, const TGPoint& b) { return std::hypot(b.X - a.X, b.Y - a.Y); }

// A box side shorter than a millimetre (or no number at all) counts as one millimetre.
double AtLeastTenthOfCm(double v) { return v >= 0.1 ? v : 0.1; }

// Font sizes beyond any paper size (damaged records) are laid out at this size (an em of
// 33 cm), so that shrinking stays short and no device is asked for an impossible font.
constexpr int kLargestLayoutSize = 5000;
// A justified line never gets more extra spaces than this, whatever the box width.
constexpr long kMaxJustifySpaces = 4096;
// Gaps between the letters of a justified single word take at most this many spaces each.
constexpr long kMaxLetterGap = 29;

constexpr int32_t kWhite = 16777215;
constexpr int32_t kBlack = 0;
constexpr int32_t kRed = 255;

}  // namespace

std::string_view FirstWord(std::string_view s) {
  const size_t space = s.find(' ');
  if (space == std::string_view::npos) return s;
  if (space > 0) return s.substr(0, space);
  size_t run = 0;
  while (run < s.size() && s[run] == ' ') ++run;
  return s.substr(0, run);
}

// ---------------------------------------------------------------------------------------
// Construction and text

TGMemo::TGMemo() : TGMemo(0, 0, 0, 1, 1, nullptr) {}

TGMemo::TGMemo(int32_t alignment, double x, double y, double width, double height,
               const std::vector<std::string>* paragraphs) {
  Literal = true;
  LayoutFont = TFont();
  LayoutFont.Name = Font.Name;
  AutoSize = kAutoSizeShrink;
  Barcode = false;
  VAlign = 0;
  Points = {{x, y}, {x + width, y}, {x, y + height}};
  BoxWidth = AtLeastTenthOfCm(width);
  BoxHeight = AtLeastTenthOfCm(height);
  SetAlignment(alignment);
  if (paragraphs) Paragraphs = *paragraphs;
}

std::string TGMemo::GetText() {
  std::string text;
  for (size_t i = 0; i < Paragraphs.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += Paragraphs[i];
  }
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  return text;
}

void TGMemo::SetText(const std::string& text) {
  std::vector<std::string> paragraphs;
  if (text.find(kMarker) != std::string::npos) {
    paragraphs = SplitAt(text, kMarker);
    if (paragraphs.back().empty()) paragraphs.pop_back();
  } else {
    paragraphs = SplitLineBreaks(text);
  }
  if (paragraphs == Paragraphs) return;
  Paragraphs = std::move(paragraphs);
  // The wrapped lines belong to the old text; a screen redraw must lay out again.
  SetDirty(true);
}

bool TGMemo::ApplyVariables(const std::vector<std::string>& names,
                            const std::vector<std::string>& values, bool useTemplate, bool ignoreCase) {
  const bool changed = TGTextoObj::ApplyVariables(names, values, useTemplate, ignoreCase);
  if (changed) AutoSizeNow();
  return changed;
}

// ---------------------------------------------------------------------------------------
// Geometry

void TGMemo::PlaceCorners() {
  const double theta = RoundedAngle();
  const double c = std::cos(theta), s = std::sin(theta);
  const TGPoint p0 = Points[0];
  Points[1] = {p0.X + BoxWidth * c, p0.Y + BoxWidth * s};
  Points[2] = {p0.X - BoxHeight * s, p0.Y + BoxHeight * c};
}

void TGMemo::Recalculate() {
  TGTextoObj::Recalculate();
  while (Points.size() < 3) Points.push_back({0, 0});
  BoxWidth = AtLeastTenthOfCm(Distance(Points[0], Points[1]));
  BoxHeight = AtLeastTenthOfCm(Distance(Points[0], Points[2]));
  PlaceCorners();
  SetDirty(true);
}

void TGMemo::RotateQuarter() {
  Recalculate();
  const double newHeight = Distance(Points[0], Points[1]);
  const double newWidth = Distance(Points[0], Points[2]);
  Angle = RoundedAngle() - std::numbers::pi / 2;
  Points[0] = Points[2];
  BoxWidth = newWidth;
  BoxHeight = newHeight;
  PlaceCorners();
  SetDirty(true);
}

std::vector<TPoint> TGMemo::Quad(TGLaser& surface, double a, double b, double da, double db) const {
  const double theta = RoundedAngle();
  const double c = std::cos(theta), s = std::sin(theta);
  const TGPoint p0 = Points[0];
  auto at = [&](double u, double v) {
    const double x = p0.X + u * c - v * s;
    const double y = p0.Y + u * s + v * c;
    return TPoint{surface.PixelX(x), surface.PixelY(y)};
  };
  return {at(a, b), at(a + da, b), at(a + da, b + db), at(a, b + db)};
}

// ---------------------------------------------------------------------------------------
// Layout

namespace {

// Line height of a font on the surface, in cm.
double HeightOf(TGLaser& surface, const TFont& font) { return surface.TextHeightInCm(font, "ABCDE"); }
// Width of a text on the surface, in cm; the font comes back as it went in.
double WidthOf(TGLaser& surface, TFont& font, const std::string& s) {
  return surface.TextWidthInCm(font, s, false);
}

// Lines that the sizes a shrinking box rejects may cost, all together, before the sizes
// left are halved instead of stepped through one by one. A rejected size stops at the first
// line too wide or too many for the box, so real memos spend a few thousand lines at most
// even when they fall by hundreds of sizes; only a box tall enough for a long text that
// overflows near its end pays the whole text for each size (up to 4990 of them).
constexpr size_t kRejectedLinesBudget = 20000;

}  // namespace

// A trial only has to tell whether its size is too big, so it stops as soon as that is
// certain: at the first line wider than the box, or once the lines so far are more than the
// box holds: without the second stop a text of many short lines would be wrapped to its end
// at every size on its way down to 10.
struct TGMemo::Trial {
  explicit Trial(double height) : boxHeight(height) {}
  double boxHeight;
  // The line height of the font the lines are in, measured again only when a tag in the
  // text changes the font; a text whose tags change its height mid-way is counted at the
  // height in force where its lines overflow.
  TFont measured;
  double lineHeight = -1;

  bool Overflows(TGLaser& surface, const TFont& font, size_t lines) {
    if (lineHeight < 0 || !(font == measured)) {
      measured = font;
      lineHeight = HeightOf(surface, font);
    }
    return static_cast<double>(lines) * lineHeight > boxHeight;
  }
};

void TGMemo::SplitLineBreakMarkers() {
  if (std::none_of(Paragraphs.begin(), Paragraphs.end(),
                   [](const std::string& p) { return p.find(kMarker) != std::string::npos; }))
    return;
  std::vector<std::string> split;
  for (const std::string& p : Paragraphs)
    for (std::string& part : SplitAt(p, kMarker)) split.push_back(std::move(part));
  Paragraphs = std::move(split);
}

void TGMemo::ShrinkToBoxHeight(TGLaser& surface, TFont& font) const {
  double height = HeightOf(surface, font);
  while (height > BoxHeight && font.Size > 2) {
    const double excess = std::floor(font.Size * (height - BoxHeight) * 0.6 / BoxHeight) - 1;
    // Never below size 1: a font of no size (or a negative one) is no smaller font.
    font.Size = std::max(1, font.Size - static_cast<int>(std::max(1.0, std::min(10.0, excess))));
    height = HeightOf(surface, font);
  }
}

bool TGMemo::WrapParagraph(TGLaser& surface, const std::string& paragraph, TFont& font, Trial* trial) {
  if (IsBlank(paragraph)) {
    Lines.emplace_back();
    return trial && trial->Overflows(surface, font, Lines.size());
  }
  bool tooWide = false;
  // What is left of the paragraph is a view that moves on word by word: cutting words off
  // the front of a copy made a long paragraph cost the square of its length.
  std::string_view p = paragraph;
  while (!IsBlank(p)) {
    // The line grows in place; a word that does not fit is cut off it again.
    std::string line;
    std::string_view word = FirstWord(p);
    // Indentation at the start of a paragraph is not kept: the run of spaces counts as
    // nothing.
    if (!IsBlank(word)) line.assign(word);
    p.remove_prefix(word.size());
    while (!p.empty()) {
      word = FirstWord(p);
      const size_t fitting = line.size();
      line.append(word);
      if (fitting > 0 && WidthOf(surface, font, line) >= BoxWidth) {
        line.resize(fitting);
        break;
      }
      p.remove_prefix(word.size());
    }
    if (AutoSize == kAutoSizeShrink && WidthOf(surface, font, line) > BoxWidth) {
      tooWide = true;
      if (trial) return true;
    }
    while (!p.empty() && IsSpaceLike(p.front())) p.remove_prefix(1);
    line = TrimRight(line);
    if (line.empty()) {
      line.assign(p);
      p = {};
    }
    if (!p.empty() && Alignment == 3) line = JustifyLine(surface, font, line);
    if (line != " ") Lines.push_back(line);
    // Measured once more keeping the font, so that a style or font tag inside the line
    // stays in force for the next one.
    surface.TextWidthInCm(font, line, true);
    if (trial && trial->Overflows(surface, font, Lines.size())) return true;
  }
  return tooWide;
}

std::string TGMemo::JustifyLine(TGLaser& surface, TFont& font, const std::string& line) const {
  // The gap left by the line is spread over its spaces (or, in a line that is one word,
  // between its letters).
  const double gap = BoxWidth - WidthOf(surface, font, line);
  const double space = WidthOf(surface, font, " ");
  const long n = space > 0 && gap > 0 ? static_cast<long>(std::min<double>(gap / space, kMaxJustifySpaces)) : 0;
  const long k = static_cast<long>(std::count(line.begin(), line.end(), ' '));
  if (n > 0 && k > 0) {
    const long q = n / k, extra = n % k;
    std::string out;
    long seen = 0;
    for (char c : line) {
      if (c != ' ') {
        out += c;
        continue;
      }
      out.append(static_cast<size_t>(q + 1 + (seen < extra ? 1 : 0)), ' ');
      ++seen;
    }
    return out;
  }
  if (n > 0 && line.size() > 1) {
    const long m = static_cast<long>(line.size()) - 1;
    const long q = std::min(n / m, kMaxLetterGap), extra = n % m;
    std::string out;
    for (long i = 0; i <= m; ++i) {
      out += line[static_cast<size_t>(i)];
      if (i < m) out.append(static_cast<size_t>(q + (i >= m - extra ? 1 : 0)), ' ');
    }
    return out;
  }
  return line;
}

void TGMemo::GrowToLines(TGLaser& surface, const TFont& font) {
  const double total = static_cast<double>(Lines.size()) * HeightOf(surface, font) + 0.1;
  if (std::fabs(total - BoxHeight) <= 0.05) return;
  BoxHeight = total;
  const double theta = RoundedAngle();
  Points[2] = {Points[0].X - BoxHeight * std::sin(theta), Points[0].Y + BoxHeight * std::cos(theta)};
  SetDirty(true);
}

bool TGMemo::WrapAll(TGLaser& surface, const TFont& font, TFont& running, Trial* trial) {
  running = font;
  Lines.clear();
  bool tooWide = false;
  for (const std::string& paragraph : Paragraphs) {
    if (WrapParagraph(surface, paragraph, running, trial)) {
      if (trial) return false;
      tooWide = true;
    }
  }
  if (AutoSize != kAutoSizeShrink) return true;
  const double total = static_cast<double>(Lines.size()) * HeightOf(surface, running);
  return !tooWide && !(total > BoxHeight);
}

void TGMemo::LayoutText(TGLaser& surface, bool allowGrow) {
  SplitLineBreakMarkers();
  if (surface.FastDraw) return;

  Recalculate();
  SetDirty(false);
  LayoutFont = Font;
  TFont f = LayoutFont;
  f.Size = std::clamp(f.Size, 1, kLargestLayoutSize);
  TFont running = f;
  if (AutoSize != kAutoSizeShrink) {
    WrapAll(surface, f, running, nullptr);
    if (AutoSize == kAutoSizeGrow && allowGrow) GrowToLines(surface, running);
    LayoutFont.Size = running.Size;
    return;
  }

  // A shrinking box takes the largest size from its font's down to 10 at which the lines
  // fit it, in width and in height; when none does, the text is laid out at 9 whatever it
  // overflows.
  ShrinkToBoxHeight(surface, f);
  int laidOut = 0;  // the size whose complete lines Lines holds, 0 while none
  const auto fits = [&](int size) {
    TFont at = f;
    at.Size = size;
    Trial trial(BoxHeight);
    laidOut = WrapAll(surface, at, running, &trial) ? size : 0;
    return laidOut != 0;
  };
  int size = f.Size;
  size_t rejectedLines = 0;
  for (; size >= 10 && rejectedLines <= kRejectedLinesBudget; --size) {
    if (fits(size)) break;
    rejectedLines += Lines.size();
  }
  if (size >= 10 && !laidOut) {
    // Over the budget: size + 1 overflowed and everything from `size` down is untried.
    // Halving them assumes what holds for real text, that every size below one that fits
    // fits too.
    int low = 9, high = size + 1;
    while (high - low > 1) {
      const int middle = low + (high - low) / 2;
      if (fits(middle))
        low = middle;
      else
        high = middle;
    }
    size = low;
  }
  if (laidOut != size) {
    TFont at = f;
    at.Size = size;
    WrapAll(surface, at, running, nullptr);
  }
  LayoutFont.Size = running.Size;
}

void TGMemo::AutoSizeNow() {
  if (AutoSize != kAutoSizeGrow) return;
  std::unique_ptr<TDrawTarget> target = Services().PrinterTarget();
  if (!target) return;
  TGLaser surface;
  surface.Create(target.get(), 21, 29.7);
  LayoutText(surface, true);
}

// ---------------------------------------------------------------------------------------
// Drawing

void TGMemo::Draw(TGLaser& surface) {
  if (Hidden) return;
  if (!Barcode && IsBlank(GetText())) return;

  if (!Paragraphs.empty()) {
    const std::string first = UpperCaseCp1252(std::string_view(Paragraphs[0]).substr(0, 14));
    if (first.starts_with("CODIGOBARRAS") || first.starts_with("CODIGODEBARRAS")) {
      // The keyword turns the memo into a barcode for good; the data is what follows it
      // (on the same line, or on the next when the keyword stands alone).
      Barcode = true;
      const std::string text = GetText();
      const size_t cut = text.find_first_of(" \r\n");
      std::string rest;
      if (cut != std::string::npos) {
        rest = text.substr(cut + 1);
        if (text[cut] == '\r' && !rest.empty() && rest[0] == '\n') rest.erase(0, 1);
      }
      SetText(rest);
    }
  }
  if (Barcode) {
    SetFilled(true);
    SetFillColor(kWhite);
    Pen.Color = kBlack;
    if (GetText().empty()) SetText("0");
  }

  if (Dirty || !surface.IsScreen || Barcode) LayoutText(surface, false);
  // A memo never laid out (fast redraws skip the layout) still needs its corners.
  if (Points.size() < 3) {
    Recalculate();
    SetDirty(false);
  }

  TFont font = LayoutFont;
  if (IsFilled() && !surface.FastDraw) {
    surface.SetPen(Brush.Color, 1);
    surface.SetBrush(Brush.Style, Brush.Color);
    surface.PolygonPx(Quad(surface, 0, 0, BoxWidth, BoxHeight));
  }
  const double lineHeight = surface.TextHeightInCm(font, "A");

  if (Barcode) {
    DrawBarcode(surface, font, lineHeight);
    return;
  }

  surface.SetBrush(Brush.Style, Brush.Color);
  const double theta = RoundedAngle();
  const double c = std::cos(theta), s = std::sin(theta);
  const size_t n = Lines.size();
  double offset = 0;
  if (VAlign == 1) offset = (BoxHeight - static_cast<double>(n) * lineHeight) / 2;
  if (VAlign == 2) offset = BoxHeight - static_cast<double>(n) * lineHeight;
  offset = std::max(offset, 0.0);
  const double ox = Points[0].X - offset * s, oy = Points[0].Y + offset * c;
  for (size_t h = 1; h <= n; ++h) {
    const double down = static_cast<double>(h) * lineHeight;
    const double bx = ox - down * s, by = oy + down * c;
    if (h < n && static_cast<double>(h + 1) * lineHeight >= BoxHeight && AutoSize == kAutoSizeNone) {
      font.Color = kRed;
      surface.TextOut(0, "...", bx, by, theta, &font, surface.FastDraw);
      break;
    }
    const std::string& line = Lines[h - 1];
    switch (Alignment) {
      case 0:
      case 3: surface.TextOut(0, line, bx, by, theta, &font, surface.FastDraw); break;
      case 1:
        surface.TextOut(1, line, bx + BoxWidth / 2 * c, by + BoxWidth / 2 * s, theta, &font, surface.FastDraw);
        break;
      case 2: surface.TextOut(2, line, bx + BoxWidth * c, by + BoxWidth * s, theta, &font, surface.FastDraw); break;
      default: break;
    }
  }
}

void TGMemo::DrawBarcode(TGLaser& surface, const TFont& font, double lineHeight) {
  surface.SetPen(kBlack, 1);
  surface.SetBrush(bsSolid, kBlack);
  if (!Paragraphs.empty() && Paragraphs[0].starts_with("\"")) {
    std::string data = GetText().substr(1);
    while (!data.empty() && (data.back() == '\n' || data.back() == '\r' || data.back() == ' ' || data.back() == '"'))
      data.pop_back();
    data = std::string(TrimBlanks(data));
    if (data.empty()) data = " ";
    DrawQrCode(surface, data);
    return;
  }
  TFont label = font;
  DrawUpc(surface, label, lineHeight);
}

void TGMemo::DrawQrCode(TGLaser& surface, const std::string& data) {
  const TQrMatrix m = QrMatrix(data);
  const double mw = BoxWidth / m.Columns, mh = BoxHeight / m.Rows;
  for (int r = 0; r < m.Rows; ++r)
    for (int c = 0; c < m.Columns; ++c)
      if (m.IsDark(r, c)) surface.PolygonPx(Quad(surface, c * mw, r * mh, mw, mh));
}

void TGMemo::DrawUpc(TGLaser& surface, TFont& font, double lineHeight) {
  const std::string digits = UpcDigits(Paragraphs.empty() ? std::string("0") : Paragraphs[0]);
  const std::string pattern = UpcPattern(digits);
  int modules = 0;
  for (char w : pattern) modules += w - '0';
  const double module = BoxWidth / modules;
  double a = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const double span = (pattern[i] - '0') * module;
    if (i % 2 == 0) surface.PolygonPx(Quad(surface, a, 0, span, BoxHeight));
    a += span;
  }
  const double t = surface.TextWidthInCm(font, "<" + digits + ">", false);
  const double m = (BoxWidth - t) / 2;
  surface.SetPen(kWhite, 1);
  surface.SetBrush(bsSolid, kWhite);
  surface.PolygonPx(Quad(surface, m, BoxHeight - lineHeight, BoxWidth - 2 * m, lineHeight));
  const double theta = RoundedAngle();
  const double x = Points[0].X + BoxWidth / 2 * std::cos(theta) - BoxHeight * std::sin(theta);
  const double y = Points[0].Y + BoxWidth / 2 * std::sin(theta) + BoxHeight * std::cos(theta);
  surface.TextOut(1, digits.substr(0, 11), x, y, theta, &font, surface.FastDraw);
}

// The viewer never selects or edits memos.

// ---------------------------------------------------------------------------------------
// Records

void TGMemo::WriteBody(TStream& s, bool compact) {
  WriteLine(s, ObjectTagLine(ObjectTag::Memo));
  WriteCommon(s);
  WriteInteger(s, Alignment);
  WriteInteger(s, GetFontSize());
  WriteInteger(s, GetColor());
  WriteLine(s, GetFontName());
  WriteFloat(s, RoundedAngle());
  WriteLine(s, std::string(kVAlignWord) + " " + std::to_string(VAlign));
  WriteLine(s, AutoSizeLine(AutoSize, compact));
  WriteLine(s, kBoldTag);
  WriteBool(s, Bold);
  for (const std::string& p : Paragraphs) WriteLine(s, p);
  WriteLine(s, kParagraphsEnd);
  WriteLine(s, kBarcodeTag);
  WriteBool(s, Barcode);
  WriteLine(s, std::string(kVersionTag) + std::to_string(compact ? kCompactVersion : kFullVersion));
  WriteLine(s, Template);
}

void TGMemo::SaveToStream(TStream& s) {
  WriteBody(s, false);
  WriteTrailer(s, kClosingName);
}

void TGMemo::SaveBody(TStream& s) { WriteBody(s, true); }

void TGMemo::CreateFromStream(TStream& s) {
  ReadCommon(s);
  SetAlignment(ReadInteger(s));
  SetFontSize(ReadInteger(s));
  SetColor(ReadInteger(s));
  SetFontName(ReadLine(s));
  Angle = ReadFloat(s);

  const bool hasVAlign = PeekLine(s).starts_with(kVAlignWord);
  if (hasVAlign) {
    const std::string line = ReadLine(s);
    VAlign = StrictIntegerLeadingBlanks(std::string_view(line).substr(std::min<size_t>(line.size(), 6), 3));
    // The AUTOSIZE line always follows VALIGN; a damaged record without it keeps its next
    // line for the fields below.
    if (PeekLine(s).starts_with(kAutoSizeWord)) {
      const std::string a = ReadLine(s);
      AutoSize = AutoSizeFromCharacter(a.size() > kAutoSizeCharacter ? a[kAutoSizeCharacter] : '\0');
    }
  }
  if (PeekLine(s) == kBoldTag) {
    ReadLine(s);
    SetBold(ReadBool(s));
  }
  if (PeekLine(s) == kBarcodeTag) {
    ReadLine(s);
    Barcode = ReadBool(s);
  }

  Paragraphs.clear();
  if (hasVAlign || !PeekLine(s).starts_with("[/")) {
    while (!AtEndOfStream(s)) {
      std::string line = ReadLine(s);
      // The line that ends the paragraphs is a closing tag, never text.
      if (line.starts_with("[/")) break;
      if (Paragraphs.size() == kMaxTextLines) {
        DocumentReadLimits::TextLinesCut();
        SkipToLine(s, "[/");  // through the line that ends the paragraphs, as above
        break;
      }
      Paragraphs.push_back(std::move(line));
    }
  }

  if (PeekLine(s) == kBarcodeTag) {
    ReadLine(s);
    Barcode = ReadBool(s);
  }
  int32_t version = 0;
  if (PeekLine(s).starts_with(kVersionTag)) {
    const std::string line = ReadLine(s);
    version = text_detail::LenientInteger(std::string_view(line).substr(kVersionTag.size()));
  }
  Template.clear();
  if (version > 0) Template = ReplaceAll(ReadLine(s), kMarker, "\r\n");
  if (version > 1) ReadTrailer(s, version > 2);
  SetDirty(true);
}

}  // namespace pel
