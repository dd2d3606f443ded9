#pragma once
// The document: a set of sheets of one page size, each an ordered list of graphic objects,
// plus the document-wide settings of the file (header, replacement pairs, grid, flags) and
// the certificates of a signed container. Lengths are centimetres; the origin is the top
// left corner of the page with Y growing downwards.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/CopyRight.h"
#include "document/LoadIntegrity.h"
#include "format/XMLArbol.h"
#include "objects/ObjectOwner.h"

namespace pel {

class TStream;
class TGObjeto;
class TGRectangulo;
class TGLaser;
class TGGrupo;
class DocumentReadLimits;

// One sheet. Owns its objects (list order is draw order and save order), its margin box and
// its three signature areas. Each of those four rectangles carries an expression string
// (the rectangle's points expression).
class TGHoja {
 public:
  // A sheet of `width` x `height` cm with the default margin box and signature areas.
  TGHoja(double width, double height);
  ~TGHoja();
  TGHoja(const TGHoja&) = delete;
  TGHoja& operator=(const TGHoja&) = delete;

  double Width() const { return width_; }
  double Height() const { return height_; }
  // Follows the page size; the margin box and signature areas stay where they are.
  void SetSize(double width, double height);

  // Reads the optional "MARGENES", "FIRMAS", "FIRMA3" and "EXPR" blocks; a block that is
  // absent leaves the current values. Never fails.
  void ReadLayout(TStream& s);
  // Writes the sheet record in full, then every object's record in list order. May throw
  // whatever the object writers throw.
  void WriteLayout(TStream& s) const;

  // The objects, owned. Code that inserts objects here must give them the document with
  // SetOwner.
  std::vector<std::unique_ptr<TGObjeto>>& Objects() { return objects_; }
  const std::vector<std::unique_ptr<TGObjeto>>& Objects() const { return objects_; }
  int ObjectCount() const { return static_cast<int>(objects_.size()); }
  // Null when `index` is out of range.
  TGObjeto* Object(int index) const;
  // Appends (takes ownership); returns the object for convenience.
  TGObjeto* AddObject(std::unique_ptr<TGObjeto> object);
  // Appends every object of `objects` in its order, taking ownership; `objects` is left
  // empty with its capacity (a reader reuses it for the next sheet).
  void AddObjects(std::vector<std::unique_ptr<TGObjeto>>& objects);
  bool IsEmpty() const { return objects_.empty(); }

  // The printable area. Edges are the min/max of its two corners whatever their order;
  // setting an edge sets a fixed corner: left and top the first corner, right and bottom
  // the second.
  TGRectangulo& MarginBox() { return *margin_; }
  const TGRectangulo& MarginBox() const { return *margin_; }
  double MarginLeft() const;
  double MarginTop() const;
  double MarginRight() const;
  double MarginBottom() const;
  void SetMarginLeft(double v);
  void SetMarginTop(double v);
  void SetMarginRight(double v);
  void SetMarginBottom(double v);
  double PrintableWidth() const { return MarginRight() - MarginLeft(); }
  double PrintableHeight() const { return MarginBottom() - MarginTop(); }

  // Signature areas are numbered 1 to 3; any other number is clamped into that range.
  static constexpr int kSignatureAreas = 3;
  TGRectangulo& SignatureArea(int number);
  const TGRectangulo& SignatureArea(int number) const;
  double SignatureLeft(int number) const;
  double SignatureTop(int number) const;
  double SignatureRight(int number) const;
  double SignatureBottom(int number) const;
  void SetSignatureLeft(int number, double v);
  void SetSignatureTop(int number, double v);
  void SetSignatureRight(int number, double v);
  void SetSignatureBottom(int number, double v);

  // Expression strings of the margin box and of the signature areas.
  const std::string& MarginExpr() const;
  void SetMarginExpr(const std::string& expr);
  const std::string& SignatureExpr(int number) const;
  void SetSignatureExpr(int number, const std::string& expr);

  // Stable ordering into draw order: lower `Layer` first; within a layer bitmaps first
  // (larger before smaller), then filled shapes, then outlines.
  void SortObjects();

