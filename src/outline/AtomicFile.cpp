#include "outline/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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

  const std::string stem = FolderOf(m_target) + "/." + NameOf(m_target) + ".";
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  unsigned long salt =
      static_cast<unsigned long>(now.tv_nsec) ^ (static_cast<unsigned long>(getpid()) << 20);
  for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
    salt = salt * 6364136223846793005UL + 1442695040888963407UL;
    const std::string name = stem + std::to_string(salt % 1000000000UL) + ".tmp";
    m_fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (m_fd >= 0) {
      m_temp = name;
    } else if (errno != EEXIST) {
      // The folder takes no new file, but the file in it may be written.
      if (exists && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        OpenInPlace();
        return;
      }
      FailCreate();
    }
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
