#pragma once
// The base of every drawable object on a sheet: its point list, pen and brush, the
// expression strings the calculation pass resolves, the common part of every object
// record and the on-screen marks. Concrete classes derive from TGObjeto and override the
// virtual operations below; the order of those operations is part of the contract that
// the document, the composite objects and the script libraries rely on.
//
// Units: coordinates are centimetres on the paper (origin top-left, y downward); in
// records a coordinate is an integer of 0.0001 cm (value x 10000 rounded half to even).
// Colours are 0x00BBGGRR. Pen widths are integers in the surface's line-width unit
// (hundredths of a cm on screen). Angles are radians, positive clockwise on the page.
// Text is Windows-1252.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "objects/ObjectMemory.h"
#include "objects/ObjectOwner.h"
#include "objects/ObjectTags.h"

namespace pel {

class TStream;
class TGLaser;

// A point of an object, in cm.
struct TGPoint {
  double X = 0;
  double Y = 0;
};

// Fill (brush) style codes as stored in records.
constexpr int32_t kFillSolid = 0;
constexpr int32_t kFillNone = 1;
// Pen styles used while drawing.
constexpr int kPenSolid = 0;
constexpr int kPenDotted = 2;

// Outline of an object. The style is always solid and is not stored.
struct TGPen {
  int32_t Color = 0;
  int32_t Width = 1;
  int Style = kPenSolid;
};

// Fill of an object: colour and style code (0 to 127 in records; 0..7 are meaningful).
struct TGBrush {
  int32_t Color = 0;
  int32_t Style = kFillNone;
};

class TGObjeto;
// A list of owned objects in draw order (a sheet's content, a group's children).
using TGObjectList = std::vector<std::unique_ptr<TGObjeto>>;
// The points of an object, owned by it. Short lists live in the object pool.
using TGPointList = std::vector<TGPoint, PoolAllocator<TGPoint>>;

// newExpr value of SetPointsFromText that keeps the points expression as it is.
inline constexpr std::string_view kKeepExpression = "vacio";

class TGObjeto {
 public:
  // An empty object: no points, Dirty, no owner, no expressions, no point limits.
  TGObjeto();
  virtual ~TGObjeto();
  TGObjeto(const TGObjeto&) = delete;
  TGObjeto& operator=(const TGObjeto&) = delete;

  // Every object of every class lives in the object pool (see ObjectMemory.h); ownership
  // is plain std::unique_ptr with the default deleter, wherever the object goes. The size
  // given to delete is the object's own class size (the destructor is virtual).
  static void* operator new(size_t bytes) { return PoolAllocate(bytes); }
  static void operator delete(void* block, size_t bytes) noexcept { PoolFree(block, bytes); }

  // ---- Fields, in declaration order (public: the document, composites and scripts use
  // them directly, and values read from records are set here without the setters).
  TGPen Pen;
  TGBrush Brush;
  // The document the object is on (or another owner lending the program's services), or
  // null. Not owned.
  ObjectOwner* Owner = nullptr;
  // Derived geometry must be recomputed before use.
  bool Dirty = true;
  // Width x height of the bounding box, or -1 while not computed.
  double CachedArea = -1;
  // Not stored: draws nothing (helper objects of composites).
  bool Hidden = false;
  // Not stored: run-time selection mark.
  bool Selected = false;
  // The defining points. Pointers returned by Point() are invalidated when the list changes.
  TGPointList Points;
  // Limits that SetPointsFromText enforces; 0 = no limit.
  int MaxPoints = 0;
  int MinPoints = 0;
  // SetPointsFromText appends a copy of the first point (and counts it).
  bool RepeatFirstPoint = false;
  // A points expression gives one reference point to which the object moves as a whole.
  bool MovesAsWhole = false;
  // Stored: on screen the corners of the bounding box are marked.
  bool MarkCorners = false;
  // Stored: drawn only on screen, crossed out.
  bool NoPrint = false;
  // Stored: sheets draw objects in ascending Layer.
  int32_t Layer = 0;

