// A save leaves the user the same file they opened: every name of it sees
// the new text, and it keeps its owner, group, permission bits and extended
// attributes (access lists among them). Where a new file cannot be all that,
// the file itself is written in place. And what tells a file that someone
// else wrote from the one this program read or wrote.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "OrdinaryUser.h"
#include "Sanitizers.h"
#include "TempFolder.h"
#include "TreeShape.h"
#include "outline/OutlineFile.h"

namespace {

constexpr uid_t kRoot = 0;
constexpr gid_t kUsers = 100;
const char kOld[] = "the old text, longer than the new\r\n\tone\r\n";
const char kNew[] = "new\r\n\ttext\r\n";

struct stat StatOf(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) st.st_ino = 0;
  return st;
}

std::string SaveMessage(const TTreeNodes& outline, const std::string& path,
                        TFileStamp* stamp = nullptr) {
  try {
    SaveToFile(outline, path, stamp);
  } catch (const EOutlineError& e) {
    return e.what();
  }
  return "saved";
}

// Saves kNew's outline to path in a child process as the user uid, with the
// group gid and the supplementary groups.
std::string SaveAsUser(const std::string& path, uid_t uid, gid_t gid,
                       const std::vector<gid_t>& groups) {
  return InChild([&] {
    if (uid != kRoot && !BecomeUser(uid, gid, groups)) return std::string("(cannot drop root)");
    TTreeNodes outline;
    TreeShape::Build(outline, "new\n\ttext\n");
    return SaveMessage(outline, path);
  });
}

struct SameFileCase {
  const char* name;
  mode_t folderMode;
  gid_t folderGroup;  // the folder is root's
  uid_t owner;        // of the file
  gid_t group;
  mode_t mode;
  bool secondName;  // a hard link beside it
  uid_t saver;
  gid_t saverGroup;
  std::vector<gid_t> saverGroups;
  bool inPlace;  // the same inode afterwards
};

const SameFileCase kSameFileCases[] = {
    {"a file with a second name", 0755, kRoot, kRoot, kRoot, 0644, true, kRoot, kRoot, {}, true},
    {"another user's group-writable file in a shared folder",
     02775,
     kNogroup,
     kRoot,
     kNogroup,
     0664,
     false,
     kNobody,
     kNogroup,
     {},
     true},
    {"root's world-writable file in a sticky folder",
     01777,
     kRoot,
     kRoot,
     kRoot,
     0666,
     false,
     kNobody,
     kNogroup,
     {},
     true},
    {"the user's own file with another group of theirs",
     0777,
     kRoot,
     kNobody,
     kUsers,
     0640,
     false,
     kNobody,
     kNogroup,
     {kUsers},
     false},
    {"the user's own file with a group they are not in",
     0777,
     kRoot,
     kNobody,
     kRoot,
     0664,
     false,
     kNobody,
     kNogroup,
     {},
     true},
    {"another user's file saved by root",
     0755,
     kRoot,
     kNobody,
     kNogroup,
     0640,
     false,
     kRoot,
     kRoot,
     {},
     false},
    {"the user's own file",
     0777,
     kRoot,
     kNobody,
     kNogroup,
     0600,
     false,
     kNobody,
     kNogroup,
     {},
     false},
};

