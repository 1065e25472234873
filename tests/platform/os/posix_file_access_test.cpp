// PosixFileAccess on a real temporary folder: whole-file writes and reads, new files that replace
// none, the targets a save refuses, and the temporary files it leaves or removes.
#include "platform/os/posix_file_access.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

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

// A file made read-only asks not to be overwritten, also of the superuser, whom permission bits
// do not stop; a file of another user that the caller may not write is refused as before.
TEST_F(PosixFiles, WriteProtectedFileIsNotReplaced) {
  // The folder lets anyone write, so only the file's own protection can stop the replacement.
  fs::permissions(folder, fs::perms::all);
  const struct {
    fs::perms mode;
    bool as_nobody;
    const char* why;
  } kCases[] = {
      {fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, false,
       "Permission denied (the file is write-protected)"},
      {fs::perms::owner_read, false, "Permission denied (the file is write-protected)"},
      {fs::perms::owner_read | fs::perms::others_read, true,
       "Permission denied (the file is write-protected)"},
      // Writable by its owner only; "nobody" may not write it.
      {fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read, true,
       "Permission denied"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    Put(Path("song.tun"), "EARLIER\n");
    fs::permissions(Path("song.tun"), c.mode);
    const auto save = [&] { return files.write_atomically(Path("song.tun"), "new\n").why(); };
    const std::string error = c.as_nobody ? AsNobody(save) : save();
    if (error == "UNPREPARED") continue;  // cannot change to the user nobody here
    EXPECT_EQ(error, c.why);
    EXPECT_EQ(Contents(Path("song.tun")), "EARLIER\n");
    EXPECT_EQ(fs::status(Path("song.tun")).permissions(), c.mode);
    EXPECT_EQ(EntryCount(), 1u);
    fs::remove(Path("song.tun"));
  }
}

// What is not a regular file is never replaced: renaming over a device or a pipe would put a
// file in the node's place (as root even /dev/null). The nodes in the folder come first; the
// system's own devices are tried only when those were left alone.
TEST_F(PosixFiles, WhatIsNotARegularFileIsRefused) {
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0666), 0);
  fs::create_symlink(Path("pipe"), Path("link-to-pipe"));
  std::vector<std::string> targets = {Path("pipe"), Path("link-to-pipe")};
  // A character device of its own (the kind of /dev/full), where the machine lets the test make
  // one; otherwise the link to /dev/null stands for it.
  if (mknod(Path("fakefull").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) {
    targets.push_back(Path("fakefull"));
  }
  fs::create_symlink("/dev/null", Path("link-to-null"));
  targets.push_back(Path("link-to-null"));
  for (const auto& target : targets) {
    const auto type_before = fs::symlink_status(target).type();
    EXPECT_EQ(files.write_atomically(target, "x\n").why(), "NOT A REGULAR FILE") << target;
    EXPECT_EQ(fs::symlink_status(target).type(), type_before) << target;
  }
  EXPECT_EQ(EntryCount(), targets.size());  // no temporary file left
  if (HasFailure()) return;
  for (const char* device : {"/dev/null", "/dev/full"}) {
    EXPECT_EQ(files.write_atomically(device, "x\n").why(), "NOT A REGULAR FILE") << device;
    EXPECT_EQ(fs::symlink_status(device).type(), fs::file_type::character) << device;
  }
  // Another user is told the same, not that /dev cannot be written.
  const std::string as_nobody =
      AsNobody([&] { return files.write_atomically("/dev/full", "x\n").why(); });
  if (as_nobody != "UNPREPARED") {
    EXPECT_EQ(as_nobody, "NOT A REGULAR FILE");
  }
  // /dev/stdout, a link to the descriptor: a pipe here.
  const std::string child = test_support::RunInChild([&] {
    int ends[2];
    if (pipe(ends) != 0 || dup2(ends[1], STDOUT_FILENO) < 0) return std::string("NO PIPE");
    const std::string why = files.write_atomically("/dev/stdout", "x\n").why();
    struct stat info {};
    return why + (fstat(STDOUT_FILENO, &info) == 0 && S_ISFIFO(info.st_mode) ? "" : " (replaced)");
  });
  EXPECT_EQ(child, "NOT A REGULAR FILE");
}

// A save through a symbolic link writes the file the link points to, in that file's folder, and
// the link stays a link; a link to no file yet makes the file it names.
TEST_F(PosixFiles, SaveThroughASymbolicLinkWritesItsTarget) {
  fs::create_directory(folder / "real");
  Put(Path("real/song.tun"), "EARLIER\n");
  fs::create_symlink(Path("real/song.tun"), Path("absolute.tun"));
  fs::create_symlink("real/song.tun", Path("relative.tun"));
  fs::create_symlink("relative.tun", Path("chain.tun"));
  fs::create_symlink("real/new.tun", Path("dangling.tun"));
  const struct {
    const char* link;
    const char* target;
  } kCases[] = {{"absolute.tun", "real/song.tun"},
                {"relative.tun", "real/song.tun"},
                {"chain.tun", "real/song.tun"},
                {"dangling.tun", "real/new.tun"}};
  for (const auto& c : kCases) {
    const std::string bytes = std::string("through ") + c.link + "\n";
    ASSERT_TRUE(files.write_atomically(Path(c.link), bytes).ok()) << c.link;
    EXPECT_TRUE(fs::is_symlink(Path(c.link))) << c.link;
    EXPECT_EQ(Contents(Path(c.target)), bytes) << c.link;
  }
  EXPECT_EQ(EntryCount(), 5u);  // the folder "real" and the four links: no temporary file
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "real"), {}), 2);
}

