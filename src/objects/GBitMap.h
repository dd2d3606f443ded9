#pragma once
// A picture stretched into a rectangle of the sheet. The picture is either embedded in the
// record as the bytes of its own file format (kept and written back byte for byte), or
// linked: only its file name is stored and the file is looked for when the record is read.
// The decoder follows the extension of the name (see TPicture).
//
// Coordinates in cm. Point 0 and point 1 are opposite corners of the picture's rectangle.
// FileName is Windows-1252 text, the path as the author had it ("C:\Informes\logo.png").
#include <string>
#include <vector>

#include "drawing/Picture.h"
#include "objects/GObjeto.h"

namespace pel {

class ConfinedFiles;

class TGBitMap : public TGObjeto {
 public:
  // Record constructor: no points, no point limits, no picture.
  TGBitMap() = default;
  // Stored as (min x, min y) and (max x, max y); exactly two points accepted from a points
  // expression. Not linked, no picture.
  TGBitMap(const std::string& fileName, double x1, double y1, double x2, double y2);

  // The picture's file name; its extension also chooses the decoder.
  std::string FileName;
  // The decoded picture; empty when there is none or it could not be decoded.
  TPicture Picture;
  // The record holds no picture bytes; the picture comes from the file.
  bool Linked = false;
  // The rectangle's width follows its height and the picture's proportions.
  bool KeepProportion = false;
  // Picture width / height in pixels, cached; -1 while not known.
  double AspectRatio = -1;

  // The cached AspectRatio, or the picture's width / height when it has a positive
  // height (then cached); -1 otherwise.
  double GetAspectRatio();

  // Decodes `bytes` with the decoder of `extension` (no dot; empty: the extension of
  // FileName). Empty bytes do nothing. A picture that cannot be decoded shows the "Error"
  // warning naming the file and leaves the picture empty; its bytes are kept all the same
  // and saved back. Afterwards, when FileName's extension is not the one used, FileName
  // becomes "Imagen." + that extension.
  void LoadPicture(const std::string& bytes, const std::string& extension);
  // Looks for the linked file FileName names and loads it. Through `files` (the
  // document's; null: a document from nowhere, which reaches the program's folder only):
  // the stored path with its leading folders dropped one by one, below each folder the
  // document may read; a document its user trusts looks as the lab's program always did
  // (the stored path as it is, the bare name in the current folder and in the program's
  // folder, then the stored path below the program's folder). Loads the first regular
  // file found. Nothing found, or a file that does not decode, leaves the picture empty
  // without a message. Forgets AspectRatio.
  void FindLinkedFile(const ConfinedFiles* files);
  // The bytes saved into the record when the picture is embedded (empty: none).
  const std::string& EmbeddedBytes() const { return bytes_; }

  // ---- Overridden operations.
  // Always true: pictures sort behind the other objects of their layer.
  bool IsFilled() override { return true; }
  // The stretched picture; on screen, instead, a dotted box with its diagonals while the
  // surface draws fast or when there is no picture (then with the file name in the middle).
  void Draw(TGLaser& surface) override;
  void SaveToStream(TStream& s) override;
  void CreateFromStream(TStream& s) override;
  // With KeepProportion and a known aspect ratio the width follows the height.
  void Recalculate() override;
  // The rectangle stays axis-aligned: point 0 is scaled and turned, point 1 follows at the
  // scaled width and height. Does not make the object dirty.
  void Transform(double cx, double cy, double angle, double sx, double sy) override;
  ObjectTag Tag() const override { return ObjectTag::BitMap; }
  const char* ClassName() const override { return "TGBitMap"; }
  bool IsBitmap() const override { return true; }

 private:
  std::string bytes_;
};

// The file name part of a stored path: what follows the last "\", "/" or ":".
std::string PictureFileNamePart(const std::string& path);
// The extension of a stored path without its dot, as written; empty when there is none.
std::string PictureExtension(const std::string& path);
// The file-system paths FindLinkedFile tries for a stored name, in order, given the
// program's folder (empty: those candidates are left out). Paths that would leave the
// program's folder through ".." are not produced.
std::vector<std::string> LinkedFileCandidates(const std::string& fileName, const std::string& programFolder);

}  // namespace pel
