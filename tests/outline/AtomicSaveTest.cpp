// Saving replaces the file only once the whole outline is on the disk: these
// tests make real writes fail (a file-size limit, a full file system, a
// read-only folder, a writer killed half-way) and check the old file.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "OrdinaryUser.h"
#include "TempFolder.h"
#include "TreeShape.h"
#include "outline/OutlineFile.h"

namespace {

std::string SaveMessage(const TTreeNodes& outline, const std::string& path) {
  try {
    SaveToFile(outline, path);
  } catch (const EOutlineError& e) {
    return e.what();
  }
  return "saved";
}

// About 27 bytes a line.
void FillOutline(TTreeNodes& outline, int count, char mark) {
  std::vector<TTreeNode*> path;
  std::mt19937 random(static_cast<unsigned>(count) + static_cast<unsigned>(mark));
  for (int i = 0; i < count; ++i) {
    const std::size_t level =
        path.empty() ? 0 : random() % (std::min<std::size_t>(path.size(), 7) + 1);
    path.resize(level);
    path.push_back(outline.AddChild(level ? path.back() : nullptr,
                                    std::string(1, mark) + " node number " + std::to_string(i)));
  }
}

const char kOld[] = "old\r\n\tcontent\r\n";

TEST(AtomicSaveTest, KeepsThePermissionBitsOfTheFileItReplaces) {
  TempFolder folder;
  TTreeNodes outline;
  TreeShape::Build(outline, "A\n\tB\n");
  for (mode_t mode : {0600, 0640, 0755, 0604}) {
    const std::string path = folder / "kept.txt";
    WriteBytes(path, kOld);
    chmod(path.c_str(), mode);
    SaveToFile(outline, path);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_EQ(ReadBytes(path), "A\r\n\tB\r\n");
  }
  const mode_t old = umask(027);
  SaveToFile(outline, folder / "new.txt");
  umask(old);
  struct stat st;
  ASSERT_EQ(stat((folder / "new.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640);
  EXPECT_EQ(folder.Listing(), "kept.txt\nnew.txt\n");
}

TEST(AtomicSaveTest, ASymbolicLinkKeepsPointingAtTheFileThatIsReplaced) {
  TempFolder folder;
  mkdir((folder / "sub").c_str(), 0755);
  WriteBytes(folder / "sub/real.txt", kOld);
  struct Case {
    const char* link;
    const char* target;  // as written in the link
    const char* file;    // what it names, from the folder
  };
  const Case cases[] = {
      {"absolute", nullptr, "sub/real.txt"},
      {"relative", "sub/real.txt", "sub/real.txt"},
      {"chain", "relative", "sub/real.txt"},
      {"dangling", "sub/later.txt", "sub/later.txt"},
  };
  TTreeNodes outline;
  for (const Case& c : cases) {
    outline.Clear();
    outline.AddChild(nullptr, c.link);
    const std::string target = c.target ? c.target : folder / "sub/real.txt";
    ASSERT_EQ(symlink(target.c_str(), (folder / c.link).c_str()), 0);
    SaveToFile(outline, folder / c.link);
    struct stat st;
    ASSERT_EQ(lstat((folder / c.link).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.link;
    EXPECT_EQ(ReadBytes(folder / c.file), std::string(c.link) + "\r\n") << c.link;
  }
  EXPECT_EQ(TempFolder::ListingOf(folder / "sub"), "later.txt\nreal.txt\n");
}

// Saves a one-node outline to path from a child process without root's
// rights, which would pass over the permission bits; the save's message.
constexpr bool kAsOrdinaryUser = true;

// Saves about 1 MB to path in a child process whose files may not grow past
// 200,000 bytes; gives back what the save raised.
std::string SaveOverTheFileSizeLimit(const std::string& path, bool asOrdinaryUser) {
  return InChild([&] {
    if (asOrdinaryUser && !BecomeOrdinaryUser()) return std::string("(cannot drop root)");
    TTreeNodes outline;
    FillOutline(outline, 40000, 'n');
    signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {200000, 200000};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("(no limit)");
    return SaveMessage(outline, path);
  });
}

std::string SaveAsOrdinaryUser(const std::string& path) {
  return InChild([&] {
    if (!BecomeOrdinaryUser()) return std::string("(cannot drop root)");
    TTreeNodes outline;
    TreeShape::Build(outline, "new\n");
    return SaveMessage(outline, path);
  });
}

TEST(AtomicSaveTest, ATargetThatMayNotBeWrittenIsLeftAlone) {
  TempFolder folder;
  chmod(folder.Path().c_str(), 0777);
  const std::string path = folder / "read only %s.txt";
  WriteBytes(path, kOld);
  chmod(path.c_str(), 0444);
  const std::string result = SaveAsOrdinaryUser(path);
  EXPECT_EQ(result, "Cannot create file " + path);
  EXPECT_EQ(ReadBytes(path), kOld);
  EXPECT_EQ(folder.Listing(), "read only %s.txt\n");
}

// A folder that may be written but not read cannot be opened to be synced
// after the rename; the save goes on without that.
TEST(AtomicSaveTest, AFolderThatMayNotBeReadStillTakesTheSave) {
  TempFolder folder;
  const std::string path = folder / "in an unreadable folder.txt";
  WriteBytes(path, kOld);
  chmod(path.c_str(), 0666);
  chmod(folder.Path().c_str(), 0333);
  EXPECT_EQ(SaveAsOrdinaryUser(path), "saved");
  EXPECT_EQ(ReadBytes(path), "new\r\n");
  EXPECT_EQ(folder.Listing(), "in an unreadable folder.txt\n");
}

// What a save writes in a folder that takes new files: the bytes expected
// of the same outline saved anywhere else.
std::string SavedBytes(const TTreeNodes& outline) {
  TempFolder elsewhere;
  SaveToFile(outline, elsewhere / "reference.txt");
  return ReadBytes(elsewhere / "reference.txt");
}

ino_t InodeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// No temporary file can be made in a read-only folder: a file in it that may
// be read and written is written in place, the same file with the new bytes;
// any other is left as it was.
TEST(AtomicSaveTest, InAReadOnlyFolderAWritableFileIsWrittenInPlace) {
  struct Case {
    const char* name;
    bool exists;
    std::string old;
    mode_t mode;
    int nodes;  // of the new outline
    bool saved;
  };
  std::string longOld;
  for (int i = 0; i < 20000; ++i) longOld += "\tan old line " + std::to_string(i) + "\r\n";
  const Case cases[] = {
      {"longer than the old file", true, kOld, 0666, 40000, true},
      {"shorter than the old file", true, longOld, 0620, 3, true},
      {"an empty outline", true, kOld, 0600, 0, true},
      {"a file that may not be read", true, kOld, 0222, 3, false},
      {"a file that may not be written", true, kOld, 0444, 3, false},
      {"no file yet", false, "", 0, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder / "in a read-only folder.txt";
    if (c.exists) {
      WriteBytes(path, c.old);
      ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
      // The ordinary user's file, so that the owner's bits count.
      if (geteuid() == 0) {
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
      }
    }
    const ino_t inode = InodeOf(path);
    chmod(folder.Path().c_str(), 0555);
    TTreeNodes outline;
    FillOutline(outline, c.nodes, 'r');
    const std::string result = InChild([&] {
      if (!BecomeOrdinaryUser()) return std::string("(cannot drop root)");
      return SaveMessage(outline, path);
    });
    if (c.saved) {
      EXPECT_EQ(result, "saved");
      EXPECT_TRUE(ReadBytes(path) == SavedBytes(outline)) << ReadBytes(path).size() << " bytes";
    } else {
      EXPECT_EQ(result, "Cannot create file " + path);
      EXPECT_TRUE(ReadBytes(path) == (c.exists ? c.old : "(missing)"));
    }
    EXPECT_EQ(InodeOf(path), inode);
    struct stat st;
    if (c.exists) {
      ASSERT_EQ(stat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
    EXPECT_EQ(folder.Listing(), c.exists ? "in a read-only folder.txt\n" : "");
  }
}

// Written in place, the file takes the new bytes one write after another: a
// failure on the way writes the old ones back.
TEST(AtomicSaveTest, AWriteInPlaceStoppedByTheFileSizeLimitPutsBackTheOldBytes) {
  std::string longOld;
  for (int i = 0; longOld.size() < 150000; ++i)
    longOld +=
        std::string(static_cast<std::size_t>(i % 9), '\t') + "old " + std::to_string(i) + "\r\n";
  for (const std::string& old : {std::string(kOld), longOld}) {
    SCOPED_TRACE(old.size());
    TempFolder folder;
    const std::string path = folder / "limited in place.txt";
    WriteBytes(path, old);
    chmod(path.c_str(), 0666);
    const ino_t inode = InodeOf(path);
    chmod(folder.Path().c_str(), 0555);
    const std::string result = SaveOverTheFileSizeLimit(path, kAsOrdinaryUser);
    EXPECT_EQ(result, "Cannot write file " + path);
    EXPECT_TRUE(ReadBytes(path) == old) << "the old bytes are not back";
    EXPECT_EQ(InodeOf(path), inode);
    EXPECT_EQ(folder.Listing(), "limited in place.txt\n");
  }
}

TEST(AtomicSaveTest, AWriteStoppedByTheFileSizeLimitKeepsTheOldFile) {
  TempFolder folder;
  const std::string path = folder / "limited.txt";
  WriteBytes(path, kOld);
  const std::string result = SaveOverTheFileSizeLimit(path, !kAsOrdinaryUser);
  EXPECT_EQ(result, "Cannot write file " + path);
  EXPECT_TRUE(ReadBytes(path) == kOld) << "the old file changed";
  EXPECT_EQ(folder.Listing(), "limited.txt\n");
}

TEST(AtomicSaveTest, AFullFileSystemKeepsTheOldFile) {
  TempFolder folder;
  const std::string result = InChild([&] {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(CLONE_NEWNS | (uid == 0 ? 0 : CLONE_NEWUSER)) != 0) return std::string("skip");
    if (uid != 0) {
      WriteBytes("/proc/self/setgroups", "deny");
      WriteBytes("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
      WriteBytes("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("outline-test", folder.Path().c_str(), "tmpfs", 0, "size=256k") != 0)
      return std::string("skip");
    const std::string path = folder / "full.txt";
    WriteBytes(path, kOld);
    TTreeNodes outline;
    FillOutline(outline, 40000, 'n');
    std::string report = SaveMessage(outline, path);
    report += "|" + std::string(ReadBytes(path) == kOld ? "old kept" : "old lost");
    report += "|" + folder.Listing();
    return report;
  });
  if (result == "skip") GTEST_SKIP() << "no tmpfs can be mounted here";
  EXPECT_EQ(result, "Cannot write file " + (folder / "full.txt") + "|old kept|full.txt\n");
}

// A temporary file is taken for one left behind by a killed save only by
// its name, ".<target>.<digits>.tmp", if it is a regular file of this user's
// with no other name, and if no writer holds its lock. Nothing else in the
// folder is touched.
TEST(AtomicSaveTest, OnlyTemporaryFilesLeftBehindOfTheTargetAreRemoved) {
  TempFolder folder;
  const std::string path = folder / "name.txt";
  WriteBytes(path, kOld);
  struct Entry {
    const char* name;
    bool removed;
  };
  const Entry files[] = {
      {".name.txt.123.tmp", true},
      {".name.txt.0.tmp", true},
      {".name.txt.98765432109876543210.tmp", true},
      {".name.txt.123.tmp.bak", false},
      {".othername.txt.123.tmp", false},
      {".nAme.txt.123.tmp", false},
      {".name.txt.1.123.tmp", false},  // of "name.txt.1"
      {".name.txt..tmp", false},
      {".name.txt.12a.tmp", false},
      {".name.txt.-1.tmp", false},
      {".name.txt.1.tmp.tmp", false},
      {".name.txt.123.TMP", false},
      {".name.txt.123.tmp~", false},
      {"..name.txt.123.tmp", false},
      {"name.txt.123.tmp", false},
      {".name.123.tmp", false},
  };
  std::vector<std::string> keptNames = {"name.txt"};
  for (const Entry& e : files) {
    WriteBytes(folder / e.name, "left\r\n");
    if (!e.removed) keptNames.push_back(e.name);
  }
  // Named as left behind, but not regular files of this user's alone.
  ASSERT_EQ(mkdir((folder / ".name.txt.20.tmp").c_str(), 0755), 0);
  WriteBytes(folder / ".name.txt.20.tmp/inside", "x");
  WriteBytes(folder / "victim.txt", "victim\r\n");
  ASSERT_EQ(symlink("victim.txt", (folder / ".name.txt.21.tmp").c_str()), 0);
  ASSERT_EQ(mkfifo((folder / ".name.txt.22.tmp").c_str(), 0644), 0);
  WriteBytes(folder / ".name.txt.23.tmp", "linked\r\n");
  ASSERT_EQ(link((folder / ".name.txt.23.tmp").c_str(), (folder / "hard link.txt").c_str()), 0);
  keptNames.insert(keptNames.end(), {".name.txt.20.tmp", "victim.txt", ".name.txt.21.tmp",
                                     ".name.txt.22.tmp", ".name.txt.23.tmp", "hard link.txt"});
  if (geteuid() == 0) {
    WriteBytes(folder / ".name.txt.24.tmp", "nobody's\r\n");
    ASSERT_EQ(chown((folder / ".name.txt.24.tmp").c_str(), 65534, 65534), 0);
    keptNames.push_back(".name.txt.24.tmp");
  }
  // One that a writer still holds: a child holds its lock until the test ends.
  WriteBytes(folder / ".name.txt.25.tmp", "held\r\n");
  keptNames.push_back(".name.txt.25.tmp");
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    close(release[1]);
    const int fd = open((folder / ".name.txt.25.tmp").c_str(), O_RDONLY);
    const bool locked = fd >= 0 && flock(fd, LOCK_EX) == 0;
    ssize_t ignored = write(ready[1], locked ? "l" : "-", 1);
    char byte;
    ignored = read(release[0], &byte, 1);
    (void)ignored;
    _exit(0);
  }
  close(ready[1]);
  close(release[0]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  ASSERT_EQ(byte, 'l');

  TTreeNodes outline;
  TreeShape::Build(outline, "A\n\tB\n");
  SaveToFile(outline, path);
  close(release[1]);
  waitpid(holder, nullptr, 0);

  std::sort(keptNames.begin(), keptNames.end());
  std::string expected;
  for (const std::string& name : keptNames) expected += name + "\n";
  EXPECT_EQ(folder.Listing(), expected);
  EXPECT_EQ(ReadBytes(path), "A\r\n\tB\r\n");
  EXPECT_EQ(ReadBytes(folder / "victim.txt"), "victim\r\n");
  EXPECT_EQ(ReadBytes(folder / ".name.txt.25.tmp"), "held\r\n");
}

// The target is always a whole file: the old one or a new one, never a mix.
TEST(AtomicSaveTest, AWriterKilledMidSaveLeavesAWholeFile) {
  TempFolder folder;
  const std::string path = folder / "killed.txt";
  const int count = 300000;  // about 8 MB a save
  std::string wholeFiles[2];
  for (int i = 0; i < 2; ++i) {
    TTreeNodes outline;
    FillOutline(outline, count, "ab"[i]);
    SaveToFile(outline, folder / "reference.txt");
    wholeFiles[i] = ReadBytes(folder / "reference.txt");
  }
  unlink((folder / "reference.txt").c_str());

  std::mt19937 random(7);
  int killedMidSave = 0;
  for (int trial = 0; trial < 6; ++trial) {
    WriteBytes(path, kOld);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      TTreeNodes a, b;
      FillOutline(a, count, 'a');
      FillOutline(b, count, 'b');
      ssize_t ignored = write(ready[1], "r", 1);
      (void)ignored;
      for (;;) {
        SaveToFile(a, path);
        SaveToFile(b, path);
      }
    }
    close(ready[1]);
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 150));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    const std::string content = ReadBytes(path);
    EXPECT_TRUE(content == kOld || content == wholeFiles[0] || content == wholeFiles[1])
        << "trial " << trial << ": " << content.size() << " bytes";
    // A temporary file left beside it shows the kill came during a save.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
      if (entry.path() == path) continue;
      ++killedMidSave;
      std::filesystem::remove(entry.path());
    }
  }
  EXPECT_GT(killedMidSave, 0);
}

}  // namespace
