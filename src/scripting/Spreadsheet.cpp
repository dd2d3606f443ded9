/*
 * Gives any Workbook its sheet selection and turns bytes or a file on disk into an open workbook.
 * The kind is told from a leading signature and the zip part names found in the bytes, then the
 * matching reader is given the bytes. OpenWorkbookFile bounds and reads the file before passing it
 * to OpenWorkbookBytes, so both routes share the same detection.
 */
#include "scripting/Spreadsheet.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "support/Encoding.h"
#include "support/Messages.h"

namespace pel {

// Both names are compared upper-cased in Windows-1252, so "hoja1" matches "HOJA1"; with duplicate
// names, the lowest index wins.
bool Workbook::ActivateSheetByName(std::string_view name) {
  const std::string wanted = UpperCaseCp1252(name);
  for (int n = 1; n <= SheetCount(); ++n) {
    if (UpperCaseCp1252(SheetName(n)) == wanted) {
      active_ = n;
      return true;
    }
  }
  return false;
}

bool Workbook::ActivateSheetByIndex(int index) {
  if (index < 1 || index > SheetCount()) return false;
  active_ = index;
  return true;
}

WorkbookKind DetectWorkbookKind(std::string_view bytes) {
  // The compound-file signature marks an .xls; the zip local-file-header signature is needed for
  // the other two kinds.
  if (bytes.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) return WorkbookKind::Xls;
  if (!bytes.starts_with("PK\x03\x04")) return WorkbookKind::Unknown;
  // An OpenDocument package names its type in its first part, "mimetype", stored plainly;
  // an Office Open XML workbook has "xl/" parts. Only the names of the parts are looked at
  // here; the readers check the rest.
  if (bytes.substr(0, 200).find("application/vnd.oasis.opendocument.spreadsheet") != std::string_view::npos)
    return WorkbookKind::Ods;
  // Order matters: a zip holding both "xl/workbook.xml" and "content.xml" is taken as Xlsx, since
  // the OpenDocument mimetype test runs only on the first 200 bytes.
  if (bytes.find("xl/workbook.xml") != std::string_view::npos) return WorkbookKind::Xlsx;
  if (bytes.find("content.xml") != std::string_view::npos) return WorkbookKind::Ods;
  return WorkbookKind::Unknown;
}

std::unique_ptr<Workbook> OpenWorkbookBytes(std::string bytes) {
  switch (DetectWorkbookKind(bytes)) {
    case WorkbookKind::Xlsx: return OpenXlsx(std::move(bytes));
    case WorkbookKind::Ods: return OpenOds(std::move(bytes));
    case WorkbookKind::Xls: return OpenXls(std::move(bytes));
    case WorkbookKind::Unknown: break;
  }
  throw EWorkbookError("El fichero no es un libro de hoja de cálculo.");
}

std::unique_ptr<Workbook> OpenWorkbookFile(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // A missing file sets ec here. The size is tested before anything is allocated, so a file over
  // kMaxPartBytes is refused without being read.
  const auto size = fs::file_size(fs::path(path), ec);
  if (ec || !fs::is_regular_file(fs::path(path), ec))
    throw EWorkbookError("No se puede leer el fichero \"" + NoTr(path) + "\".");
  if (size > kMaxPartBytes) throw EWorkbookError("El fichero \"" + NoTr(path) + "\" es demasiado grande.");
  std::ifstream in(path, std::ios::binary);
  // The buffer is sized to the reported size, so a file that shrank since then fails the read and
  // is reported as unreadable.
  std::string bytes(static_cast<size_t>(size), '\0');
  if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
    throw EWorkbookError("No se puede leer el fichero \"" + NoTr(path) + "\".");
  return OpenWorkbookBytes(std::move(bytes));
}

}  // namespace pel
