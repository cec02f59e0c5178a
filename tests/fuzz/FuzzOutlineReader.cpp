// Feeds arbitrary bytes to the outline reader. Besides not crashing, every
// read must leave a well-formed outline whose own file reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "outline/OutlineFile.h"
#include "outline/TreeNodes.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// The bytes the writer would produce for the outline.
std::string FileOf(const TTreeNodes& outline) {
  std::string bytes;
  for (TTreeNode* node = outline.GetFirstNode(); node; node = node->GetNext()) {
    bytes.append(static_cast<std::size_t>(node->GetLevel()), '\t');
    bytes.append(node->Text());
    bytes += "\r\n";
  }
  return bytes;
}

void CheckShape(TTreeNodes& outline) {
  int index = 0;
  for (TTreeNode* node = outline.GetFirstNode(); node; node = node->GetNext(), ++index) {
    Check(outline.GetNodeFromIndex(index) == node);
    TTreeNode* parent = node->GetParent();
    Check((parent ? parent->GetItem(node->Index()) : outline.Root(node->Index())) == node);
    Check(!node->GetExpanded());
    const std::string_view text = node->Text();
    Check(text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos);
    Check(text.empty() || (text[0] != ' ' && text[0] != '\t'));
  }
  Check(index == outline.GetCount());
  Check(outline.GetSelection() == nullptr && !outline.IsUpdating());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TTreeNodes outline;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  bool failed = false;
  try {
    LoadFromBytes(outline, bytes);
  } catch (const EOutlineError& error) {
    failed = true;
    Check(std::string(error.what()).rfind("Invalid level (", 0) == 0);
  }
  CheckShape(outline);
  const std::string file = FileOf(outline);
  TTreeNodes again;
  LoadFromBytes(again, file);  // a written file always reads
  Check(FileOf(again) == file);
  (void)failed;
  return 0;
}