  // ---- Expressions resolved by the calculation pass: the point list, pen width, pen
  // colour and fill colour. Windows-1252; "" when absent. Few objects have any, so they
  // live in a side record made by the first non-empty one; the references returned stay
  // valid until the next setter call on the same object.
  const std::string& PointsExpr() const { return exprs_ ? exprs_->points : EmptyText(); }
  const std::string& WidthExpr() const { return exprs_ ? exprs_->width : EmptyText(); }
  const std::string& ColorExpr() const { return exprs_ ? exprs_->color : EmptyText(); }
  const std::string& FillExpr() const { return exprs_ ? exprs_->fill : EmptyText(); }
  void SetPointsExpr(std::string value) { SetExpr(&Expressions::points, std::move(value)); }
  void SetWidthExpr(std::string value) { SetExpr(&Expressions::width, std::move(value)); }
  void SetColorExpr(std::string value) { SetExpr(&Expressions::color, std::move(value)); }
  void SetFillExpr(std::string value) { SetExpr(&Expressions::fill, std::move(value)); }

  // ---- Virtual operations, in their fixed order.
  // Bounding box in cm (0 in every direction for an object without points).
  virtual double MaxX();
  virtual double MinX();
  virtual double MaxY();
  virtual double MinY();
  virtual double Width();
  virtual double Height();
  virtual int32_t GetColor();
  virtual void SetColor(int32_t color);
  virtual int32_t GetFillColor();
  // Only takes effect while the fill style is solid.
  virtual void SetFillColor(int32_t color);
  virtual bool IsFilled();
  virtual void SetFilled(bool on);
  virtual int32_t GetPenWidth();
  virtual void SetPenWidth(int32_t width);
  virtual std::string GetFontName();
  virtual void SetFontName(const std::string& name);
  virtual int32_t GetFontSize();
  virtual void SetFontSize(int32_t size);
  virtual void SetOwner(ObjectOwner* owner);
  // Recalculates a dirty object. Classes draw after calling this; may throw (the page
  // renderer guards every object).
  virtual void Draw(TGLaser& surface);
  // Editor feedback; the viewer never calls these.
  virtual void DrawHandles(TGLaser& surface);
  virtual void DrawSelection(TGLaser& surface);
  // Editor hit test: distance in pixels from (px, py) to the object, at most 100.
  virtual int HitDistance(TGLaser& surface, int px, int py);
  // The object itself.
  virtual TGObjeto* Resolve(int value);
  // Writes the object's full record (tag line to closing line). The base writes an
  // "[UNKNOW]" record, which the reader skips.
  virtual void SaveToStream(TStream& s);
  // Reads the object's record from just after its tag line (a leading tag line is
  // tolerated) up to and including its closing line. Class readers may throw on a field
  // they cannot take; the factory then drops the object.
  virtual void CreateFromStream(TStream& s);
  // Clears Dirty and asks the owner for a recalculation.
  virtual void Recalculate();
  virtual void Move(double dx, double dy);
  // Scales by (sx, sy) about (cx, cy), then rotates by angle about the same centre.
  virtual void Transform(double cx, double cy, double angle, double sx, double sy);
  // An equivalent object of another class, owned by the caller, or null when the object
  // is its own conversion.
  virtual std::unique_ptr<TGObjeto> Converted();
  virtual void EditProperties();
  // Re-evaluates the points expression against the variables. Returns whether a text of
  // the object changed (never, for the base). Texts compare names ignoring case when
  // `ignoreCase`; the points expression always does.
  virtual bool ApplyVariables(const std::vector<std::string>& names,
                              const std::vector<std::string>& values, bool useTemplate,
                              bool ignoreCase);
  virtual bool StripPlaceholders();
  virtual void SortPointsByX();
  virtual void SortPointsByY();
  // Steps in millimetres; a positive step rounds that axis to multiples of step/10 cm.
  virtual void SnapToGrid(double stepX, double stepY);
  // Pen colour 85 % and fill colour 50 % of the way to white.
  virtual void Fade(bool on);

