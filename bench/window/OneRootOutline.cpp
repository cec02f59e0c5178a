/*
 * Builds the benchmark's input texts in memory, writes them to scratch files and hands back their
 * paths. An outline is a root line, a generated body pushed one level deeper, and a removable
 * branch. That branch can also be built directly as tree nodes from the same text helpers, so a
 * deleted one can be put back to match the file. Paths are remembered per size or kind, so asking
 * again writes nothing.
 */
#include "window/OneRootOutline.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <stdexcept>

#include "outline/GeneratedOutline.h"
#include "outline/TreeNodes.h"

namespace {

constexpr int kMaxLevel = 7;  // depth 8
constexpr int kLeavesPerGroup = 99;
const char kRootText[] = "Все заметки";
const char kBranchText[] = "Ветка для удаления";

int Groups(int nodeCount) { return nodeCount / 1000; }
std::string GroupText(int i) { return "Группа " + std::to_string(i); }
std::string LeafText(int i) { return "leaf note number " + std::to_string(i); }

void Line(std::string& file, int level, const std::string& text) {
  file.append(static_cast<std::size_t>(level), '\t');
  file += text;
  file += "\r\n";
}

}  // namespace

// Each group counts itself and its 99 leaves: 10,000 nodes give 1 + 10 * 100 = 1,001.
int BranchNodes(int nodeCount) { return 1 + Groups(nodeCount) * (1 + kLeavesPerGroup); }

std::string OneRootOutlineFile(int nodeCount) {
  if (nodeCount % 1000 != 0 || nodeCount < 1000)
    throw std::invalid_argument("the outline size must be a multiple of 1,000");
  // What the root and the branch leave over: 10,000 - 1 - 1,001 = 8,998 nodes.
  const std::string body = GeneratedOutlineFile(nodeCount - 1 - BranchNodes(nodeCount));
  std::string file;
  // 24 bytes fit a leaf line with a two-digit number: 3 tabs, 19 characters, CR LF.
  file.reserve(body.size() + body.size() / 20 +
               static_cast<std::size_t>(BranchNodes(nodeCount)) * 24);
  Line(file, 0, kRootText);
  // One level deeper, the deepest level staying where it was: a line never
  // goes more than one level below the line before it.
  std::size_t at = 0;
  while (at < body.size()) {
    // Every body line must end in '\n': without one, npos + 1 wraps to 0 and the loop would start
    // over.
    const std::size_t end = body.find('\n', at) + 1;
    const std::size_t tabs = body.find_first_not_of('\t', at) - at;
    // A level 6 line and its level 7 child both land on level 7 and become siblings; the node
    // count stays the same.
    file.append(std::min<std::size_t>(tabs + 1, kMaxLevel), '\t');
    file.append(body, at + tabs, end - at - tabs);
    at = end;
  }
  Line(file, 1, kBranchText);
  for (int g = 0; g < Groups(nodeCount); ++g) {
    Line(file, 2, GroupText(g));
    for (int l = 0; l < kLeavesPerGroup; ++l) Line(file, 3, LeafText(l));
  }
  return file;
}

// nodeCount must be the size of the loaded outline, or the restored branch differs in size from
// the deleted one.
TTreeNode* AddBranch(TTreeNodes& nodes, TTreeNode* root, int nodeCount) {
  nodes.BeginUpdate();
  TTreeNode* branch = nodes.AddChild(root, kBranchText);
  for (int g = 0; g < Groups(nodeCount); ++g) {
    TTreeNode* group = nodes.AddChild(branch, GroupText(g));
    for (int l = 0; l < kLeavesPerGroup; ++l) nodes.AddChild(group, LeafText(l));
  }
  nodes.EndUpdate();
  return branch;
}

const std::string& OneRootOutlinePath(int nodeCount) {
  static std::map<int, std::string> paths;
  auto found = paths.find(nodeCount);
  if (found != paths.end()) return found->second;
  const std::string path = ScratchPath("one-root-" + std::to_string(nodeCount) + ".txt");
  // The temporary stream closes at the end of this statement, so the file is complete before its
  // path is remembered.
  std::ofstream(path, std::ios::binary) << OneRootOutlineFile(nodeCount);
  return paths[nodeCount] = path;
}

const std::string& LongLinePath(const std::string& kind) {
  static std::map<std::string, std::string> paths;
  auto found = paths.find(kind);
  if (found != paths.end()) return found->second;
  constexpr std::size_t kBytes = 200'000'000;
  std::string line;
  line.reserve(kBytes + 2);
  // A fixed seed makes the bytes the same in every run; it must not be zero, since these shifts
  // and XORs would then yield only zeros.
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  if (kind == "letter") {
    line.assign(kBytes, 'a');
  } else if (kind == "words") {
    while (line.size() < kBytes) {
      const std::uint64_t r = next();
      const int length = 1 + static_cast<int>(r % 10);
      for (int i = 0; i < length; ++i) line += static_cast<char>('a' + (r >> (8 + 4 * i)) % 26);
      line += ' ';
    }
  } else if (kind == "cyrillic") {
    while (line.size() < kBytes) {
      const std::uint64_t r = next();
      const int length = 1 + static_cast<int>(r % 10);
      for (int i = 0; i < length; ++i) {
        const unsigned letter = (r >> (8 + 5 * i)) % 32;  // а..я
        line += static_cast<char>(letter < 16 ? 0xD0 : 0xD1);
        // Letters 0 to 15 follow lead byte D0, the rest D1: 15 gives D0 BF, 16 gives D1 80.
        line += static_cast<char>(letter < 16 ? 0xB0 + letter : 0x80 + letter - 16);
      }
      line += ' ';
    }
  } else if (kind == "random") {
    while (line.size() < kBytes) {
      const auto byte = static_cast<char>(next() >> 56);
      // No line end, no NUL (which would end the text), and no tab or space
      // first (which would make a level).
      if (byte == '\r' || byte == '\n' || byte == '\0') continue;
      if (line.empty() && (byte == '\t' || byte == ' ')) continue;
      line += byte;
    }
  } else {
    throw std::invalid_argument("unknown long-line kind " + kind);
  }
  // The word loops can overshoot by part of a word; this cuts every kind to the same length.
  line.resize(kBytes);
  // A letter cut in two at the end would make the file invalid UTF-8.
  if (kind == "cyrillic" && (line.back() == '\xD0' || line.back() == '\xD1')) line.back() = ' ';
  line += "\r\n";
  const std::string path = ScratchPath("long-line-" + kind + ".txt");
  std::ofstream(path, std::ios::binary) << line;
  return paths[kind] = path;
}