// The temporary name is short whatever the target's: every name the file system takes saves.
TEST_F(PosixFiles, TheLongestFileNameSaves) {
  const std::string longest(255, 'n');
  ASSERT_TRUE(files.write_atomically(Path(longest.c_str()), "x\n").ok());
  EXPECT_EQ(Contents(Path(longest.c_str())), "x\n");
  EXPECT_EQ(files.write_atomically(Path((longest + "n").c_str()), "x\n").why(),
            "File name too long");
  EXPECT_EQ(EntryCount(), 1u);
}

// The process id of a process that has ended.
pid_t EndedProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// A save killed part way leaves its temporary file; the next save in that folder removes it
// once its process has ended, and leaves every other file alone.
TEST_F(PosixFiles, ASaveRemovesTheTemporaryFilesOfEndedProcesses) {
  const std::string stale = ".psgtune-" + std::to_string(EndedProcess()) + "-1.tmp";
  const std::vector<std::string> kept = {
      ".psgtune-" + std::to_string(getpid()) + "-99.tmp",  // this process: a save in progress
      ".psgtune-" + std::to_string(getppid()) + "-1.tmp",  // another process that runs
      ".psgtune-x-1.tmp",
      ".psgtune-12.tmp",
      "song.tun.tmp-AbC123",
      "other.tun"};
  Put(Path(stale.c_str()), "half a tune");
  for (const auto& name : kept) Put(Path(name.c_str()), "kept");
  const std::string stale_folder = ".psgtune-" + std::to_string(EndedProcess()) + "-2.tmp";
  fs::create_directory(folder / stale_folder);  // not a file: not ours to remove
  ASSERT_TRUE(files.write_atomically(Path("song.tun"), "x\n").ok());
  EXPECT_FALSE(fs::exists(Path(stale.c_str())));
  for (const auto& name : kept) EXPECT_EQ(Contents(Path(name.c_str())), "kept") << name;
  EXPECT_TRUE(fs::is_directory(folder / stale_folder));
  EXPECT_EQ(EntryCount(), kept.size() + 2);
}

// write_new: the first free name, never a file replaced.
TEST_F(PosixFiles, WriteNewTakesTheFirstFreeNameAndReplacesNothing) {
  const auto names = [&](int attempt) {
    return attempt < 3 ? Path(("new-" + std::to_string(attempt) + ".tun").c_str()) : std::string();
  };
  Put(Path("new-0.tun"), "EARLIER");
  const auto first = files.write_new(names, "one");
  ASSERT_TRUE(first.ok()) << first.why();
  EXPECT_EQ(*first, Path("new-1.tun"));
  ASSERT_TRUE(files.write_new(names, "two").ok());
  EXPECT_EQ(files.write_new(names, "three").why(), "File exists");
  EXPECT_EQ(Contents(Path("new-0.tun")), "EARLIER");
  EXPECT_EQ(Contents(Path("new-1.tun")), "one");
  EXPECT_EQ(Contents(Path("new-2.tun")), "two");
  EXPECT_EQ(EntryCount(), 3u);
}

// Processes that take names at the same moment never take the same one.
TEST_F(PosixFiles, WriteNewInProcessesAtOnceTakesOneNameEach) {
  constexpr int kProcesses = 8;
  const auto names = [&](int attempt) { return Path(("r-" + std::to_string(attempt)).c_str()); };
  std::vector<pid_t> children;
  for (int i = 0; i < kProcesses; ++i) {
    const pid_t child = fork();
    if (child == 0) {
      PosixFileAccess own;
      _exit(own.write_new(names, "tune " + std::to_string(i)).ok() ? 0 : 1);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::set<std::string> contents;
  for (int i = 0; i < kProcesses; ++i) contents.insert(Contents(names(i)));
  EXPECT_EQ(contents.size(), static_cast<std::size_t>(kProcesses));
  EXPECT_EQ(EntryCount(), static_cast<std::size_t>(kProcesses));
}

TEST_F(PosixFiles, ReadRefusesWhatIsNotAReadableFile) {
  fs::create_directory(folder / "sub");
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);  // must not wait for a writer
  { std::ofstream large(Path("large"), std::ios::binary); }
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
  { std::ofstream largest(Path("largest"), std::ios::binary); }
  fs::resize_file(Path("largest"), kLargest);
  const auto bytes = files.read_all(Path("largest"), kLargest);
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(bytes->size(), kLargest);
}

}  // namespace
}  // namespace psgtune
