#include "document/GPagina.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <utility>

#include "document/LoadIntegrity.h"
#include "document/SignatureFields.h"
#include "format/VXStreams.h"
#include "objects/GMemo.h"
#include "objects/GObjeto.h"
#include "objects/GPrimitives.h"
#include "objects/ObjectFactory.h"
#include "objects/ReadLimits.h"
#include "document/ProgramContexts.h"
#include "signing/SignedContainer.h"
#include "support/Errors.h"
#include "support/Messages.h"
#include "support/Numbers.h"

namespace pel {

// The section keywords of the document file, shared by the reader and the writer.
namespace tags {
constexpr std::string_view Header = "[HEADER]";
constexpr std::string_view HeaderEnd = "[/HEADER]";
constexpr std::string_view PageSize = "[TAM]";
constexpr std::string_view Replacements = "[S&R]";
constexpr std::string_view ReplacementsEnd = "[/S&R]";
constexpr std::string_view SwapDecimals = "[PUNTOCOMA]";
constexpr std::string_view NoStretchFonts = "[NOESTIRAFONTS]";
constexpr std::string_view Grid = "[GRID]";
constexpr std::string_view Objects = "[OBJECTS]";
constexpr std::string_view ObjectsEnd = "[/OBJECTS]";
constexpr std::string_view NewPage = "[NEWPAG]";
constexpr std::string_view Trailer = "[MUECHECKSUM]";
// Sheet record blocks.
constexpr std::string_view Margins = "MARGENES";
constexpr std::string_view Signatures = "FIRMAS";
constexpr std::string_view Signature3 = "FIRMA3";
constexpr std::string_view Expressions = "EXPR";
// Header lines.
constexpr std::string_view Copyright = "COPYRIGHT:";
}  // namespace tags

namespace {

bool IsBlank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

// Edges of a two-corner rectangle, whatever the order of its corners.
struct Corners {
  const TGPoint& a;
  const TGPoint& b;
};
Corners CornersOf(const TGRectangulo& r) { return {r.Points[0], r.Points[1]}; }
double LeftOf(const TGRectangulo& r) { auto c = CornersOf(r); return std::min(c.a.X, c.b.X); }
double TopOf(const TGRectangulo& r) { auto c = CornersOf(r); return std::min(c.a.Y, c.b.Y); }
double RightOf(const TGRectangulo& r) { auto c = CornersOf(r); return std::max(c.a.X, c.b.X); }
double BottomOf(const TGRectangulo& r) { auto c = CornersOf(r); return std::max(c.a.Y, c.b.Y); }

void ReadBox(TStream& s, TGRectangulo& r) {
  r.Points[0].X = ReadFloat(s);
  r.Points[0].Y = ReadFloat(s);
  r.Points[1].X = ReadFloat(s);
  r.Points[1].Y = ReadFloat(s);
  r.SetDirty(true);
}

void WriteBox(TStream& s, const TGRectangulo& r) {
  WriteFloat(s, LeftOf(r));
  WriteFloat(s, TopOf(r));
  WriteFloat(s, RightOf(r));
  WriteFloat(s, BottomOf(r));
}

// Writes a text as raw lines, without the line-break escape: the header tree is stored
// that way.
void WriteRawLines(TStream& s, std::string_view text) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line;
    for (char c : text.substr(start, end - start))
      if (c != '\r') line += c;
    line += "\r\n";
    s.Write(line);
    start = end + 1;
  }
}

// What no text holds: a NUL byte, or many control bytes other than blanks and line ends.
// A share needs some length to mean anything: one printer escape in a two-line note is
// text. Judged on the first 64 KB.
bool LooksBinary(std::string_view data) {
  constexpr size_t kJudged = 64 * 1024;
  constexpr size_t kMinLengthForShare = 64;
  constexpr size_t kMaxControlPercent = 5;
  data = data.substr(0, kJudged);
  size_t controls = 0;
  for (char c : data) {
    const auto b = static_cast<unsigned char>(c);
    if (b == 0) return true;
    if (b < 32 && b != '\t' && b != '\r' && b != '\n' && b != '\f') ++controls;
  }
  return data.size() >= kMinLengthForShare && controls * 100 > data.size() * kMaxControlPercent;
}

