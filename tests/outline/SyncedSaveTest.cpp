// What a save asks of the disk, seen from outside: the save runs in the
// save_outline program with the syscall shim preloaded, which writes down
// each fsync and rename, and can make fsync fail or stop the program at it.
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "TempFolder.h"
#include "TreeShape.h"
#include "outline/OutlineFile.h"

namespace {

struct SaveOptions {
  const char* failFsync = nullptr;  // "file", "folder" or "folder-unsupported"
  bool stopAtFsync = false;
  bool ordinaryUser = false;
  // More of the shim's settings (see SyscallShim.c).
  std::vector<std::pair<std::string, std::string>> shim = {};
};

// A save_outline program at work; killed if the test ends before it does.
class Saver {
 public:
  Saver(const std::string& source, const std::string& target, const std::string& log,
        const SaveOptions& options) {
    int out[2];
    if (pipe(out) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      close(out[0]);
      dup2(out[1], STDOUT_FILENO);
      setenv("LD_PRELOAD", KARMOLA_SYSCALL_SHIM, 1);
      // The sanitizers' runtime wants to come first of the preloaded
      // libraries; the shim has to.
      const char* asan = getenv("ASAN_OPTIONS");
      setenv("ASAN_OPTIONS",
             ((asan && *asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0").c_str(),
             1);
      setenv("KARMOLA_SHIM_LOG", log.c_str(), 1);
      if (options.failFsync) setenv("KARMOLA_SHIM_FAIL_FSYNC", options.failFsync, 1);
      if (options.stopAtFsync) setenv("KARMOLA_SHIM_STOP_AT_FSYNC", "1", 1);
      for (const auto& [name, value] : options.shim) setenv(name.c_str(), value.c_str(), 1);
      std::vector<const char*> args = {KARMOLA_SAVE_OUTLINE};
      if (options.ordinaryUser) args.push_back("--ordinary-user");
      args.push_back(source.c_str());
      args.push_back(target.c_str());
      args.push_back(nullptr);
      execv(args[0], const_cast<char* const*>(args.data()));
      _exit(127);
    }
    close(out[1]);
    m_output = out[0];
  }
  ~Saver() {
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_output >= 0) close(m_output);
  }
  Saver(const Saver&) = delete;
  Saver& operator=(const Saver&) = delete;

  // Waits until the program stops at its fsync.
  bool Stopped() {
    int status = 0;
    return m_pid > 0 && waitpid(m_pid, &status, WUNTRACED) == m_pid && WIFSTOPPED(status);
  }
  void Continue() { kill(m_pid, SIGCONT); }
  // Kills it and waits until it is gone.
  bool Killed() {
    int status = 0;
    kill(m_pid, SIGKILL);
    const bool killed = waitpid(m_pid, &status, 0) == m_pid && WIFSIGNALED(status);
    m_pid = -1;
    return killed;
  }
  // What it printed: "saved" or the save's message.
  std::string Result() {
    std::string output;
    char buffer[4096];
    for (ssize_t got; (got = read(m_output, buffer, sizeof buffer)) > 0;)
      output.append(buffer, static_cast<std::size_t>(got));
    int status = 0;
    if (m_pid <= 0 || waitpid(m_pid, &status, 0) != m_pid) return "(no program)";
    m_pid = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return "(ended with status " + std::to_string(status) + ") " + output;
    return output;
  }

 private:
  pid_t m_pid = -1;
  int m_output = -1;
};

const char kOld[] = "old\r\n\tcontent\r\n";

// An outline file as the writer writes it, of about 20 bytes a line.
std::string OutlineBytes(int lines, const char* word) {
  std::string bytes;
  for (int i = 0; i < lines; ++i)
    bytes += std::string(static_cast<std::size_t>(i % 4), '\t') + word + " line " +
             std::to_string(i) + "\r\n";
  return bytes;
}

// The first ".saved.txt.<digits>.tmp" in text, or "".
std::string FirstTemporaryName(const std::string& text) {
  const std::string stem = ".saved.txt.";
  for (std::size_t at = text.find(stem); at != std::string::npos; at = text.find(stem, at + 1)) {
    std::size_t end = at + stem.size();
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    if (end > at + stem.size() && text.compare(end, 4, ".tmp") == 0)
      return text.substr(at, end + 4 - at);
  }
  return "";
}

// The names in the target's folder other than the target's.
std::vector<std::string> OthersIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename() != "saved.txt") names.push_back(entry.path().filename());
  return names;
}

