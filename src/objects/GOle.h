#pragma once
// An object embedded from another application. The document stores the container's own
// serialised form; this platform has no container to run it in, so the bytes are kept
// unread, written back unchanged, and the object draws its placeholder (or a snapshot
// picture when one has been given to it).
//
// Coordinates in cm. Point 0 and point 1 are opposite corners of the object's rectangle.
#include <string>

#include "drawing/Picture.h"
#include "objects/GObjeto.h"

namespace pel {

// The container states, as the object names them (OleStateName).
enum class TOleState : int { Empty = 0, Loaded = 1, Running = 2, Open = 3, InPlaceActive = 4, UIActive = 5 };

// "Empty", "Loaded", "Running", "Open", "InPlaceActive", "UIActive"; "" outside the range.
const char* OleStateName(TOleState state);

class TGOle : public TGObjeto {
 public:
  // Record constructor: the rectangle (0, 0)-(1, 1), an empty container.
  TGOle();
  // Stored as (min x, min y) and (max x, max y); exactly two points accepted from a points
  // expression. Empty container.
  TGOle(double x1, double y1, double x2, double y2);

  // A bitmap copy of the container's rendering; empty when there is none (always, unless
  // a caller provides one: nothing here can render a foreign object).
  TPicture Snapshot;

  // The serialised object as the document stored it; empty for an empty container.
  const std::string& ContainerBytes() const { return bytes_; }
  // Loads a serialised object into the container (empty bytes empty it).
  void SetContainerBytes(std::string bytes) { bytes_ = std::move(bytes); }
  // Empty without bytes, Loaded with them: a loaded object is never run on this platform.
  TOleState State() const { return bytes_.empty() ? TOleState::Empty : TOleState::Loaded; }

  // ---- Overridden operations.
  // The snapshot stretched into the rectangle; while the surface draws fast, or without a
  // snapshot, on any surface the placeholder: the dotted rectangle with both diagonals in
  // black, no fill.
  void Draw(TGLaser& surface) override;
  int HitDistance(TGLaser& surface, int px, int py) override;
  // The record: tag, common part, the size of the serialised object and its bytes (no line
  // ending after them), trailer. An empty container writes nothing at all, so an empty
  // object disappears from the saved document.
  void SaveToStream(TStream& s) override;
  // Throws EVXException when the record announces more bytes than the document holds:
  // writing back a cut-off object would pass damage on as if it were whole.
  void CreateFromStream(TStream& s) override;
  // Activating the object needs its application; the viewer edits nothing.
  void EditProperties() override {}
  ObjectTag Tag() const override { return ObjectTag::Ole; }
  const char* ClassName() const override { return "TGOle"; }

 private:
  std::string bytes_;
};

}  // namespace pel
