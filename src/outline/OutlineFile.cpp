#include "outline/OutlineFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "outline/AtomicFile.h"

namespace {

[[noreturn]] void FailOpen(const std::string& path) {
  throw EOutlineError("Cannot open file " + path);
}

// Bytes of zero padding after the data, so that the line scan may read a
// whole word at its end, and the writer a short text's kTextReadAhead bytes.
constexpr std::size_t kPadding = kTextReadAhead;
static_assert(kPadding >= 8);

// Set in the top bit of each byte of word that is zero; bits above the first
// such byte may be set wrongly, the lowest one is always right.
std::uint64_t ZeroBytes(std::uint64_t word) noexcept {
  return (word - 0x0101010101010101ULL) & ~word & 0x8080808080808080ULL;
}

// The first CR, LF or NUL at or after p.
const char* LineEnd(const char* p) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    for (;;) {
      std::uint64_t word;
      std::memcpy(&word, p, sizeof word);
      const std::uint64_t ends = ZeroBytes(word) | ZeroBytes(word ^ 0x0D0D0D0D0D0D0D0DULL) |
                                 ZeroBytes(word ^ 0x0A0A0A0A0A0A0A0AULL);
      if (ends) return p + std::countr_zero(ends) / 8;
      p += sizeof word;
    }
  } else {
    while (*p != '\r' && *p != '\n' && *p != '\0') ++p;
    return p;
  }
}

// A line is quoted in the invalid-level message by at most this many of its
// bytes, so that a line of any length gives a message that a box can show and
// memory can hold; a longer one is cut where no UTF-8 character is split, and
// "..." marks the cut.
constexpr std::size_t kQuotedBytes = 256;

std::string Quoted(std::string_view line) {
  if (line.size() <= kQuotedBytes) return std::string(line);
  std::size_t cut = kQuotedBytes;
  for (int back = 0; back < 3 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80; ++back)
    --cut;
  return std::string(line.substr(0, cut)) + "...";
}

// Adds one node per line of data to an empty outline: no node for no bytes
// at all, one empty node for bytes that begin with a NUL. The first NUL or
// the zero padding after the bytes ends data, which stays alive in the
// outline's storage; each node's text points into it. Returns the bytes of
// the added texts.
std::size_t AddLines(TTreeNodes& nodes, const char* data, bool noBytes) {
  std::size_t textBytes = 0;
  if (noBytes) return textBytes;
  TTreeNode* last = nullptr;
  std::size_t lastLevel = 0;
  for (const char* p = data;;) {
    const char* start = p;
    p = LineEnd(p);

    const char* text = start;
    while (text < p && (*text == '\t' || *text == ' ')) ++text;
    const std::size_t level = static_cast<std::size_t>(text - start);
    const std::string_view line(text, static_cast<std::size_t>(p - text));

    TTreeNode* parent = nullptr;
    if (!last) {
      lastLevel = 0;
    } else if (level == lastLevel + 1) {
      parent = last;
      lastLevel = level;
    } else if (level <= lastLevel) {
      TTreeNode* sibling = last;
      for (std::size_t up = level; up < lastLevel; ++up) sibling = sibling->GetParent();
      parent = sibling->GetParent();
      lastLevel = level;
    } else {
      throw EOutlineError("Invalid level (" + std::to_string(level) + ") for item \"" +
                          Quoted(line) + "\"");
    }
    last = nodes.AddChildAdopted(parent, line);
    textBytes += line.size();

    // A NUL ends the text, and so does the end of the data.
    if (*p == '\0') return textBytes;
    if (*p == '\r') ++p;
    if (*p == '\n') ++p;
    if (*p == '\0') return textBytes;
  }
}

// The bytes of all the outline's texts.
std::size_t TextBytes(const TTreeNodes& nodes) noexcept {
  std::size_t bytes = 0;
  for (const TTreeNode* node = nodes.GetFirstNode(); node; node = node->GetNext())
    bytes += node->Text().size();
  return bytes;
}

// The bytes read from a file, in a buffer of capacity bytes and the zero
// padding. The text is the bytes up to the first NUL among them.
struct TText {
  std::unique_ptr<char[]> data;
  std::size_t capacity = 0;
  std::size_t length = 0;  // the bytes read
};

// After a read the nodes' texts point into the buffer. It stays while it is
// mostly texts: copying them out would add a pass over them to every load.
// It goes when the bytes that no text uses (the tabs and spaces before the
// texts, the line ends, whatever follows the first NUL, room not read into)
// pass 16 a node and 64 KiB besides: the texts are then copied into tight
// storage of the outline's own. 16 a node is several times what the levels
// and line ends of an ordinary outline take, so that ordinary files never
// pay for the copy; and an outline keeps at most its texts, the cost of its
// nodes and those few bytes more, however large the file around them.
void KeepTextsCompact(TTreeNodes& nodes, const TText& text, std::size_t textBytes) noexcept {
  const std::size_t held = text.capacity + kPadding;
  const std::size_t allowed =
      textBytes + 16 * static_cast<std::size_t>(nodes.GetCount()) + (std::size_t{64} << 10);
  if (text.length > 0 && held > allowed) nodes.CompactTexts();
}

// Replaces the outline with the lines of the text, the view frozen
// meanwhile. After an error the nodes read so far stay.
void Replace(TTreeNodes& nodes, TText text) {
  nodes.BeginUpdate();
  std::size_t textBytes;
  try {
    nodes.Clear();
    const char* bytes = text.data.get();
    if (text.length > 0) nodes.AdoptTextBlock(std::move(text.data));
    textBytes = AddLines(nodes, bytes, text.length == 0);
  } catch (...) {
    KeepTextsCompact(nodes, text, TextBytes(nodes));
    nodes.EndUpdate();
    throw;
  }
  KeepTextsCompact(nodes, text, textBytes);
  nodes.EndUpdate();
}