  // ---- Class queries. Base behaviour, CopyStyle, the writers and the sheet sorter ask
  // these instead of knowing every class; each family overrides its own.
  // The record tag of the class (ObjectTag::Unknown for classes that are never stored).
  virtual ObjectTag Tag() const { return ObjectTag::Unknown; }
  // The class name shown in messages ("TGLinea").
  virtual const char* ClassName() const { return "TGObjeto"; }
  // TGTextoObj and its descendants.
  virtual bool IsTextFamily() const { return false; }
  // TGTexto and its descendants.
  virtual bool IsTexto() const { return false; }
  // TGBitMap and its descendants (sorted first, always count as filled).
  virtual bool IsBitmap() const { return false; }
  // Text objects take the bold flag of another text object (the last step of CopyStyle).
  virtual void CopyBoldFrom(TGObjeto& source) { (void)source; }

  // ---- Non-virtual operations.
  // Sets Dirty; becoming dirty forgets CachedArea.
  void SetDirty(bool value);
  // Null on an empty list; the last point for i < 0 or i >= count; else point i.
  TGPoint* Point(int i);
  const TGPoint* Point(int i) const;
  TGPoint* LastPoint();
  void ClearPoints();
  // Width x Height, cached until the object becomes dirty.
  double Area();
  bool HasExpressions() const;
  // Takes the points from a text such as "(1,2) (3.5,4)", enforcing the point limits
  // (a message is shown and nothing changes when the count does not fit). newExpr
  // replaces PointsExpr unless it is kKeepExpression.
  void SetPointsFromText(const std::string& text, std::string_view newExpr);

  // Record pieces. WriteCommon writes points, pen, brush and the expression block;
  // ReadCommon reads them leniently (never throws on content).
  void WriteCommon(TStream& s);
  void ReadCommon(TStream& s);
  // "VER-2", NoPrint, Layer, MarkCorners, then "[/" name "]" when name is not empty.
  void WriteTrailer(TStream& s, std::string_view name);
  // Reads a trailer of version 0 to 2; with toEnd skips up to and including the next
  // line that begins with "[/".
  void ReadTrailer(TStream& s, bool toEnd);
  // The on-screen marks: a red dotted cross over a NoPrint object, red-and-yellow
  // handles at the corners of a MarkCorners object.
  void DrawMarks(TGLaser& surface);
  // The program's services through the owner; the empty context without one.
  const ProgramContext& Services() const;

 protected:
  // Writes the tag line of Tag(), the common part, then (after the caller's fields) the
  // trailer with the closing line. For classes whose record is tag, common part, class
  // fields, trailer.
  void WriteRecordStart(TStream& s);
  void WriteRecordEnd(TStream& s);
  // Asks the owner for a recalculation (nothing without an owner).
  void MarkOwnerForRecalc();

 private:
  struct Expressions {
    std::string points;
    std::string width;
    std::string color;
    std::string fill;
  };
  static const std::string& EmptyText();
  // Setting "" where there is no side record makes none.
  void SetExpr(std::string Expressions::*field, std::string value);

  // Null while every expression is empty.
  std::unique_ptr<Expressions> exprs_;
};

// ---- Helpers on objects and point lists.

// Colour, pen width, fill, fill colour, font name and size, selection and (between text
// objects) bold, from source to target through the target's setters.
void CopyStyle(TGObjeto& source, TGObjeto& target);
// Replaces every object of the list by its Converted form where it has one.
void ReplaceConverted(TGObjectList& list);
// ApplyVariables on every object; true when any reported a change.
bool ApplyVariablesToList(TGObjectList& list, const std::vector<std::string>& names,
                          const std::vector<std::string>& values, bool useTemplate, bool ignoreCase);
bool StripPlaceholdersInList(TGObjectList& list);
// "(X,Y) " per point, each coordinate rounded to `decimals` and written with "."; only
// the first point with firstOnly, all but the last with skipLast.
std::string FormatPoints(const TGPointList& points, int decimals, bool skipLast, bool firstOnly);
// Replaces the list by the "(x,y)" pairs of the text; text after the last ")" is ignored.
void ParsePoints(std::string_view text, TGPointList& points);
// A real with "." as separator; sums written with "+" ("1.5+2") are added up. Text that
// does not convert gives 0.
double ParseNumber(std::string_view text);

// A colour as plain RGB: system colours (high byte 0x80, the index in the low byte) are
// replaced by their usual value; other colours keep their low three bytes.
int32_t ResolveSystemColor(int32_t color);
// Each channel moved `percent` % of the way to 255 (rounded half to even, capped).
int32_t FadeColor(int32_t color, double percent);

}  // namespace pel
