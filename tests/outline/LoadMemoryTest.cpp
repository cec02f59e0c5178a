// What an outline read from a file keeps and what the read looks at: the
// texts and the nodes, not the bytes of the file around them.
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include "ChildProcess.h"
#include "Sanitizers.h"
#include "TempFolder.h"
#include "TreeShape.h"
#include "outline/OutlineFile.h"

using TreeShape::Shape;

namespace {

using namespace std::string_literals;

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Writes head, then up to size bytes in all of filler: a hole in the file
// (it reads as NULs) when filler is empty, else filler over and over.
void WriteFile(const std::string& path, const std::string& head, std::size_t size,
               const std::string& filler = "") {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << head;
    if (!filler.empty()) {
      std::string block;
      while (block.size() < kMiB) block += filler;
      for (std::size_t done = head.size(); done < size; done += block.size())
        out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), size - done)));
    }
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
  }
  if (filler.empty() && truncate(path.c_str(), static_cast<off_t>(size)) != 0)
    throw std::runtime_error("cannot extend " + path);
}

// A chain of lines one level deeper each, with text x: a file of count
// squared over two tabs and few text bytes.
void WriteChain(const std::string& path, std::size_t count) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string line;
  for (std::size_t level = 0; level < count; ++level) {
    line.assign(level, '\t');
    line += "x\r\n";
    out << line;
  }
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// The bytes the process has allocated and not freed.
std::size_t HeldBytes() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

struct MemoryCase {
  const char* name;
  std::function<void(const std::string& path)> write;
  std::size_t size;  // of the file written
  std::function<void(const TTreeNodes& outline)> check;
};

void IsOneEmptyRoot(const TTreeNodes& outline) { EXPECT_EQ(Shape(outline), "\n"); }
void IsThreeLines(const TTreeNodes& outline) { EXPECT_EQ(Shape(outline), "A\n\tB\nC\n"); }

const std::string kLinesThenNul = "A\r\n\tB\r\nC\0"s;
const std::string kJunk = "junk line, not read\r\n\t";

// Both sides of the size up to which a file is read whole.
const MemoryCase kMemoryCases[] = {
    {"16 MiB of NULs", [](const std::string& p) { WriteFile(p, "", 16 * kMiB); }, 16 * kMiB,
     IsOneEmptyRoot},
    {"96 MiB of NULs", [](const std::string& p) { WriteFile(p, "", 96 * kMiB); }, 96 * kMiB,
     IsOneEmptyRoot},
    {"three lines, a NUL and 16 MiB of lines",
     [](const std::string& p) { WriteFile(p, kLinesThenNul, 16 * kMiB, kJunk); }, 16 * kMiB,
     IsThreeLines},
    {"three lines, a NUL and 96 MiB of lines",
     [](const std::string& p) { WriteFile(p, kLinesThenNul, 96 * kMiB, kJunk); }, 96 * kMiB,
     IsThreeLines},
    {"a chain 8000 levels deep: 32 MB of tabs", [](const std::string& p) { WriteChain(p, 8000); },
     8000 * 7999 / 2 + 8000 * 3,
     [](const TTreeNodes& outline) {
       ASSERT_EQ(outline.GetCount(), 8000);
       TTreeNode* deepest = nullptr;
       for (TTreeNode* node = outline.GetFirstNode(); node; node = node->GetNext()) {
         ASSERT_EQ(node->Text(), "x");
         deepest = node;
       }
       EXPECT_EQ(deepest->GetLevel(), 7999);
     }},
};

TEST(LoadMemoryTest, TheOutlineKeepsItsTextsNotTheRestOfTheFile) {
#ifdef KARMOLA_TEST_ASAN
  GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine and has its own heap: "
                  "resident and allocated bytes say nothing about the outline";
#endif
  for (const MemoryCase& c : kMemoryCases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder / "outline.txt";
    c.write(path);
    ASSERT_EQ(std::filesystem::file_size(path), c.size);

    // Freed memory goes back to the system before each count, so that the
    // counts are of what is in use.
    malloc_trim(0);
    const long residentBefore = ResidentKb();
    const std::size_t heldBefore = HeldBytes();
    TTreeNodes outline;
    LoadFromFile(outline, path);
    malloc_trim(0);
    const long residentGrowth = (ResidentKb() - residentBefore) * 1024;
    const std::size_t heldGrowth = HeldBytes() - heldBefore;

    // The file's size would be there if it were kept; a quarter of it is
    // far above what the nodes and their texts take.
    EXPECT_LT(residentGrowth, static_cast<long>(c.size / 4));
    EXPECT_LT(heldGrowth, c.size / 4);
    c.check(outline);
  }
}

// A file whose text memory cannot hold is a file that cannot be opened: the
// outline stays as it was.
TEST(LoadMemoryTest, AFileLargerThanMemoryCanTakeCannotBeOpened) {
#ifdef KARMOLA_TEST_ASAN
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#endif
  TempFolder folder;
  const std::string path = folder / "larger than memory.txt";
  WriteFile(path, "", 2 * kMiB, "line\r\n");
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(1024 * kMiB)), 0);  // then a hole
  const std::string result = InChild([&] {
    const struct rlimit limit = {512 * kMiB, 512 * kMiB};
    if (setrlimit(RLIMIT_AS, &limit) != 0) return std::string("(no limit)");
    TTreeNodes outline;
    TreeShape::Build(outline, "*kept\n\tas it was\n");
    std::string message = "read";
    try {
      LoadFromFile(outline, path);
    } catch (const EOutlineError& e) {
      message = e.what();
    }
    return message + "|" + Shape(outline);
  });
  EXPECT_EQ(result, "Cannot open file " + path + "|*kept\n\tas it was\n");
}

