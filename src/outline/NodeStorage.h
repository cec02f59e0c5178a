// The storage of one outline's nodes: nodes live in a slab of blocks, child
// lists in arrays of power-of-two sizes (the short ones pooled) and texts in
// large text blocks, all owned by the outline. Adding a node costs no heap
// allocation of its own, and Clear drops whole blocks. Private to
// TreeNodes.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "outline/TreeNodes.h"

static_assert(std::is_trivially_destructible_v<TTreeNode>,
              "node slots are reused and dropped without running destructors");
static_assert(sizeof(void*) != 8 || sizeof(TTreeNode) == 48,
              "a node's size is most of an outline's memory: keep it at 48 bytes");

// The hidden parent of the roots. The only node without a parent, and the
// only one that knows its outline: a node finds it by climbing up.
class TTreeRoot final : public TTreeNode {
 public:
  // Always expanded: the roots are always visible.
  explicit TTreeRoot(TTreeNodes* outline) noexcept : owner(outline) { m_expanded = true; }
  TTreeNodes* const owner;
};

struct TTreeNodes::Storage {
  // A node slot on the free list.
  struct FreeSlot {
    FreeSlot* next;
  };

  // Child arrays of 2^k slots for k below kPooledClasses come from array
  // blocks and go back to a free list per size. Larger ones, of
  // kCountedCapacity slots and more, are heap arrays that carry behind their
  // slots one 32-bit entry a slot: the Fenwick tree over the children's
  // visible rows (entry k - 1 holds the rows of children k - (k & -k) to
  // k - 1). So only a parent with many children pays for it, 4 bytes a slot,
  // and finding it is pointer arithmetic.
  static constexpr unsigned kPooledClasses = 5;
  static constexpr std::uint32_t kCountedCapacity = std::uint32_t{1} << kPooledClasses;
  static constexpr std::size_t kArrayBlockSlots = std::size_t{1} << 16;
  static constexpr std::size_t kTextBlockBytes = std::size_t{1} << 16;
  static constexpr std::size_t kMaxNodeBlock = std::size_t{1} << 16;

  std::vector<std::unique_ptr<std::byte[]>> nodeBlocks;
  std::byte* nodeCursor = nullptr;
  std::size_t nodesLeft = 0;
  std::size_t nextNodeBlock = 64;
  FreeSlot* freeNodes = nullptr;

  std::vector<std::unique_ptr<TTreeNode*[]>> arrayBlocks;
  TTreeNode** arrayCursor = nullptr;
  std::size_t arraySlotsLeft = 0;
  TTreeNode** freeArrays[kPooledClasses] = {};
  std::unordered_set<TTreeNode**> bigArrays;

  std::vector<std::unique_ptr<char[]>> textBlocks;
  char* textCursor = nullptr;
  std::size_t textLeft = 0;

  TTreeRoot root;

  explicit Storage(TTreeNodes* outline) noexcept : root(outline) {}
  Storage(const Storage&) = delete;
  Storage& operator=(const Storage&) = delete;
  ~Storage() { DropBigArrays(); }

  void DropBigArrays() noexcept {
    for (TTreeNode** array : bigArrays) ::operator delete(array);
    bigArrays.clear();
  }

  static std::uint32_t* RowTree(TTreeNode** array, std::uint32_t capacity) noexcept {
    return reinterpret_cast<std::uint32_t*>(array + capacity);
  }
  static const std::uint32_t* RowTree(TTreeNode* const* array, std::uint32_t capacity) noexcept {
    return reinterpret_cast<const std::uint32_t*>(array + capacity);
  }

  // Everything but the hidden root goes; the blocks of the first sizes are
  // not kept for reuse, so that a cleared outline gives its memory back.
  void Reset() noexcept {
    DropBigArrays();
    nodeBlocks.clear();
    nodeCursor = nullptr;
    nodesLeft = 0;
    nextNodeBlock = 64;
    freeNodes = nullptr;
    arrayBlocks.clear();
    arrayCursor = nullptr;
    arraySlotsLeft = 0;
    for (auto& list : freeArrays) list = nullptr;
    textBlocks.clear();
    textCursor = nullptr;
    textLeft = 0;
  }