// A target in a folder of its own, the new outline and the log elsewhere.
class SyncedSaveTest : public testing::Test {
 protected:
  SyncedSaveTest() { WriteBytes(m_source, m_newBytes); }

  // The log, with the first temporary file's name in it written as <temp>.
  std::string Log() const {
    std::string log = ReadBytes(m_log);
    const std::string name = FirstTemporaryName(log);
    if (!name.empty()) {
      for (std::size_t at; (at = log.find(name)) != std::string::npos;)
        log.replace(at, name.size(), "<temp>");
    }
    return log;
  }
  std::string Listing() const { return m_targetFolder.Listing(); }

  TempFolder m_targetFolder, m_work;
  // As the shim sees the paths: with no symbolic links.
  const std::string m_folder = std::filesystem::canonical(m_targetFolder.Path());
  const std::string m_target = m_folder + "/saved.txt";
  const std::string m_source = m_work / "new outline.txt";
  const std::string m_log = m_work / "calls.log";
  const std::string m_newBytes = OutlineBytes(1000, "new");
};

TEST_F(SyncedSaveTest, TheFileIsSyncedThenRenamedThenItsFolderSynced) {
  struct Case {
    const char* name;
    const char* failFsync;
    bool saved;     // the save says so
    bool replaced;  // the target holds the new bytes
    std::string log;
  };
  const std::string temp = m_folder + "/<temp>";
  const Case cases[] = {
      {"nothing fails", nullptr, true, true,
       "fsync " + temp + "\nrename " + temp + " -> " + m_target + "\nfsync " + m_folder + "\n"},
      {"the temporary file's fsync fails", "file", false, false, "fsync " + temp + " -> EIO\n"},
      // The new file is in place and whole, but not known to last.
      {"the folder's fsync fails", "folder", false, true,
       "fsync " + temp + "\nrename " + temp + " -> " + m_target + "\nfsync " + m_folder +
           " -> EIO\n"},
      // Some file systems cannot sync a folder at all: refusing every save
      // there would help no one.
      {"the folder cannot be synced", "folder-unsupported", true, true,
       "fsync " + temp + "\nrename " + temp + " -> " + m_target + "\nfsync " + m_folder +
           " -> EINVAL\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(m_target, kOld);
    unlink(m_log.c_str());
    Saver saver(m_source, m_target, m_log, {c.failFsync});
    EXPECT_EQ(saver.Result(), c.saved ? "saved" : "Cannot write file " + m_target);
    EXPECT_EQ(Log(), c.log);
    EXPECT_TRUE(ReadBytes(m_target) == (c.replaced ? m_newBytes : kOld));
    EXPECT_EQ(Listing(), "saved.txt\n");
  }
}

// In a read-only folder the file is written in place: only its own fsync,
// and when that fails, the old bytes are written back and synced again.
TEST_F(SyncedSaveTest, WrittenInPlaceAFailedFsyncPutsBackTheOldBytes) {
  struct Case {
    const char* failFsync;
    bool saved;
    std::string log;
  };
  const Case cases[] = {
      {nullptr, true, "fsync " + m_target + "\n"},
      {"file", false, "fsync " + m_target + " -> EIO\nfsync " + m_target + " -> EIO\n"},
  };
  const std::string old = OutlineBytes(3000, "old");  // longer than the new one
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved ? "saved" : "failed");
    chmod(m_folder.c_str(), 0700);
    WriteBytes(m_target, old);
    chmod(m_target.c_str(), 0666);
    chmod(m_folder.c_str(), 0555);
    unlink(m_log.c_str());
    struct stat before, after;
    ASSERT_EQ(stat(m_target.c_str(), &before), 0);
    Saver saver(m_source, m_target, m_log, {c.failFsync, false, true});
    EXPECT_EQ(saver.Result(), c.saved ? "saved" : "Cannot write file " + m_target);
    EXPECT_EQ(Log(), c.log);
    EXPECT_TRUE(ReadBytes(m_target) == (c.saved ? m_newBytes : old));
    ASSERT_EQ(stat(m_target.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(Listing(), "saved.txt\n");
  }
}

// A writer killed once the whole new content is in its temporary file
// leaves that file behind; the next save removes it.
TEST_F(SyncedSaveTest, ATemporaryFileOfAKilledWriterIsRemovedByTheNextSave) {
  WriteBytes(m_target, kOld);
  Saver killed(m_source, m_target, m_log, {nullptr, true});
  ASSERT_TRUE(killed.Stopped());
  const std::vector<std::string> left = OthersIn(m_folder);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(FirstTemporaryName(left[0]), left[0]);
  EXPECT_TRUE(ReadBytes(m_folder + "/" + left[0]) == m_newBytes);
  ASSERT_TRUE(killed.Killed());
  EXPECT_EQ(OthersIn(m_folder), left);
  EXPECT_TRUE(ReadBytes(m_target) == kOld);

  TTreeNodes outline;
  TreeShape::Build(outline, "next\n\tsave\n");
  SaveToFile(outline, m_target);
  EXPECT_EQ(Listing(), "saved.txt\n");
  EXPECT_EQ(ReadBytes(m_target), "next\r\n\tsave\r\n");
}

// A save while another writer of the same target is at work leaves that
// writer's temporary file alone, and the writer then ends its save.
TEST_F(SyncedSaveTest, ATemporaryFileOfAWriterAtWorkIsLeftToIt) {
  WriteBytes(m_target, kOld);
  Saver working(m_source, m_target, m_log, {nullptr, true});
  ASSERT_TRUE(working.Stopped());
  const std::vector<std::string> held = OthersIn(m_folder);
  ASSERT_EQ(held.size(), 1u);

  TTreeNodes outline;
  TreeShape::Build(outline, "meanwhile\n");
  SaveToFile(outline, m_target);
  EXPECT_EQ(ReadBytes(m_target), "meanwhile\r\n");
  EXPECT_EQ(OthersIn(m_folder), held);
  EXPECT_TRUE(ReadBytes(m_folder + "/" + held[0]) == m_newBytes);

  working.Continue();
  EXPECT_EQ(working.Result(), "saved");
  EXPECT_TRUE(ReadBytes(m_target) == m_newBytes);
  EXPECT_EQ(Listing(), "saved.txt\n");
}

// A folder that refuses the rename over a file that may be written (a
// sticky folder, a file mounted over another) gets the file written in
// place with the new bytes; any other failure of the rename keeps the old
// file. Either way the temporary file goes.
TEST_F(SyncedSaveTest, ARefusedRenameWritesTheFileInPlace) {
  struct Case {
    const char* error;
    bool saved;
  };
  const Case cases[] = {{"EPERM", true}, {"EACCES", true}, {"EBUSY", true}, {"EIO", false}};
  const std::string old = OutlineBytes(3000, "old");  // longer than the new one
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    WriteBytes(m_target, old);
    unlink(m_log.c_str());
    struct stat before, after;
    ASSERT_EQ(stat(m_target.c_str(), &before), 0);
    Saver saver(m_source, m_target, m_log, {.shim = {{"KARMOLA_SHIM_FAIL_RENAME", c.error}}});
    EXPECT_EQ(saver.Result(), c.saved ? "saved" : "Cannot write file " + m_target);
    EXPECT_TRUE(ReadBytes(m_target) == (c.saved ? m_newBytes : old));
    ASSERT_EQ(stat(m_target.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(Listing(), "saved.txt\n");
    const std::string temp = m_folder + "/<temp>";
    EXPECT_EQ(Log(), "fsync " + temp + "\nrename " + temp + " -> " + m_target + " -> " + c.error +
                         "\n" + (c.saved ? "fsync " + m_target + "\n" : ""));
  }
}

// Attributes that cannot be given to a new file make the save write the file
// in place, where they stay.
TEST_F(SyncedSaveTest, AttributesThatCannotBeCopiedKeepTheFileInPlace) {
  WriteBytes(m_target, kOld);
  if (setxattr(m_target.c_str(), "user.note", "kept", 4, 0) != 0)
    GTEST_SKIP() << "no user attributes on this file system";
  struct stat before, after;
  ASSERT_EQ(stat(m_target.c_str(), &before), 0);
  Saver saver(m_source, m_target, m_log, {.shim = {{"KARMOLA_SHIM_FAIL_SETXATTR", "1"}}});
  EXPECT_EQ(saver.Result(), "saved");
  EXPECT_TRUE(ReadBytes(m_target) == m_newBytes);
  ASSERT_EQ(stat(m_target.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  char value[16];
  EXPECT_EQ(getxattr(m_target.c_str(), "user.note", value, sizeof value), 4);
  EXPECT_EQ(std::string(value, 4), "kept");
  EXPECT_EQ(Log().find("fsetxattr user.note -> EPERM") != std::string::npos, true) << Log();
  EXPECT_EQ(Listing(), "saved.txt\n");
}

// Someone else who may write the folder swaps a temporary file left behind
// while the save looks at it, to have the save open a pipe or remove a file
// that is not its own: the save opens nothing that is not a regular file and
// removes nothing but its own file with no other name.
TEST_F(SyncedSaveTest, ALeftBehindFileSwappedMeanwhileIsLeftAlone) {
  struct Case {
    const char* swap;  // "" for none
    const char* at;
    bool removed;
  };
  std::vector<Case> cases = {{"", "open", true},
                             {"fifo", "open", false},
                             {"link", "open", false},
                             {"fifo", "flock", false},
                             {"link", "flock", false}};
  if (geteuid() == 0) {
    cases.push_back({"nobody", "open", false});
    cases.push_back({"nobody", "flock", false});
  }
  const std::string left = m_folder + "/.saved.txt.123.tmp";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.swap) + " at " + c.at);
    for (const std::string& name : OthersIn(m_folder)) unlink((m_folder + "/" + name).c_str());
    WriteBytes(m_target, kOld);
    WriteBytes(left, "left behind\r\n");
    unlink(m_log.c_str());
    Saver saver(m_source, m_target, m_log,
                {.shim = {{"KARMOLA_SHIM_SWAP_PATH", left},
                          {"KARMOLA_SHIM_SWAP", c.swap},
                          {"KARMOLA_SHIM_SWAP_AT", c.at}}});
    EXPECT_EQ(saver.Result(), "saved");
    EXPECT_TRUE(ReadBytes(m_target) == m_newBytes);
    struct stat st;
    EXPECT_EQ(lstat(left.c_str(), &st) == 0, !c.removed);
    if (std::string(c.swap) == "fifo") {
      EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
    EXPECT_EQ(Log().find("not a regular file"), std::string::npos) << Log();
  }
}

// A file is read to its end whatever size it reports (0 or less than it
// holds, as in /proc and on some network file systems), and also when it
// grows while it is read: the outline saved from it is the whole file.
TEST_F(SyncedSaveTest, AFileIsReadToItsEndWhateverSizeItReports) {
  struct Case {
    const char* name;
    int lines;  // 4,000,000 make about 77 MiB: a file read a chunk at a time
    const char* size;
    bool grows;
  };
  const Case cases[] = {
      {"small, reports 0", 1000, "zero", false},
      {"small, reports half", 1000, "half", false},
      {"small, grows while read", 1000, nullptr, true},
      {"large, reports 0", 4000000, "zero", false},
      {"large, reports 1 MiB less", 4000000, "short", false},
      {"large, grows while read", 4000000, nullptr, true},
  };
  const std::string more = m_work / "more.txt";
  WriteBytes(more, OutlineBytes(5000, "more"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = OutlineBytes(c.lines, "line");
    WriteBytes(m_source, bytes);
    const std::string source = std::filesystem::canonical(m_source);
    SaveOptions options;
    if (c.size) options.shim = {{"KARMOLA_SHIM_SIZE_PATH", source}, {"KARMOLA_SHIM_SIZE", c.size}};
    if (c.grows)
      options.shim = {{"KARMOLA_SHIM_GROW_PATH", source}, {"KARMOLA_SHIM_GROW_FROM", more}};
    Saver saver(m_source, m_target, m_log, options);
    EXPECT_EQ(saver.Result(), "saved");
    const std::string saved = ReadBytes(m_target);
    const std::string expected = c.grows ? bytes + ReadBytes(more) : bytes;
    EXPECT_TRUE(saved == expected) << saved.size() << " bytes saved of " << expected.size();
  }
}

}  // namespace