// Where a text ends: DOS and CP/M files close with a Ctrl-Z, padded with more of them or
// NULs to the end of the last record. A Ctrl-Z with text after it is left alone (binary
// formats such as PNG carry one in their signature).
size_t TextEnd(std::string_view data) {
  constexpr char kCtrlZ = 0x1A;
  size_t end = data.size();
  while (end > 0 && (data[end - 1] == kCtrlZ || data[end - 1] == '\0')) --end;
  // Only a run that starts with a Ctrl-Z ends the text; trailing NULs alone stay (binary).
  return end < data.size() && data[end] == kCtrlZ ? end : data.size();
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TGHoja

TGHoja::TGHoja(double width, double height) : width_(width), height_(height) {
  margin_ = std::make_unique<TGRectangulo>(1, 7, width - 1, height - 4);
  for (int i = 1; i <= kSignatureAreas; ++i) {
    const double bottom = height - (3 - i) * 2.1;
    signatures_[i - 1] = std::make_unique<TGRectangulo>(width + 1, bottom - 2.1, width + 5, bottom - 0.1);
  }
}

TGHoja::~TGHoja() = default;

void TGHoja::SetSize(double width, double height) {
  width_ = width;
  height_ = height;
}

TGObjeto* TGHoja::Object(int index) const {
  if (index < 0 || index >= ObjectCount()) return nullptr;
  return objects_[static_cast<size_t>(index)].get();
}

TGObjeto* TGHoja::AddObject(std::unique_ptr<TGObjeto> object) {
  objects_.push_back(std::move(object));
  return objects_.back().get();
}

void TGHoja::AddObjects(std::vector<std::unique_ptr<TGObjeto>>& objects) {
  objects_.reserve(objects_.size() + objects.size());
  for (auto& object : objects) objects_.push_back(std::move(object));
  objects.clear();
}

double TGHoja::MarginLeft() const { return LeftOf(*margin_); }
double TGHoja::MarginTop() const { return TopOf(*margin_); }
double TGHoja::MarginRight() const { return RightOf(*margin_); }
double TGHoja::MarginBottom() const { return BottomOf(*margin_); }
void TGHoja::SetMarginLeft(double v) { margin_->Points[0].X = v; margin_->SetDirty(true); }
void TGHoja::SetMarginTop(double v) { margin_->Points[0].Y = v; margin_->SetDirty(true); }
void TGHoja::SetMarginRight(double v) { margin_->Points[1].X = v; margin_->SetDirty(true); }
void TGHoja::SetMarginBottom(double v) { margin_->Points[1].Y = v; margin_->SetDirty(true); }

TGRectangulo& TGHoja::SignatureArea(int number) {
  return *signatures_[std::clamp(number, 1, kSignatureAreas) - 1];
}
const TGRectangulo& TGHoja::SignatureArea(int number) const {
  return *signatures_[std::clamp(number, 1, kSignatureAreas) - 1];
}
double TGHoja::SignatureLeft(int number) const { return LeftOf(SignatureArea(number)); }
double TGHoja::SignatureTop(int number) const { return TopOf(SignatureArea(number)); }
double TGHoja::SignatureRight(int number) const { return RightOf(SignatureArea(number)); }
double TGHoja::SignatureBottom(int number) const { return BottomOf(SignatureArea(number)); }
void TGHoja::SetSignatureLeft(int number, double v) { SignatureArea(number).Points[0].X = v; SignatureArea(number).SetDirty(true); }
void TGHoja::SetSignatureTop(int number, double v) { SignatureArea(number).Points[0].Y = v; SignatureArea(number).SetDirty(true); }
void TGHoja::SetSignatureRight(int number, double v) { SignatureArea(number).Points[1].X = v; SignatureArea(number).SetDirty(true); }
void TGHoja::SetSignatureBottom(int number, double v) { SignatureArea(number).Points[1].Y = v; SignatureArea(number).SetDirty(true); }

const std::string& TGHoja::MarginExpr() const { return margin_->PointsExpr(); }
void TGHoja::SetMarginExpr(const std::string& expr) { margin_->SetPointsExpr(expr); }
const std::string& TGHoja::SignatureExpr(int number) const { return SignatureArea(number).PointsExpr(); }
void TGHoja::SetSignatureExpr(int number, const std::string& expr) { SignatureArea(number).SetPointsExpr(expr); }

void TGHoja::ReadLayout(TStream& s) {
  if (PeekLine(s) == tags::Margins) {
    ReadLine(s);
    ReadBox(s, *margin_);
  }
  if (PeekLine(s) == tags::Signatures) {
    ReadLine(s);
    ReadBox(s, *signatures_[0]);
    ReadBox(s, *signatures_[1]);
  }
  if (PeekLine(s) == tags::Signature3) {
    ReadLine(s);
    ReadBox(s, *signatures_[2]);
  }
  if (PeekLine(s) == tags::Expressions) {
    ReadLine(s);
    margin_->SetPointsExpr(ReadLine(s));
    for (auto& area : signatures_) area->SetPointsExpr(ReadLine(s));
  }
}

void TGHoja::WriteLayout(TStream& s) const {
  WriteLine(s, tags::Margins);
  WriteBox(s, *margin_);
  WriteLine(s, tags::Signatures);
  WriteBox(s, *signatures_[0]);
  WriteBox(s, *signatures_[1]);
  WriteLine(s, tags::Signature3);
  WriteBox(s, *signatures_[2]);
  WriteLine(s, tags::Expressions);
  WriteLine(s, margin_->PointsExpr());
  for (const auto& area : signatures_) WriteLine(s, area->PointsExpr());
  for (const auto& object : objects_) object->SaveToStream(s);
}

void TGHoja::SortObjects() {
  const size_t n = objects_.size();
  if (n < 2) return;
  // Draw order: layer, then bitmaps (larger first), then filled shapes, then outlines;
  // equal keys keep their order (exactly a stable sort on these keys). The keys are computed
  // once. Sheets are mostly in order already (every change of sheet sorts them all), which
  // one pass over the keys tells; otherwise the objects are dealt into buckets by layer and
  // rank in their order, and only the bitmaps within a layer are compared.
  struct Key {
    int32_t layer;
    int rank;     // 0 bitmap, 1 filled, 2 outline
    double area;  // bitmaps only
  };
  const auto before = [](const Key& a, const Key& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.rank != b.rank) return a.rank < b.rank;
    return a.rank == 0 && b.area < a.area;
  };
  std::vector<Key> keys(n);
  std::vector<int32_t> layers;
  bool inOrder = true;
  for (size_t i = 0; i < n; ++i) {
    TGObjeto& o = *objects_[i];
    const bool bitmap = o.IsBitmap();
    keys[i] = {o.Layer, bitmap ? 0 : (o.IsFilled() ? 1 : 2), bitmap ? o.Area() : 0.0};
    if (layers.empty() || layers.back() != keys[i].layer) layers.push_back(keys[i].layer);
    if (i > 0 && before(keys[i], keys[i - 1])) inOrder = false;
  }
  if (inOrder) return;
  std::sort(layers.begin(), layers.end());
  layers.erase(std::unique(layers.begin(), layers.end()), layers.end());
  const auto bucketOf = [&layers](const Key& k) {
    const size_t layer = static_cast<size_t>(std::lower_bound(layers.begin(), layers.end(), k.layer) - layers.begin());
    return layer * 3 + static_cast<size_t>(k.rank);
  };
  // starts[b] is where bucket b begins in `order`; the last entry is n.
  std::vector<size_t> starts(layers.size() * 3 + 1, 0);
  std::vector<size_t> bucket(n);
  for (size_t i = 0; i < n; ++i) {
    bucket[i] = bucketOf(keys[i]);
    ++starts[bucket[i] + 1];
  }
  for (size_t b = 1; b < starts.size(); ++b) starts[b] += starts[b - 1];
  std::vector<size_t> order(n);
  {
    std::vector<size_t> next(starts.begin(), starts.end() - 1);
    for (size_t i = 0; i < n; ++i) order[next[bucket[i]]++] = i;
  }
  for (size_t layer = 0; layer < layers.size(); ++layer) {
    const auto first = order.begin() + static_cast<std::ptrdiff_t>(starts[layer * 3]);
    const auto last = order.begin() + static_cast<std::ptrdiff_t>(starts[layer * 3 + 1]);
    if (last - first > 1)
      std::stable_sort(first, last, [&keys](size_t a, size_t b) { return keys[b].area < keys[a].area; });
  }
  std::vector<std::unique_ptr<TGObjeto>> sorted;
  sorted.reserve(n);
  for (size_t i : order) sorted.push_back(std::move(objects_[i]));
  objects_.swap(sorted);
}

