// The window benchmark's outlines: everything under one root, as a user who
// keeps one document per topic has it. Below the root, the generated outline
// of bench/outline (texts of 5 to 60 bytes, a fifth Cyrillic, CR LF, depth
// up to 8 in all) and, as the root's last child, a branch holding a tenth of
// the nodes, which the delete benchmark removes and puts back.
#pragma once

#include <string>

class TTreeNodes;
class TTreeNode;

// nodeCount nodes in all, a multiple of 1,000.
std::string OneRootOutlineFile(int nodeCount);
// The file for nodeCount, written once per run into the scratch folder.
const std::string& OneRootOutlinePath(int nodeCount);

// The branch's size with its top node: nodeCount / 10 + 1.
int BranchNodes(int nodeCount);
// Appends the same branch the file has as the last child of root.
TTreeNode* AddBranch(TTreeNodes& nodes, TTreeNode* root, int nodeCount);

// Files of one 200 MB line of a kind: "words" (ASCII words and spaces),
// "letter" (one letter repeated), "random" (any bytes but CR and LF),
// "cyrillic" (Cyrillic UTF-8 words and spaces). Written once per run.
const std::string& LongLinePath(const std::string& kind);
