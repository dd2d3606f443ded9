#include "document/CopyRight.h"

#include <algorithm>
#include <numbers>

#include "drawing/Glaser.h"
#include "objects/GGrupo.h"
#include "objects/GMemo.h"
#include "objects/GPrimitives.h"
#include "objects/GTexto.h"
#include "support/Encoding.h"
#include "support/Numbers.h"
#include "support/RepeatedRemoval.h"

namespace pel {

namespace {

constexpr std::string_view kColorTag = "<color:";
constexpr int32_t kWhite = 0xFFFFFF;
constexpr int32_t kRed = 255;
// The band: its height and the font of its text.
constexpr double kBandHeight = 0.25;
constexpr int kBandFontSize = 25;
// Longer texts start at the top of the band instead of its middle.
constexpr size_t kCentredTextLimit = 120;

// The text without its colour tags: "<color:" in any case, up to and with the first ">"
// after it, or the tag alone when none follows; a removal that joins the text around it into
// a new tag takes that one too.
std::string WithoutColorTags(const std::string& text) {
  const std::string lower = LowerCaseCp1252(text);
  if (lower.find(kColorTag) == std::string::npos) return text;
  size_t close = std::string::npos;  // the first ">" at or after the last tag end asked
  bool closeKnown = false;
  return RemoveEachFirstOccurrence(text, lower, kColorTag, [&](size_t tagEnd) {
    if (!closeKnown || (close != std::string::npos && close < tagEnd)) {
      close = text.find('>', tagEnd);
      closeKnown = true;
    }
    return close == std::string::npos ? tagEnd : close + 1;
  });
}

bool IsCopyrightLine(std::string_view line) {
  return line.substr(0, TCopyRight::kPrefix.size()) == TCopyRight::kPrefix;
}

// Lines of a text broken by LF or CR LF; a final line break ends the last line rather
// than starting an empty one.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

// The offset between the marks: an integer, a fraction rounded, or 0.
int32_t ReadOffset(std::string_view text) {
  const std::string_view t = TrimBlanks(text);
  double v = 0;
  if (ParseDecimal(t, '.', v) || ParseDecimal(t, ',', v)) return RoundHalfEven32(v);
  return 0;
}

}  // namespace

TCopyRight::TCopyRight() = default;
TCopyRight::~TCopyRight() = default;

void TCopyRight::Clear() {
  CopyrightText.clear();
  Offset = 0;
  Horizontal = true;
  Shape.reset();
  NeedsRebuild = true;
}

std::vector<std::string> TCopyRight::ExtractCopyright(const std::vector<std::string>& lines) {
  std::vector<std::string> rest;
  bool taken = false;
  for (const std::string& line : lines) {
    if (!taken && IsCopyrightLine(line)) {
      ParseCopyrightLine(line);
      taken = true;
    } else {
      rest.push_back(line);
    }
  }
  if (!taken) Clear();
  return rest;
}

std::string TCopyRight::ExtractCopyright(std::string_view headerText) {
  std::string out;
  for (const std::string& line : ExtractCopyright(SplitLines(headerText))) {
    out += line;
    out += "\r\n";
  }
  return out;
}

void TCopyRight::ParseCopyrightLine(std::string_view line) {
  Clear();
  if (!IsCopyrightLine(line)) return;
  std::string text(line.substr(kPrefix.size()));

  // Colour tags would be drawn as text by the band; they are taken out for good.
  text = WithoutColorTags(text);

  // The last closing mark and the nearest opening mark of the same kind before it.
  const size_t closing = text.find_last_of("]}");
  if (closing != std::string::npos) {
    const char open = text[closing] == ']' ? '[' : '{';
    const size_t opening = closing == 0 ? std::string::npos : text.rfind(open, closing - 1);
    if (opening != std::string::npos) {
      Horizontal = text[closing] == ']';
      Offset = ReadOffset(std::string_view(text).substr(opening + 1, closing - opening - 1));
      text.erase(opening);
    }
  }
  CopyrightText = std::move(text);
  NeedsRebuild = true;
}

std::string TCopyRight::CopyrightLine() const {
  if (CopyrightText.empty()) return {};
  std::string line(kPrefix);
  line += CopyrightText;
  line += Horizontal ? '[' : '{';
  line += std::to_string(Offset);
  line += Horizontal ? ']' : '}';
  return line;
}

void TCopyRight::DrawCopyright(TGLaser& surface) {
  if (Shape && (surface.PageWidth != builtWidth_ || surface.PageHeight != builtHeight_))
    NeedsRebuild = true;
  if (NeedsRebuild) {
    Shape.reset();
    if (CopyrightText.empty()) return;
    try {
      BuildShape(surface);
    } catch (...) {
      // No band this time; the next draw tries again.
      return;
    }
    NeedsRebuild = false;
  }
  if (Shape) Shape->Draw(surface);
}

void TCopyRight::BuildShape(TGLaser& surface) {
  const double W = surface.PageWidth, H = surface.PageHeight;
  // The shape is no object of the document: building or drawing it must not ask the
  // document for another calculation pass. Its owner only lends the program's services.
  auto shape = std::make_unique<TGGrupo>();
  shape->SetOwner(&services_);

  if (CopyrightText == kTestText) {
    auto mark = std::make_unique<TGTexto>(1, W / 2, H / 2, Doc("Documento de pruebas"));
    mark->SetOwner(&services_);
    mark->SetFontName("Arial black");
    mark->SetFontSize(200);
    mark->SetColor(kRed);
    mark->Transform(W / 2, H / 2, -std::numbers::pi / 4, 1, 1);
    shape->AddChild(std::move(mark));
  }

  TFont measureFont;
  measureFont.Name = "Arial";
  measureFont.Size = kBandFontSize;
  const double m = surface.TextWidthInCm(measureFont, CopyrightText, false);
  const double b = std::max(((W - 0.8 - m) / 2) * 0.95, 1.1);
  const double g = Offset / 10.0 + 0.5;

  auto band = std::make_unique<TGRectangulo>(b, H - g - kBandHeight, W - b - 0.8, H - g);
  band->SetFilled(true);
  band->SetFillColor(kWhite);
  band->SetColor(kWhite);
  shape->AddChild(std::move(band));

  std::vector<std::string> paragraphs = SplitLines(CopyrightText);
  auto memo = std::make_unique<TGMemo>(1, b, H - g - kBandHeight, W - 2 * b - 0.8, kBandHeight, &paragraphs);
  memo->SetFontSize(kBandFontSize);
  memo->VAlign = CopyrightText.size() > kCentredTextLimit ? 0 : 1;
  shape->AddChild(std::move(memo));
  shape->UpdateFrame();

  if (!Horizontal) {
    const double u = std::max(((H - 1 - m) / 2) * 0.95, 0.5);
    shape->Transform(0, 0, -std::numbers::pi / 2, 1, 1);
    const double right = W - 0.2 - Offset / 10.0;
    shape->FitToBox(right - 0.375, u, right, H - u);
  }
  Shape = std::move(shape);
  builtWidth_ = W;
  builtHeight_ = H;
}

}  // namespace pel
