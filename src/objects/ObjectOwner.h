#pragma once
// What an object knows of the document it is on: nothing but this. The document
// implements it; so does LooseObjects, for objects that are on no document but still need
// the program's services (the copyright band, objects made by tests).
#include <memory>

#include "objects/Context.h"

namespace pel {

class TGGrupo;

class ObjectOwner {
 public:
  virtual ~ObjectOwner() = default;
  // An object's derived geometry changed: the calculation pass must run before the next
  // draw.
  virtual void RequestRecalculation() = 0;
  // "[PUNTOCOMA]": texts changed by a replacement get their decimal separators swapped.
  virtual bool SwapsDecimalSeparators() const = 0;
  // Scaling a text scales its font.
  virtual bool StretchesFonts() const = 0;
  // The program's services. The context outlives the owner.
  virtual const ProgramContext& Context() const = 0;
  // The state of the document's script runs: which files its names reach and what its
  // scripts may still spend. Null for owners that are no document (their scripts reach the
  // program's folder only and have each run's own limits).
  virtual DocumentRun* Run() const { return nullptr; }
  // Puts a block drawn by a script into the owner's pages (into a placeholder of its name,
  // or into the flow of the sheets), appending a sheet after it when `pageBreakAfter` is
  // set and it went into the flow. Takes the block. An owner without pages drops it.
  virtual void PlaceBlock(std::unique_ptr<TGGrupo> block, bool pageBreakAfter);
};

// An owner that is no document: it lends a context and nothing else. Recalculation
// requests go nowhere, decimal separators are never swapped and fonts do not stretch, as
// for an object without an owner. `context` is not owned and must outlive this.
class LooseObjects final : public ObjectOwner {
 public:
  explicit LooseObjects(const ProgramContext& context) : context_(&context) {}
  void RequestRecalculation() override {}
  bool SwapsDecimalSeparators() const override { return false; }
  bool StretchesFonts() const override { return false; }
  const ProgramContext& Context() const override { return *context_; }

 private:
  const ProgramContext* context_;
};

}  // namespace pel
