// Node editing: New node, New subnode, Rename and Delete. Errors (an add the
// outline cannot take) go on to the application's error box; an add either
// succeeds or leaves the outline as it was.
#include <string>

#include "main/EditRules.h"
#include "main/frmMain.h"
#include "outline/TreeNodes.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/TextCodec.h"
#include "toolkit/TreeView.h"

namespace {

// The label of a new node in the bytes of the document's encoding; both
// encodings hold it.
std::string NewNodeBytes(const TTreeView& view) {
  return EncodeText(NewNodeText(), view.Encoding()).value();
}

}  // namespace

void TfrmMain::actNewNodeExecute(QObject*) {
  TTreeNodes& items = TreeView->Items();
  const std::string text = NewNodeBytes(*TreeView);
  // Without a selection, or on an empty outline, the node is a new last root.
  TTreeNode* reference = items.GetCount() == 0 ? nullptr : TreeView->GetSelection();
  TTreeNode* node = items.Add(reference, text);
  node->SetSelected(true);
  FModified = true;
}

void TfrmMain::actNewSubnodeExecute(QObject*) {
  TTreeNodes& items = TreeView->Items();
  const std::string text = NewNodeBytes(*TreeView);
  TTreeNode* parent = items.GetCount() == 0 ? nullptr : TreeView->GetSelection();
  TTreeNode* node = items.AddChild(parent, text);
  node->SetSelected(true);  // expands the parent so that the node shows
  FModified = true;
}

// Only opens the editor; the idle pass counts the rename as a change.
// A command chosen while the editor is open finds the typed text already
// taken, as Enter would take it: every action closes the editor before it
// runs (frmMain sets OnBeforeExecute), so the command (and a save it may
// run) sees the label the user sees. Esc is the one way to drop the typing.
// A label too long for the line editor is kept as it is, and the user told.
void TfrmMain::actRenameExecute(QObject*) {
  TTreeNode* node = TreeView->GetSelection();
  if (!TTreeView::CanEditText(node)) {
    ShowMessage(LabelTooLongToEdit());
    return;
  }
  TreeView->EditText(node);
}

void TfrmMain::actRenameUpdate(QObject*) {
  actRename->SetEnabled(RenameEnabled(TreeView->GetSelection()));
}

void TfrmMain::actDeleteNodeExecute(QObject*) {
  if (ConfirmationBox(DeleteNodeQuestion()) != mrYes) return;
  // The update before this handler guarantees a selection, and the modal box
  // lets nothing change it meanwhile.
  TreeView->GetSelection()->Delete();
  FModified = true;
}

void TfrmMain::actDeleteNodeUpdate(QObject*) {
  actDeleteNode->SetEnabled(DeleteNodeEnabled(TreeView->GetSelection()));
}
