// Node editing: New node, New subnode, Rename and Delete.
#include "main/frmMain.h"

void TfrmMain::actNewNodeExecute(QObject*) {}
void TfrmMain::actNewSubnodeExecute(QObject*) {}
void TfrmMain::actRenameExecute(QObject*) {}
void TfrmMain::actRenameUpdate(QObject*) {}
void TfrmMain::actDeleteNodeExecute(QObject*) {}
void TfrmMain::actDeleteNodeUpdate(QObject*) {}
