/*
 * Generates outline text, one tab-indented line per node, and keeps it in files until the process
 * exits. The generator is seeded with the node count, so adding or reordering draws changes the
 * text. A path request writes its file once, then answers from a map.
 */
#include "GeneratedOutline.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>

namespace {

const char kLatin[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

std::string& ScratchFolder() {
  static std::string folder = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "bench-outline-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    // A second static, complete before atexit is called, so it is still alive when the handler
    // runs; folder is destroyed earlier.
    static const std::string removeAtExit = pattern;
    std::atexit([] { std::filesystem::remove_all(removeAtExit); });
    return pattern;
  }();
  return folder;
}

}  // namespace

std::string GeneratedOutlineFile(int nodeCount) {
  std::mt19937 random(static_cast<unsigned>(nodeCount));
  std::string file;
  file.reserve(static_cast<std::size_t>(nodeCount) * 32);
  int level = 0;
  for (int i = 0; i < nodeCount; ++i) {
    // Down one level, stay, or back up, mostly to a level near the roots.
    const unsigned step = random() % 100;
    if (i == 0) {
      level = 0;
    } else if (step < 35) {
      level = std::min(level + 1, 7);
    } else if (step >= 70) {
      // Halving pulls towards the roots: from level 7 the draw is 0 to 7, giving 0 to 3.
      level = static_cast<int>(random() % static_cast<unsigned>(level + 1)) / 2;
    }
    file.append(static_cast<std::size_t>(level), '\t');
    const std::size_t length = random() % 3 == 0 ? 5 + random() % 56 : 5 + random() % 40;
    if (random() % 5 == 0) {
      // Cyrillic: two bytes a letter, with a space now and then.
      for (std::size_t n = 0; n + 1 < length; n += 2) {
        const unsigned letter = random() % 32;
        file += static_cast<char>(letter < 16 ? 0xD0 : 0xD1);
        file += static_cast<char>(letter < 16 ? 0xB0 + letter : 0x80 + letter - 16);
      }
      if (length % 2) file += '.';
    } else {
      // The first character is never a space, which would blend into the indentation.
      for (std::size_t n = 0; n < length; ++n)
        file += n > 0 && random() % 6 == 0 ? ' ' : kLatin[random() % (sizeof kLatin - 1)];
    }
    file += "\r\n";
  }
  return file;
}

const std::string& GeneratedOutlinePath(int nodeCount) {
  static std::map<int, std::string> paths;
  auto found = paths.find(nodeCount);
  if (found != paths.end()) return found->second;
  const std::string path = ScratchFolder() + "/outline-" + std::to_string(nodeCount) + ".txt";
  std::ofstream(path, std::ios::binary) << GeneratedOutlineFile(nodeCount);
  // Map references survive later insertions, so callers may keep the result.
  return paths[nodeCount] = path;
}

std::string ScratchPath(const std::string& name) { return ScratchFolder() + "/" + name; }
