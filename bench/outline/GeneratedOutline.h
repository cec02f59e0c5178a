// Outline files like real ones, for the benchmarks: texts of 5 to 60 bytes
// (about 27 on average), a fifth of them Cyrillic UTF-8, depth up to 8, many
// small subtrees. The same count always gives the same bytes.
#pragma once

#include <string>

std::string GeneratedOutlineFile(int nodeCount);

// The file for nodeCount, written once per run into a scratch folder.
const std::string& GeneratedOutlinePath(int nodeCount);

// A scratch path in the same folder, for files the benchmarks write.
std::string ScratchPath(const std::string& name);
