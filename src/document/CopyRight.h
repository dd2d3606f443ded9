#pragma once
// The copyright block of a document: a line of the header that becomes a thin white band
// with centred text along the bottom edge (or the right edge) of every sheet, drawn over
// everything else. The text "PRUEBAS" also puts a large red diagonal "Documento de
// pruebas" across the page, the mark of a test document.
//
// Header line: "COPYRIGHT:" + text + "[" + offset + "]" for the bottom band, or "{" +
// offset + "}" for the right one. The offset is in millimetres from the page edge (see
// DrawCopyright for where that puts the band). Text is Windows-1252.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "objects/ObjectOwner.h"

namespace pel {

class TGGrupo;
class TGLaser;

class TCopyRight {
 public:
  // The first ten characters of a copyright line, exactly (upper case).
  static constexpr std::string_view kPrefix = "COPYRIGHT:";
  // The text that also draws the test-document watermark.
  static constexpr std::string_view kTestText = "PRUEBAS";

  TCopyRight();
  ~TCopyRight();
  TCopyRight(const TCopyRight&) = delete;
  TCopyRight& operator=(const TCopyRight&) = delete;

  // The text of the block; empty means no block. Never holds colour tags.
  std::string CopyrightText;
  // Distance code from the page edge, in millimetres.
  int32_t Offset = 0;
  // Band along the bottom edge; otherwise along the right edge.
  bool Horizontal = true;
  // The drawing objects built from the fields, owned; null until the first draw.
  std::unique_ptr<TGGrupo> Shape;
  // The shape must be rebuilt before the next draw. Set it when the page size changes or
  // a sheet is added.
  bool NeedsRebuild = true;

  // No text, offset 0, bottom band, no shape.
  void Clear();
  // Takes the first line of `headerText` that begins with "COPYRIGHT:" (LF or CR LF
  // lines) and returns the other lines, each ended by CR LF. Without such a line the
  // block is cleared and every line is returned.
  std::string ExtractCopyright(std::string_view headerText);
  // The same over lines already split by the reader. A copyright line read from the file
  // may hold line breaks of its own (its text has several lines); they stay in the text.
  std::vector<std::string> ExtractCopyright(const std::vector<std::string>& lines);
  // Reads a copyright line; a line without the exact prefix clears the block. Colour tags
  // are removed; a trailing "[n]" or "{n}" gives the offset and the band; anything after
  // the mark is dropped.
  void ParseCopyrightLine(std::string_view line);
  // The line to write, or empty when there is no text.
  std::string CopyrightLine() const;
  // Draws the block over the page of the surface, building its shape first when needed.
  // Errors of single objects are contained; nothing is drawn without text.
  void DrawCopyright(TGLaser& surface);
  // The services the shape's texts measure with (the document's context); none until set.
  // `context` must outlive the block.
  void SetContext(const ProgramContext& context) { services_ = LooseObjects(context); }

 private:
  void BuildShape(TGLaser& surface);
  // The page size the shape was built for: a surface bound to another page size gets a
  // new shape even if nobody said so.
  double builtWidth_ = 0;
  double builtHeight_ = 0;
  LooseObjects services_{ProgramContext::Empty()};
};

}  // namespace pel