// Room for size bytes and the zero padding after them; null when memory
// cannot take them.
std::unique_ptr<char[]> TryAllocateBytes(std::size_t size) {
  if (size > std::numeric_limits<std::size_t>::max() - kPadding) return nullptr;
  std::unique_ptr<char[]> data(new (std::nothrow) char[size + kPadding]);
  if (data) std::memset(data.get() + size, 0, kPadding);
  return data;
}

std::unique_ptr<char[]> AllocateBytes(std::size_t size) {
  std::unique_ptr<char[]> data = TryAllocateBytes(size);
  if (!data) throw EOutOfResources("Unable to insert an item");
  return data;
}

// Closes the file when the read is done, or has failed.
class TFileDescriptor {
 public:
  explicit TFileDescriptor(int fd) noexcept : m_fd(fd) {}
  ~TFileDescriptor() { close(m_fd); }
  TFileDescriptor(const TFileDescriptor&) = delete;
  TFileDescriptor& operator=(const TFileDescriptor&) = delete;

 private:
  int m_fd;
};

// A file of up to this size is read whole, into a buffer of its size and a
// little more, and its first NUL is left to the line scan: the fastest way
// for the files an outline comes from. A larger file is read a chunk at a
// time and no further than the chunk with its first NUL, so that the bytes
// after its text cost neither the time to read them nor memory: a file of
// NULs is not read beyond its first chunk.
constexpr std::size_t kReadWholeBytes = std::size_t{64} << 20;
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
// Room past the size a file reports, where the read that finds its end goes
// (or the first bytes of a file that holds more than it said).
constexpr std::size_t kSlackBytes = 4096;

// Reads a file that reported size bytes when it was opened. The size is
// where the read starts, not where it stops: files of /proc and sysfs, and
// of some network and FUSE file systems, report 0 or less than they hold,
// and a file may grow or shrink while it is read. Each is read until the
// system reports its end; the buffer grows as needed, and a file that holds
// more than memory can take cannot be opened, as one that cannot be read.
TText ReadText(int fd, std::size_t size, const std::string& path) {
  const bool whole = size <= kReadWholeBytes;
  TText text;
  text.capacity = whole ? size + kSlackBytes : kChunkBytes;
  text.data = TryAllocateBytes(text.capacity);
  if (!text.data) FailOpen(path);
  std::size_t done = 0;
  for (;;) {
    if (done == text.capacity) {
      // A large file's first chunk has a buffer of its own, so that a file
      // whose text ends in it needs no more; then room for the whole file,
      // and twice as much each time it holds more.
      const std::size_t limit = (std::numeric_limits<std::size_t>::max() - kPadding) / 2;
      if (text.capacity > limit) FailOpen(path);
      const std::size_t grown = std::max(text.capacity * 2, size <= limit ? size + kSlackBytes : 0);
      std::unique_ptr<char[]> more = TryAllocateBytes(grown);
      if (!more) FailOpen(path);
      std::memcpy(more.get(), text.data.get(), done);
      text.data = std::move(more);
      text.capacity = grown;
    }
    const std::size_t room = text.capacity - done;
    const ssize_t got =
        read(fd, text.data.get() + done, whole ? room : std::min(kChunkBytes, room));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) FailOpen(path);
    if (got == 0) break;
    const char* chunk = text.data.get() + done;
    done += static_cast<std::size_t>(got);
    if (!whole && std::memchr(chunk, '\0', static_cast<std::size_t>(got))) break;
  }
  text.length = done;
  std::memset(text.data.get() + done, 0, kPadding);
  return text;
}

// One line per node in the pre-order walk, then the commit.
void Write(const TTreeNodes& nodes, AtomicFile& file, const std::string& path) {
  file.Open(path);
  nodes.ForEachInPreOrder(
      [&file](std::size_t level, std::string_view text) { file.WriteTextLine(level, text); });
  file.Commit();
}

}  // namespace

void LoadFromFile(TTreeNodes& nodes, const std::string& path) { LoadFromFile(nodes, path, {}); }

void LoadFromFile(TTreeNodes& nodes, const std::string& path,
                  const std::function<void(std::string_view bytes)>& onRead, TFileStamp* stamp) {
  // The whole text is read before the outline is touched, so that a file
  // that cannot be read leaves the outline as it was.
  TText text;
  {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) FailOpen(path);
    const TFileDescriptor file(fd);
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) FailOpen(path);
    text = ReadText(fd, static_cast<std::size_t>(st.st_size), path);
    if (stamp) *stamp = StampOf(st);
  }
  if (onRead) onRead(std::string_view(text.data.get(), text.length));
  Replace(nodes, std::move(text));
}

void LoadFromBytes(TTreeNodes& nodes, std::string_view bytes) {
  TText text;
  text.data = AllocateBytes(bytes.size());
  text.capacity = text.length = bytes.size();
  if (!bytes.empty()) std::memcpy(text.data.get(), bytes.data(), bytes.size());
  Replace(nodes, std::move(text));
}

void SaveToFile(const TTreeNodes& nodes, const std::string& path, TFileStamp* stamp) {
  AtomicFile file(path);
  try {
    Write(nodes, file, path);
  } catch (...) {
    if (stamp && file.Stamp().known) *stamp = file.Stamp();
    throw;
  }
  if (stamp) *stamp = file.Stamp();
}
