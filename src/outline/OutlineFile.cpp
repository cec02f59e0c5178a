#include "outline/OutlineFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "outline/AtomicFile.h"

namespace {

[[noreturn]] void FailOpen(const std::string& path) {
  throw EOutlineError("Cannot open file " + path);
}

bool EndsText(char c) noexcept { return c == '\r' || c == '\n' || c == '\0'; }

// Adds one node per line of data to an empty outline. data stays alive in
// the outline's storage, and each node's text points into it.
void AddLines(TTreeNodes& nodes, const char* data, std::size_t size) {
  if (size == 0) return;
  TTreeNode* last = nullptr;
  std::size_t lastLevel = 0;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t start = pos;
    while (pos < size && !EndsText(data[pos])) ++pos;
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

    if (pos < size && data[pos] == '\0') return;
    if (pos < size && data[pos] == '\r') ++pos;
    if (pos < size && data[pos] == '\n') ++pos;
    if (pos == size || data[pos] == '\0') return;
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

std::unique_ptr<char[]> AllocateBytes(std::size_t size) {
  std::unique_ptr<char[]> data(new (std::nothrow) char[size > 0 ? size : 1]);
  if (!data) throw EOutOfResources("Unable to insert an item");
  return data;
}

}  // namespace

void LoadFromFile(TTreeNodes& nodes, const std::string& path) {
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
    file.WriteRepeated('\t', level);
    file.Write(node->Text());
    file.Write("\r\n");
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
