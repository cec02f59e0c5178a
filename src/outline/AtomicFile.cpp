#include "outline/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "outline/ExtendedAttributes.h"
#include "outline/LeftBehind.h"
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

// The folder refuses to let another file take the target's name, though the
// target itself may still be written: a sticky folder, a file mounted over
// the target, a file system without such renames.
bool RenameRefused(int error) {
  return error == EPERM || error == EACCES || error == EBUSY || error == EXDEV ||
         error == ENOTSUP || error == ENOSYS;
}

// A descriptor of the large file a rename replaces, held across the rename:
// the old file's pages and blocks go only when its last name and descriptor
// have gone, which takes a while for a large file; the close that gives
// them back runs on a thread of its own, so that the save need not wait.
class TReplacedFile {
 public:
  static constexpr off_t kLargeBytes = off_t{4} << 20;

  explicit TReplacedFile(const std::string& path) noexcept {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
        st.st_size < kLargeBytes)
      return;
    m_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  }

  ~TReplacedFile() {
    if (m_fd < 0) return;
    const int fd = m_fd;
    try {
      std::thread([fd] { close(fd); }).detach();
    } catch (const std::system_error&) {
      close(fd);
    }
  }

  TReplacedFile(const TReplacedFile&) = delete;
  TReplacedFile& operator=(const TReplacedFile&) = delete;

 private:
  int m_fd = -1;
};

}  // namespace

// The system's write of a large new file takes about as long as putting its
// bytes together; on a thread of its own it runs meanwhile. Full buffers are
// written in the order handed over, and the disk is asked to start on them
// after each kStartWritingBytes, so that the fsync at the end waits only for
// the last part. The first write that fails ends the writing; the hand-overs
// after it and Finish report it. The file itself is not touched here other
// than by write and sync_file_range, and only until Finish returns.
class AtomicFile::TWriter {
 public:
  TWriter(int fd, std::size_t bufferSize)
      : m_fd(fd), m_bufferSize(bufferSize), m_thread([this] { Run(); }) {}

  ~TWriter() {
    {
      const std::lock_guard lock(m_mutex);
      m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
  }

  TWriter(const TWriter&) = delete;
  TWriter& operator=(const TWriter&) = delete;

  // Takes the full buffer and gives back an empty one; false, with nothing
  // taken, once a write has failed. Waits while every buffer is in flight.
  bool Hand(std::unique_ptr<char[]>& buffer, std::size_t used) {
    std::unique_lock lock(m_mutex);
    if (m_failed) return false;
    m_full.emplace_back(std::move(buffer), used);
    m_changed.notify_all();
    if (m_free.empty() && m_buffers < kBuffers) {
      buffer.reset(new (std::nothrow) char[m_bufferSize]);
      if (buffer) {
        ++m_buffers;
        return true;
      }
    }
    // The one just handed over comes back at the latest.
    m_changed.wait(lock, [this] { return !m_free.empty() || m_failed; });
    if (!m_free.empty()) {
      buffer = std::move(m_free.back());
      m_free.pop_back();
    }
    return !m_failed;
  }

  // Waits until all that was handed over is written; false when a write
  // failed. written and started grow by what was written and what the disk
  // was asked to start on.
  bool Finish(std::size_t& written, std::size_t& started) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return (m_full.empty() && !m_busy) || m_failed; });
    written += m_written;
    started += m_started;
    return !m_failed;
  }

 private:
  // Buffers in all: one being filled, the others waiting or being written.
  static constexpr int kBuffers = 4;

  void Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
      m_changed.wait(lock, [this] { return !m_full.empty() || m_stop; });
      if (m_full.empty()) return;  // stopped, all written
      auto [buffer, used] = std::move(m_full.front());
      m_full.pop_front();
      m_busy = true;
      lock.unlock();
      const bool ok = WriteBuffer(buffer.get(), used);
      lock.lock();
      m_busy = false;
      m_free.push_back(std::move(buffer));
      if (!ok) {
        m_failed = true;
        for (auto& waiting : m_full) m_free.push_back(std::move(waiting.first));
        m_full.clear();
      }
      m_changed.notify_all();
      if (m_failed) return;
    }
  }

  bool WriteBuffer(const char* data, std::size_t size) {
    return WriteWhole(m_fd, data, size, m_written, m_started);
  }

  const int m_fd;
  const std::size_t m_bufferSize;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<std::pair<std::unique_ptr<char[]>, std::size_t>> m_full;
  std::vector<std::unique_ptr<char[]>> m_free;
  int m_buffers = 1;  // the one being filled
  bool m_busy = false;
  bool m_failed = false;
  bool m_stop = false;
  // The writer thread's alone until Finish.
  std::size_t m_written = 0;
  std::size_t m_started = 0;
  std::thread m_thread;  // last: starts once the rest is set
};

AtomicFile::AtomicFile(std::string displayPath)
    : m_displayPath(std::move(displayPath)), m_buffer(new (std::nothrow) char[kBufferSize]) {}

AtomicFile::~AtomicFile() { Discard(); }