// ---------------------------------------------------------------------------------------
// TGPagina

TGPagina::TGPagina(const ProgramContext& context)
    : context_(&context), run_(std::make_unique<DocumentRun>(context.fileRoots, context.runLimits, std::string())) {
  Copyright.SetContext(context);
}
TGPagina::TGPagina() : TGPagina(SharedCoreContext()) {}
TGPagina::~TGPagina() = default;

TGHoja* TGPagina::Sheet(int index) const {
  if (index < 0 || index >= SheetCount()) return nullptr;
  return sheets_[static_cast<size_t>(index)].get();
}

TGHoja& TGPagina::CurrentSheet() {
  if (sheets_.empty()) AddSheet(0);
  CurrentSheetNumber = std::clamp(CurrentSheetNumber, 1, SheetCount());
  return *sheets_[static_cast<size_t>(CurrentSheetNumber - 1)];
}

void TGPagina::SetCurrentSheet(int number) {
  if (number < 1 || number > SheetCount()) return;
  CurrentSheetNumber = number;
  for (auto& sheet : sheets_) sheet->SortObjects();
}

TGHoja& TGPagina::AddSheet(int position) {
  auto sheet = std::make_unique<TGHoja>(pageWidth_, pageHeight_);
  TGHoja& added = *sheet;
  int number;
  if (position <= 0 || position > SheetCount()) {
    sheets_.push_back(std::move(sheet));
    number = SheetCount();
  } else {
    sheets_.insert(sheets_.begin() + (position - 1), std::move(sheet));
    number = position;
  }
  if (number >= 2) {
    const TGHoja& before = *sheets_[static_cast<size_t>(number - 2)];
    added.SetMarginLeft(before.MarginLeft());
    added.SetMarginTop(before.MarginTop());
    added.SetMarginRight(before.MarginRight());
    added.SetMarginBottom(before.MarginBottom());
  }
  CurrentSheetNumber = number;
  Copyright.NeedsRebuild = true;
  return added;
}

