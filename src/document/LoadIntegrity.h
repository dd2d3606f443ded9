#pragma once
// Whether a document was read whole. Reports reach their readers cut short by mail
// gateways, full disks and interrupted downloads; what could be read is shown, but a
// results table that ends three rows early must never pass for the whole report. The
// loader fills this in; the viewer, `vxg` and the batch converter all judge by it.
#include <string>
#include <vector>

namespace pel {

struct LoadIntegrity {
  // Where reading of the document's sections stopped.
  enum class End {
    Whole,          // at "[/OBJECTS]" followed by the closing lines
    BeforeObjects,  // the data ends before the object section begins
    InObjects,      // the data ends inside the object section
    StrayGroupEnd,  // a group's closing line without its group ended the object section
    NoClosing,      // the object section is closed but the closing lines after it are missing
  };
  End end = End::Whole;
  int endSheet = 0;    // 1-based sheet being read where the objects stopped
  int endObjects = 0;  // objects read on that sheet
  // Why a compressed body gave less than it declared (UTF-8); empty when it was whole.
  std::string bodyDamage;
  // Records given up as damaged.
  int damagedRecords = 0;
  // A reading bound left content out (its own message has already said which).
  bool cutAtBound = false;
  // Whether the data was a document at all: a plain text file shown as text has no
  // sections to be missing.
  bool isDocument = true;

  bool Complete() const;
  // One sentence per thing lost, in Spanish, ready for a reader; empty when complete.
  std::vector<std::string> Details() const;
  // The notice and the details on one line, for a terminal or a log.
  std::string Summary() const;
};

// The notice shown with a document that was not read whole.
inline constexpr const char* kIncompleteNotice = "Documento incompleto o dañado: puede faltar contenido.";

}  // namespace pel
