// Node moves: up, down, a level up, a level down under a chosen sibling.
// Each goes through the outline's MoveTo, which the view follows with its
// move signals; the moved node stays selected and comes out collapsed, its
// new parent expanded.
#include <memory>

#include "dialogs/SelNode.h"
#include "main/MoveRules.h"
#include "main/frmMain.h"
#include "toolkit/TextCodec.h"
#include "toolkit/TreeView.h"

namespace {

// Keeps the moved node in sight.
void ShowMoved(TTreeView* view, const TTreeNode* node) { view->scrollTo(view->IndexOf(node)); }

}  // namespace

void TfrmMain::actNodeUpUpdate(QObject*) {
  actNodeUp->SetEnabled(MoveRules::CanMoveUp(TreeView->GetSelection()));
}

void TfrmMain::actNodeUpExecute(QObject*) {
  MoveRules::MoveUp(TreeView->GetSelection());
  FModified = true;
  ShowMoved(TreeView, TreeView->GetSelection());
}

void TfrmMain::actNodeDownUpdate(QObject*) {
  actNodeDown->SetEnabled(MoveRules::CanMoveDown(TreeView->GetSelection()));
}

void TfrmMain::actNodeDownExecute(QObject*) {
  MoveRules::MoveDown(TreeView->GetSelection());
  FModified = true;
  ShowMoved(TreeView, TreeView->GetSelection());
}

void TfrmMain::actNodeLeftUpdate(QObject*) {
  actNodeLeft->SetEnabled(MoveRules::CanMoveLeft(TreeView->GetSelection()));
}

void TfrmMain::actNodeLeftExecute(QObject*) {
  MoveRules::MoveLeft(TreeView->GetSelection());
  FModified = true;
  ShowMoved(TreeView, TreeView->GetSelection());
}

void TfrmMain::actNodeRightUpdate(QObject*) {
  actNodeRight->SetEnabled(MoveRules::CanMoveRight(TreeView->GetSelection()));
}

void TfrmMain::actNodeRightExecute(QObject*) {
  TTreeView* view = TreeView;
  // Made for this one run and freed before the command returns, whatever
  // the result.
  auto dialog = std::make_unique<TdlgSelectNode>(
      this, [view](std::string_view bytes) { return DecodeLabel(bytes, view->Encoding()); });
  dialog->AddNodes(MoveRules::LowerLevelCandidates(view->Items(), view->GetSelection()));
  if (dialog->exec() != TdlgSelectNode::mrOk) return;
  // OK is enabled only while a line is chosen, so a chosen node is there.
  MoveRules::MoveRight(view->GetSelection(), dialog->ChosenNode());
  FModified = true;
  ShowMoved(view, view->GetSelection());
}
