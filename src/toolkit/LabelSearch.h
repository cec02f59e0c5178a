// Type-ahead over the tree view's rows: the next row whose label starts with
// the typed text, found in the outline's own bytes. A row's label is only
// decoded when its first bytes spell a case variant of the text's start, so
// a search costs a byte compare or two a row, whatever the labels hold.
#pragma once

#include <QString>

#include "outline/TreeNodes.h"
#include "toolkit/TextCodec.h"

// The first visible node from `from` (a visible node) on, going round from
// the last row to the first and stopping before `from`, whose label
// (DecodeLabel in encoding, as the view shows it) starts with text the way
// QString::startsWith(text, Qt::CaseInsensitive) has it, which is how Qt's
// own search through a model compares; none when no row's label does.
// O(rows) byte compares.
TTreeNode* FindLabel(const TTreeNodes& nodes, TTreeNode* from, const QString& text,
                     TTextEncoding encoding);
