// What a document that arrived from outside reaches through its scripts' file functions:
// files below the program's folder, the scratch folder and the trusted folders; it writes
// only to the scratch folder, and only so much.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/TestSupport.h"
#include "scripting/ScriptRunner.h"
#include "support/ProgramFolder.h"

namespace pel {
namespace {

namespace fs = std::filesystem;

// Each test gets its own tree under the temp folder, named after the process id and the test.
// programa is the program folder, scratch the scratch folder, confianza the one entry of
// trustedFolders, fuera a folder outside all roots, and correo holds the document being run.
class scripting_Confinement : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("pelmora_confined_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Removes what an earlier interrupted run may have left before building the folders again.
    fs::remove_all(root_);
    for (const char* folder : {"programa", "scratch", "fuera", "confianza", "correo"})
      fs::create_directories(root_ / folder);
    // Points program-folder lookups at programa, so bare names and the Windows lab paths resolve
    // there.
    SetProgramFolder((root_ / "programa").string());
    Put("fuera/secreto.txt", "CLAVE PRIVADA\r\n");
    Put("correo/informe.vxg", "[HEADER]\r\n");
    Put("confianza/propio.vxg", "[HEADER]\r\n");
    // By default scripts run for correo/informe.vxg, which lies in none of the roots.
    MakeRun((root_ / "correo/informe.vxg").string());
  }
  void TearDown() override {
    // Clears the program folder, which is process-wide, so later tests are not pointed at a
    // removed tree.
    SetProgramFolder("");
    fs::remove_all(root_);
  }
  // Every run gets the scratch folder and confianza; other limits, such as maxBytesWritten, come
  // from the caller. settings_.run points at the newest run, so MakeRun must be called again after
  // changing roots.
  void MakeRun(const std::string& document, FileRoots roots = {}) {
    roots.scratchFolder = (root_ / "scratch").string();
    roots.trustedFolders = {(root_ / "confianza").string()};
    run_ = std::make_unique<DocumentRun>(roots, RunLimits{}, document);
    settings_.run = run_.get();
  }
  void Put(const std::string& name, const std::string& bytes) {
    fs::create_directories((root_ / name).parent_path());
    // Binary mode keeps the "\r\n" line ends exactly as given.
    std::ofstream(root_ / name, std::ios::binary) << bytes;
  }
  std::string Path(const std::string& name) const { return (root_ / name).string(); }
  test::ScriptRun Run(const std::string& program) { return test::RunUtilityFor(settings_, program); }