void TGPagina::DeleteSheet(int index) {
  if (index < 0 || index >= SheetCount()) return;
  sheets_.erase(sheets_.begin() + index);
  CurrentSheetNumber = std::min(CurrentSheetNumber, SheetCount());
}

void TGPagina::Clear() {
  sheets_.clear();
  CurrentSheetNumber = 0;
}

void TGPagina::SetPageWidth(double width) { SetPageSize(width, pageHeight_); }
void TGPagina::SetPageHeight(double height) { SetPageSize(pageWidth_, height); }
void TGPagina::SetPageSize(double width, double height) {
  pageWidth_ = width;
  pageHeight_ = height;
  Copyright.NeedsRebuild = true;
  for (auto& sheet : sheets_) sheet->SetSize(width, height);
}

void TGPagina::AddReplacement(const std::string& key, const std::string& value) {
  const auto it = std::find(replaceKeys_.begin(), replaceKeys_.end(), key);
  if (it != replaceKeys_.end()) {
    replaceValues_[static_cast<size_t>(it - replaceKeys_.begin())] = value;
    return;
  }
  replaceKeys_.push_back(key);
  replaceValues_.push_back(value);
}

void TGPagina::ClearReplacements() {
  replaceKeys_.clear();
  replaceValues_.clear();
}

