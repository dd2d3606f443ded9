#include "objects/GBitMap.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>

#include "format/VXStreams.h"
#include "drawing/Glaser.h"
#include "support/Encoding.h"
#include "support/Errors.h"
#include "support/Messages.h"
#include "objects/ObjectOwner.h"
#include "support/ConfinedFiles.h"

namespace pel {

namespace {

// A linked file larger than this is no picture anyone embeds in a report; refusing it keeps
// a name such as a device or a huge log from eating the memory.
constexpr std::uintmax_t kMaxLinkedFileBytes = 256u << 20;
// No path longer than this opens on Linux (PATH_MAX): longer ones are not tried. Stored
// bytes only grow on their way to UTF-8, so this drops nothing that could be found.
constexpr size_t kMaxPathBytes = 4096;


bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A stored (Windows) path as a path of this file system: UTF-8, "/" between folders.
std::string ToFileSystemPath(const std::string& cp1252) {
  std::string path = Cp1252ToUtf8(cp1252);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// Whether a relative path has a ".." folder that would climb out of where it is put.
bool ClimbsOut(const std::string& path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    if (path.compare(start, end - start, "..") == 0 && end - start == 2) return true;
    start = end + 1;
  }
  return false;
}

std::string JoinBelow(const std::string& folder, const std::string& relative) {
  size_t start = 0;
  while (start < relative.size() && IsSeparator(relative[start])) ++start;
  return folder + "/" + ToFileSystemPath(relative.substr(start));
}

// The whole file when it is a regular file of a sensible size; false otherwise.
bool ReadRegularFile(const std::string& path, std::string& out) {
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  std::error_code ec;
  const std::filesystem::path p(path);
  if (!std::filesystem::is_regular_file(p, ec) || ec) return false;
  const std::uintmax_t size = std::filesystem::file_size(p, ec);
  if (ec || size > kMaxLinkedFileBytes) return false;
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  out.assign(static_cast<size_t>(size), '\0');
  in.read(out.data(), static_cast<std::streamsize>(size));
  out.resize(static_cast<size_t>(in.gcount()));
  return true;
}

}  // namespace

std::string PictureFileNamePart(const std::string& path) {
  const size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string PictureExtension(const std::string& path) {
  const std::string name = PictureFileNamePart(path);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::vector<std::string> LinkedFileCandidates(const std::string& fileName, const std::string& programFolder) {
  std::vector<std::string> out;
  const std::string bare = PictureFileNamePart(fileName);
  out.push_back(ToFileSystemPath(fileName));
  if (bare.empty()) return out;
  out.push_back(ToFileSystemPath(bare));
  if (programFolder.empty()) return out;
  // "." and ".." are folders, never pictures; the regular-file test drops them anyway.
  out.push_back(JoinBelow(programFolder, bare));

  // Each tail of the stored path after a separator, longest first. The tails are walked in
  // place and only those short enough to name a file are built: a hostile name of many
  // thousand folders made one copy of the rest per folder (gigabytes for a 160 KB name).
  const std::string_view name(fileName);
  const size_t colon = name.find(':');
  size_t start = colon == std::string_view::npos ? 0 : colon + 1;
  while (name.size() - start > bare.size()) {
    const std::string_view rest = name.substr(start);
    if (rest.size() <= kMaxPathBytes) {
      // The document names the file; it may only be looked for below the program's folder.
      const std::string tail(rest);
      if (!ClimbsOut(tail)) out.push_back(JoinBelow(programFolder, tail));
    }
    const size_t cut = name.find_first_of("\\/", start);
    if (cut == std::string_view::npos) break;
    start = cut + 1;
  }
  return out;
}

TGBitMap::TGBitMap(const std::string& fileName, double x1, double y1, double x2, double y2)
    : FileName(fileName) {
  Points.push_back({std::min(x1, x2), std::min(y1, y2)});
  Points.push_back({std::max(x1, x2), std::max(y1, y2)});
  MaxPoints = MinPoints = 2;
}

double TGBitMap::GetAspectRatio() {
  if (AspectRatio != -1) return AspectRatio;
  if (!Picture.Empty() && Picture.Height() > 0)
    AspectRatio = static_cast<double>(Picture.Width()) / Picture.Height();
  return AspectRatio;
}

void TGBitMap::LoadPicture(const std::string& bytes, const std::string& extension) {
  if (bytes.empty()) return;
  const std::string own = UpperAscii(PictureExtension(FileName));
  const std::string used = extension.empty() ? own : UpperAscii(extension);
  bytes_ = bytes;
  try {
    Picture.LoadFromBytes(bytes, used);
  } catch (const std::exception& e) {
    Picture.Clear();
    ShowWarning("Error", "El fichero gráfico de nombre \"" + NoTr(Cp1252ToUtf8(PictureFileNamePart(FileName))) +
                             "\" no ha podido cargarse por el siguiente error: \n\n" + NoTr(std::string(e.what())));
  }
  AspectRatio = -1;
  if (own != used) FileName = "Imagen." + used;
}

void TGBitMap::FindLinkedFile(const ConfinedFiles* files) {
  Picture.Clear();
  const ConfinedFiles nowhere;
  if (!files) files = &nowhere;
  const auto decode = [this](std::string bytes) {
    try {
      Picture.LoadFromBytes(bytes, PictureExtension(FileName));
      bytes_ = std::move(bytes);
    } catch (const std::exception&) {
      Picture.Clear();
    }
  };
  if (!files->Trusted()) {
    if (std::optional<std::string> bytes = files->Read(FileName, kMaxLinkedFileBytes)) decode(std::move(*bytes));
  } else {
    for (const std::string& path : LinkedFileCandidates(FileName, files->ProgramFolder())) {
      std::string bytes;
      if (!ReadRegularFile(path, bytes)) continue;
      decode(std::move(bytes));
      break;
    }
  }
  AspectRatio = -1;
}

void TGBitMap::Draw(TGLaser& surface) {
  TGObjeto::Draw(surface);
  if (Hidden || Points.size() < 2) return;
  const TGPoint a = Points[0], b = Points[1];
  if (!surface.FastDraw && !Picture.Empty()) {
    surface.DrawPicture(Picture, a.X, a.Y, b.X, b.Y);
    return;
  }
  if (!surface.IsScreen) return;
  surface.SetPen(0, 0);
  surface.SetPenStyle(kPenDotted);
  surface.SetBrushStyle(kFillNone);
  surface.Rectangle(a.X, a.Y, b.X, b.Y);
  surface.Line(a.X, a.Y, b.X, b.Y);
  surface.Line(a.X, b.Y, b.X, a.Y);
  surface.SetPenStyle(kPenSolid);
  if (!Picture.Empty()) return;
  TCanvas& c = surface.CanvasRef();
  c.SetFontEscapement(0);
  const int w = c.TextWidth(FileName);
  const int h = c.TextHeight(FileName);
  const int cx = surface.PixelX((a.X + b.X) / 2);
  const int cy = surface.PixelY((a.Y + b.Y) / 2);
  c.TextOut(cx - w / 2, cy - h / 2, FileName);
}

void TGBitMap::SaveToStream(TStream& s) {
  WriteRecordStart(s);
  WriteLine(s, FileName);
  // Bytes that did not decode are written back all the same: the viewer must not be the
  // one that loses a picture it cannot show.
  if (Linked || bytes_.empty()) {
    WriteLine(s, "LINK");
  } else {
    WriteInteger(s, static_cast<int64_t>(bytes_.size()));
    s.Write(bytes_);
  }
  if (KeepProportion) WriteLine(s, "[PROP]");
  WriteRecordEnd(s);
}

void TGBitMap::CreateFromStream(TStream& s) {
  ReadCommon(s);
  FileName = ReadLine(s);
  Picture.Clear();
  bytes_.clear();
  bool lookForFile = false;
  const std::string next = PeekLine(s);
  // A record without its picture part goes straight on to "[PROP]", the trailer or the
  // closing line; none of those is a size, and reading one as 0 would swallow it.
  if (next.starts_with("[/") || next.starts_with("VER-") || next == "[PROP]") {
    Linked = true;
    lookForFile = true;
  } else if (next == "LINK") {
    ReadLine(s);
    Linked = true;
    lookForFile = true;
  } else {
    const int32_t n = ReadInteger(s);
    if (n > 0) {
      if (s.Size() - s.Position() >= n) {
        std::string bytes(static_cast<size_t>(n), '\0');
        s.Read(bytes.data(), bytes.size());
        LoadPicture(bytes, "");
      } else {
        // A size beyond the end of the document: the bytes are not all there. The reader
        // stays after the size line so the closing line can still be found.
        lookForFile = true;
      }
    }
  }
  KeepProportion = PeekLine(s) == "[PROP]";
  if (KeepProportion) ReadLine(s);
  AspectRatio = -1;
  if (lookForFile) {
    const DocumentRun* run = Owner ? Owner->Run() : nullptr;
    FindLinkedFile(run ? &run->files : nullptr);
  }
  ReadTrailer(s, true);
}

void TGBitMap::Recalculate() {
  TGObjeto::Recalculate();
  if (!KeepProportion || Points.size() < 2) return;
  // Without a picture there are no proportions to keep; the stored width stands.
  const double ratio = GetAspectRatio();
  if (ratio <= 0) return;
  Points[1].X = Points[0].X + (Points[1].Y - Points[0].Y) * ratio;
}

void TGBitMap::Transform(double cx, double cy, double angle, double sx, double sy) {
  if (Points.size() < 2) {
    for (TGPoint& p : Points) {
      const double dx = (p.X - cx) * sx, dy = (p.Y - cy) * sy;
      p.X = cx + dx * std::cos(angle) - dy * std::sin(angle);
      p.Y = cy + dx * std::sin(angle) + dy * std::cos(angle);
    }
    return;
  }
  const double width = Points[1].X - Points[0].X;
  const double height = Points[1].Y - Points[0].Y;
  const double dx = (Points[0].X - cx) * sx, dy = (Points[0].Y - cy) * sy;
  Points[0].X = cx + dx * std::cos(angle) - dy * std::sin(angle);
  Points[0].Y = cy + dx * std::sin(angle) + dy * std::cos(angle);
  Points[1].X = Points[0].X + sx * width;
  Points[1].Y = Points[0].Y + sy * height;
  // The object stays clean, but a cached area of the old size would be wrong.
  CachedArea = -1;
}

}  // namespace pel