 private:
  double width_;
  double height_;
  std::vector<std::unique_ptr<TGObjeto>> objects_;
  std::unique_ptr<TGRectangulo> margin_;
  std::unique_ptr<TGRectangulo> signatures_[kSignatureAreas];
};

// The document. Owns its sheets and everything on them, and is the owner its objects see.
class TGPagina : public ObjectOwner {
 public:
  // A4 portrait, in cm.
  static constexpr double kDefaultPageWidth = 21;
  static constexpr double kDefaultPageHeight = 29.7;
  // Largest page side read from a file, in cm: ten metres of roll paper is beyond any
  // report, and every device integer made from the page stays far from overflow.
  static constexpr double kMaxPageSide = 1000;

  // A document served by `context` (not owned; it must outlive the document).
  explicit TGPagina(const ProgramContext& context);
  // A document served by CoreContext (ProgramContexts.h): templates and scripts, no
  // devices.
  TGPagina();
  ~TGPagina() override;
  TGPagina(const TGPagina&) = delete;
  TGPagina& operator=(const TGPagina&) = delete;

  // Reads `fileName` (a path in the file system's encoding) whole, unwraps a compressed
  // body and then signed containers, and parses it; the certificates become those of the
  // file. False, with a message shown and the document unchanged (certificates included),
  // when the file is missing, cannot be read, is empty or holds binary data that is no
  // document.
  bool LoadFromFile(const std::string& fileName);
  // Parses a document from position 0, unwrapping signed containers first (their
  // certificates are added to Certificates). Resets the document first (except the
  // certificates); afterwards the signers' names go into the signature fields. Damaged
  // content never fails: what can be read is kept; a signed container that does not
  // verify is read as plain data. False only for binary data that is neither a document,
  // nor text, nor a signed container (a message is shown and the document is left
  // unchanged).
  bool LoadFromStream(TStream& s);
  // Writes the whole document at the stream's position. Throws EVXException when a writer
  // fails.
  void SaveToStream(TStream& s) const;

  int SheetCount() const { return static_cast<int>(sheets_.size()); }
  // 0-based; null when out of range.
  TGHoja* Sheet(int index) const;
  // Creates a first sheet when there is none; clamps CurrentSheetNumber.
  TGHoja& CurrentSheet();
  // 1-based. Out-of-range numbers do nothing; otherwise also sorts every sheet.
  void SetCurrentSheet(int number);
  // Inserts a sheet of the page size as sheet `position` (1-based), or appends it when
  // `position` <= 0 or > SheetCount. It becomes current; from sheet 2 on it takes the
  // margin box edges of the sheet before it.
  TGHoja& AddSheet(int position);
  // 0-based; out-of-range indexes do nothing.
  void DeleteSheet(int index);
  // Frees every sheet.
  void Clear();

  double PageWidth() const { return pageWidth_; }
  double PageHeight() const { return pageHeight_; }
  // Also resizes every sheet.
  void SetPageWidth(double width);
  void SetPageHeight(double height);
  void SetPageSize(double width, double height);

  // Replaces the value of an existing key, else appends the pair. Keys are unique.
  void AddReplacement(const std::string& key, const std::string& value);
  const std::vector<std::string>& ReplacementKeys() const { return replaceKeys_; }
  const std::vector<std::string>& ReplacementValues() const { return replaceValues_; }
  void ClearReplacements();

  // Exchanges "." and "," wherever one stands between two digits ("1.234,5" ->
  // "1,234.5"). Text objects call it on a text just changed by a replacement while
  // SwapDecimalSeparators is set.
  static std::string SwapDecimals(std::string_view text);

  // ObjectOwner: what the objects on the document see of it.
  void RequestRecalculation() override { NeedsRecalc = true; }
  bool SwapsDecimalSeparators() const override { return SwapDecimalSeparators; }
  bool StretchesFonts() const override { return StretchFonts; }
  const ProgramContext& Context() const override { return *context_; }
  // The state of the scripts of the file loaded (which files its names reach, what its
  // scripts may spend; see DocumentRun in objects/Context.h); each LoadFromFile starts a
  // new one.
  DocumentRun* Run() const override { return run_.get(); }
  // Ends the run state of the file loaded (its private scratch folder goes) and starts an
  // empty one, as for a document from nowhere.
  void EndRun();
  // Block placement (BlockPlacement.h): into the placeholders of the block's name, else
  // into the flow of the sheets (page break after: a sheet is appended after a block that
  // went into the flow); off the page and not printable when it fits nowhere; dropped when
  // the document has content and its last sheet's margins leave no room. The sheet shown
  // stays the one shown.
  void PlaceBlock(std::unique_ptr<TGGrupo> block, bool pageBreakAfter) override;

