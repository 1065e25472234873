// PosixFileAccess on a real temporary folder: whole-file writes and reads, and their refusals.
#include "platform/os/posix_file_access.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "support/child_process.h"

namespace psgtune {
namespace {

// The largest file the reads below take, as the load command takes tune files.
constexpr std::size_t kLargest = 16 * 1024 * 1024;

namespace fs = std::filesystem;

class PosixFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "psgtune-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
  }
  void TearDown() override { fs::remove_all(folder); }

  std::string Path(const char* name) const { return (folder / name).string(); }

  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::size_t EntryCount() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
  }

  fs::path folder;
  PosixFileAccess files;
};

TEST_F(PosixFiles, WritesAndReadsEveryByteUnchanged) {
  std::string bytes;
  for (int round = 0; round < 3; ++round) {
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  }
  ASSERT_TRUE(files.write_atomically(Path("all.tun"), bytes).ok());
  EXPECT_EQ(Contents(Path("all.tun")), bytes);
  const auto read = files.read_all(Path("all.tun"), kLargest);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, bytes);
}

TEST_F(PosixFiles, ReplacesAnEarlierFileAndLeavesNoTemporaryFile) {
  Put(Path("song.tun"), std::string(1000, 'E'));
  ASSERT_TRUE(files.write_atomically(Path("song.tun"), "new\n").ok());
  EXPECT_EQ(Contents(Path("song.tun")), "new\n");
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(PosixFiles, NewFileGetsTheUsualModeOfANewFile) {
  const mode_t earlier = umask(027);
  const Status status = files.write_atomically(Path("song.tun"), "x\n");
  umask(earlier);
  ASSERT_TRUE(status.ok());
  struct stat info {};
  ASSERT_EQ(stat(Path("song.tun").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// Runs `body` in a forked child as the user "nobody" and returns what it returned, or
// "UNPREPARED" when the child cannot become that user.
std::string AsNobody(const std::function<std::string()>& body) {
  return test_support::RunInChild(
      [&] { return test_support::BecomeNobody() ? body() : std::string("UNPREPARED"); });
}

TEST_F(PosixFiles, WriteProtectedFileIsNotReplaced) {
  // The folder lets anyone write, so only the file's own protection can stop the replacement.
  fs::permissions(folder, fs::perms::all);
  Put(Path("song.tun"), "EARLIER\n");
  fs::permissions(Path("song.tun"), fs::perms::owner_read | fs::perms::others_read);
  const auto save = [&] { return files.write_atomically(Path("song.tun"), "new\n").why(); };
  // The superuser may write any file: the save then runs as the user "nobody".
  const std::string error = geteuid() == 0 ? AsNobody(save) : save();
  if (error == "UNPREPARED") GTEST_SKIP() << "running as root and cannot change to user nobody";
  EXPECT_EQ(error, "Permission denied");
  EXPECT_EQ(Contents(Path("song.tun")), "EARLIER\n");
  EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(PosixFiles, ReadRefusesWhatIsNotAReadableFile) {
  fs::create_directory(folder / "sub");
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);  // must not wait for a writer
  {
    std::ofstream large(Path("large"), std::ios::binary);
  }
  fs::resize_file(Path("large"), kLargest + 1);
  struct Case {
    const char* name;
    const char* error;
  };
  const Case cases[] = {
      {"missing", "No such file or directory"},
      {"sub", "Is a directory"},
      {"pipe", "Not a regular file"},
      {"large", "File larger than 16 MiB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(files.read_all(Path(c.name), kLargest).why(), c.error) << c.name;
  }
}

TEST_F(PosixFiles, ReadTakesAFileOfExactlyTheLargestSize) {
  {
    std::ofstream largest(Path("largest"), std::ios::binary);
  }
  fs::resize_file(Path("largest"), kLargest);
  const auto bytes = files.read_all(Path("largest"), kLargest);
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(bytes->size(), kLargest);
}

}  // namespace
}  // namespace psgtune
