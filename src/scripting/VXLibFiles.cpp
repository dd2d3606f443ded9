// The utility library's files: one cached text file and one open workbook per engine.
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <system_error>

#include "format/VXStreams.h"
#include "scripting/Spreadsheet.h"
#include "scripting/VXLib.h"
#include "scripting/VXLibFunctions.h"
#include "support/Encoding.h"
#include "support/ConfinedFiles.h"

namespace pel::vxlib {

namespace {

namespace fs = std::filesystem;

// What a run keeps between calls; destroyed with the engine, which closes the workbook.
struct FileState : script::LibraryState {
  // The cached text file: a key naming the file found, its content, the number of the
  // line the next read returns (from 1) and the stream positioned there.
  std::string textName;
  bool textLoaded = false;
  TStream text;
  int64_t line = 1;
  std::unique_ptr<Workbook> workbook;
  // The files of a run outside any document: the program's folder, and a private folder to
  // write in that goes with the engine.
  std::unique_ptr<ConfinedFiles> ownFiles;
};

FileState& State(ScriptEngine& e) { return e.State<FileState>(&UtilityLibrary()); }

// The files the run may reach.
ConfinedFiles& Files(ScriptEngine& e) {
  const ScriptSettings* settings = RunSettings(e);
  if (settings && settings->run) return settings->run->files;
  FileState& st = State(e);
  if (!st.ownFiles) st.ownFiles = std::make_unique<ConfinedFiles>();
  return *st.ownFiles;
}

// A document's file name (Windows-1252, "\" separators) as a path of this system.
std::string ToPath(std::string_view name) {
  std::string p = Cp1252ToUtf8(name);
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

bool IsFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(fs::path(path), ec);
}

std::string InProgramFolder(const ConfinedFiles& files, const std::string& path) {
  return files.ProgramFolder() + "/" + path;
}

// A trusted document's lookup: the file as named, else in the program's folder.
std::optional<std::string> FindFileAsNamed(const ConfinedFiles& files, std::string_view name) {
  const std::string path = ToPath(name);
  if (IsFile(path)) return path;
  const std::string other = InProgramFolder(files, path);
  if (IsFile(other)) return other;
  return std::nullopt;
}

// Reads a whole file; nothing when it cannot be read or is larger than `limit` bytes.
std::optional<std::string> ReadWholeFile(const std::string& path, size_t limit) {
  std::error_code ec;
  const auto size = fs::file_size(fs::path(path), ec);
  if (ec || size > limit) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(static_cast<size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) return std::nullopt;
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

// The bytes of the file `name` stands for, and a key naming it; nothing when there is none
// the run may read.
std::optional<std::string> ReadNamedFile(ScriptEngine& e, std::string_view name, size_t limit, std::string& key) {
  ConfinedFiles& files = Files(e);
  if (!files.Trusted()) return files.Read(name, limit, &key);
  const std::optional<std::string> path = FindFileAsNamed(files, name);
  if (!path) return std::nullopt;
  key = *path;
  return ReadWholeFile(*path, limit);
}

// Makes `name` the cached text file. Naming the cached file again keeps the cache (even if
// the file changed since); another file is loaded from the start. False when the file is
// missing or unreadable (the cache is then left as it was).
bool UseTextFile(ScriptEngine& e, std::string_view name) {
  std::string key;
  std::optional<std::string> bytes = ReadNamedFile(e, name, e.MemoryLimit(), key);
  if (!bytes) return false;
  FileState& st = State(e);
  if (st.textLoaded && st.textName == key) return true;
  st.textName = key;
  st.text.Assign(std::move(*bytes));
  st.line = 1;
  st.textLoaded = true;
  return true;
}

void Rewind(FileState& st) {
  st.text.SetPosition(0);
  st.line = 1;
}

}  // namespace

void HayFichero(ScriptEngine& e, Args a, Value& r) {
  const ConfinedFiles& files = Files(e);
  r = Value::Boolean(files.Trusted() ? FindFileAsNamed(files, a[0].s).has_value() : files.Exists(a[0].s));
}

void LeeFichero(ScriptEngine& e, Args a, Value& r) {
  r = Value::String("");
  if (!UseTextFile(e, a[0].s)) return;
  FileState& st = State(e);
  const int64_t n = a[1].i;
  if (n == 0 || n < st.line) Rewind(st);
  while (!AtEndOfStream(st.text) && !(n != 0 && st.line >= n)) {
    ReadLine(st.text);
    ++st.line;
  }
  if (n <= 0) {
    r = Value::String(std::to_string(st.line - 1));
  } else if (!AtEndOfStream(st.text)) {
    r = Value::String(ReadLine(st.text));
    ++st.line;
  }
}

void LeeFicInicio(ScriptEngine& e, Args a, Value& r) {
  r = Value::String("");
  if (!UseTextFile(e, a[0].s)) return;
  FileState& st = State(e);
  const std::string prefix = UpperCaseCp1252(a[1].s);
  Rewind(st);
  std::string found;
  while (!AtEndOfStream(st.text)) {
    std::string line = ReadLine(st.text);
    ++st.line;
    if (!prefix.empty() && UpperCaseCp1252(line).starts_with(prefix)) found = std::move(line);
  }
  r = Value::String(std::move(found));
}

void GrabaFichero(ScriptEngine& e, Args a, Value& r) {
  const std::string& name = a[0].s;
  TStream out;
  WriteLine(out, a[1].s);
  ConfinedFiles& files = Files(e);
  auto outcome = ConfinedFiles::WriteOutcome::Refused;
  if (files.Trusted()) {
    std::string path = ToPath(name);
    if (name.find_first_of("\\/") == std::string::npos) path = InProgramFolder(files, path);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (f) f.write(out.Bytes().data(), static_cast<std::streamsize>(out.Bytes().size()));
    if (f && f.flush()) outcome = ConfinedFiles::WriteOutcome::Written;
  } else {
    outcome = files.Write(name, out.Bytes());
  }
  // A file past the document's budget ends the run for good (a script's try must not let
  // a writing loop go on); one refused fails as a file that cannot be created always has.
  if (outcome != ConfinedFiles::WriteOutcome::Written)
    throw script::ScriptError(Doc("Error en codigo de usuario: Fichero \"") + name + Doc("\" no se puede abrir."),
                              outcome == ConfinedFiles::WriteOutcome::OverBudget);
  r = Value::Boolean(true);
}

void HCalcLeer(ScriptEngine& e, Args a, Value& r) {
  FileState& st = State(e);
  st.workbook.reset();
  r = Value::Boolean(false);
  const ConfinedFiles& files = Files(e);
  if (files.Trusted()) {
    std::string path = ToPath(a[0].s);
    if (!path.starts_with('/')) path = InProgramFolder(files, path);
    if (!IsFile(path)) return;
    try {
      st.workbook = OpenWorkbookFile(path);
      r = Value::Boolean(true);
    } catch (const std::exception&) {
      st.workbook.reset();
    }
    return;
  }
  std::optional<std::string> bytes = files.Read(a[0].s, kMaxPartBytes);
  if (!bytes) return;
  try {
    st.workbook = OpenWorkbookBytes(std::move(*bytes));
    r = Value::Boolean(true);
  } catch (const std::exception&) {
    st.workbook.reset();
  }
}

void HCalcHoja(ScriptEngine& e, Args a, Value& r) {
  FileState& st = State(e);
  bool ok = false;
  if (st.workbook) {
    try {
      ok = st.workbook->ActivateSheetByName(a[0].s);
    } catch (const std::exception&) {
      ok = false;
    }
  }
  r = Value::Boolean(ok);
}

void HCalcCelda(ScriptEngine& e, Args a, Value& r) {
  FileState& st = State(e);
  r = Value::String("");
  if (!st.workbook || a[0].i < 1 || a[0].i > kMaxSheetRows || a[1].i < 1 || a[1].i > kMaxSheetColumns) return;
  try {
    r = Value::String(st.workbook->CellText(static_cast<int>(a[0].i), static_cast<int>(a[1].i)));
  } catch (const std::exception&) {
  }
}

}  // namespace pel::vxlib
