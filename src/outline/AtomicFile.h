// Replaces a file in one step: the new content goes to a temporary file in
// the target's folder, is flushed to the disk, and is renamed over the target
// only when all of it is there. A failure on the way leaves the old file as it
// was and removes the temporary file. The new file is made the same file to
// its users as the old one: the same owner and group, permission bits and
// extended attributes (access control lists among them).
//
// A writer that is killed leaves its temporary file behind; the next save of
// the same target removes it. A writer holds a lock on its temporary file
// (flock) as long as it lives, and what is locked is not removed.
//
// Where a new file cannot take the old one's place as the same file, the
// old file itself is written in place, if this user may write it:
// - it has other names (hard links), which must all see the new text;
// - its owner or group cannot be given to a new file (another user's file
//   that this user may write);
// - its extended attributes cannot be given to a new file;
// - the folder takes no new files, or refuses the rename over the old one (a
//   sticky folder, a file mounted over another).
// Its old bytes are kept in memory, and a failure on the way writes them
// back. That is not one step: a writer killed half-way leaves a mix of the
// two.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "outline/FileStamp.h"
#include "outline/TreeNodes.h"

struct stat;

class AtomicFile {
 public:
  // Errors raise EOutlineError: "Cannot create file " + displayPath before
  // anything is written, "Cannot write file " + displayPath once the
  // temporary file exists. That includes a failed sync of the folder after
  // the rename: the new file is in place then, but not known to last.
  explicit AtomicFile(std::string displayPath);
  ~AtomicFile();  // removes the temporary file unless Commit succeeded
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Resolves symbolic links, checks that an existing target may be written,
  // removes temporary files of the target left behind, and creates the
  // temporary file, or else opens the target to be written in place.
  void Open(const std::string& path);
  // Buffered: data reaches the disk in large writes.
  void Write(std::string_view data) {
    if (data.size() <= kBufferSize - m_used) {
      std::char_traits<char>::copy(m_buffer.get() + m_used, data.data(), data.size());
      m_used += data.size();
    } else {
      WriteSlow(data);
    }
  }
  void WriteRepeated(char c, std::size_t count);
  // tabs TAB characters, the text, CR LF. Short lines, the usual ones, are
  // put together in the buffer without calls.
  void WriteLine(std::size_t tabs, std::string_view text) {
    const std::size_t size = tabs + text.size() + 2;
    if (tabs > 8 || text.size() > 64 || size + 16 > kBufferSize - m_used) {
      WriteRepeated('\t', tabs);
      Write(text);
      Write("\r\n");
      return;
    }
    char* out = m_buffer.get() + m_used;
    std::memcpy(out, "\t\t\t\t\t\t\t\t", 8);
    CopyShort(out + tabs, text.data(), text.size());
    std::memcpy(out + size - 2, "\r\n", 2);
    m_used += size;
  }
  // WriteLine for an outline's text, which may be read kTextReadAhead bytes
  // from its start (TreeNodes.h): a short one is moved in one copy of that
  // fixed size, whatever its length.
  void WriteTextLine(std::size_t tabs, std::string_view text) {
    constexpr std::size_t kTabs = 16;
    const std::size_t size = tabs + text.size() + 2;
    if (tabs > kTabs || text.size() > kTextReadAhead ||
        tabs + kTextReadAhead + 2 > kBufferSize - m_used) {
      WriteLine(tabs, text);
      return;
    }
    char* out = m_buffer.get() + m_used;
    std::memcpy(out, "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t", kTabs);
    std::memcpy(out + tabs, text.data(), kTextReadAhead);
    std::memcpy(out + size - 2, "\r\n", 2);
    m_used += size;
  }
  // Flush, fsync, close, rename over the target and fsync its folder;
  // written in place: flush, truncate to the new length and fsync.
  void Commit();

  // The target as this save left it, from the moment the save changed it:
  // the new file in its place, or the old one written in place (and after a
  // failure, its old bytes put back). Not known while the target is as it was.
  const TFileStamp& Stamp() const noexcept { return m_stamp; }

 private:
  static constexpr std::size_t kBufferSize = std::size_t{1} << 18;

  void WriteSlow(std::string_view data);
  // Copies n <= 64 bytes in a few fixed-size, possibly overlapping moves.
  static void CopyShort(char* out, const char* in, std::size_t n) noexcept {
    if (n >= 16) {
      char a[16], b[16], c[16], d[16];
      const std::size_t half = n >= 32 ? n - 32 : 0;
      std::memcpy(a, in, 16);
      std::memcpy(b, in + (n >= 32 ? 16 : n - 16), 16);
      std::memcpy(c, in + half, 16);
      std::memcpy(d, in + n - 16, 16);
      std::memcpy(out, a, 16);
      std::memcpy(out + (n >= 32 ? 16 : n - 16), b, 16);
      std::memcpy(out + half, c, 16);
      std::memcpy(out + n - 16, d, 16);
    } else if (n >= 8) {
      char a[8], b[8];
      std::memcpy(a, in, 8);
      std::memcpy(b, in + n - 8, 8);
      std::memcpy(out, a, 8);
      std::memcpy(out + n - 8, b, 8);
    } else if (n >= 4) {
      char a[4], b[4];
      std::memcpy(a, in, 4);
      std::memcpy(b, in + n - 4, 4);
      std::memcpy(out, a, 4);
      std::memcpy(out + n - 4, b, 4);
    } else {
      for (std::size_t i = 0; i < n; ++i) out[i] = in[i];
    }
  }
  void OpenTarget(const std::string& path);
  int CreateTemporary();
  bool KeepAttributes(const struct stat& old);
  void Flush();
  void WriteAll(const char* data, std::size_t size);
  // All of data to fd, written and started grown as they go; false when a
  // write fails.
  static bool WriteWhole(int fd, const char* data, std::size_t size, std::size_t& written,
                         std::size_t& started) noexcept;
  // Hands the system every byte given so far, in order: what the writer
  // thread still holds, then the buffer.
  void WriteOut();
  bool OpenInPlace() noexcept;
  void CommitInPlace();
  void CopyTemporaryInPlace();
  void PutBackOldBytes() noexcept;
  void StampFrom(int fd) noexcept;
  void SyncFolder();
  void ReleaseLock() noexcept;
  [[noreturn]] void FailCreate() const;
  [[noreturn]] void FailWrite();
  void Discard() noexcept;

  std::string m_displayPath;
  std::string m_target;
  std::string m_temp;
  int m_fd = -1;
  // The temporary file again: holds its lock until the rename, and reads
  // the new bytes back should the rename be refused.
  int m_lockFd = -1;
  std::unique_ptr<char[]> m_buffer;
  std::size_t m_used = 0;
  // A new file larger than the buffer is written by a thread of its own,
  // while the next part is put together here (AtomicFile.cpp).
  class TWriter;
  std::unique_ptr<TWriter> m_writer;
  std::size_t m_written = 0;  // bytes handed to write()
  // Of those, the ones the disk was asked to start writing; it is asked
  // again after each further kStartWritingBytes.
  static constexpr std::size_t kStartWritingBytes = std::size_t{4} << 20;
  std::size_t m_started = 0;
  bool m_exists = false;  // the target, when the save began
  TFileStamp m_stamp;
  // Written in place: the target's bytes before the save, and whether it has
  // been changed since.
  bool m_inPlace = false;
  bool m_touched = false;
  std::string m_oldBytes;
};
