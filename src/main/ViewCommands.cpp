// View commands: full expand and collapse, node pictures, font, background.
#include "main/frmMain.h"

void TfrmMain::actExpandExecute(QObject*) {}
void TfrmMain::actExpandUpdate(QObject*) {}
void TfrmMain::actCollapseExecute(QObject*) {}
void TfrmMain::actFontExecute(QObject*) {}
void TfrmMain::actBackgroundExecute(QObject*) {}
void TfrmMain::TreeViewGetImageIndex(TTreeView*, TTreeNode*) {}
void TfrmMain::TreeViewGetSelectedIndex(TTreeView*, TTreeNode*) {}
