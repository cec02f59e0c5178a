#include "outline/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "outline/TreeNodes.h"

namespace {

// The folder part of a path, and the name in it.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links to the file they finally name, which need not
// exist yet. Returns false when the chain cannot be followed.
bool ResolveLinks(std::string& path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISLNK(st.st_mode)) return true;
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
    const ssize_t length = readlink(path.c_str(), link.data(), link.size());
    if (length < 0 || static_cast<std::size_t>(length) >= link.size()) return false;
    link.resize(static_cast<std::size_t>(length));
    if (link.empty()) return false;
    path = link[0] == '/' ? link : FolderOf(path) + "/" + link;
  }
  return false;
}

// ".<name>.<digits>.tmp", as a save of name calls its temporary file.
bool IsTemporaryOf(std::string_view entry, std::string_view name) {
  if (entry.size() < name.size() + 7 || entry[0] != '.' || entry.substr(1, name.size()) != name ||
      entry[name.size() + 1] != '.' || !entry.ends_with(".tmp"))
    return false;
  const std::string_view digits = entry.substr(name.size() + 2, entry.size() - name.size() - 6);
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the temporary file entry of folder if no writer holds its lock.
// Only a regular file of this user's with no other name is looked at, and
// it is looked at before it is opened, so that nothing else (a device, a
// pipe) is ever opened; the name must still be that file when it is removed.
void RemoveIfLeftBehind(int folder, const char* entry) {
  struct stat named;
  if (fstatat(folder, entry, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
      named.st_uid != geteuid() || named.st_nlink != 1)
    return;
  const int fd = openat(folder, entry, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return;
  struct stat held, still;
  if (fstat(fd, &held) == 0 && SameFile(held, named) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      fstatat(folder, entry, &still, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(still, held))
    unlinkat(folder, entry, 0);
  close(fd);
}

// A save that was killed leaves its temporary file behind, with the whole
// new content or only the start of it. The next save of the same target removes those
// whose writer is gone: a writer holds a lock on its temporary file until
// it is renamed or removed, and the system lets go of it when the writer
// dies. A folder that cannot be read is left as it is.
void RemoveLeftBehind(const std::string& folder, const std::string& name) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* listing = fdopendir(fd);
  if (!listing) {
    close(fd);
    return;
  }
  std::vector<std::string> found;
  while (const dirent* entry = readdir(listing))
    if (IsTemporaryOf(entry->d_name, name)) found.emplace_back(entry->d_name);
  for (const std::string& entry : found) RemoveIfLeftBehind(dirfd(listing), entry.c_str());
  closedir(listing);
}

}  // namespace

AtomicFile::AtomicFile(std::string displayPath)
    : m_displayPath(std::move(displayPath)), m_buffer(new char[kBufferSize]) {}

AtomicFile::~AtomicFile() { Discard(); }

void AtomicFile::FailCreate() const { throw EOutlineError("Cannot create file " + m_displayPath); }

void AtomicFile::FailWrite() {
  Discard();
  throw EOutlineError("Cannot write file " + m_displayPath);
}

void AtomicFile::Discard() noexcept {
  if (m_inPlace && m_fd >= 0 && m_touched) PutBackOldBytes();
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
  if (!m_temp.empty()) unlink(m_temp.c_str());
  m_temp.clear();
  ReleaseLock();
}

void AtomicFile::ReleaseLock() noexcept {
  if (m_lockFd >= 0) close(m_lockFd);
  m_lockFd = -1;
}

// As far as the disk lets it: nothing better is left to try when this fails.
void AtomicFile::PutBackOldBytes() noexcept {
  const char* data = m_oldBytes.data();
  std::size_t left = m_oldBytes.size();
  off_t at = 0;
  while (left > 0) {
    const ssize_t written = pwrite(m_fd, data, left, at);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    data += written;
    at += written;
    left -= static_cast<std::size_t>(written);
  }
  if (ftruncate(m_fd, static_cast<off_t>(m_oldBytes.size())) != 0) {
    // The old bytes are back; what is left after them stays.
  }
  if (fsync(m_fd) != 0) {
    // Written back, not known to be on the disk.
  }
}

// The old bytes are read first, through a second descriptor of the same
// file: a file they cannot be read from is not written.
void AtomicFile::OpenInPlace() {
  m_fd = open(m_target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (m_fd < 0) FailCreate();
  struct stat target;
  if (fstat(m_fd, &target) != 0 || !S_ISREG(target.st_mode)) FailCreate();
  const int in = open(m_target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (in < 0) FailCreate();
  struct stat source;
  bool whole =
      fstat(in, &source) == 0 && source.st_dev == target.st_dev && source.st_ino == target.st_ino;
  if (whole) {
    m_oldBytes.reserve(static_cast<std::size_t>(source.st_size));
    for (;;) {
      char chunk[65536];
      const ssize_t got = read(in, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        whole = got == 0;
        break;
      }
      m_oldBytes.append(chunk, static_cast<std::size_t>(got));
    }
  }
  close(in);
  if (!whole) FailCreate();
  m_inPlace = true;
}

void AtomicFile::Open(const std::string& path) {
  m_target = path;
  if (m_target.empty() || !ResolveLinks(m_target)) FailCreate();

  // An existing target must be a file that this user may write: otherwise
  // nothing is touched, as when it could not be opened for writing.
  struct stat old;
  const bool exists = stat(m_target.c_str(), &old) == 0;
  if (exists) {
    if (!S_ISREG(old.st_mode)) FailCreate();
    const int probe = open(m_target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (probe < 0) FailCreate();
    close(probe);
  } else if (errno != ENOENT) {
    FailCreate();
  }

  RemoveLeftBehind(FolderOf(m_target), NameOf(m_target));

  const std::string stem = FolderOf(m_target) + "/." + NameOf(m_target) + ".";
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  unsigned long salt =
      static_cast<unsigned long>(now.tv_nsec) ^ (static_cast<unsigned long>(getpid()) << 20);
  for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
    salt = salt * 6364136223846793005UL + 1442695040888963407UL;
    const std::string name = stem + std::to_string(salt % 1000000000UL) + ".tmp";
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      // The folder takes no new file, but the file in it may be written.
      if (exists && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        OpenInPlace();
        return;
      }
      FailCreate();
    }
    // Another save of the target may have found the file between its
    // creation and the lock, and takes it for one left behind: it holds the
    // lock then, or has removed the name. That name is given up. Where the
    // file system has no such locks, no save can take the lock either, and
    // none removes the file.
    const bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
    struct stat held, named;
    if ((!locked && errno == EWOULDBLOCK) || fstat(fd, &held) != 0 ||
        stat(name.c_str(), &named) != 0 || !SameFile(held, named)) {
      close(fd);
      continue;
    }
    m_fd = fd;
    m_temp = name;
    // The file is closed before the rename, to hear what closing it may
    // report; this second descriptor holds the lock on until after it.
    if (locked && (m_lockFd = fcntl(fd, F_DUPFD_CLOEXEC, 0)) < 0) FailCreate();
  }
  if (m_fd < 0) FailCreate();

  if (exists) {
    // Ownership is kept where this user may keep it; the permission bits
    // always are.
    if ((old.st_uid != geteuid() || old.st_gid != getegid()) &&
        fchown(m_fd, old.st_uid, old.st_gid) != 0) {
      // Not the owner: the new file stays ours.
    }
    if (fchmod(m_fd, old.st_mode & 07777) != 0) FailWrite();
  }
}

void AtomicFile::WriteAll(const char* data, std::size_t size) {
  m_touched = true;
  while (size > 0) {
    const ssize_t written = write(m_fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      FailWrite();
    }
    data += written;
    size -= static_cast<std::size_t>(written);
    m_written += static_cast<std::size_t>(written);
  }
}

void AtomicFile::Flush() {
  if (m_used == 0) return;
  WriteAll(m_buffer.get(), m_used);
  m_used = 0;
}

void AtomicFile::WriteSlow(std::string_view data) {
  Flush();
  if (data.size() >= kBufferSize) {
    WriteAll(data.data(), data.size());
  } else {
    std::memcpy(m_buffer.get(), data.data(), data.size());
    m_used = data.size();
  }
}

void AtomicFile::WriteRepeated(char c, std::size_t count) {
  while (count > 0) {
    if (m_used == kBufferSize) Flush();
    const std::size_t chunk = std::min(count, kBufferSize - m_used);
    std::memset(m_buffer.get() + m_used, c, chunk);
    m_used += chunk;
    count -= chunk;
  }
}

void AtomicFile::Commit() {
  Flush();
  if (m_inPlace) {
    m_touched = true;
    if (ftruncate(m_fd, static_cast<off_t>(m_written)) != 0) FailWrite();
    if (fsync(m_fd) != 0) FailWrite();
    // The new bytes are on the disk: what close says no longer matters.
    close(m_fd);
    m_fd = -1;
    m_oldBytes = std::string();
    return;
  }
  if (fsync(m_fd) != 0) FailWrite();
  const int fd = m_fd;
  m_fd = -1;
  if (close(fd) != 0) FailWrite();
  if (rename(m_temp.c_str(), m_target.c_str()) != 0) FailWrite();
  m_temp.clear();
  ReleaseLock();
  SyncFolder();
}

// The new name lasts only once the folder is on the disk too. By now the
// target is the whole new file, and stays so: a failure here undoes nothing.
// But the save is not known to last, and the outline must not be taken for
// saved; it raises "Cannot write file" as any other write to the disk that
// failed, and the next save tries again.
void AtomicFile::SyncFolder() {
  const int folder = open(FolderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) {
    // A folder this user may write but not read cannot be opened to be
    // synced: refusing every save there would help no one.
    if (errno == EACCES || errno == EPERM) return;
    FailWrite();
  }
  const int synced = fsync(folder);
  const int error = errno;
  close(folder);
  // EINVAL: a file system that cannot sync a folder at all.
  if (synced != 0 && error != EINVAL) FailWrite();
}