std::string TGPagina::SwapDecimals(std::string_view text) { return SwapDecimalMarks(text); }

void TGPagina::Reset() {
  Clear();
  pageWidth_ = kDefaultPageWidth;
  pageHeight_ = kDefaultPageHeight;
  GridX = 1;
  GridY = 1;
  ClearReplacements();
  SwapDecimalSeparators = false;
  StretchFonts = true;
  Copyright.Clear();
  HeaderTree.Clear();
  HeaderText.clear();
  NeedsRecalc = true;
}

void TGPagina::EndRun() {
  run_ = std::make_unique<DocumentRun>(context_->fileRoots, context_->runLimits, std::string());
}

bool TGPagina::LoadFromFile(const std::string& fileName) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::exists(fs::path(fileName), ec)) {
    ShowMessage("No encuentro el fichero solicitado:\n" + NoTr(fileName));
    return false;
  }
  const auto fail = [&](const std::string& error) {
    ShowWarning("Error al abrir fichero", "Error al acceder al fichero \"" + NoTr(fileName) +
                                              "\".\n\nEl error producido es:\n\n" + NoTr(error));
    return false;
  };
  if (fs::is_directory(fs::path(fileName), ec)) return fail(std::strerror(EISDIR));

  std::string bytes;
  {
    const auto size = fs::file_size(fs::path(fileName), ec);
    if (!ec && size < (uint64_t{1} << 32)) {
      try {
        bytes.reserve(static_cast<size_t>(size));
      } catch (const std::bad_alloc&) {
        return fail("No hay memoria suficiente para leer el fichero.");
      }
    }
    std::FILE* f = std::fopen(fileName.c_str(), "rb");
    if (!f) return fail(std::strerror(errno));
    try {
      char buffer[1 << 16];
      for (;;) {
        const size_t n = std::fread(buffer, 1, sizeof buffer, f);
        bytes.append(buffer, n);
        if (n < sizeof buffer) break;
      }
    } catch (const std::bad_alloc&) {
      std::fclose(f);
      return fail("No hay memoria suficiente para leer el fichero.");
    }
    const bool readError = std::ferror(f) != 0;
    const int err = errno;
    std::fclose(f);
    if (readError) return fail(std::strerror(err));
  }

  if (bytes.empty()) {
    ShowMessage("El fichero está vacío:\n" + NoTr(fileName));
    return false;
  }

  TStream s(std::move(bytes));
  const DecompressOutcome unwrapped = DecompressStream(s);
  // The file's place decides what its names reach, and linked pictures are looked for
  // while it is read.
  std::unique_ptr<DocumentRun> previous =
      std::exchange(run_, std::make_unique<DocumentRun>(context_->fileRoots, context_->runLimits, fileName));
  // The certificates of the file loaded before go only when this one loads.
  if (!Load(s, CertificatesOfLoad::Replace)) {
    run_ = std::move(previous);
    return false;
  }
  Integrity.bodyDamage = unwrapped.damage;
  fileName_ = fileName;
  return true;
}

bool TGPagina::LoadFromStream(TStream& s) { return Load(s, CertificatesOfLoad::Append); }