TEST(LoadMemoryTest, ALargeFileIsNotReadFarBeyondItsFirstNul) {
  TempFolder folder;
  const std::string path = folder / "outline.txt";
  struct Case {
    std::string head;
    std::string filler;
  };
  const Case cases[] = {{"", ""}, {kLinesThenNul, kJunk}};
  for (const Case& c : cases) {
    WriteFile(path, c.head, 96 * kMiB, c.filler);
    std::size_t seen = 0;
    std::string text;
    TTreeNodes outline;
    LoadFromFile(outline, path, [&](std::string_view bytes) {
      seen = bytes.size();
      text = bytes.substr(0, bytes.find('\0'));
    });
    EXPECT_EQ(text, c.head.substr(0, c.head.find('\0')));
    EXPECT_LT(seen, 96 * kMiB / 4);
    EXPECT_EQ(Shape(outline), c.head.empty() ? "\n" : "A\n\tB\nC\n");
  }
}

// Lines of different lengths, one longer than a chunk of the read, so that
// lines cross the places where the read goes on with the next chunk.
std::string LongLines(std::size_t size) {
  std::string lines;
  for (std::size_t i = 0; lines.size() < size; ++i) {
    const std::size_t length = i == 3 ? kMiB + 7 : 1 + (i * 7919) % 40000;
    lines.append(length, static_cast<char>('a' + i % 26));
    lines += i % 2 ? "\r\n" : "\n";
  }
  lines.resize(size);
  return lines;
}

// A large file read in chunks: its text ends at a NUL several chunks in, or
// at the end of the file; both read the same as the bytes read from memory.
TEST(LoadMemoryTest, ALargeFileReadInChunksGivesEveryLineWhole) {
  TempFolder folder;
  const std::string path = folder / "outline.txt";
  struct Case {
    const char* name;
    std::string text;
    std::size_t size;
  };
  const Case cases[] = {
      {"a NUL after 5 MiB of lines", LongLines(5 * kMiB + 3), 70 * kMiB},
      {"lines to the end of the file", LongLines(66 * kMiB), 66 * kMiB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(path, c.text, c.size);
    std::string text;
    TTreeNodes outline;
    LoadFromFile(outline, path,
                 [&](std::string_view bytes) { text = bytes.substr(0, bytes.find('\0')); });
    EXPECT_TRUE(text == c.text) << "the bytes read differ from the file's text";
    TTreeNodes fromMemory;
    LoadFromBytes(fromMemory, c.text);
    ASSERT_GT(fromMemory.GetCount(), 100);
    ASSERT_EQ(outline.GetCount(), fromMemory.GetCount());
    for (TTreeNode *a = outline.GetFirstNode(), *b = fromMemory.GetFirstNode(); a && b;
         a = a->GetNext(), b = b->GetNext())
      ASSERT_TRUE(a->Text() == b->Text()) << "node " << b->Text().substr(0, 20);
  }
}

// A file that is mostly tabs: the texts move out of the read buffer, and
// still are the nodes' own, to read and to change in place or not.
TEST(LoadMemoryTest, TextsMovedOutOfTheFileStayTheNodesOwn) {
  std::string file;
  std::string shape;
  const std::size_t depth = 1200;
  for (std::size_t level = 0; level < depth; ++level) {
    const std::string text = level == 600     ? std::string(20000, 'L')
                             : level % 5 == 0 ? ""
                                              : "t" + std::to_string(level) + " ";
    file += std::string(level, level % 3 ? '\t' : ' ') + text + (level % 2 ? "\r" : "\r\n");
    shape += std::string(level, '\t') + text + "\n";
  }
  TempFolder folder;
  const std::string path = folder / "deep.txt";
  // Read to the end; and ended by a line too deep, which keeps the lines
  // before it.
  struct Case {
    std::string bytes;
    std::string error;
  };
  const Case cases[] = {
      {file, ""},
      {file + std::string(depth + 1, '\t') + "too deep\r\n",
       "Invalid level (" + std::to_string(depth + 1) + ") for item \"too deep\""},
  };
  for (const Case& c : cases) {
    WriteBytes(path, c.bytes);
    for (bool fromFile : {true, false}) {
      TTreeNodes outline;
      std::string error;
      try {
        if (fromFile)
          LoadFromFile(outline, path);
        else
          LoadFromBytes(outline, c.bytes);
      } catch (const EOutlineError& e) {
        error = e.what();
      }
      EXPECT_EQ(error, c.error);
      ASSERT_TRUE(Shape(outline) == shape) << "from file " << fromFile;
      // Shorter texts go in place, longer ones elsewhere; the neighbours keep
      // theirs.
      std::string changed;
      int i = 0;
      for (TTreeNode* node = outline.GetFirstNode(); node; node = node->GetNext(), ++i) {
        const std::string text(node->Text());
        EXPECT_EQ(node->FirstByte(), text.empty() ? 0 : static_cast<unsigned char>(text[0]));
        const std::string now = i % 3 == 0   ? text.substr(0, text.size() / 2)
                                : i % 3 == 1 ? text + "+" + text
                                             : text;
        node->SetText(now);
        changed += std::string(static_cast<std::size_t>(node->GetLevel()), '\t') + now + "\n";
      }
      EXPECT_TRUE(Shape(outline) == changed) << "from file " << fromFile;
    }
  }
}

}  // namespace
