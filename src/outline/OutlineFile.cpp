#include "outline/OutlineFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "outline/AtomicFile.h"

namespace {

[[noreturn]] void FailOpen(const std::string& path) {
  throw EOutlineError("Cannot open file " + path);
}

// Bytes of zero padding after the data, so that the line scan may read a
// whole word at its end.
constexpr std::size_t kPadding = 8;

// Set in the top bit of each byte of word that is zero; bits above the first
// such byte may be set wrongly, the lowest one is always right.
std::uint64_t ZeroBytes(std::uint64_t word) noexcept {
  return (word - 0x0101010101010101ULL) & ~word & 0x8080808080808080ULL;
}

// The position of the first CR, LF or NUL at or after pos.
std::size_t LineEnd(const char* data, std::size_t pos) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    for (;;) {
      std::uint64_t word;
      std::memcpy(&word, data + pos, sizeof word);
      const std::uint64_t ends = ZeroBytes(word) | ZeroBytes(word ^ 0x0D0D0D0D0D0D0D0DULL) |
                                 ZeroBytes(word ^ 0x0A0A0A0A0A0A0A0AULL);
      if (ends) return pos + static_cast<std::size_t>(std::countr_zero(ends) / 8);
      pos += sizeof word;
    }
  } else {
    while (data[pos] != '\r' && data[pos] != '\n' && data[pos] != '\0') ++pos;
    return pos;
  }
}

// Adds one node per line of data to an empty outline. data stays alive in
// the outline's storage, and each node's text points into it. Zero padding
// follows data[size - 1].
void AddLines(TTreeNodes& nodes, const char* data, std::size_t size) {
  if (size == 0) return;
  TTreeNode* last = nullptr;
  std::size_t lastLevel = 0;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t start = pos;
    pos = LineEnd(data, pos);
    const std::size_t end = pos;

    std::size_t text = start;
    while (text < end && (data[text] == '\t' || data[text] == ' ')) ++text;
    const std::size_t level = text - start;
    const std::string_view line(data + text, end - text);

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
                          std::string(line) + "\"");
    }
    last = nodes.AddChildAdopted(parent, line);

    // A NUL ends the text, and so does the end of the data.
    if (data[pos] == '\0') return;
    if (data[pos] == '\r') ++pos;
    if (data[pos] == '\n') ++pos;
    if (data[pos] == '\0') return;
  }
}

// Replaces the outline with the lines of data, the view frozen meanwhile.
void Replace(TTreeNodes& nodes, std::unique_ptr<char[]> data, std::size_t size) {
  nodes.BeginUpdate();
  try {
    nodes.Clear();
    const char* bytes = data.get();
    if (size > 0) nodes.AdoptTextBlock(std::move(data));
    AddLines(nodes, bytes, size);
  } catch (...) {
    nodes.EndUpdate();
    throw;
  }
  nodes.EndUpdate();
}

// Room for size bytes and the zero padding after them.
std::unique_ptr<char[]> AllocateBytes(std::size_t size) {
  std::unique_ptr<char[]> data(new (std::nothrow) char[size + kPadding]);
  if (!data) throw EOutOfResources("Unable to insert an item");
  std::memset(data.get() + size, 0, kPadding);
  return data;
}

}  // namespace

void LoadFromFile(TTreeNodes& nodes, const std::string& path) { LoadFromFile(nodes, path, {}); }

void LoadFromFile(TTreeNodes& nodes, const std::string& path,
                  const std::function<void(std::string_view bytes)>& onRead) {
  // The whole file is read before the outline is touched, so that a file
  // that cannot be read leaves the outline as it was.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) FailOpen(path);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    FailOpen(path);
  }
  std::size_t size = static_cast<std::size_t>(st.st_size);
  std::unique_ptr<char[]> data;
  try {
    data = AllocateBytes(size);
  } catch (...) {
    close(fd);
    throw;
  }
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = read(fd, data.get() + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      close(fd);
      FailOpen(path);
    }
    if (got == 0) break;  // the file shrank meanwhile
    done += static_cast<std::size_t>(got);
  }
  close(fd);
  std::memset(data.get() + done, 0, kPadding);
  if (onRead) onRead(std::string_view(data.get(), done));
  Replace(nodes, std::move(data), done);
}

void LoadFromBytes(TTreeNodes& nodes, std::string_view bytes) {
  std::unique_ptr<char[]> data = AllocateBytes(bytes.size());
  if (!bytes.empty()) std::memcpy(data.get(), bytes.data(), bytes.size());
  Replace(nodes, std::move(data), bytes.size());
}

void SaveToFile(const TTreeNodes& nodes, const std::string& path) {
  AtomicFile file(path);
  file.Open(path);
  std::size_t level = 0;
  for (TTreeNode* node = nodes.GetFirstNode(); node;) {
    file.WriteLine(level, node->Text());
    if (node->GetCount() > 0) {
      node = node->GetItem(0);
      ++level;
      continue;
    }
    while (node && !node->getNextSibling()) {
      node = node->GetParent();
      --level;
    }
    if (node) node = node->getNextSibling();
  }
  file.Commit();
}