bool TGPagina::Load(TStream& s, CertificatesOfLoad certificates) {
  // Signed containers are unwrapped before parsing, as many times as they are nested (up to
  // kMaxSignedLayers); what each message carried is kept aside until the document has
  // loaded.
  std::vector<SignedLayer> layers = UnwrapSignedLayers(s);
  s.SetPosition(0);
  // A signed container that does not verify is read as it stands, unsigned; anything else
  // that is no document is shown as text.
  if (PeekLine(s) != tags::Header && !LooksLikeSignedData(s.Bytes())) {
    if (const size_t end = TextEnd(s.Bytes()); end < s.Bytes().size()) s.Assign(s.Bytes().substr(0, end));
    // Binary data shown as text would be a page of noise, so it is refused and the
    // document stays as it was.
    if (LooksBinary(s.Bytes())) {
      ShowMessage("Los datos leídos no son un documento VXG ni un texto.");
      return false;
    }
  }
  s.SetPosition(0);
  Parse(s);

  if (certificates == CertificatesOfLoad::Replace) {
    Certificates.clear();
    SigningTimes.clear();
  }
  // A store filled by hand has no times; they are padded so that both run side by side.
  SigningTimes.resize(Certificates.size());
  // Outer messages first, as they were opened.
  for (SignedLayer& layer : layers) {
    for (size_t i = 0; i < layer.certificates.size(); ++i) {
      Certificates.push_back(std::move(layer.certificates[i]));
      SigningTimes.push_back(i < layer.signingTimes.size() ? layer.signingTimes[i] : std::nullopt);
    }
  }
  // Inner messages were signed first; their names go into the fields first.
  for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) FillSignatureFields(*this, layer->signerTexts);
  return true;
}