TEST(SameFileSaveTest, TheSavedFileIsTheFileTheUserHad) {
  if (geteuid() != 0) GTEST_SKIP() << "files of other users can only be made by root";
  for (const SameFileCase& c : kSameFileCases) {
    SCOPED_TRACE(c.name);
    TempFolder top;
    ASSERT_EQ(chmod(top.Path().c_str(), 0711), 0);
    const std::string folder = top / "shared";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(chown(folder.c_str(), kRoot, c.folderGroup), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
    const std::string path = folder + "/notes.txt", other = folder + "/other name.txt";
    WriteBytes(path, kOld);
    ASSERT_EQ(chown(path.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    if (c.secondName) {
      ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
    }
    const struct stat before = StatOf(path);

    EXPECT_EQ(SaveAsUser(path, c.saver, c.saverGroup, c.saverGroups), "saved");
    const struct stat after = StatOf(path);
    EXPECT_EQ(ReadBytes(path), kNew);
    EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace)
        << "inode " << before.st_ino << " -> " << after.st_ino;
    EXPECT_EQ(after.st_uid, c.owner);
    EXPECT_EQ(after.st_gid, c.group);
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    if (c.secondName) {
      EXPECT_EQ(ReadBytes(other), kNew);
      EXPECT_EQ(after.st_nlink, 2u);
    }
    EXPECT_EQ(TempFolder::ListingOf(folder),
              c.secondName ? "notes.txt\nother name.txt\n" : "notes.txt\n");
  }
}

// --- Extended attributes ----------------------------------------------------

// An access list as the system stores it in system.posix_acl_access or
// system.posix_acl_default: version 2, then tag, permissions and id of each
// entry, little-endian, in the order of their tags.
struct AclEntry {
  std::uint16_t tag;  // 1 owner, 2 user, 4 owning group, 8 group, 0x10 mask, 0x20 others
  std::uint16_t perm;
  std::uint32_t id = 0xFFFFFFFFu;
};

std::string AccessList(std::initializer_list<AclEntry> entries) {
  std::string value;
  auto put = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) value += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put(2, 4);
  for (const AclEntry& e : entries) {
    put(e.tag, 2);
    put(e.perm, 2);
    put(e.id, 4);
  }
  return value;
}

// nobody may read and write besides the owner: mode 0660.
const std::string kNobodyMayWrite =
    AccessList({{1, 6}, {2, 6, kNobody}, {4, 4}, {0x10, 6}, {0x20, 0}});
// New files in the folder let nobody read them.
const std::string kFolderDefault =
    AccessList({{1, 7}, {2, 4, kNobody}, {4, 5}, {0x10, 5}, {0x20, 5}});

// Every extended attribute of the file, by name.
std::map<std::string, std::string> AttributesOf(const std::string& path) {
  std::map<std::string, std::string> found;
  char names[4096];
  const ssize_t length = llistxattr(path.c_str(), names, sizeof names);
  for (ssize_t at = 0; at < length; at += static_cast<ssize_t>(strlen(names + at)) + 1) {
    char value[4096];
    const ssize_t size = lgetxattr(path.c_str(), names + at, value, sizeof value);
    found[names + at] =
        size < 0 ? "(unreadable)" : std::string(value, static_cast<std::size_t>(size));
  }
  return found;
}

TEST(SameFileSaveTest, ExtendedAttributesAndAccessListsComeAlong) {
  struct Case {
    const char* name;
    std::string folderDefault;  // the folder's default access list, if any
    std::string fileList;       // the file's access list, if any
    std::string note;           // its user.note, if any
  };
  const Case cases[] = {
      {"a user attribute and an access list", "", kNobodyMayWrite, "written by hand"},
      {"a plain file in a folder with a default access list", kFolderDefault, "", ""},
      {"its own access list in a folder with another", kFolderDefault, kNobodyMayWrite, "x"},
  };
  TTreeNodes outline;
  TreeShape::Build(outline, "new\n\ttext\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    if (!c.folderDefault.empty() &&
        setxattr(folder.Path().c_str(), "system.posix_acl_default", c.folderDefault.data(),
                 c.folderDefault.size(), 0) != 0)
      GTEST_SKIP() << "no access lists on this file system";
    const std::string path = folder / "notes.txt";
    WriteBytes(path, kOld);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    if (!c.fileList.empty()) {
      ASSERT_EQ(setxattr(path.c_str(), "system.posix_acl_access", c.fileList.data(),
                         c.fileList.size(), 0),
                0);
    } else {
      removexattr(path.c_str(), "system.posix_acl_access");  // the folder's, if it gave one
    }
    if (!c.note.empty() &&
        setxattr(path.c_str(), "user.note", c.note.data(), c.note.size(), 0) != 0)
      GTEST_SKIP() << "no user attributes on this file system";
    const auto attributes = AttributesOf(path);
    const struct stat before = StatOf(path);

    EXPECT_EQ(SaveMessage(outline, path), "saved");
    EXPECT_EQ(ReadBytes(path), kNew);
    EXPECT_EQ(AttributesOf(path), attributes);
    EXPECT_EQ(StatOf(path).st_mode & 07777, before.st_mode & 07777);
    EXPECT_NE(StatOf(path).st_ino, before.st_ino) << "the attributes could be copied";
    EXPECT_EQ(folder.Listing(), "notes.txt\n");
  }
}

// --- What the program knows of the file --------------------------------------

// Waits until the system's file times have moved on from now: some kernels
// give file times only as fine as their timer tick.
void WaitForTheNextFileTime() {
  struct timespec start, now;
  clock_gettime(CLOCK_REALTIME_COARSE, &start);
  do clock_gettime(CLOCK_REALTIME_COARSE, &now);
  while (now.tv_sec == start.tv_sec && now.tv_nsec == start.tv_nsec);
}

// Writes "A\r\n" to path and opens it into outline; the stamp of the read.
TFileStamp OpenNew(const std::string& path, TTreeNodes& outline) {
  WriteBytes(path, "A\r\n");
  TFileStamp stamp;
  LoadFromFile(outline, path, {}, &stamp);
  return stamp;
}