  void* AllocateNodeSlot() {
    if (freeNodes) {
      FreeSlot* slot = freeNodes;
      freeNodes = slot->next;
      return slot;
    }
    if (nodesLeft == 0) {
      std::unique_ptr<std::byte[]> block(new std::byte[nextNodeBlock * sizeof(TTreeNode)]);
      nodeBlocks.reserve(nodeBlocks.size() + 1);
      nodeCursor = block.get();
      nodesLeft = nextNodeBlock;
      nodeBlocks.push_back(std::move(block));
      if (nextNodeBlock < kMaxNodeBlock) nextNodeBlock *= 2;
    }
    void* slot = nodeCursor;
    nodeCursor += sizeof(TTreeNode);
    --nodesLeft;
    return slot;
  }

  void ReleaseNodeSlot(void* slot) noexcept { freeNodes = new (slot) FreeSlot{freeNodes}; }

  static unsigned ClassOf(std::size_t slots) noexcept {
    unsigned k = 0;
    while ((std::size_t{1} << k) < slots) ++k;
    return k;
  }

  TTreeNode** AllocateArray(std::size_t slots) {
    const unsigned k = ClassOf(slots);
    if (k >= kPooledClasses) {
      bigArrays.reserve(bigArrays.size() + 1);
      const std::size_t slotBytes = sizeof(TTreeNode*) + sizeof(std::uint32_t);
      TTreeNode** array = static_cast<TTreeNode**>(::operator new(slotBytes << k));
      bigArrays.insert(array);
      return array;
    }
    if (TTreeNode** array = freeArrays[k]) {
      std::memcpy(&freeArrays[k], array, sizeof(TTreeNode**));
      return array;
    }
    const std::size_t size = std::size_t{1} << k;
    if (arraySlotsLeft < size) {
      std::unique_ptr<TTreeNode*[]> block(new TTreeNode*[kArrayBlockSlots]);
      arrayBlocks.reserve(arrayBlocks.size() + 1);
      // The rest of the old block is not wasted: it is cut into free arrays.
      while (arraySlotsLeft > 0) {
        unsigned j = 0;
        while ((std::size_t{2} << j) <= arraySlotsLeft) ++j;
        ReleaseArray(arrayCursor, std::size_t{1} << j);
        arrayCursor += std::size_t{1} << j;
        arraySlotsLeft -= std::size_t{1} << j;
      }
      arrayCursor = block.get();
      arraySlotsLeft = kArrayBlockSlots;
      arrayBlocks.push_back(std::move(block));
    }
    TTreeNode** array = arrayCursor;
    arrayCursor += size;
    arraySlotsLeft -= size;
    return array;
  }

  // capacity is the size the array was allocated with (a power of two).
  void ReleaseArray(TTreeNode** array, std::size_t capacity) noexcept {
    if (!array) return;
    const unsigned k = ClassOf(capacity);
    if (k >= kPooledClasses) {
      bigArrays.erase(array);
      ::operator delete(array);
      return;
    }
    std::memcpy(array, &freeArrays[k], sizeof(TTreeNode**));
    freeArrays[k] = array;
  }

  // Each block has kTextReadAhead bytes of slack after it (TreeNodes.h).
  char* AllocateText(std::size_t size) {
    if (size > kTextBlockBytes / 4) {
      std::unique_ptr<char[]> block(new char[size + kTextReadAhead]);
      textBlocks.reserve(textBlocks.size() + 1);
      char* text = block.get();
      textBlocks.push_back(std::move(block));
      return text;
    }
    if (textLeft < size) {
      std::unique_ptr<char[]> block(new char[kTextBlockBytes + kTextReadAhead]);
      textBlocks.reserve(textBlocks.size() + 1);
      textCursor = block.get();
      textLeft = kTextBlockBytes;
      textBlocks.push_back(std::move(block));
    }
    char* text = textCursor;
    textCursor += size;
    textLeft -= size;
    return text;
  }
};