void TGPagina::Parse(TStream& s) {
  Reset();
  // One scope for the whole read: the header's lines count against the bounds too, and
  // what the bounds and damaged records cost is judged at the end.
  DocumentReadLimits limits;
  LoadIntegrity integrity;
  {
    // Data cut inside its very first line is still a document that lost everything.
    const std::string_view data = s.Bytes();
    const std::string_view header = tags::Header;
    integrity.isDocument = PeekLine(s) == tags::Header || (data.size() < header.size() && header.starts_with(data));
  }

  // Header: every line up to the first section tag that does not begin with "[".
  std::vector<std::string> headerLines;
  bool headerCut = false;
  std::string current;
  while (!AtEndOfStream(s)) {
    current = ReadLine(s);
    if (current == tags::Objects || current == tags::PageSize || current == tags::Replacements ||
        current == tags::Grid)
      break;
    if (current.starts_with("[")) continue;
    if (headerLines.size() < kMaxTextLines) headerLines.push_back(current);
    else if (!headerCut) {
      headerCut = true;
      DocumentReadLimits::TextLinesCut();
    }
  }
  ParseHeader(headerLines);

  if (current.starts_with(tags::PageSize)) {
    const double width = ReadFloat(s);
    const double height = ReadFloat(s);
    // A page without area cannot be drawn or printed; a damaged size keeps the default. So
    // does a size beyond any paper, before anything turns it into device units.
    const bool beyond = !(width <= kMaxPageSide && height <= kMaxPageSide);
    const auto side = [](double v) { return std::isfinite(v) ? FloatToText(v) : std::string("?"); };
    if (beyond)
      ShowMessage("El tamaño de página " + NoTr(side(width)) + " x " + NoTr(side(height)) +
                  " cm está fuera de los límites; se usa " + NoTr(FloatToText(kDefaultPageWidth)) + " x " +
                  NoTr(FloatToText(kDefaultPageHeight)) + " cm.");
    SetPageSize(width > 0 && !beyond ? width : kDefaultPageWidth,
                height > 0 && !beyond ? height : kDefaultPageHeight);
    current = ReadLine(s);
  }

  ClearReplacements();
  if (current.starts_with(tags::Replacements)) {
    while (current != tags::ReplacementsEnd && !AtEndOfStream(s)) {
      current = ReadLine(s);
      if (current != tags::ReplacementsEnd) {
        const std::string value = ReadLine(s);
        AddReplacement(current, value);
      }
    }
  }
  if (PeekLine(s) == tags::SwapDecimals) {
    ReadLine(s);
    SwapDecimalSeparators = true;
  }
  if (PeekLine(s) == tags::NoStretchFonts) {
    ReadLine(s);
    StretchFonts = false;
  }
  // The grid follows the flags; in a file without page size and pairs the header scan has
  // already stopped on its tag.
  if (current == tags::Grid || PeekLine(s) == tags::Grid) {
    if (current != tags::Grid) ReadLine(s);
    GridX = ReadFloat(s);
    GridY = ReadFloat(s);
    current.clear();
  }
  while (current != tags::Objects && !AtEndOfStream(s)) current = ReadLine(s);
  const bool objectsBegin = current == tags::Objects;

  AddSheet(0).ReadLayout(s);
  const ObjectsEnd stop = ReadObjects(s, limits);

  if (!objectsBegin) {
    integrity.end = LoadIntegrity::End::BeforeObjects;
  } else if (stop.line == tags::ObjectsEnd) {
    // The trailer carries nothing kept, but a file without it was cut after its objects.
    if (ReadLine(s) != tags::Trailer) integrity.end = LoadIntegrity::End::NoClosing;
  } else if (!stop.atBound) {
    integrity.end = stop.line.empty() ? LoadIntegrity::End::InObjects : LoadIntegrity::End::StrayGroupEnd;
    integrity.endSheet = SheetCount();
    integrity.endObjects = sheets_.back()->ObjectCount();
  }

  SetCurrentSheet(1);  // sorts every sheet
  bool added = false;
  if (std::all_of(sheets_.begin(), sheets_.end(), [](const auto& sheet) { return sheet->IsEmpty(); }) &&
      !IsBlank(HeaderText))
    added = AddFallbackMemo();
  while (SheetCount() >= 2 && sheets_.back()->IsEmpty()) DeleteSheet(SheetCount() - 1);
  // Sorting is stable and the sheets are already sorted: only a new object needs a place.
  if (added)
    for (auto& sheet : sheets_) sheet->SortObjects();

  integrity.damagedRecords = limits.DamagedRecords();
  integrity.cutAtBound = limits.CutAtBound() || stop.atBound;
  Integrity = integrity;
}

void TGPagina::ParseHeader(const std::vector<std::string>& lines) {
  HeaderText.clear();
  const std::vector<std::string> rest = Copyright.ExtractCopyright(lines);
  // Blank lines around the text are the empty copyright slot and line noise; dropping them
  // keeps a load and save round trip from growing the header.
  size_t b = 0, e = rest.size();
  while (b < e && IsBlank(rest[b])) ++b;
  while (e > b && IsBlank(rest[e - 1])) --e;
  for (size_t i = b; i < e; ++i) {
    if (i > b) HeaderText += '\n';
    HeaderText += rest[i];
  }
  // A header that is no XML stays text: it is shown (a plain text file) and saved as read.
  try {
    HeaderTree.ParseText(HeaderText);
    if (!HeaderTree.IsEmpty()) HeaderText.clear();
  } catch (const EXmlError&) {
    HeaderTree.Clear();
  }
}

