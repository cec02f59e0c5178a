// The outline text file: one line per node, leading tabs give the level,
// CR LF after every line. Errors are raised as EOutlineError with the
// message exactly as shown to the user.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "FileStamp.h"
#include "TreeNodes.h"

// "Cannot open file %s" (also for a file too large to be held in memory),
// "Invalid level (%d) for item "%s"" (a long line quoted by its start only),
// "Unable to insert an item". The file is read to its end, whatever size it
// reports.
void LoadFromFile(TTreeNodes& nodes, const std::string& path);
// The same, handing the bytes read to onRead once they are all read and
// before the outline changes (an exception from onRead leaves it as it was).
// They hold the file's whole text, which ends at its first NUL; of the bytes
// after that NUL they may hold some or none: a large file is not read far
// beyond it.
// When stamp is given, it is set to the file as it was found when opened,
// once the file has been read.
void LoadFromFile(TTreeNodes& nodes, const std::string& path,
                  const std::function<void(std::string_view bytes)>& onRead,
                  TFileStamp* stamp = nullptr);

// "Cannot create file %s", "Cannot write file %s". Replaces the target only
// once the whole outline is safely on disk (see AtomicFile). When stamp is
// given, it is set to the target as the save left it whenever the save
// changed it, also when the save then fails; else it is left alone.
void SaveToFile(const TTreeNodes& nodes, const std::string& path, TFileStamp* stamp = nullptr);

// Replaces the outline with the outline held in data (the reader's rules).
void LoadFromBytes(TTreeNodes& nodes, std::string_view data);
