// Replaces a file in one step: the new content goes to a temporary file in
// the target's folder, is flushed to the disk, and is renamed over the target
// only when all of it is there. A failure on the way leaves the old file as it
// was and removes the temporary file.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class AtomicFile {
 public:
  // Errors raise EOutlineError: "Cannot create file " + displayPath before
  // anything is written, "Cannot write file " + displayPath once the
  // temporary file exists.
  explicit AtomicFile(std::string displayPath);
  ~AtomicFile();  // removes the temporary file unless Commit succeeded
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Resolves symbolic links, checks that an existing target may be written
  // and creates the temporary file.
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
  // Flush, fsync, close and rename over the target.
  void Commit();

 private:
  static constexpr std::size_t kBufferSize = std::size_t{1} << 16;

  void WriteSlow(std::string_view data);
  void Flush();
  void WriteAll(const char* data, std::size_t size);
  [[noreturn]] void FailCreate() const;
  [[noreturn]] void FailWrite();
  void Discard() noexcept;

  std::string m_displayPath;
  std::string m_target;
  std::string m_temp;
  int m_fd = -1;
  std::unique_ptr<char[]> m_buffer;
  std::size_t m_used = 0;
};