  fs::path root_;
  std::unique_ptr<DocumentRun> run_;
  ScriptSettings settings_;
};

// Every way a document named a file outside: absolute, climbing from the program's folder,
// a link that points out, a pipe that would block the reader.
TEST_F(scripting_Confinement, NamesOutsideTheRootsReadNothing) {
  // A link inside programa that points to fuera, and a named pipe that would block a reader, both
  // sit under a root by name.
  fs::create_symlink(root_ / "fuera/secreto.txt", root_ / "programa/enlace.txt");
  ASSERT_EQ(::mkfifo(Path("programa/tuberia.txt").c_str(), 0600), 0);
  for (const std::string name : {Path("fuera/secreto.txt"), std::string("../fuera/secreto.txt"),
                                 std::string("..\\..\\fuera\\secreto.txt"), std::string("enlace.txt"),
                                 std::string("tuberia.txt"), std::string("/etc/passwd")}) {
    // Four readers for each name. The expected output is the not-found form of each, and the run
    // itself still succeeds.
    const test::ScriptRun r = Run("SendLn(HayFichero('" + name + "'));"
                                  "SendLn('[' + LeeFichero('" + name + "', 1) + ']');"
                                  "SendLn('[' + LeeFicInicio('" + name + "', 'CLAVE') + ']');"
                                  "SendLn(HCalcLeer('" + name + "'));");
    ASSERT_TRUE(r.ok) << name << r.messages;
    EXPECT_EQ(r.output, "False\r\n[]\r\n[]\r\nFalse\r\n") << name;
  }
}

TEST_F(scripting_Confinement, WritesLandInTheScratchFolderOnly) {
  const std::string cwd = fs::current_path().string();
  // The working folder is moved to correo, so a relative write that escaped the scratch folder
  // would show up there.
  fs::current_path(root_ / "correo");
  const test::ScriptRun r = Run("SendLn(GrabaFichero('" + Path("fuera/secreto.txt") + "', 'reemplazado'));"
                                "SendLn(GrabaFichero('./.profile', 'echo hola'));"
                                "SendLn(GrabaFichero('junto.txt', 'x'));"
                                "SendLn(GrabaFichero('..\\..\\escalado.txt', 'y'));");
  // The working folder is restored before any assertion, so a failing ASSERT cannot leave it
  // changed.
  fs::current_path(cwd);
  ASSERT_TRUE(r.ok) << r.messages;
  // Every write reports success but lands in scratch under the last part of its name;
  // "reemplazado\r\n" shows that a line end is added.
  EXPECT_EQ(r.output, "True\r\nTrue\r\nTrue\r\nTrue\r\n");
  EXPECT_EQ(test::ReadFileBytes(Path("fuera/secreto.txt")), "CLAVE PRIVADA\r\n");
  EXPECT_FALSE(fs::exists(root_ / "correo/.profile"));
  EXPECT_FALSE(fs::exists(root_ / "programa/junto.txt"));
  EXPECT_FALSE(fs::exists(root_ / "escalado.txt"));
  for (const char* name : {"secreto.txt", ".profile", "junto.txt", "escalado.txt"})
    EXPECT_TRUE(fs::is_regular_file(root_ / "scratch" / name)) << name;
  EXPECT_EQ(test::ReadFileBytes(Path("scratch/secreto.txt")), "reemplazado\r\n");
}

TEST_F(scripting_Confinement, ALinkInTheScratchFolderIsNotWrittenThrough) {
  // A link already in scratch that points out: opening it for writing fails, the run ends with
  // that message, and the outside file is unchanged.
  fs::create_symlink(root_ / "fuera/secreto.txt", root_ / "scratch/trampa.txt");
  const test::ScriptRun r = Run("GrabaFichero('trampa.txt', 'x'); SendLn('despues');");
  EXPECT_FALSE(r.ok);
  EXPECT_THAT(Cp1252ToUtf8(r.messages),
              ::testing::HasSubstr("Error en codigo de usuario: Fichero \"trampa.txt\" no se puede abrir."));
  EXPECT_EQ(test::ReadFileBytes(Path("fuera/secreto.txt")), "CLAVE PRIVADA\r\n");
}

// What documents legitimately do: lookup files beside the program (also under the folders
// of the lab's Windows path), and files they wrote themselves read back.
TEST_F(scripting_Confinement, ProgramFolderLookupsAndScratchRoundTripsKeepWorking) {
  // Windows lab paths resolve below the program folder (C:\Lab\Datos\valores.txt to
  // programa/Datos/valores.txt), and C:\temp goes to scratch.
  Put("programa/tarifas.txt", "A;1\r\nB;2\r\n");
  Put("programa/Datos/valores.txt", "v=3\r\n");
  test::ScriptRun r = Run("SendLn(HayFichero('tarifas.txt'));"
                          "SendLn(LeeFicInicio('tarifas.txt', 'B'));"
                          "SendLn(LeeFichero('C:\\Lab\\Datos\\valores.txt', 1));"
                          "SendLn(GrabaFichero('C:\\temp\\resultado.txt', 'guardado'));");
  ASSERT_TRUE(r.ok) << r.messages;
  EXPECT_EQ(r.output, "True\r\nB;2\r\nv=3\r\nTrue\r\n");
  // Another run of the same document reads back what it wrote, by the same name.
  r = Run("SendLn(LeeFichero('C:\\temp\\resultado.txt', 1)); SendLn(HayFichero('resultado.txt'));");
  ASSERT_TRUE(r.ok) << r.messages;
  EXPECT_EQ(r.output, "guardado\r\nTrue\r\n");
}

TEST_F(scripting_Confinement, ADocumentBelowATrustedFolderNamesFilesAsItLikes) {
  // A document inside confianza reads and writes absolute paths outside the roots.
  MakeRun(Path("confianza/propio.vxg"));
  const test::ScriptRun r = Run("SendLn(LeeFichero('" + Path("fuera/secreto.txt") + "', 1));"
                                "SendLn(GrabaFichero('" + Path("fuera/nuevo.txt") + "', 'z'));");
  ASSERT_TRUE(r.ok) << r.messages;
  EXPECT_EQ(r.output, "CLAVE PRIVADA\r\nTrue\r\n");
  EXPECT_EQ(test::ReadFileBytes(Path("fuera/nuevo.txt")), "z\r\n");
  // Files in trusted folders are read roots for every document.
  MakeRun(Path("correo/informe.vxg"));
  Put("confianza/comun.txt", "compartido\r\n");
  EXPECT_EQ(Run("SendLn(LeeFichero('comun.txt', 1));").output, "compartido\r\n");
}

TEST_F(scripting_Confinement, ALinkToTheDocumentDoesNotMakeItTrusted) {
  // The run is made for a link in confianza that points to the correo document, and Trusted() must
  // be false for it.
  fs::create_symlink(root_ / "correo/informe.vxg", root_ / "confianza/enlace.vxg");
  MakeRun(Path("confianza/enlace.vxg"));
  EXPECT_FALSE(run_->files.Trusted());
}

// With maxBytesWritten at 1000, the loop writes f1 to f64 and fails at the 65th file. In the byte
// case a.txt (600) fits and b.txt would make 1200.
TEST_F(scripting_Confinement, WritingPastTheBudgetEndsTheRun) {
  struct Case {
    const char* what;
    const char* body;
    const char* lastWritten;
    int files;
  } cases[] = {
      {"files", "for i := 1 to 100 do GrabaFichero('f' + IntToStr(i) + '.txt', 'x');", "f64.txt", 64},
      {"bytes", "GrabaFichero('a.txt', StringOfChar('x', 600)); GrabaFichero('b.txt', StringOfChar('x', 600));",
       "a.txt", 1},
  };
  for (const Case& c : cases) {
    // Empties scratch before each case, so the file count starts from zero.
    fs::remove_all(root_ / "scratch");
    FileRoots roots;
    roots.maxBytesWritten = 1000;
    MakeRun(Path("correo/informe.vxg"), roots);
    // A script's try must not keep a writing loop going past the budget.
    const test::ScriptRun r = Run(std::string("var i: Integer; begin try ") + c.body +
                                  " except SendLn('atrapado'); end; SendLn('fin'); end.");
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_EQ(r.output, "") << c.what;
    EXPECT_THAT(Cp1252ToUtf8(r.messages), ::testing::HasSubstr("no se puede abrir.")) << c.what;
    EXPECT_TRUE(fs::exists(root_ / "scratch" / c.lastWritten)) << c.what;
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "scratch"), fs::directory_iterator{}), c.files)
        << c.what;
  }
}

}  // namespace
}  // namespace pel