  // Full path given to a successful LoadFromFile; empty until then.
  const std::string& FileName() const { return fileName_; }

  // Brings the computed content up to date: runs the calculation pass when NeedsRecalc is
  // set. Callers run it before every DrawSheet (after opening, on a sheet change, before
  // each printed sheet and each redraw), which keeps the order of effects of a draw that
  // calculates first; the scripts it runs follow the context's script settings (stop
  // request, progress).
  void UpdateCalculations();
  // Draws the current sheet on the surface. Only draws: it never runs the calculation pass
  // or a script, so drawing dirty objects may leave NeedsRecalc set for the next update.
  void DrawSheet(TGLaser& surface);
  // The calculation pass: runs the calculators and resolves object expressions.
  void RunCalculations();

  // 1-based number of the sheet shown; 0 until a sheet exists.
  int CurrentSheetNumber = 0;
  double GridX = 1;
  double GridY = 1;
  // "[PUNTOCOMA]": texts changed by a replacement get their decimal separators swapped.
  bool SwapDecimalSeparators = false;
  // Cleared by "[NOESTIRAFONTS]": scaling a text does not scale its font.
  bool StretchFonts = true;
  // The calculation pass must run before the next draw.
  bool NeedsRecalc = true;
  // The calculation pass is running.
  bool Calculating = false;
  // The copyright block of the header, drawn over every sheet.
  TCopyRight Copyright;
  // The XML tree of the header.
  TXMLArbol HeaderTree;
  // Header lines that are neither the copyright line nor a readable tree (the text of a
  // file that is no VXG document, or XML that cannot be read), joined with LF. Written
  // back line by line as they were read.
  std::string HeaderText;
  // DER bytes of the certificates of the signed containers the document came in, outer
  // container first; replaced by LoadFromFile, added to by LoadFromStream.
  std::vector<std::string> Certificates;
  // Beside Certificates, one entry each: the signing time (seconds since 1970, UTC) that
  // the signature made with that certificate states; nothing when it made none or states
  // none. Whether a signer is trusted is judged at that time.
  std::vector<std::optional<int64_t>> SigningTimes;
  // Whether the last load read the document whole, and what it lost when not. Set by every
  // successful load; a failed one leaves it with the document.
  LoadIntegrity Integrity;

 private:
  void Reset();
  enum class CertificatesOfLoad { Replace, Append };
  // Unwraps signed containers, refuses binary data that is no document (false, nothing
  // changed), parses and takes the containers' certificates.
  bool Load(TStream& s, CertificatesOfLoad certificates);
  // The section parser over data that is a document or text. Never fails.
  void Parse(TStream& s);
  // Takes the copyright line out of the header lines and reads the rest as the header
  // tree, or keeps it as text when it is no tree.
  void ParseHeader(const std::vector<std::string>& lines);
  // How the object loop ended: the stop line ("[/OBJECTS]", "[/GRUPO]", or empty at the
  // end of the data), or at a reading bound.
  struct ObjectsEnd {
    std::string line;
    bool atBound = false;
  };
  ObjectsEnd ReadObjects(TStream& s, DocumentReadLimits& limits);
  // Builds the page of a file that is not a VXG document from its stray header text.
  // True when an object was added.
  bool AddFallbackMemo();

  std::vector<std::unique_ptr<TGHoja>> sheets_;
  double pageWidth_ = kDefaultPageWidth;
  double pageHeight_ = kDefaultPageHeight;
  std::vector<std::string> replaceKeys_;
  std::vector<std::string> replaceValues_;
  std::string fileName_;
  const ProgramContext* context_;
  std::unique_ptr<DocumentRun> run_;
};

// Gives the document back the sheet it showed when the scope ends, however it ends: code
// that walks the sheets (printing, reading texts) must not leave the reader on another.
class CurrentSheetKeeper {
 public:
  explicit CurrentSheetKeeper(TGPagina& document) : document_(document), number_(document.CurrentSheetNumber) {}
  ~CurrentSheetKeeper() { document_.SetCurrentSheet(number_); }
  CurrentSheetKeeper(const CurrentSheetKeeper&) = delete;
  CurrentSheetKeeper& operator=(const CurrentSheetKeeper&) = delete;

 private:
  TGPagina& document_;
  int number_;
};

}  // namespace pel
