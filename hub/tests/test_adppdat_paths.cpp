// Paths the operator types or other stations give: a folder without a drive lies on c: of the
// data root, and a link that leads out of the data root is never written through.
#include <unistd.h>

#include "hub/adppdat.h"
#include "hub/tests/fixture.h"

namespace {

using adppdat::G;

TEST_F(HubFiles, LibraryFolderWithoutDriveLiesOnTheDataRootsC) {
  G().LibraryPath = "colourlib";
  std::filesystem::create_directories(root_ / "c" / "colourlib" / "veskexe" / "data");
  G().CurrentLibraryRecord.SetCode("REL1");
  int16_t mode = 2, err = 0;
  int32_t rec = 1;
  adppdat::ColourLibraryFile(mode, rec, 2008, err);
  EXPECT_EQ(err, 0);
  EXPECT_TRUE(std::filesystem::exists(root_ / "c" / "colourlib" / "veskexe" / "data" / "ad2008.DAT"));
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(cwd) / "colourlib"));
}

TEST_F(HubFiles, DispatchRefusesAShareLinkedOutOfTheDataRoot) {
  const auto outside = root_.parent_path() / (root_.filename().string() + "_elsewhere");
  std::filesystem::create_directories(outside / "ROROZA");
  std::filesystem::create_directories(root_ / "shares" / "ST9");
  std::filesystem::create_symlink(outside, root_ / "shares" / "ST9" / "C");
  G().CurrentJob.SetJobCode("OUT");
  int16_t mode = 2, rec = 0, result = 0;
  adppdat::JobFileAtPath(mode, rec, "\\\\ST9\\C\\ROROZA\\AD000.DAT", result);
  EXPECT_EQ(result, adppdat::kFail);
  EXPECT_FALSE(std::filesystem::exists(outside / "ROROZA" / "AD000.DAT"));
  // The same station named in the share table is a configured place: the job goes there.
  std::filesystem::create_directories(root_ / "config");
  std::ofstream(root_ / "config" / "shares.txt") << "\\\\ST9\\C\t" << outside.string() << "\n";
  mode = 2, rec = 0;
  adppdat::JobFileAtPath(mode, rec, "\\\\ST9\\C\\ROROZA\\AD000.DAT", result);
  EXPECT_NE(result, adppdat::kFail);
  EXPECT_EQ(std::filesystem::file_size(outside / "ROROZA" / "AD000.DAT"), 872u);
  std::filesystem::remove_all(outside);
}

}  // namespace
