// Node moves: up, down, a level up, a level down under a chosen sibling.
#include "main/frmMain.h"

void TfrmMain::actNodeUpExecute(QObject*) {}
void TfrmMain::actNodeUpUpdate(QObject*) {}
void TfrmMain::actNodeDownExecute(QObject*) {}
void TfrmMain::actNodeDownUpdate(QObject*) {}
void TfrmMain::actNodeLeftExecute(QObject*) {}
void TfrmMain::actNodeLeftUpdate(QObject*) {}
void TfrmMain::actNodeRightExecute(QObject*) {}
void TfrmMain::actNodeRightUpdate(QObject*) {}
