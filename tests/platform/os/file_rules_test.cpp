// The rules every written file keeps, on a real temporary folder: which targets each kind of
// output takes, what tells files apart, the all-or-none commit of staged files when a rename
// fails, and the room counted per file system.
#include "platform/os/file_rules.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/output_check.h"
#include "platform/os/posix_file_access.h"

namespace psgtune {
namespace {

namespace fs = std::filesystem;

class FileRules : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "psgtune-rules-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
  }
  void TearDown() override { fs::remove_all(folder); }

  std::string Path(const std::string& name) const { return (folder / name).string(); }
  static void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder;
};

// Each kind of output against each kind of target: regular files for all, devices that are no
// terminal for the recordings, FIFOs for the port log alone.
TEST_F(FileRules, EachKindOfOutputTakesItsTargets) {
  Put(Path("old.wav"), "OLD");
  Put(Path("protected.wav"), "OLD");
  fs::permissions(Path("protected.wav"), fs::perms::owner_read);
  fs::create_directory(Path("folder"));
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0666), 0);
  fs::create_symlink("old.wav", Path("link.wav"));
  fs::create_symlink("none/new.wav", Path("dangling-nowhere.wav"));
  const std::string protected_why = "Permission denied (the file is write-protected)";
  const struct {
    std::string name;
    const char* files;     // OutputStreams::kNone
    const char* devices;   // OutputStreams::kDevices
    const char* anything;  // OutputStreams::kAny
  } kCases[] = {
      {Path("new.wav"), "", "", ""},
      {Path("old.wav"), "", "", ""},
      {Path("link.wav"), "", "", ""},
      {Path("protected.wav"), protected_why.c_str(), protected_why.c_str(), protected_why.c_str()},
      {Path("folder"), "Is a directory", "Is a directory", "Is a directory"},
      {Path("pipe"), "Not a regular file", "Not a regular file", ""},
      {"/dev/null", "Not a regular file", "", ""},
      {Path("none/new.wav"), "No such file or directory", "No such file or directory",
       "No such file or directory"},
      {Path("dangling-nowhere.wav"), "No such file or directory", "No such file or directory",
       "No such file or directory"},
      {Path("old.wav/x"), "Not a directory", "Not a directory", "Not a directory"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(CheckOutputTarget(c.name, OutputStreams::kNone).why(), c.files) << c.name;
    EXPECT_EQ(CheckOutputTarget(c.name, OutputStreams::kDevices).why(), c.devices) << c.name;
    EXPECT_EQ(CheckOutputTarget(c.name, OutputStreams::kAny).why(), c.anything) << c.name;
  }
  // Nothing was made or changed, no probe left.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"dangling-nowhere.wav", "folder", "link.wav",
                                                 "old.wav", "pipe", "protected.wav"}));
  EXPECT_EQ(Contents(Path("old.wav")), "OLD");
}

// A link to a descriptor (/dev/stdout is one) is judged as the node behind it.
TEST_F(FileRules, ALinkToADescriptorIsJudgedAsWhatItOpens) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string link = Path("to-pipe");
  fs::create_symlink("/proc/self/fd/" + std::to_string(ends[1]), link);
  EXPECT_EQ(CheckOutputTarget(link, OutputStreams::kNone).why(), "Not a regular file");
  EXPECT_TRUE(CheckOutputTarget(link, OutputStreams::kAny).ok());
  close(ends[0]);
  close(ends[1]);
}

TEST_F(FileRules, ResolveLinksEndsAtTheFileNamed) {
  fs::create_directory(Path("sub"));
  fs::create_symlink("../target.wav", Path("sub/up.wav"));
  fs::create_symlink("sub/up.wav", Path("chain.wav"));
  fs::create_symlink("loop-b", Path("loop-a"));
  fs::create_symlink("loop-a", Path("loop-b"));
  EXPECT_EQ(*ResolveLinks(Path("chain.wav")), Path("sub/../target.wav"));
  EXPECT_EQ(*ResolveLinks(Path("plain.wav")), Path("plain.wav"));
  EXPECT_EQ(ResolveLinks(Path("loop-a")).why(), "Too many levels of symbolic links");
}