TEST(FileStampTest, WhatAnotherProgramDoesToTheFileIsSeen) {
  struct Case {
    const char* name;
    void (*change)(const std::string& path);
    bool changed;
  };
  const Case cases[] = {
      {"untouched", [](const std::string&) {}, false},
      {"read", [](const std::string& p) { (void)ReadBytes(p); }, false},
      {"rewritten in place, same size", [](const std::string& p) { WriteBytes(p, "B\r\n"); }, true},
      {"replaced through a rename",
       [](const std::string& p) {
         WriteBytes(p + ".new", "A\r\n");
         ASSERT_EQ(rename((p + ".new").c_str(), p.c_str()), 0);
       },
       true},
      {"appended to",
       [](const std::string& p) { std::ofstream(p, std::ios::app | std::ios::binary) << "B\r\n"; },
       true},
      {"given a second name",
       [](const std::string& p) { ASSERT_EQ(link(p.c_str(), (p + ".2").c_str()), 0); }, true},
      {"removed", [](const std::string& p) { ASSERT_EQ(unlink(p.c_str()), 0); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder / "a.txt";
    TTreeNodes outline;
    const TFileStamp stamp = OpenNew(path, outline);
    ASSERT_TRUE(stamp.known);
    EXPECT_FALSE(ChangedSince(path, stamp));
    WaitForTheNextFileTime();
    c.change(path);
    EXPECT_EQ(ChangedSince(path, stamp), c.changed);
  }
  EXPECT_FALSE(ChangedSince("/nonexistent", TFileStamp{}));
}

// Each way a save writes, and a save that fails after changing the file,
// leaves the stamp of the file as it is then; one that fails before leaves
// the stamp alone.
TEST(FileStampTest, TheProgramsOwnSavesAreKnown) {
  TempFolder folder;
  const std::string path = folder / "a.txt";
  TTreeNodes outline;
  TFileStamp stamp = OpenNew(path, outline);
  outline.AddChild(nullptr, "B");

  WaitForTheNextFileTime();
  EXPECT_EQ(SaveMessage(outline, path, &stamp), "saved");  // through a new file
  EXPECT_FALSE(ChangedSince(path, stamp));
  EXPECT_EQ(stamp, StampOfFile(path));

  ASSERT_EQ(link(path.c_str(), (folder / "b.txt").c_str()), 0);
  stamp = StampOfFile(path);
  WaitForTheNextFileTime();
  EXPECT_EQ(SaveMessage(outline, path, &stamp), "saved");  // in place
  EXPECT_EQ(stamp, StampOfFile(path));

  // Stopped half-way in place: the old bytes are back, and known.
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "line " + std::to_string(i) + "\r\n";
  TTreeNodes large;
  LoadFromBytes(large, big);
  const TFileStamp old = stamp;
  WaitForTheNextFileTime();
  const std::string result = InChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {4096, 4096};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("(no limit)");
    TFileStamp seen = old;
    const std::string message = SaveMessage(large, path, &seen);
    return message + (seen == StampOfFile(path) && seen != old ? "|known" : "|not known");
  });
  EXPECT_EQ(result, "Cannot write file " + path + "|known");
  EXPECT_EQ(ReadBytes(path), "A\r\nB\r\n");

  // Failed before anything was written: the stamp stays.
  TFileStamp untouched = StampOfFile(path);
  const TFileStamp kept = untouched;
  EXPECT_EQ(SaveMessage(outline, folder / "missing/a.txt", &untouched),
            "Cannot create file " + (folder / "missing/a.txt"));
  EXPECT_EQ(untouched, kept);
}

// --- Memory -----------------------------------------------------------------

// Written in place, a file's old bytes are kept in memory; one too large for
// that is left as it was, with the file's own message.
TEST(SameFileSaveTest, AFileTooLargeToKeepIsNotWrittenInPlace) {
#ifdef KARMOLA_TEST_ASAN
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#endif
  TempFolder folder;
  const std::string path = folder / "huge.txt";
  const off_t size = off_t{16} << 30;
  WriteBytes(path, "");
  ASSERT_EQ(truncate(path.c_str(), size), 0);  // a hole: no disk taken
  ASSERT_EQ(link(path.c_str(), (folder / "second name.txt").c_str()), 0);
  const std::string result = InChild([&] {
    const struct rlimit limit = {rlim_t{4} << 30, rlim_t{4} << 30};
    if (setrlimit(RLIMIT_AS, &limit) != 0) return std::string("(no limit)");
    TTreeNodes outline;
    TreeShape::Build(outline, "new\n");
    return SaveMessage(outline, path);
  });
  EXPECT_EQ(result, "Cannot create file " + path);
  const struct stat st = StatOf(path);
  EXPECT_EQ(st.st_size, size);
  EXPECT_EQ(st.st_blocks, 0) << "bytes were written";
  EXPECT_EQ(folder.Listing(), "huge.txt\nsecond name.txt\n");
}

}  // namespace
