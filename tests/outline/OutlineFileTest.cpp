#include "outline/OutlineFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "TreeShape.h"

using TreeShape::Build;
using TreeShape::Shape;

namespace {

using namespace std::string_literals;

struct ReadCase {
  const char* name;
  std::string bytes;
  std::string shape;
  std::string error;  // empty: the read succeeds
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

std::string Repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

const char kFive[] = "A\n\tB\n\t\tC\n\tD\nE\n";

const ReadCase kReads[] = {
    {"empty file", "", "", ""},
    {"crlf", "A\r\n\tB\r\n\t\tC\r\n\tD\r\nE\r\n", kFive, ""},
    {"lf only", "A\n\tB\n\t\tC\n\tD\nE\n", kFive, ""},
    {"cr only", "A\r\tB\r\t\tC\r\tD\rE\r", kFive, ""},
    {"mixed line ends", "A\r\tB\n\t\tC\r\n\tD\rE", kFive, ""},
    {"no line end at the end", "A\r\nB", "A\nB\n", ""},
    {"lf cr gives an empty line", "A\n\rB\n\r", "A\n\nB\n\n", ""},
    {"a second line end at the end", "A\r\n\r\n", "A\n\n", ""},
    {"blank lines become empty roots", "A\r\n\tB\r\n\r\n\tC\r\n", "A\n\tB\n\n\tC\n", ""},
    {"a line of tabs is an empty node", "A\r\n\tB\r\n\t\t\r\n\tC\r\n", "A\n\tB\n\t\t\n\tC\n", ""},
    {"nul ends the text", "A\r\n\tB\0\tC\r\nD\r\n"s, "A\n\tB\n", ""},
    {"nul after a line end", "A\r\n\0B"s, "A\n", ""},
    {"nul first", "\0A"s, "\n", ""},
    {"the first line's indent is dropped", "\t\tA\r\n\tB\r\nC\r\n", "A\n\tB\nC\n", ""},
    {"spaces and tabs each count", "A\r\n B\r\n\t C\r\n  D\r\n", "A\n\tB\n\t\tC\n\t\tD\n", ""},
    {"back up several levels", "A\n\tB\n\t\tC\n\t\t\tD\nE\n\tF\n",
     "A\n\tB\n\t\tC\n\t\t\tD\nE\n\tF\n", ""},
    {"trailing spaces and tabs are kept", "A \t\r\n\tB  \r\n", "A \t\n\tB  \n", ""},
    {"byte order mark is text",
     "\xEF\xBB\xBF"
     "A\r\n\tB\r\n",
     "\xEF\xBB\xBF"
     "A\n\tB\n",
     ""},
    {"high bytes pass", "\xCF\xF0\xE8\r\n\t\xFF\x80\r\n", "\xCF\xF0\xE8\n\t\xFF\x80\n", ""},
    {"spaces too deep", "A\r\n    B\r\n", "A\n", "Invalid level (4) for item \"B\""},
    {"two levels too deep keeps what came before", "A\r\n\tB\r\n\t\t\tC \r\nD\r\n", "A\n\tB\n",
     "Invalid level (3) for item \"C \""},
    {"too deep after an indented first line", "\t\tA\r\n\t\tB\r\n", "A\n",
     "Invalid level (2) for item \"B\""},
    {"too deep empty item", "A\r\n\t\t\r\n", "A\n", "Invalid level (2) for item \"\""},
    {"percent signs come out as they are", "%s\r\n\t\t%d %s\r\n", "%s\n",
     "Invalid level (2) for item \"%d %s\""},
    // A line of any length is quoted by at most 256 bytes, cut where no
    // UTF-8 letter is split.
    {"a line of 256 bytes is quoted whole", "A\r\n\t\t" + std::string(256, 'x') + "\r\n", "A\n",
     "Invalid level (2) for item \"" + std::string(256, 'x') + "\""},
    {"a longer line is quoted by its start", "A\r\n\t\t" + std::string(4 << 20, 'x') + "\r\n",
     "A\n", "Invalid level (2) for item \"" + std::string(256, 'x') + "...\""},
    {"the cut keeps UTF-8 letters whole", "A\r\n\t\ta" + Repeated("Ж", 400), "A\n",
     "Invalid level (2) for item \"a" + Repeated("Ж", 127) + "...\""},
};

class ReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadTest, ReadsTheLinesIntoTheOutline) {
  const ReadCase& c = GetParam();
  TempFolder folder;
  const std::string path = folder / "outline.txt";
  WriteBytes(path, c.bytes);
  TTreeNodes outline;
  Build(outline, "*old\n\tnodes\n");
  std::string error;
  try {
    LoadFromFile(outline, path);
  } catch (const EOutlineError& e) {
    error = e.what();
  }
  EXPECT_EQ(error, c.error);
  EXPECT_EQ(Shape(outline), c.shape);
  EXPECT_EQ(outline.GetSelection(), nullptr);
  EXPECT_FALSE(outline.IsUpdating());  // ended also after an error
  // Reading the same bytes from memory gives the same.
  TTreeNodes again;
  try {
    LoadFromBytes(again, c.bytes);
  } catch (const EOutlineError&) {
  }
  EXPECT_EQ(Shape(again), c.shape);
}

INSTANTIATE_TEST_SUITE_P(Lines, ReadTest, testing::ValuesIn(kReads),
                         [](const testing::TestParamInfo<ReadCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// Counts the freezes a read makes.
class FreezeCounter : public TTreeObserver {
 public:
  int begun = 0, ended = 0, inserted = 0, frozenInserts = 0;
  TTreeNodes* outline = nullptr;
  void NodeAboutToBeInserted(TTreeNode*, int) override {}
  void NodeInserted(TTreeNode*) override {
    ++inserted;
    if (outline->IsUpdating()) ++frozenInserts;
  }
  void NodeAboutToBeRemoved(TTreeNode*) override {}
  void NodeRemoved(TTreeNode*, int) override {}
  void NodeAboutToBeMoved(TTreeNode*, TTreeNode*, int) override {}
  void NodeMoved(TTreeNode*) override {}
  void TextChanged(TTreeNode*) override {}
  void ExpandedChanged(TTreeNode*) override {}
  void SelectionChanged(TTreeNode*, TTreeNode*) override {}
  void AboutToBeCleared() override {}
  void Cleared() override {}
  void UpdateBegun() override { ++begun; }
  void UpdateEnded() override { ++ended; }
};

TEST(ReadFreezeTest, TheViewIsFrozenOnceForTheWholeRead) {
  for (const char* bytes : {"A\r\n\tB\r\nC\r\n", "A\r\n\t\tB\r\n"}) {
    TTreeNodes outline;
    FreezeCounter counter;
    counter.outline = &outline;
    outline.AddObserver(&counter);
    try {
      LoadFromBytes(outline, bytes);
    } catch (const EOutlineError&) {
    }
    EXPECT_EQ(counter.begun, 1) << bytes;
    EXPECT_EQ(counter.ended, 1) << bytes;
    EXPECT_GT(counter.inserted, 0);
    EXPECT_EQ(counter.frozenInserts, counter.inserted);
  }
}

TEST(ReadErrorsTest, AFileThatCannotBeOpenedLeavesTheOutline) {
  TempFolder folder;
  const std::string cases[] = {folder / "missing %s %d.txt", folder.Path(), ""};
  for (const std::string& path : cases) {
    TTreeNodes outline;
    Build(outline, "*A\n\tB\n");
    try {
      LoadFromFile(outline, path);
      ADD_FAILURE() << path << " was read";
    } catch (const EOutlineError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot open file " + path);
    }
    EXPECT_EQ(Shape(outline), "*A\n\tB\n");
  }
}

// Files of /proc report a size of 0 and hold more: they are read to their
// end, a small one and one of megabytes.
TEST(ReadTest, AFileThatReportsNoSizeIsReadToItsEnd) {
  for (const std::string path : {"/proc/self/mountinfo", "/proc/kallsyms"}) {
    SCOPED_TRACE(path);
    const std::string bytes = ReadBytes(path);
    if (bytes == "(missing)" || bytes.empty()) continue;
    TTreeNodes outline, expected;
    LoadFromFile(outline, path);
    ASSERT_EQ(ReadBytes(path), bytes) << "the file changed meanwhile";
    LoadFromBytes(expected, bytes);
    EXPECT_GT(outline.GetCount(), 0);
    EXPECT_TRUE(Shape(outline) == Shape(expected));
  }
}

TEST(ReadErrorsTest, NodesBeyondTheStoreStopTheReadWithWhatCameBefore) {
  TTreeNodes outline;
  outline.SetNodeLimit(2);
  try {
    LoadFromBytes(outline, "A\r\n\tB\r\nC\r\n");
    ADD_FAILURE() << "read all";
  } catch (const EOutOfResources& e) {
    EXPECT_STREQ(e.what(), "Unable to insert an item");
  }
  EXPECT_EQ(Shape(outline), "A\n\tB\n");
  EXPECT_FALSE(outline.IsUpdating());
}

TEST(WriteTest, WritesOneLinePerNodeWithTabsAndCrLf) {
  struct Case {
    std::string shape;
    std::string bytes;
  };
  const Case cases[] = {
      {"", ""},
      {kFive, "A\r\n\tB\r\n\t\tC\r\n\tD\r\nE\r\n"},
      {"*+A\n\t\n\t+B\n\t\t\xCF\xF0\xE8 %s\n", "A\r\n\t\r\n\tB\r\n\t\t\xCF\xF0\xE8 %s\r\n"},
      {"\n\n", "\r\n\r\n"},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    TTreeNodes outline;
    Build(outline, c.shape);
    const std::string path = folder / "out.txt";
    SaveToFile(outline, path);
    EXPECT_EQ(ReadBytes(path), c.bytes) << c.shape;
    EXPECT_EQ(Shape(outline), c.shape);  // saving changes nothing
  }
  EXPECT_EQ(folder.Listing(), "out.txt\n");
}

// The writer puts short lines together in a buffer of 256 KiB and writes
// the others piece by piece, full buffers of a large file from a thread of
// their own, a few at a time; each case puts one line at or across a limit
// of that: its depth, its length, the room left in the buffer when it comes.
constexpr std::size_t kWriteBuffer = std::size_t{256} * 1024;
constexpr std::size_t kAtTheStart = ~std::size_t{0};

struct LineCase {
  const char* name;
  std::size_t depth;
  std::size_t length;  // of the text
  std::size_t room;    // left in the buffer where the line starts, or kAtTheStart
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// Where a case gives the room, its line of depth 2 and 40 bytes takes 44
// bytes with the CR LF.
const LineCase kLines[] = {
    {"depth 8 text 64", 8, 64, kAtTheStart},
    {"depth 9 text 64", 9, 64, kAtTheStart},
    {"depth 8 text 65", 8, 65, kAtTheStart},
    {"depth 9 text 65", 9, 65, kAtTheStart},
    {"depth 0 text 65", 0, 65, kAtTheStart},
    {"depth 9 empty text", 9, 0, kAtTheStart},
    {"depth 40 text 10", 40, 10, kAtTheStart},
    {"room for the line and 16 more", 2, 40, 44 + 16},
    {"room for the line and 15 more", 2, 40, 44 + 15},
    {"room for the line exactly", 2, 40, 44},
    {"room for all but the LF", 2, 40, 43},
    {"room for all but the line end", 2, 40, 42},
    {"room for some of the text", 2, 40, 22},
    {"room for one tab", 2, 40, 1},
    {"a full buffer", 2, 40, 0},
    {"a short line in the last bytes", 0, 1, 3},
    {"tabs of a depth 12 line across", 12, 64, 5},
    {"text 65 across", 0, 65, 30},
    {"text of the buffer less one", 3, kWriteBuffer - 1, kAtTheStart},
    {"text of the buffer", 3, kWriteBuffer, kAtTheStart},
    {"text longer than the buffer", 9, 300000, kAtTheStart},
    {"text longer than the buffer after others", 1, 300000, 100},
    {"text of two buffers and more", 0, 2 * kWriteBuffer + 3, 7},
    {"text of more buffers than are written at once", 2, 9 * kWriteBuffer + 5, 11},
};

class WriteLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(WriteLineTest, EveryLineIsItsTabsTextAndCrLf) {
  const LineCase& c = GetParam();
  struct Line {
    std::size_t depth;
    std::string text;
  };
  std::vector<Line> lines;
  std::size_t bytes = 0;
  auto add = [&](std::size_t depth, std::size_t length) {
    std::string text(length, 'x');
    for (std::size_t i = 0; i < length; ++i)
      text[i] = static_cast<char>('!' + (lines.size() * 7 + i) % 90);
    bytes += depth + length + 2;
    lines.push_back({depth, std::move(text)});
  };
  // Parents for the line, then siblings before it until the room left is
  // the one asked for; lines after it at its depth and at the root.
  for (std::size_t depth = 0; depth < c.depth; ++depth) add(depth, 1);
  if (c.room != kAtTheStart) {
    ASSERT_LE(bytes + c.room, kWriteBuffer);
    for (std::size_t fill = kWriteBuffer - c.room - bytes; fill > 0;) {
      const std::size_t least = c.depth + 2, most = c.depth + 66;
      ASSERT_GE(fill, least);
      const std::size_t size = fill <= most ? fill : std::min(most, fill - least);
      add(c.depth, size - least);
      fill -= size;
    }
    ASSERT_EQ(bytes, kWriteBuffer - c.room);
  }
  add(c.depth, c.length);
  add(c.depth, 3);
  add(0, 64);
  add(0, 0);

  TTreeNodes outline;
  std::vector<TTreeNode*> parents;
  std::string expected;
  for (const Line& line : lines) {
    parents.resize(line.depth);
    parents.push_back(outline.AddChild(line.depth ? parents.back() : nullptr, line.text));
    expected += std::string(line.depth, '\t') + line.text + "\r\n";
  }
  TempFolder folder;
  const std::string path = folder / "lines.txt";
  SaveToFile(outline, path);
  const std::string written = ReadBytes(path);
  const std::size_t same = static_cast<std::size_t>(
      std::mismatch(written.begin(), written.begin() + std::min(written.size(), expected.size()),
                    expected.begin())
          .first -
      written.begin());
  EXPECT_TRUE(written == expected) << written.size() << " bytes written, " << expected.size()
                                   << " expected; the first " << same << " are the same";
}

INSTANTIATE_TEST_SUITE_P(Limits, WriteLineTest, testing::ValuesIn(kLines),
                         [](const testing::TestParamInfo<LineCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

TEST(WriteErrorsTest, AFileThatCannotBeCreatedRaisesWithThePathUnchanged) {
  TempFolder folder;
  const std::string cases[] = {folder / "no such folder %s/x.txt", folder.Path(), ""};
  TTreeNodes outline;
  Build(outline, "A\n");
  for (const std::string& path : cases) {
    try {
      SaveToFile(outline, path);
      ADD_FAILURE() << path << " was written";
    } catch (const EOutlineError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot create file " + path);
    }
  }
  EXPECT_EQ(folder.Listing(), "");
}

// The writer moves a short text in one copy of fixed size, reading past the
// text's end into the storage after it: texts that end their storage, of
// every short length, come out whole and nothing after them does. (Under
// the sanitizers, a read beyond the storage fails here.)
TEST(WriteTest, TextsAtTheEndOfTheirStorageAreWrittenWhole) {
  TempFolder folder;
  const std::string path = folder / "ends.txt";
  for (std::size_t length = 1; length <= kTextReadAhead + 1; ++length) {
    SCOPED_TRACE(length);
    // Copied texts filling several blocks of the outline's text storage;
    // texts shortened in place; and a file's last line without a line end,
    // whose text ends the bytes read.
    TTreeNodes copied;
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
      const std::string text(length, static_cast<char>('a' + i % 26));
      copied.AddChild(nullptr, text);
      expected += text + "\r\n";
    }
    SaveToFile(copied, path);
    EXPECT_TRUE(ReadBytes(path) == expected);

    TTreeNodes shortened;
    LoadFromBytes(shortened, std::string(length + 5, 'z') + "\r\n\t" + std::string(length, 'y'));
    shortened.GetFirstNode()->SetText(std::string(length, 'x'));
    SaveToFile(shortened, path);
    EXPECT_EQ(ReadBytes(path),
              std::string(length, 'x') + "\r\n\t" + std::string(length, 'y') + "\r\n");
  }
}

// Any outline without texts that begin with a space or a tab, or hold a line
// end or NUL, comes back from its file exactly.
TEST(RoundTripTest, RandomOutlinesComeBackAsTheyWere) {
  std::mt19937 random(20261222);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  TempFolder folder;
  const std::string path = folder / "round trip.txt";
  for (int round = 0; round < 60; ++round) {
    TTreeNodes outline;
    const int size = pick(3) == 0 ? pick(4) : pick(400);
    std::vector<TTreeNode*> path_;  // the last node at each level
    for (int i = 0; i < size; ++i) {
      const int level = path_.empty() ? 0 : pick(static_cast<int>(path_.size()) + 1);
      std::string text;
      for (int n = pick(4) == 0 ? 0 : pick(30); n > 0; --n) {
        char c = static_cast<char>(pick(256));
        while (c == '\r' || c == '\n' || c == '\0' || (text.empty() && (c == ' ' || c == '\t')))
          c = static_cast<char>(pick(256));
        text += c;
      }
      path_.resize(static_cast<std::size_t>(level));
      path_.push_back(outline.AddChild(level ? path_.back() : nullptr, text));
    }
    SaveToFile(outline, path);
    TTreeNodes back;
    LoadFromFile(back, path);
    ASSERT_EQ(Shape(back), Shape(outline)) << "round " << round;
  }
}

}  // namespace