void AtomicFile::FailCreate() const { throw EOutlineError("Cannot create file " + m_displayPath); }

void AtomicFile::FailWrite() {
  Discard();
  throw EOutlineError("Cannot write file " + m_displayPath);
}

void AtomicFile::Discard() noexcept {
  m_writer.reset();  // what it was writing is of no use now
  if (m_inPlace && m_fd >= 0 && m_touched) {
    PutBackOldBytes();
    StampFrom(m_fd);
  }
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
  m_inPlace = m_touched = false;
  if (!m_temp.empty()) unlink(m_temp.c_str());
  m_temp.clear();
  ReleaseLock();
}

void AtomicFile::ReleaseLock() noexcept {
  if (m_lockFd >= 0) close(m_lockFd);
  m_lockFd = -1;
}

void AtomicFile::StampFrom(int fd) noexcept {
  struct stat st;
  m_stamp = fstat(fd, &st) == 0 ? StampOf(st) : StampOfFile(m_target);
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
// file: a file they cannot be read from, or that is too large to keep them
// in memory, is not written.
bool AtomicFile::OpenInPlace() noexcept {
  const int out = open(m_target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (out < 0) return false;
  struct stat target, source;
  const int in = fstat(out, &target) == 0 && S_ISREG(target.st_mode)
                     ? open(m_target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)
                     : -1;
  bool whole = in >= 0 && fstat(in, &source) == 0 && source.st_dev == target.st_dev &&
               source.st_ino == target.st_ino;
  try {
    m_oldBytes.clear();
    if (whole) m_oldBytes.reserve(static_cast<std::size_t>(source.st_size));
    while (whole) {
      char chunk[65536];
      const ssize_t got = read(in, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        whole = got == 0;
        break;
      }
      m_oldBytes.append(chunk, static_cast<std::size_t>(got));
    }
  } catch (const std::exception&) {  // bad_alloc, length_error
    whole = false;
  }
  if (in >= 0) close(in);
  if (!whole) {
    m_oldBytes = std::string();
    close(out);
    return false;
  }
  m_fd = out;
  m_inPlace = true;
  m_touched = false;
  m_written = m_started = 0;
  return true;
}

void AtomicFile::Open(const std::string& path) {
  try {
    OpenTarget(path);
  } catch (const std::bad_alloc&) {
    Discard();
    FailCreate();
  }
}

void AtomicFile::OpenTarget(const std::string& path) {
  if (!m_buffer) FailCreate();
  m_target = path;
  if (m_target.empty() || !ResolveLinks(m_target)) FailCreate();

  // An existing target must be a file that this user may write: otherwise
  // nothing is touched, as when it could not be opened for writing.
  struct stat old;
  m_exists = stat(m_target.c_str(), &old) == 0;
  if (m_exists) {
    if (!S_ISREG(old.st_mode)) FailCreate();
    const int probe = open(m_target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (probe < 0) FailCreate();
    close(probe);
  } else if (errno != ENOENT) {
    FailCreate();
  }

  RemoveLeftBehind(FolderOf(m_target), NameOf(m_target));

  // A new file would take only this one of the file's names.
  if (m_exists && old.st_nlink > 1) {
    if (!OpenInPlace()) FailCreate();
    return;
  }
  if (const int error = CreateTemporary(); error != 0) {
    // The folder takes no new file, but the file in it may be written.
    if (m_exists && (error == EACCES || error == EPERM || error == EROFS) && OpenInPlace()) return;
    FailCreate();
  }
  if (m_exists && !KeepAttributes(old)) {
    Discard();
    if (!OpenInPlace()) FailCreate();
  }
}

// Makes the temporary file and takes its lock; 0, or the error that made it
// impossible.
int AtomicFile::CreateTemporary() {
  const std::string stem = FolderOf(m_target) + "/." + NameOf(m_target) + ".";
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  unsigned long salt =
      static_cast<unsigned long>(now.tv_nsec) ^ (static_cast<unsigned long>(getpid()) << 20);
  for (int attempt = 0; attempt < 100; ++attempt) {
    salt = salt * 6364136223846793005UL + 1442695040888963407UL;
    const std::string name = stem + std::to_string(salt % 1000000000UL) + ".tmp";
    const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    // Another save of the target may have found the file between its
    // creation and the lock, and takes it for one left behind: it holds the
    // lock then, or has removed the name. That name is given up. Where the
    // file system has no such locks, no save can take the lock either, and
    // none removes the file.
    const bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
    struct stat held, named;
    if ((!locked && errno == EWOULDBLOCK) || fstat(fd, &held) != 0 ||
        stat(name.c_str(), &named) != 0 || held.st_dev != named.st_dev ||
        held.st_ino != named.st_ino) {
      close(fd);
      continue;
    }
    m_fd = fd;
    m_temp = name;
    // The file is closed before the rename, to hear what closing it may
    // report; this second descriptor holds the lock on until after it.
    m_lockFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (m_lockFd < 0) {
      const int error = errno;
      Discard();
      return error;
    }
    return 0;
  }
  return EEXIST;
}

// Makes the temporary file the same file as old to its users: its owner and
// group (the group alone where the owner is this user already), its
// extended attributes, then its permission bits, which a change of owner may
// have cleared. False when any of them cannot be given to it.
bool AtomicFile::KeepAttributes(const struct stat& old) {
  struct stat made;
  if (fstat(m_fd, &made) != 0) return false;
  if (made.st_uid != old.st_uid || made.st_gid != old.st_gid) {
    const uid_t owner = made.st_uid == old.st_uid ? static_cast<uid_t>(-1) : old.st_uid;
    const gid_t group = made.st_gid == old.st_gid ? static_cast<gid_t>(-1) : old.st_gid;
    if (fchown(m_fd, owner, group) != 0) return false;
  }
  if (!CopyExtendedAttributes(m_target, m_fd)) return false;
  return fchmod(m_fd, old.st_mode & 07777) == 0;
}

// The disk starts on what is written while the rest is still being put
// together, so that the fsync at the end waits only for the last part.
bool AtomicFile::WriteWhole(int fd, const char* data, std::size_t size, std::size_t& written,
                            std::size_t& started) noexcept {
  while (size > 0) {
    const ssize_t done = write(fd, data, size);
    if (done < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += done;
    size -= static_cast<std::size_t>(done);
    written += static_cast<std::size_t>(done);
  }
  if (written - started >= kStartWritingBytes) {
    if (sync_file_range(fd, static_cast<off_t>(started), static_cast<off_t>(written - started),
                        SYNC_FILE_RANGE_WRITE) != 0) {
      // Only a hint: the fsync still writes everything.
    }
    started = written;
  }
  return true;
}

void AtomicFile::WriteAll(const char* data, std::size_t size) {
  m_touched = true;
  if (!WriteWhole(m_fd, data, size, m_written, m_started)) FailWrite();
}

// A full buffer of a new file goes to the writer thread (started with the
// first one); written in place, the file is written here, in step with the
// old bytes kept to put back.
void AtomicFile::Flush() {
  if (m_used == 0) return;
  if (m_inPlace) {
    WriteAll(m_buffer.get(), m_used);
    m_used = 0;
    return;
  }
  if (!m_writer) m_writer = std::make_unique<TWriter>(m_fd, kBufferSize);
  m_touched = true;
  if (!m_writer->Hand(m_buffer, m_used)) FailWrite();
  m_used = 0;
}

void AtomicFile::WriteOut() {
  if (m_writer) {
    Flush();
    const bool ok = m_writer->Finish(m_written, m_started);
    m_writer.reset();
    if (!ok) FailWrite();
  } else if (m_used > 0) {
    WriteAll(m_buffer.get(), m_used);
  }
  m_used = 0;
}

void AtomicFile::WriteSlow(std::string_view data) {
  Flush();
  if (m_inPlace && data.size() >= kBufferSize) {
    WriteAll(data.data(), data.size());
    return;
  }
  // Through the buffer, so that the writer thread gets it in order.
  while (data.size() >= kBufferSize) {
    std::memcpy(m_buffer.get(), data.data(), kBufferSize);
    m_used = kBufferSize;
    Flush();
    data.remove_prefix(kBufferSize);
  }
  std::memcpy(m_buffer.get(), data.data(), data.size());
  m_used = data.size();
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
  WriteOut();
  if (m_inPlace) {
    CommitInPlace();
    return;
  }
  if (fsync(m_fd) != 0) FailWrite();
  const int fd = m_fd;
  m_fd = -1;
  if (close(fd) != 0) FailWrite();
  const TReplacedFile replaced(m_target);
  if (rename(m_temp.c_str(), m_target.c_str()) != 0) {
    if (!m_exists || !RenameRefused(errno)) FailWrite();
    CopyTemporaryInPlace();
    return;
  }
  m_temp.clear();
  // The renamed file, as it is now that the rename has changed it too.
  StampFrom(m_lockFd);
  ReleaseLock();
  SyncFolder();
}

void AtomicFile::CommitInPlace() {
  m_touched = true;
  if (ftruncate(m_fd, static_cast<off_t>(m_written)) != 0) FailWrite();
  if (fsync(m_fd) != 0) FailWrite();
  StampFrom(m_fd);
  // The new bytes are on the disk: what close says no longer matters.
  close(m_fd);
  m_fd = -1;
  m_inPlace = m_touched = false;
  m_oldBytes = std::string();
}

// The rename was refused: the target is written in place with the bytes of
// the temporary file, which then goes.
void AtomicFile::CopyTemporaryInPlace() {
  if (!OpenInPlace()) FailWrite();
  for (off_t at = 0;;) {
    const ssize_t got = pread(m_lockFd, m_buffer.get(), kBufferSize, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) FailWrite();
    if (got == 0) break;
    WriteAll(m_buffer.get(), static_cast<std::size_t>(got));
    at += got;
  }
  CommitInPlace();
  unlink(m_temp.c_str());
  m_temp.clear();
  ReleaseLock();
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