TGPagina::ObjectsEnd TGPagina::ReadObjects(TStream& s, DocumentReadLimits& limits) {
  ObjectsEnd end;
  limits.StartSheet(SheetCount());
  // A sheet's objects are gathered in one list reused for every sheet and then handed over
  // at once, so each sheet's list is allocated once at its size.
  TGObjectList pending;
  for (;;) {
    const int64_t before = s.Position();
    std::unique_ptr<TGObjeto> object;
    try {
      object = ReadObject(s, this, &end.line);
    } catch (const std::exception&) {
      DocumentReadLimits::RecordDamaged();
      // Only this record is lost; but a reader that fails without moving would fail again
      // for ever.
      if (s.Position() > before && !AtEndOfStream(s)) continue;
      end.line.clear();
      break;
    }
    if (!object) break;
    if (dynamic_cast<TGNewPag*>(object.get())) {
      if (SheetCount() >= kMaxSheets) {
        ShowMessage("El documento tiene más de " + std::to_string(kMaxSheets) +
                    " hojas; no se cargan las demás.");
        end.atBound = true;
        break;
      }
      // A page break starts a sheet with its own record; it does not inherit margins.
      limits.StartSheet(SheetCount() + 1);
      sheets_.back()->AddObjects(pending);
      sheets_.push_back(std::make_unique<TGHoja>(pageWidth_, pageHeight_));
      CurrentSheetNumber = SheetCount();
      sheets_.back()->ReadLayout(s);
      continue;
    }
    object->SetOwner(this);
    pending.push_back(std::move(object));
  }
  sheets_.back()->AddObjects(pending);
  return end;
}

bool TGPagina::AddFallbackMemo() {
  // A file that is no VXG document shows its text in a memo over the first sheet: a
  // fixed-pitch font, justified, shrunk until it fits a page with a 1 cm margin all round
  // (the text must not run to the edge of the paper, where printers cut it).
  // Lines end at CR LF, LF or CR: a line read with an escaped line break holds CR LF.
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = HeaderText.find_first_of("\r\n"); i != std::string::npos;
       i = HeaderText.find_first_of("\r\n", start)) {
    lines.push_back(HeaderText.substr(start, i - start));
    start = i + 1;
    if (HeaderText[i] == '\r' && start < HeaderText.size() && HeaderText[start] == '\n') ++start;
  }
  lines.push_back(HeaderText.substr(start));
  auto memo = std::make_unique<TGMemo>(3, 1, 1, pageWidth_ - 2, pageHeight_ - 2, &lines);
  memo->SetFontName("Courier New");
  memo->AutoSize = kAutoSizeShrink;
  memo->SetOwner(this);
  CurrentSheet().AddObject(std::move(memo));
  return true;
}

void TGPagina::SaveToStream(TStream& s) const {
  try {
    WriteLine(s, tags::Header);
    WriteLine(s, Copyright.CopyrightLine());
    HeaderTree.WriteToStream(s);
    if (!HeaderText.empty()) WriteRawLines(s, HeaderText);
    WriteLine(s, tags::HeaderEnd);
    WriteLine(s, tags::PageSize);
    WriteFloat(s, pageWidth_);
    WriteFloat(s, pageHeight_);
    WriteLine(s, tags::Replacements);
    for (size_t i = 0; i < replaceKeys_.size(); ++i) {
      WriteLine(s, replaceKeys_[i]);
      WriteLine(s, replaceValues_[i]);
    }
    WriteLine(s, tags::ReplacementsEnd);
    if (SwapDecimalSeparators) WriteLine(s, tags::SwapDecimals);
    if (!StretchFonts) WriteLine(s, tags::NoStretchFonts);
    WriteLine(s, tags::Grid);
    WriteFloat(s, GridX);
    WriteFloat(s, GridY);
    WriteLine(s, tags::Objects);
    for (size_t i = 0; i < sheets_.size(); ++i) {
      if (i > 0) WriteLine(s, tags::NewPage);
      sheets_[i]->WriteLayout(s);
    }
    WriteLine(s, tags::ObjectsEnd);
    WriteLine(s, tags::Trailer);
    WriteLine(s, "");
  } catch (const std::exception& e) {
    throw EVXException("Error generando el stream de salida de la factura.\n\nError original:\n" +
                       std::string(e.what()));
  }
}

}  // namespace pel
