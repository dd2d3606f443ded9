// Text files of scripts as a trusted document reaches them (the lab's own lookup: as named,
// else in the program's folder), the per-run cache and its cursor. What other documents
// reach is in ConfinementTest.cpp.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/TestSupport.h"
#include "scripting/ScriptRunner.h"
#include "support/ProgramFolder.h"

namespace pel {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder, set both as the program folder and as the only trusted root,
// holding a document "informe.vxg" whose run the scripts execute under.
class scripting_TextFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep folders of parallel processes and of different tests
    // apart; removing first clears anything an aborted earlier run left.
    dir_ = fs::temp_directory_path() /
           ("pelmora_files_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "sub");
    // Relative names such as 'datos.txt' are looked up here when they are not found as named.
    SetProgramFolder(dir_.string());
    Write("informe.vxg", "[HEADER]\r\n");
    FileRoots roots;
    roots.trustedFolders = {dir_.string()};
    // The run is built from the document's full path, so the file is written just before;
    // settings_.run only borrows the run that run_ owns.
    run_ = std::make_unique<DocumentRun>(roots, RunLimits{}, Full("informe.vxg"));
    settings_.run = run_.get();
  }
  void TearDown() override {
    SetProgramFolder("");
    fs::remove_all(dir_);
  }
  void Write(const std::string& name, const std::string& bytes) {
    // Binary mode keeps "\r\n" and a bare "\n" exactly as given; the temporary stream closes at
    // the end of the statement, so the bytes are on disk before a script reads them.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) { return test::ReadFileBytes((dir_ / name).string()); }
  std::string Full(const std::string& name) { return (dir_ / name).string(); }

  // A run of a document stored in the trusted folder.
  test::ScriptRun RunTrusted(const std::string& program) { return test::RunUtilityFor(settings_, program); }

  fs::path dir_;
  std::unique_ptr<DocumentRun> run_;
  ScriptSettings settings_;
};

TEST_F(scripting_TextFiles, ReadingLinesMovesACursorThatRewindsOnlyWhenNeeded) {
  Write("datos.txt", "uno\r\ndos\ntres\r\n");
  const test::ScriptRun r = RunTrusted(
      "SendLn(LeeFichero('datos.txt', 0));"   // every line read: the count
      "SendLn(LeeFichero('datos.txt', 2));"   // 2 is below the current line 4: rewind
      "SendLn(LeeFichero('datos.txt', 3));"   // reads on
      "SendLn('[' + LeeFichero('datos.txt', 4) + ']');"  // past the end
      "SendLn(LeeFichero('datos.txt', -1));"  // below the current line: rewinds, reads nothing
      "SendLn(LeeFichero('datos.txt', 1));"
      "SendLn(LeeFichero('DATOS.TXT', 1) + '?');");
  ASSERT_TRUE(r.ok) << r.messages;
  EXPECT_EQ(r.output, "3\r\ndos\r\ntres\r\n[]\r\n0\r\nuno\r\n?\r\n");
}

// A full path is used as named; 3 skips two lines, 4 reads on, and 2 lies behind the cursor, so
// the file is rewound.
TEST_F(scripting_TextFiles, SkippingAheadReadsTheLineAsked) {
  Write("sub/l.txt", "a\r\nb\r\nc\r\nd\r\n");
  const test::ScriptRun r = RunTrusted("SendLn(LeeFichero('" + Full("sub/l.txt") + "', 3));"
                                             "SendLn(LeeFichero('" + Full("sub/l.txt") + "', 4));"
                                             "SendLn(LeeFichero('" + Full("sub/l.txt") + "', 2));");
  ASSERT_TRUE(r.ok) << r.messages;
  EXPECT_EQ(r.output, "c\r\nd\r\nb\r\n");
}

// Only an existing regular file makes HayFichero True: a folder or an empty name is False, and
// reading a missing file or a folder yields an empty text.
TEST_F(scripting_TextFiles, MissingFilesAndFoldersGiveEmptyResults) {
  Write("hay.txt", "x\r\n");
  const test::ScriptRun r = RunTrusted(
      "SendLn(HayFichero('hay.txt'));"
      "SendLn(HayFichero('no.txt'));"
      "SendLn(HayFichero('sub'));"
      "SendLn(HayFichero(''));"
      "SendLn('[' + LeeFichero('no.txt', 0) + ']');"
      "SendLn('[' + LeeFichero('sub', 0) + ']');"
      "SendLn('[' + LeeFicInicio('no.txt', 'x') + ']');"
      "SendLn(LeeFichero('sub\\..\\hay.txt', 1));");
  ASSERT_TRUE(r.ok) << r.messages;
  // A "\" separates folders as documents written on Windows expect.
  EXPECT_EQ(r.output, "True\r\nFalse\r\nFalse\r\nFalse\r\n[]\r\n[]\r\n[]\r\nx\r\n");
}

TEST_F(scripting_TextFiles, LastLineWithAPrefixLeavesTheCursorAtTheEnd) {
  Write("ini.txt", "Total: 1\r\nOtro\r\ntotal: 2\r\nFin\r\n");
  const test::ScriptRun r = RunTrusted(
      "SendLn(LeeFicInicio('ini.txt', 'TOTAL'));"
      "SendLn('[' + LeeFicInicio('ini.txt', '') + ']');"
      "SendLn('[' + LeeFichero('ini.txt', 5) + ']');"
      "SendLn(LeeFichero('ini.txt', 2));");
  ASSERT_TRUE(r.ok) << r.messages;
  EXPECT_EQ(r.output, "total: 2\r\n[]\r\n[]\r\nOtro\r\n");
}

// GrabaFichero reports True, yet the second read still sees "viejo": the run keeps the text it
// first read.
TEST_F(scripting_TextFiles, WritingKeepsTheCachedContentOfTheRun) {
  Write("c.txt", "viejo\r\n");
  test::ScriptRun r = RunTrusted(
      "SendLn(LeeFichero('c.txt', 1));"
      "SendLn(GrabaFichero('c.txt', 'nuevo'));"
      "SendLn(LeeFichero('c.txt', 1));");
  ASSERT_TRUE(r.ok) << r.messages;
  EXPECT_EQ(r.output, "viejo\r\nTrue\r\nviejo\r\n");
  // The next run has its own cache.
  r = RunTrusted("SendLn(LeeFichero('c.txt', 1));");
  EXPECT_EQ(r.output, "nuevo\r\n");
}

// The line feed inside the text is stored as "(-&intro&-)" so the file holds a single line;
// reading it back gives the break again, so the script sends two lines.
TEST_F(scripting_TextFiles, WritingGoesToTheProgramFolderAsOneLine) {
  const test::ScriptRun r = RunTrusted(
      "GrabaFichero('w.txt', 'a' + Chr(10) + 'b');"
      "SendLn(LeeFichero('w.txt', 1));");
  ASSERT_TRUE(r.ok) << r.messages;
  EXPECT_EQ(Read("w.txt"), "a(-&intro&-)b\r\n");
  EXPECT_EQ(r.output, "a\r\nb\r\n");
}

// Opening a file in a folder that does not exist ends the run at once: 'after' is never sent, and
// the message quotes the full name.
TEST_F(scripting_TextFiles, AFileThatCannotBeCreatedEndsTheRun) {
  const std::string name = Full("no/such/folder.txt");
  const test::ScriptRun r = RunTrusted("GrabaFichero('" + name + "', 'x'); SendLn('after');");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.output, "");
  EXPECT_THAT(Cp1252ToUtf8(r.messages),
              ::testing::HasSubstr("Error en codigo de usuario: Fichero \"" + name + "\" no se puede abrir."));
}

}  // namespace
}  // namespace pel
