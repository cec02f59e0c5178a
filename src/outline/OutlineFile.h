// The outline text file: one line per node, leading tabs give the level,
// CR LF after every line. Errors are raised as EOutlineError with the
// message exactly as shown to the user.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "TreeNodes.h"

// "Cannot open file %s", "Invalid level (%d) for item "%s"",
// "Unable to insert an item".
void LoadFromFile(TTreeNodes& nodes, const std::string& path);
// The same, handing the bytes read to onRead once they are all read and
// before the outline changes (an exception from onRead leaves it as it was).
// They hold the file's whole text, which ends at its first NUL; of the bytes
// after that NUL they may hold some or none: a large file is not read far
// beyond it.
void LoadFromFile(TTreeNodes& nodes, const std::string& path,
                  const std::function<void(std::string_view bytes)>& onRead);

// "Cannot create file %s", "Cannot write file %s". Replaces the target only
// once the whole outline is safely on disk.
void SaveToFile(const TTreeNodes& nodes, const std::string& path);

// Replaces the outline with the outline held in data (the reader's rules).
void LoadFromBytes(TTreeNodes& nodes, std::string_view data);
