// The resolver every name a document gives goes through.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "support/ConfinedFiles.h"

namespace pel {
namespace {

namespace fs = std::filesystem;

// Each test gets its own tree, named by process id and test name. Inside it, programa is the
// program folder, scratch is the scratch folder, and fuera lies outside both.
class support_ConfinedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("pelmora_roots_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left by an earlier run that had the same process id and test name.
    fs::remove_all(root_);
    for (const char* folder : {"programa/sub", "scratch", "fuera"}) fs::create_directories(root_ / folder);
    roots_.programFolder = (root_ / "programa").string();
    roots_.scratchFolder = (root_ / "scratch").string();
  }
  void TearDown() override { fs::remove_all(root_); }
  // Paths are relative to the test tree, not to the program folder, so a test can place files
  // outside the confined roots.
  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(root_ / name, std::ios::binary) << bytes;
  }

  fs::path root_;
  FileRoots roots_;
};

// Drive prefixes, empty parts and "." parts are dropped, and ".." parts are kept in place. For
// example, "C:\Lab\Datos\x.txt" gives Lab, Datos, x.txt, and "c:x.txt" gives x.txt. A name that
// ends in a climb, or that is left with no parts, gives nothing.
TEST(support_ConfinedFilesNames, SplitDropsDrivesAndEmptyPartsAndKeepsNoClimbAtTheEnd) {
  using Parts = std::vector<std::string>;
  const struct {
    const char* name;
    std::optional<Parts> parts;
  } cases[] = {
      {"datos.txt", Parts{"datos.txt"}},
      {"C:\\Lab\\Datos\\x.txt", Parts{"Lab", "Datos", "x.txt"}},
      {"c:x.txt", Parts{"x.txt"}},
      {"/etc//./passwd", Parts{"etc", "passwd"}},
      {"..\\..\\x.txt", Parts{"..", "..", "x.txt"}},
      {"a/..", std::nullopt},
      {"", std::nullopt},
      {"\\\\", std::nullopt},
      {".", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ConfinedFiles::SplitName(c.name), c.parts) << c.name;
}

TEST_F(support_ConfinedFiles, LinksAreFollowedOnlyWhileTheyStayBelowTheRoot) {
  Put("programa/sub/dentro.txt", "dentro");
  Put("fuera/secreto.txt", "secreto");
  // A relative link that stays under programa is followed. The absolute link to a file in fuera,
  // and the one to the fuera folder itself, are not.
  fs::create_symlink("sub/dentro.txt", root_ / "programa/a-dentro.txt");
  fs::create_symlink(root_ / "fuera/secreto.txt", root_ / "programa/a-fuera.txt");
  fs::create_symlink(root_ / "fuera", root_ / "programa/carpeta-fuera");
  const ConfinedFiles files(roots_);
  EXPECT_EQ(files.Read("a-dentro.txt", 100), "dentro");
  EXPECT_EQ(files.Read("a-fuera.txt", 100), std::nullopt);
  EXPECT_EQ(files.Read("carpeta-fuera/secreto.txt", 100), std::nullopt);
  // Backslash names resolve through the same link check as slash names.
  EXPECT_FALSE(files.Exists("carpeta-fuera\\secreto.txt"));
}

TEST_F(support_ConfinedFiles, OnlyRegularFilesWithinTheLimitAreRead) {
  Put("programa/grande.txt", std::string(101, 'x'));
  const ConfinedFiles files(roots_);
  // A folder is neither read nor reported as existing.
  EXPECT_EQ(files.Read("sub", 100), std::nullopt);
  EXPECT_FALSE(files.Exists("sub"));
  // The size limit is inclusive: 101 bytes fail under a limit of 100 and pass under a limit of
  // 101.
  EXPECT_EQ(files.Read("grande.txt", 100), std::nullopt);
  EXPECT_EQ(files.Read("grande.txt", 101)->size(), 101u);
}

TEST_F(support_ConfinedFiles, ReadingFindsTheSameFileUnderOneKey) {
  Put("programa/x.txt", "1");
  const ConfinedFiles files(roots_);
  std::string a, b;
  // The third argument receives where the name resolved to. The bare name and the drive-and-folder
  // name must both resolve to the same place.
  ASSERT_TRUE(files.Read("x.txt", 10, &a));
  ASSERT_TRUE(files.Read("C:\\otra\\x.txt", 10, &b));
  EXPECT_EQ(a, b);
}

TEST_F(support_ConfinedFiles, TrustComesFromTheDocumentsRealPlace) {
  Put("fuera/propio.vxg", "");
  Put("programa/otro.vxg", "");
  roots_.trustedFolders = {(root_ / "fuera").string()};
  EXPECT_TRUE(ConfinedFiles(roots_, (root_ / "fuera/propio.vxg").string()).Trusted());
  // Trust is decided on the resolved location, so a ".." detour that ends in fuera is still
  // trusted, and an empty document path is not.
  EXPECT_TRUE(ConfinedFiles(roots_, (root_ / "programa/../fuera/propio.vxg").string()).Trusted());
  EXPECT_FALSE(ConfinedFiles(roots_, (root_ / "programa/otro.vxg").string()).Trusted());
  EXPECT_FALSE(ConfinedFiles(roots_, "").Trusted());
  // A folder whose name merely begins like the trusted one is another folder.
  fs::create_directories(root_ / "fuera2");
  Put("fuera2/x.vxg", "");
  // fuera2 starts with the same letters as fuera but is not inside it, so it is not trusted.
  EXPECT_FALSE(ConfinedFiles(roots_, (root_ / "fuera2/x.vxg").string()).Trusted());
  // Never implicit.
  roots_.trustedFolders.clear();
  EXPECT_FALSE(ConfinedFiles(roots_, (root_ / "fuera/propio.vxg").string()).Trusted());
}

TEST_F(support_ConfinedFiles, TheScratchFolderIsMadePrivateOnFirstWrite) {
  roots_.scratchFolder = (root_ / "cache/pelmora/scratch").string();
  ConfinedFiles files(roots_);
  // The scratch folder does not exist until the first write creates it.
  EXPECT_FALSE(fs::exists(roots_.scratchFolder));
  EXPECT_EQ(files.Write("x.txt", "x"), ConfinedFiles::WriteOutcome::Written);
  // It is created readable, writable and searchable by the owner only.
  EXPECT_EQ(fs::status(roots_.scratchFolder).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(files.Read("x.txt", 10), "x");
}

TEST_F(support_ConfinedFiles, WithoutAScratchFolderWritesGoToAPrivateOneThatGoesWithTheFiles) {
  roots_.scratchFolder.clear();
  std::string where;
  {
    ConfinedFiles files(roots_);
    ASSERT_EQ(files.Write("x.txt", "x"), ConfinedFiles::WriteOutcome::Written);
    ASSERT_TRUE(files.Read("x.txt", 10, &where));
    EXPECT_TRUE(fs::exists(where));
    // With no scratch folder configured, the write goes to a private folder and never to the
    // program folder.
    EXPECT_FALSE(fs::exists(root_ / "programa/x.txt"));
  }
  // That folder is removed when the ConfinedFiles object is destroyed.
  EXPECT_FALSE(fs::exists(where));
}

TEST_F(support_ConfinedFiles, RewritingAFileCountsItOnce) {
  roots_.maxFilesWritten = 2;
  roots_.maxBytesWritten = 10;
  ConfinedFiles files(roots_);
  // Files count once per name, and bytes add up over every write. Writing a with 4 bytes, then 2,
  // then b with 1 gives 2 files and 7 bytes. A new name c exceeds the 2-file limit, and rewriting
  // b with 4 bytes would reach 11 bytes, over the limit of 10.
  EXPECT_EQ(files.Write("a", "1234"), ConfinedFiles::WriteOutcome::Written);
  EXPECT_EQ(files.Write("a", "12"), ConfinedFiles::WriteOutcome::Written);
  EXPECT_EQ(files.Write("b", "1"), ConfinedFiles::WriteOutcome::Written);
  EXPECT_EQ(files.Write("c", "1"), ConfinedFiles::WriteOutcome::OverBudget);
  EXPECT_EQ(files.Write("b", "1234"), ConfinedFiles::WriteOutcome::OverBudget);
}

}  // namespace
}  // namespace pel