// One file through every path to it: the same name, "./", a symbolic and a hard link, before
// and after it exists; two files apart.
TEST_F(FileRules, FileIdentityTellsFilesApart) {
  const std::string here = Path("a.wav");
  const std::string dotted = (folder / "." / "a.wav").string();
  fs::create_symlink("a.wav", Path("link.wav"));
  EXPECT_EQ(FileIdentity(here), FileIdentity(dotted));
  EXPECT_EQ(FileIdentity(here), FileIdentity(Path("link.wav")));  // dangling: the name it ends at
  EXPECT_NE(FileIdentity(here), FileIdentity(Path("b.wav")));
  Put(here, "x");
  fs::create_hard_link(here, Path("hard.wav"));
  EXPECT_EQ(FileIdentity(here), FileIdentity(Path("hard.wav")));
  EXPECT_EQ(FileIdentity(here), FileIdentity(Path("link.wav")));
  EXPECT_TRUE(SameFile(Path("hard.wav"), Path("link.wav")));
  Put(Path("b.wav"), "x");
  EXPECT_FALSE(SameFile(here, Path("b.wav")));
  EXPECT_FALSE(SameFile(here, Path("missing.wav")));
}

// Staged files go in all or none: when a rename fails (here the last temporary file was removed
// meanwhile), the files put in place before it get their earlier files back, the new ones are
// removed, and no temporary is left. A folder that has taken a name meanwhile is found before
// anything is renamed.
TEST_F(FileRules, CommitAllPutsBackWhatARenameFailureWouldLeave) {
  Put(Path("a.wav"), "OLD A");
  Put(Path("c.mid"), "OLD C");
  std::vector<std::unique_ptr<StagedFile>> staged;
  for (const char* name : {"a.wav", "b.vgm", "c.mid", "d.psg"}) {
    auto file = StagedFile::Create(Path(name));
    ASSERT_TRUE(file.ok()) << file.why();
    Put((*file)->path(), std::string("NEW ") + name);
    staged.push_back(std::move(file).value());
  }
  std::vector<StagedFile*> files;
  for (const auto& file : staged) files.push_back(file.get());
  fs::create_directory(Path("d.psg"));
  EXPECT_EQ(StagedFile::CommitAll(files).why(), Path("d.psg") + ": Is a directory");
  fs::remove(Path("d.psg"));
  fs::remove(staged.back()->path());
  EXPECT_EQ(StagedFile::CommitAll(files).why(), Path("d.psg") + ": No such file or directory");
  EXPECT_EQ(Contents(Path("a.wav")), "OLD A");
  EXPECT_EQ(Contents(Path("c.mid")), "OLD C");
  EXPECT_FALSE(fs::exists(Path("b.vgm")));
  staged.clear();
  EXPECT_EQ(Entries(), (std::vector<std::string>{"a.wav", "c.mid"}));

  // Then all of them go in, through a link too, and the link stays.
  fs::create_symlink("c.mid", Path("link.mid"));
  for (const char* name : {"a.wav", "b.vgm", "link.mid", "d.psg"}) {
    auto file = StagedFile::Create(Path(name));
    ASSERT_TRUE(file.ok()) << file.why();
    Put((*file)->path(), std::string("NEW ") + name);
    staged.push_back(std::move(file).value());
  }
  files.clear();
  for (const auto& file : staged) files.push_back(file.get());
  ASSERT_TRUE(StagedFile::CommitAll(files).ok());
  staged.clear();
  EXPECT_EQ(Contents(Path("a.wav")), "NEW a.wav");
  EXPECT_EQ(Contents(Path("b.vgm")), "NEW b.vgm");
  EXPECT_EQ(Contents(Path("c.mid")), "NEW link.mid");
  EXPECT_TRUE(fs::is_symlink(Path("link.mid")));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"a.wav", "b.vgm", "c.mid", "d.psg", "link.mid"}));
}

// The room: the files on one file system counted together.
TEST_F(FileRules, CheckRoomCountsTheFilesOfOneFileSystemTogether) {
  struct statvfs space {};
  ASSERT_EQ(statvfs(folder.c_str(), &space), 0);
  const std::uint64_t free = static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
  // Each of the two takes three fifths of the room: one fits, both do not, whatever the other
  // programs on this file system write or remove meanwhile within a fifth.
  const std::uint64_t half = free / 5 * 3;
  const PlannedFile one[] = {{Path("a.wav"), half}};
  EXPECT_TRUE(CheckRoom(one).ok());
  const PlannedFile two[] = {{Path("a.wav"), half}, {Path("b.wav"), half}};
  const Status refused = CheckRoom(two);
  EXPECT_NE(refused.why().find("not enough room for " + Path("a.wav") +
                               " and the other output beside it"),
            std::string::npos)
      << refused.why();
  const PlannedFile none[] = {{Path("a.wav"), 0}, {Path("b.wav"), 0}};
  EXPECT_TRUE(CheckRoom(none).ok());
}

}  // namespace
}  // namespace psgtune
